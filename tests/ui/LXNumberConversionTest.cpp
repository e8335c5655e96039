/*
 * Checks the functions that turn text or a Value into C integer and floating types. Narrow types
 * are run from a table that also watches the log, because a value outside the type gives 0
 * together with a warning. The 64-bit forms clamp to the nearest limit instead, and the last test
 * feeds the same functions numbers and text through Value to see that both give one answer.
 */
#include "ui/widgets/LXNumberConversion.h"

#include <gtest/gtest.h>

#include "tests/support/ScopedLogCapture.h"

namespace {

TEST(LXNumberConversionTest, NarrowFormsRefuseValuesOutsideTheirType) {
  struct Row {
    const char* what;
    // Captureless lambdas convert to this plain function pointer, and widening each result to
    // int64_t lets one table hold signed and unsigned types, up to 4294967295.
    int64_t (*convert)(std::string_view);
    const char* text;
    int64_t expected;
    bool warns;
  } rows[] = {
      {"char 127", [](std::string_view s) -> int64_t { return lx_charValue(s); }, "127", 127, false},
      {"char 128", [](std::string_view s) -> int64_t { return lx_charValue(s); }, "128", 0, true},
      {"char -129", [](std::string_view s) -> int64_t { return lx_charValue(s); }, "-129", 0, true},
      {"char -128", [](std::string_view s) -> int64_t { return lx_charValue(s); }, "-128", -128, false},
      {"unsigned char 256", [](std::string_view s) -> int64_t { return lx_unsignedCharValue(s); }, "256", 0, true},
      {"short 32767", [](std::string_view s) -> int64_t { return lx_shortValue(s); }, " 32767", 32767, false},
      {"short -32769", [](std::string_view s) -> int64_t { return lx_shortValue(s); }, "-32769", 0, true},
      {"unsigned short 65536", [](std::string_view s) -> int64_t { return lx_unsignedShortValue(s); }, "65536", 0, true},
      {"unsigned int 4294967295", [](std::string_view s) -> int64_t { return lx_unsignedIntValue(s); }, "4294967295",
       4294967295, false},
      {"unsigned int 4294967296", [](std::string_view s) -> int64_t { return lx_unsignedIntValue(s); }, "4294967296", 0,
       true},
      {"char of text with a tail", [](std::string_view s) -> int64_t { return lx_charValue(s); }, "12abc", 12, false},
  };
  for (const Row& row : rows) {
    // A fresh capture for each row keeps a warning logged by an earlier row from counting for a
    // later one.
    ScopedLogCapture log;
    EXPECT_EQ(row.convert(row.text), row.expected) << row.what;
    EXPECT_EQ(log.contains("--- NSString: Out-of-range."), row.warns) << row.what;
  }
}

TEST(LXNumberConversionTest, WideForms) {
  EXPECT_EQ(lx_unsignedLongLongValue("18446744073709551615"), 18446744073709551615ull);
  EXPECT_EQ(lx_unsignedLongLongValue("99999999999999999999999"), 18446744073709551615ull);  // saturates
  EXPECT_EQ(lx_unsignedLongLongValue("abc"), 0u);
  EXPECT_EQ(lx_unsignedLongLongValue("12abc"), 12u);
  EXPECT_EQ(lx_unsignedLongLongValue("  +7"), 7u);
  // A negative number gives 0 here and does not wrap round to a huge unsigned value.
  EXPECT_EQ(lx_unsignedLongLongValue("-7"), 0u);
  EXPECT_EQ(lx_longValue("-9223372036854775808"), INT64_MIN);
  EXPECT_EQ(lx_longValue("-99999999999999999999"), INT64_MIN);
  EXPECT_EQ(lx_longValue("99999999999999999999"), INT64_MAX);
  EXPECT_EQ(lx_unsignedIntegerValue("42 apples"), 42u);
  // Reading stops at the x, so 2.5e1 is taken with its exponent and gives 25.
  EXPECT_DOUBLE_EQ(lx_CGFloatValue(" 2.5e1x"), 25);
  // A megabyte of digits reads in one pass and saturates.
  EXPECT_EQ(lx_unsignedLongLongValue(std::string(1 << 20, '9')), 18446744073709551615ull);
}

TEST(LXNumberConversionTest, ValuesAnswerAlikeAsNumberOrText) {
  EXPECT_EQ(lx_unsignedIntegerValue(Value("1234")), 1234u);
  EXPECT_EQ(lx_unsignedIntegerValue(Value(uint64_t{1234})), 1234u);
  EXPECT_EQ(lx_charValue(Value(int64_t{-5})), -5);
  EXPECT_EQ(lx_charValue(Value("-5")), -5);
  EXPECT_DOUBLE_EQ(lx_CGFloatValue(Value(1.5)), 1.5);
  EXPECT_DOUBLE_EQ(lx_CGFloatValue(Value("1.5")), 1.5);
  // An empty Value counts as 0.
  EXPECT_EQ(lx_longValue(Value()), 0);
  ScopedLogCapture log;
  // 300 exceeds 255, so text inside a Value takes the same refusal path as plain text: 0 and a
  // warning.
  EXPECT_EQ(lx_unsignedCharValue(Value("300")), 0);
  EXPECT_TRUE(log.contains("--- NSString: Out-of-range."));
}

}  // namespace
