#pragma once

#include <cstddef>

namespace veltrix::unicode {

// The built-in US-English hyphenation table (generated, see
// make_hyphenation_patterns.py). Patterns in TeX notation (a digit between two
// letters is the value of that place, "." a word edge), in table order; an
// exception is its word with a hyphen at each allowed break.
extern const char* const kHyphenationPatterns[];
extern const size_t kHyphenationPatternCount;
extern const char* const kHyphenationExceptions[];
extern const size_t kHyphenationExceptionCount;

}  // namespace veltrix::unicode
