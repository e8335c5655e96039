// Every reader core test runs with its own app home (the entities' scratch
// files land there) and with the engine resources and app bundle of this
// checkout.
#include <cstdlib>
#include <string>

#include "tests/support/TempDir.h"

namespace {

struct ReaderTestEnvironment {
  ReaderTestEnvironment() {
    ::setenv("APP_HOME", home.path().c_str(), 1);
    ::setenv("VELTRIX_RESOURCE_PATH", (sourceDir() + "/resources/veltrix").c_str(), 1);
    ::setenv("QOR_MAIN_BUNDLE", (sourceDir() + "/resources/app.bundle").c_str(), 1);
  }
  TempDir home;
};

ReaderTestEnvironment environment;

}  // namespace
