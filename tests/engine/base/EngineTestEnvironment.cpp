// Every test of the engine base runs with its own app home, so the engine's log
// file and scratch files land in a temporary directory, and with the engine's
// resources of this checkout.
#include <cstdlib>
#include <string>

#include "tests/support/TempDir.h"

namespace {

struct EngineTestEnvironment {
  EngineTestEnvironment() {
    ::setenv("APP_HOME", home.path().c_str(), 1);
    std::string resources = sourceDir() + "/resources/veltrix";
    ::setenv("VELTRIX_RESOURCE_PATH", resources.c_str(), 1);
  }
  TempDir home;
};

EngineTestEnvironment environment;

}  // namespace
