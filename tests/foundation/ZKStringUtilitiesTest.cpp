/*
 * Checks the string helpers for number scanning, percent escapes, UTF-16 lengths, transliteration
 * and trimming, mostly through tables of input and expected result. The scans accept a number only
 * when nothing but white space surrounds it, and they report failure through the return value
 * while leaving the output alone. Values out of range still count as success and are clamped, or
 * become infinite for floating point.
 */
#include "foundation/ZKStringUtilities.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

// "99999999999999999999" does not fit in 64 bits and gives the largest value, while the last row
// is exactly the smallest value and needs no clamping.
TEST(StringUtilities, WholeStringIntegerScan) {
  struct Case {
    const char* text;
    bool ok;
    int64_t value;
  } cases[] = {
      {"42", true, 42},
      {" 42\n", true, 42},
      {"-17", true, -17},
      {"+8", true, 8},
      {"\u3000""7\u2028", true, 7},  // Unicode spaces and line separators are skipped too
      {"42a", false, 0},
      {"4 2", false, 0},
      {"0x10", false, 0},
      {"", false, 0},
      {"  ", false, 0},
      {"-", false, 0},
      {"99999999999999999999", true, std::numeric_limits<int64_t>::max()},
      {"-99999999999999999999", true, std::numeric_limits<int64_t>::min()},
      {"-9223372036854775808", true, std::numeric_limits<int64_t>::min()},
  };
  for (const Case& c : cases) {
    // Starts at 555, a value that no row expects, so a scan that writes before it fails is caught.
    int64_t value = 555;
    EXPECT_EQ(zk_scanIntegerValue(c.text, &value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.ok ? c.value : 555) << '"' << c.text << '"';
  }
}

TEST(StringUtilities, WholeStringUnsignedScan) {
  struct Case {
    const char* text;
    bool ok;
    uint64_t value;
  } cases[] = {
      {"18446744073709551615", true, UINT64_MAX},
      {"18446744073709551616", true, UINT64_MAX},  // overflow gives all-ones
      {" 12 ", true, 12},
      {"-1", false, 0},
      {"12 items", false, 0},
      {"", false, 0},
  };
  // A minus sign is refused here; "-1" does not wrap round to the largest value.
  for (const Case& c : cases) {
    uint64_t value = 555;
    EXPECT_EQ(zk_scanUnsignedIntegerValue(c.text, &value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.ok ? c.value : 555u) << '"' << c.text << '"';
  }
}

// Overflow gives infinity and the word "-inf" is read, but "NaN" and hexadecimal floats are
// refused. A digit is needed on at least one side of the point, so ".5" and "3." pass while "."
// fails.
TEST(StringUtilities, WholeStringFloatingPointScan) {
  struct Case {
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"1e3", true, 1000},
      {" -2.5 ", true, -2.5},
      {".5", true, 0.5},
      {"3.", true, 3},
      {"1e400", true, HUGE_VAL},
      {"-inf", true, -HUGE_VAL},
      {"NaN", false, 0},
      {"1e", false, 0},  // the exponent needs digits; "e" is left over
      {"0x1p3", false, 0},
      {"12pt", false, 0},
      {".", false, 0},
      {"", false, 0},
  };
  for (const Case& c : cases) {
    double value = 555;
    EXPECT_EQ(zk_scanCGFloatValue(c.text, &value), c.ok) << '"' << c.text << '"';
    EXPECT_EQ(value, c.ok ? c.value : 555) << '"' << c.text << '"';
  }
}

TEST(StringUtilities, PercentEscapingRoundTrips) {
  EXPECT_EQ(zk_stringByAddingPercentEncoding("a b&c"), "a%20b%26c");
  EXPECT_EQ(zk_stringByAddingPercentEncoding(" !\"#$%&'()*+,/:;=?@[]"),
            "%20%21%22%23%24%25%26%27%28%29%2A%2B%2C%2F%3A%3B%3D%3F%40%5B%5D");
  EXPECT_EQ(zk_stringByAddingPercentEncoding("Az09-_.~"), "Az09-_.~");
  // Escaping works on the UTF-8 bytes, so one Chinese character becomes three escapes.
  EXPECT_EQ(zk_stringByAddingPercentEncoding("\xE4\xB8\xAD"), "%E4%B8%AD");

  EXPECT_EQ(zk_stringByRemovingPercentEncoding("a%20b%26c"), "a b&c");
  // Lower-case hex digits are accepted on the way back, although encoding writes upper-case ones.
  EXPECT_EQ(zk_stringByRemovingPercentEncoding("%e4%b8%ad"), "\xE4\xB8\xAD");
  EXPECT_EQ(zk_stringByRemovingPercentEncoding("%FF"), std::nullopt);  // not UTF-8
  // An escape cut short makes the whole result empty; the part before it is not returned.
  EXPECT_EQ(zk_stringByRemovingPercentEncoding("100%"), std::nullopt);
  EXPECT_EQ(zk_stringByRemovingPercentEncoding("%G0"), std::nullopt);
}

TEST(StringUtilities, EffectiveLengthAndRangeCountUtf16Units) {
  // Only the ends are trimmed: "ab c" is left, and its inner space counts towards the 4.
  EXPECT_EQ(zk_effectiveLength("  ab c \n"), 4u);
  EXPECT_EQ(zk_effectiveLength(" \t\n"), 0u);
  EXPECT_EQ(zk_effectiveLength("\xF0\x9F\x98\x80"), 2u);  // one emoji, two UTF-16 units
  // The accented letter is two bytes but one unit, so the three bytes give a range of length 2.
  EXPECT_EQ(zk_range("h\xC3\xA9"), NSMakeRange(0, 2));
}

TEST(StringUtilities, TransliteratesHanToPlainLatin) {
  // The Latin form carries tone marks, as in "zhōng wén", and dropping the non-spacing marks
  // leaves plain letters. The same step turns "café" into "cafe".
  EXPECT_EQ(zk_stringByTransliteratingHanToLatinAndRemovingNonSpacingMarks("\xE4\xB8\xAD\xE6\x96\x87"), "zhong wen");
  EXPECT_EQ(zk_stringByTransliteratingHanToLatinAndRemovingNonSpacingMarks("caf\xC3\xA9"), "cafe");
}

TEST(ZKStringUtilities, TrimmingKeepsTheInnerText) {
  EXPECT_EQ(zk_stringByTrimmingWhitespaceAndNewlines("  a b \n"), "a b");
  EXPECT_EQ(zk_stringByTrimmingWhitespaceAndNewlines("\t\n "), "");
  EXPECT_EQ(zk_stringByTrimmingWhitespaceAndNewlines(""), "");
  // A no-break space and an ideographic space count as white space.
  EXPECT_EQ(zk_stringByTrimmingWhitespaceAndNewlines("\xC2\xA0x\xE3\x80\x80"), "x");
}
