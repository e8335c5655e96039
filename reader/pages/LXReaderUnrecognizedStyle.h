#pragma once

#include <cstdint>

#include "foundation/ZKFatal.h"

// Stops on a style other than 0 (light) and 1 (dark), the only two the
// reader's pages and chrome draw.
[[noreturn]] inline void lx_readerUnrecognizedStyle(uint64_t style) {
  ZKFatal("Unrecognized style %lu.", static_cast<unsigned long>(style));
}
