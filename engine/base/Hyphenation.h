#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/base/SmallBitVector.h"

namespace veltrix::unicode {

// Where an English word may be hyphenated, by Liang's pattern method (the one
// of TeX) over the built-in US-English tables: the exception list first, then
// the patterns. `breaks` is sized to n − 1 positions (position k: a break after
// the first k units) and gets the breaks that leave at least left_min units
// before and right_min after them (exceptions get theirs regardless).
// False, with `breaks` untouched, for a word of fewer than 2 units; false for an
// exception word without breaks ("present"); true otherwise, also when no break
// was found. ASCII capitals are folded; other characters never match a pattern.
bool hyphenate(const uint16_t* word, size_t n, utility::SmallBitVector* breaks, size_t left_min, size_t right_min);

}  // namespace veltrix::unicode
