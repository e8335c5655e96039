#include "platform/foundation/NSNumberFormatter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

struct DecimalCase {
  const char* digits;
  const char* locale;
  const char* expected;
};

TEST(NSNumberFormatterTest, DecimalStyleWithTwoFractionDigitsPadsAndRounds) {
  const DecimalCase cases[] = {
      {"3", "en_US", "3.00"},
      {"0.5", "en_US", "0.50"},
      {"12.345", "en_US", "12.34"},  // half to even, as ICU rounds by default
      {"12.355", "en_US", "12.36"},
      {"1234567.8", "en_US", "1,234,567.80"},
      {"-0.1", "en_US", "-0.10"},
      {"0.1", "de_DE", "0,10"},
      {"1800", "zh_Hans", "1,800.00"},
      // A decimal beyond double precision keeps its digits.
      {"12345678901234567.25", "en_US", "12,345,678,901,234,567.25"},
  };
  for (const DecimalCase& c : cases) {
    NSNumberFormatter formatter;
    formatter.setLocaleIdentifier(c.locale);
    formatter.setNumberStyle(NSNumberFormatterDecimalStyle);
    formatter.setGeneratesDecimalNumbers(true);
    formatter.setMinimumFractionDigits(2);
    formatter.setMaximumFractionDigits(2);
    EXPECT_EQ(formatter.stringFromDecimalString(c.digits), c.expected) << c.digits << " in " << c.locale;
  }
}

TEST(NSNumberFormatterTest, DoublesAndPercentAndNoStyle) {
  NSNumberFormatter decimal;
  decimal.setLocaleIdentifier("en_US");
  decimal.setNumberStyle(NSNumberFormatterDecimalStyle);
  EXPECT_EQ(decimal.stringFromNumber(1234.5), "1,234.5");

  NSNumberFormatter percent;
  percent.setLocaleIdentifier("en_US");
  percent.setNumberStyle(NSNumberFormatterPercentStyle);
  EXPECT_EQ(percent.stringFromNumber(0.25), "25%");
  percent.setMaximumFractionDigits(1);
  EXPECT_EQ(percent.stringFromNumber(0.1234), "12.3%");

  NSNumberFormatter plain;
  plain.setLocaleIdentifier("en_US");
  EXPECT_EQ(plain.stringFromNumber(1234.6), "1235");
}

TEST(NSNumberFormatterTest, MinimumAboveMaximumRaisesTheMaximum) {
  NSNumberFormatter formatter;
  formatter.setLocaleIdentifier("en_US");
  formatter.setNumberStyle(NSNumberFormatterDecimalStyle);
  formatter.setMaximumFractionDigits(1);
  formatter.setMinimumFractionDigits(3);
  EXPECT_EQ(formatter.stringFromNumber(2), "2.000");
}

TEST(NSNumberFormatterTest, TextThatIsNoNumberGivesEmptyStringAndNaNIsSpelt) {
  NSNumberFormatter formatter;
  formatter.setLocaleIdentifier("en_US");
  formatter.setNumberStyle(NSNumberFormatterDecimalStyle);
  EXPECT_EQ(formatter.stringFromDecimalString(""), "");
  EXPECT_EQ(formatter.stringFromDecimalString("twelve"), "");
  EXPECT_EQ(formatter.stringFromDecimalString(std::string(100000, '9')).size() > 100000, true);
  EXPECT_EQ(formatter.stringFromNumber(std::nan("")), "NaN");
}

}  // namespace

TEST(NSNumberFormatterCurrencyTest, APriceShowsInItsLocalesCurrency) {
  NSNumberFormatter formatter;
  formatter.setNumberStyle(NSNumberFormatterCurrencyStyle);
  formatter.setLocaleIdentifier("zh_CN");
  EXPECT_EQ(formatter.stringFromDecimalString("6"), "¥6.00");
  formatter.setLocaleIdentifier("en_US");
  EXPECT_EQ(formatter.stringFromDecimalString("12.5"), "$12.50");
}
