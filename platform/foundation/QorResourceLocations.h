#pragma once

// Where the build put the resources, fixed when the build tree is configured:
// what an executable falls back to when no "resources" directory lies above it.
namespace qor_resources {

// The source tree's resources directory, for executables of a build tree.
const char* sourceTreeDirectory();
// The installed resources directory relative to the directory of an installed
// executable ("../share/qor" for the usual layout), so that an install moved
// with `cmake --install --prefix` still finds them.
const char* installedDirectoryFromExecutable();

}  // namespace qor_resources
