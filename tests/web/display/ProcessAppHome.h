#pragma once

#include "tests/support/TempDir.h"

// The shared template manager keeps the app home it was first made in, so
// suites that load the installed templates share one home for the whole run.
inline void useProcessAppHome() {
  static ScopedAppHome home;
}
