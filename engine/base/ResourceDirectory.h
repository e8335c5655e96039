#pragma once

#include <string_view>

#include "engine/base/FilePath.h"

namespace veltrix::utility {

// Where the engine's own resources are (the "icu" data directory, formula
// fonts): $VELTRIX_RESOURCE_PATH when set and not empty, else "veltrix" among
// the app's resources (nearestResourcePath), else the working directory. Worked out once, on the first call, and kept.
std::string_view resource_directory_path();

// The same search without keeping the answer.
FilePath find_resource_directory();

}  // namespace veltrix::utility
