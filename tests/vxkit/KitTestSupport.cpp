// Every kit test runs with its own app home and the engine's resources of
// this checkout.
#include "tests/vxkit/KitTestSupport.h"

#include <cstdlib>

#include "foundation/HVKLogger.h"

namespace {

struct KitTestEnvironment {
  KitTestEnvironment() {
    ::setenv("APP_HOME", home.path().c_str(), 1);
    std::string resources = sourceDir() + "/resources/veltrix";
    ::setenv("VELTRIX_RESOURCE_PATH", resources.c_str(), 1);
  }
  TempDir home;
};

// Built during static initialisation, so both variables are set before main starts a test.
KitTestEnvironment environment;

}  // namespace

// dir_ is declared before path_, so the directory exists when the path is taken from it.
KitLog::KitLog() : path_(dir_.file("kit.log")) { HVKLogger::sharedLogger()->addFileWithPath(path_); }

KitLog::~KitLog() { HVKLogger::sharedLogger()->removeFileWithPath(path_); }

std::string KitLog::text() const { return readTextFile(path_); }

size_t KitLog::count(const std::string& text) const {
  std::string all = readTextFile(path_);
  size_t found = 0;
  // Goes on behind each match, so it counts occurrences that don't overlap: a line holding the
  // text twice adds 2.
  for (size_t at = all.find(text); at != std::string::npos; at = all.find(text, at + text.size())) ++found;
  return found;
}
