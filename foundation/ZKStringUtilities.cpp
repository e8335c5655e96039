/*
 * Trims, measures, parses and converts UTF-8 strings. The number scanners share one path: skip
 * leading space, find where the number ends, require that only space follows, and write the
 * out-parameter last, so a refusal leaves it untouched. Integers are accumulated by scanDigits
 * with a saturation limit, while floating-point text is first checked against a fixed grammar and
 * then converted by strtod_l. Percent decoding and transliteration stand apart and report failure
 * as nullopt.
 */
#include "foundation/ZKStringUtilities.h"

#include <unicode/translit.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <locale.h>
#include <memory>

#include "platform/foundation/PercentEncoding.h"

namespace {

// The scanner's skip set: white space and newlines, Unicode ones included.
bool isWhitespaceOrNewline(char32_t c) {
  return u_isUWhiteSpace(static_cast<UChar32>(c)) || c == 0x85 || c == 0x2028 || c == 0x2029;
}

// Decodes one code point of UTF-8 at `i`; invalid bytes count as one non-space unit.
char32_t codePointAt(std::string_view s, size_t i, size_t* length) {
  auto byte = static_cast<unsigned char>(s[i]);
  // The lead byte gives the expected length. A sequence that is cut off or invalid, like a stray
  // continuation byte, falls back to length 1 and reads as 0xFFFD, so callers always advance and
  // never treat it as space. The index must be below the size.
  size_t n = byte < 0x80 ? 1 : byte >= 0xF0 ? 4 : byte >= 0xE0 ? 3 : byte >= 0xC0 ? 2 : 1;
  if (i + n > s.size() || !isValidUtf8(s.substr(i, n))) n = 1;
  *length = n;
  if (n == 1) return byte < 0x80 ? byte : 0xFFFD;
  std::u16string u = utf8ToUtf16Lossy(s.substr(i, n));
  size_t index = 0;
  return nextCodePoint(u, index);
}

size_t skipSpaceForward(std::string_view s, size_t i) {
  while (i < s.size()) {
    size_t n;
    if (!isWhitespaceOrNewline(codePointAt(s, i, &n))) break;
    i += n;
  }
  return i;
}

bool onlySpaceFrom(std::string_view s, size_t i) { return skipSpaceForward(s, i) == s.size(); }

bool isDigit(char c) { return c >= '0' && c <= '9'; }

bool equalsIgnoringCase(std::string_view text, std::string_view word) {
  // This is a prefix test: text after the word is ignored and left for the caller to check. The
  // word must be lower-case ASCII letters, because setting bit 0x20 turns 'I' (0x49) into 'i'
  // (0x69) and changes nothing in a letter that is already lower case.
  if (text.size() < word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i)
    if ((text[i] | 0x20) != word[i]) return false;
  return true;
}

// Scans an optionally signed run of decimal digits from `i`; the magnitude
// saturates at `limit`. Returns the position after it, or npos when there are no digits.
size_t scanDigits(std::string_view s, size_t i, bool allowMinus, bool* negative, uint64_t limit, uint64_t* magnitude) {
  *negative = false;
  if (i < s.size() && (s[i] == '+' || (allowMinus && s[i] == '-'))) *negative = s[i++] == '-';
  size_t start = i;
  uint64_t value = 0;
  bool saturated = false;
  for (; i < s.size() && isDigit(s[i]); ++i) {
    unsigned digit = static_cast<unsigned>(s[i] - '0');
    // Tests for overflow before it can happen. With the limit 18446744073709551615 and a value of
    // 1844674407370955161, a next digit 5 still fits, but 6 lowers the bound to
    // 1844674407370955160 and saturates. The loop then goes on without adding, so that the
    // returned position still lies after the whole run of digits.
    if (saturated || value > (limit - digit) / 10) {
      saturated = true;
      continue;
    }
    value = value * 10 + digit;
  }
  // A lone sign has no digits and is refused like any other text.
  if (i == start) return std::string_view::npos;
  *magnitude = saturated ? limit : value;
  return i;
}

}  // namespace

NSRange zk_range(std::string_view string) { return NSMakeRange(0, utf16Length(string)); }

// The result is a view into the argument, so the caller's storage must outlive it. A string of
// nothing but space gives an empty view.
std::string_view zk_stringByTrimmingWhitespaceAndNewlines(std::string_view string) {
  size_t begin = skipSpaceForward(string, 0);
  size_t end = begin, i = begin;
  while (i < string.size()) {
    size_t n;
    bool space = isWhitespaceOrNewline(codePointAt(string, i, &n));
    i += n;
    // Scanning forward avoids decoding UTF-8 backwards: end moves only past non-space characters,
    // so inner space is kept and trailing space is not. " a b " starts at 1, end becomes 2 and
    // then 4, and the result is "a b".
    if (!space) end = i;
  }
  return string.substr(begin, end - begin);
}

uint64_t zk_effectiveLength(std::string_view string) {
  return utf16Length(zk_stringByTrimmingWhitespaceAndNewlines(string));
}

bool zk_scanIntegerValue(std::string_view string, int64_t* value) {
  if (string.empty()) return false;
  bool negative;
  uint64_t magnitude;
  constexpr uint64_t maxPositive = std::numeric_limits<int64_t>::max();
  // The limit is one above the largest positive value, because the smallest int64_t has that
  // magnitude. "-9223372036854775808" is therefore read exactly, while the same digits without a
  // sign give the maximum. The minimum is assigned as a constant below, as negating its magnitude
  // in int64_t would overflow.
  size_t end = scanDigits(string, skipSpaceForward(string, 0), true, &negative, maxPositive + 1, &magnitude);
  if (end == std::string_view::npos || !onlySpaceFrom(string, end)) return false;
  if (negative)
    *value = magnitude > maxPositive ? std::numeric_limits<int64_t>::min() : -static_cast<int64_t>(magnitude);
  else
    *value = magnitude > maxPositive ? std::numeric_limits<int64_t>::max() : static_cast<int64_t>(magnitude);
  return true;
}

bool zk_scanUnsignedIntegerValue(std::string_view string, uint64_t* value) {
  if (string.empty()) return false;
  bool negative;
  uint64_t magnitude;
  // A minus is not consumed here, so "-1" finds no digits and is refused; "+1" is accepted.
  size_t end = scanDigits(string, skipSpaceForward(string, 0), false, &negative,
                          std::numeric_limits<uint64_t>::max(), &magnitude);
  if (end == std::string_view::npos || !onlySpaceFrom(string, end)) return false;
  *value = magnitude;
  return true;
}

bool zk_scanCGFloatValue(std::string_view string, double* value) {
  if (string.empty()) return false;
  size_t start = skipSpaceForward(string, 0);
  size_t i = start;
  if (i < string.size() && (string[i] == '+' || string[i] == '-')) ++i;
  // The decimal form only: digits, a fraction, an exponent; or an infinity or NaN word.
  size_t end;
  // The longer word must be tried first: "inf" also matches the start of "infinity" and would
  // leave "inity" behind, which is refused.
  if (equalsIgnoringCase(string.substr(i), "infinity")) {
    end = i + 8;
  } else if (equalsIgnoringCase(string.substr(i), "inf") || equalsIgnoringCase(string.substr(i), "nan")) {
    end = i + 3;
  } else {
    size_t digits = 0;
    while (i < string.size() && isDigit(string[i])) ++i, ++digits;
    if (i < string.size() && string[i] == '.') {
      ++i;
      while (i < string.size() && isDigit(string[i])) ++i, ++digits;
    }
    // One digit on either side of the point is enough, so "5." and ".5" pass while "." and "+" do
    // not.
    if (digits == 0) return false;
    end = i;
    if (i < string.size() && (string[i] == 'e' || string[i] == 'E')) {
      size_t j = i + 1;
      if (j < string.size() && (string[j] == '+' || string[j] == '-')) ++j;
      // An exponent counts only if it has a digit. In "1e" the number ends after the 1, and the
      // leftover "e" makes the check below refuse the string; "0x10" fails there too, with the
      // number ending after the 0.
      if (j < string.size() && isDigit(string[j])) {
        while (j < string.size() && isDigit(string[j])) ++j;
        end = j;
      }
    }
  }
  if (!onlySpaceFrom(string, end)) return false;
  // The fixed C locale keeps '.' as the decimal point whatever locale the process uses. It is
  // created once and kept.
  static locale_t cLocale = newlocale(LC_ALL_MASK, "C", nullptr);
  // strtod_l needs a NUL-terminated string, which a view does not promise. The copy begins at the
  // sign, if there is one.
  std::string number(string.substr(start, end - start));
  double parsed = strtod_l(number.c_str(), nullptr, cLocale);
  // The word "nan" passes the grammar above and is turned away here.
  if (std::isnan(parsed)) return false;
  *value = parsed;
  return true;
}

std::string zk_stringByAddingPercentEncoding(std::string_view string) { return percentEncodedURLComponent(string); }

std::optional<std::string> zk_stringByRemovingPercentEncoding(std::string_view string) {
  auto hexValue = [](char c) -> int {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
  };
  std::string out;
  out.reserve(string.size());
  for (size_t i = 0; i < string.size(); ++i) {
    if (string[i] != '%') {
      out += string[i];
      continue;
    }
    // Two more characters must follow the percent sign: "%41" passes with 2 < 3, while "%4" is
    // refused with 2 >= 2.
    if (i + 2 >= string.size()) return std::nullopt;
    int high = hexValue(string[i + 1]), low = hexValue(string[i + 2]);
    if (high < 0 || low < 0) return std::nullopt;
    out += static_cast<char>(high * 16 + low);
    i += 2;
  }
  // Checked only once everything is decoded, because one character may span several escapes:
  // "%C3%A9" is valid as a whole, though its first byte alone is not.
  if (!isValidUtf8(out)) return std::nullopt;
  return out;
}

std::optional<std::string> zk_stringByTransliteratingHanToLatinAndRemovingNonSpacingMarks(std::string_view string) {
  // A transliterator is not thread-safe and costly to build: one per thread.
  thread_local std::unique_ptr<icu::Transliterator> transliterator;
  // A failed creation is remembered for the thread, so later calls return nullopt at once and do
  // not repeat the costly attempt.
  thread_local bool failed = false;
  if (!transliterator && !failed) {
    UErrorCode status = U_ZERO_ERROR;
    transliterator.reset(icu::Transliterator::createInstance(
        icu::UnicodeString::fromUTF8("Han-Latin; NFD; [:Mn:] Remove; NFC"), UTRANS_FORWARD, status));
    if (U_FAILURE(status)) transliterator.reset();
    failed = !transliterator;
  }
  if (!transliterator) return std::nullopt;
  icu::UnicodeString text = icu::UnicodeString::fromUTF8(icu::StringPiece(string.data(), int32_t(string.size())));
  transliterator->transliterate(text);
  std::string out;
  text.toUTF8String(out);
  return out;
}
