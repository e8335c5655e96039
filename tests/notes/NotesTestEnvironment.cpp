// The notes tests run with their own app home (chapter caches land there) and
// with the engine resources and app bundle of this checkout.
#include <cstdlib>

#include "tests/support/TempDir.h"

namespace {

struct NotesTestEnvironment {
  NotesTestEnvironment() {
    ::setenv("APP_HOME", home.path().c_str(), 1);
    ::setenv("VELTRIX_RESOURCE_PATH", (sourceDir() + "/resources/veltrix").c_str(), 1);
    ::setenv("QOR_MAIN_BUNDLE", (sourceDir() + "/resources/app.bundle").c_str(), 1);
  }
  TempDir home;
};

NotesTestEnvironment notesEnvironment;

}  // namespace
