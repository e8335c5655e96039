#pragma once

#include <optional>
#include <string>

#include "platform/foundation/NSBundle.h"

// "Version 2.3 (417)": the bundle's short version and build number in the
// main bundle's localised format "Version %@ (%@)"; nullopt when either is
// missing or empty.
std::optional<std::string> lx_displayVersionString(const NSBundle& bundle);
