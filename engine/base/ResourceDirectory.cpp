#include "engine/base/ResourceDirectory.h"

#include <cstdlib>

#include "engine/base/FileSystem.h"
#include "platform/foundation/NSBundle.h"

namespace veltrix::utility {

FilePath find_resource_directory() {
  // The engine ships no bundle here, so the search starts at the environment.
  if (const char* path = std::getenv("VELTRIX_RESOURCE_PATH"); path && *path) return FilePath(path);
  if (std::string found = nearestResourcePath("veltrix"); !found.empty()) return FilePath(found);
  return current_path();
}

std::string_view resource_directory_path() {
  static const FilePath* const directory = new FilePath(find_resource_directory());
  return directory->view();
}

}  // namespace veltrix::utility
