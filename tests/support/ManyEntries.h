#pragma once

#include <string>

#include "platform/foundation/CompilerWorkarounds.h"
#include "platform/foundation/Value.h"

// A dictionary of `count` entries "k0" = 0, "k1" = 1, ... for hostile-size
// inputs. Gathered and sorted once: setting the keys one by one inserts each in
// the middle of the sorted array ("k10" sorts before "k2"), which is quadratic.
QOR_BEGIN_IGNORING_GCC_BUG_105651
inline Value::Dictionary manyEntries(int count) {
  Value::Dictionary::Storage entries;
  entries.reserve(count);
  for (int i = 0; i < count; ++i) entries.emplace_back("k" + std::to_string(i), i);
  return Value::Dictionary::fromUnsorted(std::move(entries));
}
QOR_END_IGNORING_GCC_BUG_105651
