#pragma once

#include "engine/base/SpinLock.h"

struct FT_LibraryRec_;

namespace veltrix::font {

// The one FreeType library of the process and the lock under which all FreeType
// work of the engine happens (FreeType objects are not thread-safe).
struct FreeTypeContext {
  FT_LibraryRec_* library = nullptr;  // null when FreeType could not start
  utility::SpinLock lock;

  // Made once, on first use; lives as long as the process.
  static FreeTypeContext& shared();
};

}  // namespace veltrix::font
