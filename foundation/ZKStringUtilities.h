#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Unicode.h"

// String helpers of the kit: whole-string number scanning, percent escaping and
// Han-to-Latin transliteration. Stateless; any thread.

// The whole string in UTF-16 units: {0, length}.
NSRange zk_range(std::string_view string);
// The UTF-16 length after trimming white space and newlines at both ends.
uint64_t zk_effectiveLength(std::string_view string);
// The part of the string between its leading and trailing white space and newlines.
std::string_view zk_stringByTrimmingWhitespaceAndNewlines(std::string_view string);

// Whole-string number parsing. White space and newlines around the number are
// skipped; anything else left over, or an empty string, is refused with the
// out-parameter untouched. Integers that overflow saturate (all-ones for the
// unsigned form); the floating-point form accepts exponents and infinities
// (1e400 reads as infinity) and refuses NaN. Hexadecimal prefixes are refused.
bool zk_scanIntegerValue(std::string_view string, int64_t* value);
bool zk_scanUnsignedIntegerValue(std::string_view string, uint64_t* value);
bool zk_scanCGFloatValue(std::string_view string, double* value);

// The string's UTF-8 bytes with everything but letters, digits and - _ . ~
// percent-escaped, so that it can stand as a URL query value ("a b&c" gives
// "a%20b%26c").
std::string zk_stringByAddingPercentEncoding(std::string_view string);
// Every %XX escape decoded; nullopt when an escape is malformed or the bytes do
// not form UTF-8.
std::optional<std::string> zk_stringByRemovingPercentEncoding(std::string_view string);

// Latin transcription without diacritics ("Han-Latin; NFD; [:Mn:] Remove; NFC"),
// or nullopt when the transform fails.
std::optional<std::string> zk_stringByTransliteratingHanToLatinAndRemovingNonSpacingMarks(std::string_view string);
