/*
 * Picks the app's base directory from the environment and derives the other folders from it. Each
 * getter runs the folder creation again on every call, so a folder deleted meanwhile comes back;
 * the path is returned even when creation failed.
 */
#include "platform/foundation/AppHome.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace {

// mkdir -p with 0700 for the folders it makes; existing folders keep their mode.
void makeDirectories(const std::string& path) {
  // Starts at 1 so that a leading slash yields no empty prefix: "/a/b" makes "/a", then "/a/b".
  for (size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    std::string prefix = path.substr(0, at);
    if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return;
  }
}

std::string ensured(std::string path) {
  makeDirectories(path);
  return path;
}

}  // namespace

std::string appHomeDirectory() {
  // A variable set to the empty string counts as unset.
  if (const char* home = std::getenv("APP_HOME"); home && *home) return ensured(home);
  if (const char* home = std::getenv("HOME"); home && *home) return ensured(std::string(home) + "/.local/share/qor");
  return ensured("/tmp/qor-" + std::to_string(::getuid()));
}

std::string documentsDirectory() { return ensured(appHomeDirectory() + "/Documents"); }
std::string libraryDirectory() { return ensured(appHomeDirectory() + "/Library"); }
std::string cachesDirectory() { return ensured(appHomeDirectory() + "/Library/Caches"); }
std::string NSTemporaryDirectory() { return ensured(appHomeDirectory() + "/tmp") + "/"; }
