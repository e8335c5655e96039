/*
 * Each scan passes over white space, works on a local byte offset and stores it in location_ only
 * on success, so a failed scan does not consume the skipped space either.
 */
#include "platform/foundation/NSScanner.h"

#include <limits>

#include <unicode/uchar.h>
#include <unicode/utf8.h>

namespace {

// The code point at `at` and the offset after it; a broken sequence reads as
// one unit of U+FFFD.
UChar32 next(const std::string& text, size_t at, size_t* after) {
  int32_t offset = static_cast<int32_t>(at);
  UChar32 c = 0;
  U8_NEXT(reinterpret_cast<const uint8_t*>(text.data()), offset, static_cast<int32_t>(text.size()), c);
  *after = static_cast<size_t>(offset);
  return c < 0 ? 0xFFFD : c;
}

}  // namespace

size_t NSScanner::skipped(size_t from) const {
  if (!skipsWhitespace_) return from;
  while (from < string_.size()) {
    size_t after = from;
    if (!u_isUWhiteSpace(next(string_, from, &after))) break;
    from = after;
  }
  return from;
}

bool NSScanner::scanString(std::string_view literal) {
  size_t at = skipped(location_);
  const std::string wanted(literal);
  size_t want = 0;
  while (want < wanted.size()) {
    if (at >= string_.size()) return false;
    size_t wantAfter = want, atAfter = at;
    UChar32 expected = next(wanted, want, &wantAfter);
    UChar32 found = next(string_, at, &atAfter);
    if (!caseSensitive_) {
      // Simple folding maps one code point to one code point, so "ß" does not match "ss".
      expected = u_foldCase(expected, U_FOLD_CASE_DEFAULT);
      found = u_foldCase(found, U_FOLD_CASE_DEFAULT);
    }
    if (expected != found) return false;
    want = wantAfter;
    at = atAfter;
  }
  // An empty literal also gets here, and it moves the location past the white space.
  location_ = at;
  return true;
}

bool NSScanner::scanUnsignedLongLong(uint64_t* value) {
  size_t at = skipped(location_);
  uint64_t result = 0;
  bool overflow = false;
  const size_t start = at;
  constexpr uint64_t kMax = std::numeric_limits<uint64_t>::max();
  for (; at < string_.size() && string_[at] >= '0' && string_[at] <= '9'; ++at) {
    const uint64_t digit = static_cast<uint64_t>(string_[at] - '0');
    // Tests before multiplying, so nothing wraps: after 1844674407370955161 a digit 5 still fits
    // and gives the maximum, while a 6 sets the flag. The loop runs on after an overflow so that
    // the whole number is consumed.
    if (result > (kMax - digit) / 10) overflow = true;
    if (!overflow) result = result * 10 + digit;
  }
  if (at == start) return false;
  location_ = at;
  if (value) *value = overflow ? kMax : result;
  return true;
}

bool NSScanner::isAtEnd() const { return skipped(location_) >= string_.size(); }
