/*
 * Checks decimal numbers built from an integer and a power of ten, for example 5 and -3 for 0.005,
 * along with Base64 conversion. Numbers are read from text, rounded for display, compared and
 * added, and operations that cannot give an exact answer are expected to return nothing.
 */
#include "platform/foundation/NSDecimalNumber.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Base64.h"

namespace {

TEST(NSDecimalNumberTest, ReadsDecimalsAsWrittenAndRefusesTheRest) {
  // The shortest form drops trailing fraction zeros, needless leading zeros and the exponent, so
  // "000.50" becomes "0.5" and "1E-2" becomes "0.01".
  struct Case {
    const char* text;
    bool valid;
    const char* shortest;
  };
  const Case cases[] = {
      {"6", true, "6"},           {"12.00", true, "12"},       {"0.06", true, "0.06"},
      {"-0.3", true, "-0.3"},     {"1E-2", true, "0.01"},      {"000.50", true, "0.5"},
      {"", false, ""},            {"abc", false, ""},          {"1.2.3", false, ""},
      {"12x", false, ""},         {"1234567890123456789", false, ""},  // past 18 digits
  };
  for (const auto& row : cases) {
    SCOPED_TRACE(row.text);
    auto decimal = NSDecimalNumber::fromString(row.text);
    ASSERT_EQ(decimal.has_value(), row.valid);
    if (row.valid) {
      EXPECT_EQ(decimal->stringValue(), row.shortest);
    }
  }
}

// 16777217 is 2^24 + 1, the first positive whole number that a single-precision float cannot hold.
TEST(NSDecimalNumberTest, CentsKeepEveryDigit) {
  // A single-precision float would show 167772.16 here.
  EXPECT_EQ(NSDecimalNumber::cents(16777217).stringWithFractionDigits(2), "167772.17");
  EXPECT_EQ(NSDecimalNumber::cents(975).stringWithFractionDigits(2), "9.75");
  EXPECT_EQ(NSDecimalNumber::cents(0).stringWithFractionDigits(2), "0.00");
  // Halves round away from zero here: 0.005 shows as 0.01. A negative that rounds to zero loses
  // its minus sign, and 0.999 carries into the whole part.
  EXPECT_EQ(NSDecimalNumber(5, -3).stringWithFractionDigits(2), "0.01");
  EXPECT_EQ(NSDecimalNumber(-4, -3).stringWithFractionDigits(2), "0.00");
  EXPECT_EQ(NSDecimalNumber(999, -3).stringWithFractionDigits(2), "1.00");
  // Only the leading digits are compared, so the test does not settle what happens to the low
  // digits of so large a count.
  EXPECT_EQ(NSDecimalNumber::cents(UINT64_MAX).stringWithFractionDigits(2).substr(0, 6), "184467");
  EXPECT_EQ(NSDecimalNumber::fromString("12.5")->centsValue(), 1250);
  // 0.001 is a tenth of a cent, so there is no whole number of cents to return.
  EXPECT_FALSE(NSDecimalNumber::fromString("0.001")->centsValue());
}

TEST(NSDecimalNumberTest, ComparesValuesNotSpellings) {
  EXPECT_EQ(*NSDecimalNumber::fromString("6"), *NSDecimalNumber::fromString("6.00"));
  EXPECT_LT(*NSDecimalNumber::fromString("6"), *NSDecimalNumber::fromString("12"));
  EXPECT_LT(*NSDecimalNumber::fromString("-12"), *NSDecimalNumber::fromString("-6"));
  EXPECT_LT(*NSDecimalNumber::fromString("0.1"), *NSDecimalNumber::fromString("1E30"));
  // These exponents are 400 apart. Scaling both numbers to a common exponent would overflow an
  // integer, so the comparison needs another way to decide. Below zero the order reverses.
  EXPECT_LT(NSDecimalNumber(1, -200), NSDecimalNumber(1, 200));
  EXPECT_LT(NSDecimalNumber(-1, 200), NSDecimalNumber(-1, -200));
}

TEST(NSDecimalNumberTest, Base64RoundTripsAndRefusesOtherCharacters) {
  // Lengths 0 to 6 cover each remainder modulo 3, and so encodings with no padding, one "=" and
  // two.
  for (std::string text : {"", "f", "fo", "foo", "foob", "fooba", "foobar"}) {
    std::string encoded = base64EncodedString(Data(text));
    auto decoded = dataFromBase64String(encoded);
    ASSERT_TRUE(decoded) << encoded;
    EXPECT_EQ(decoded->toString(), text);
  }
  EXPECT_EQ(base64EncodedString(Data(std::string_view("foobar"))), "Zm9vYmFy");
  EXPECT_EQ(base64EncodedString(Data(std::string_view("fo"))), "Zm8=");
  EXPECT_FALSE(dataFromBase64String("Zm9v\nYmFy"));
  // One Base64 character carries 6 bits, too few for a byte.
  EXPECT_FALSE(dataFromBase64String("Z"));
}

}  // namespace

TEST(NSDecimalNumberTest, AddsExactlyOrNotAtAll) {
  // Operands with different exponents are aligned first: 12.5 plus 0.05 is 12.55. The last two
  // rows have no sum, because INT64_MAX cents plus one overflows and 1E40 counted in cents is far
  // too large for 64 bits.
  struct Case {
    NSDecimalNumber a, b;
    std::optional<std::string> sum;  // two fraction digits
  };
  const Case cases[] = {
      {NSDecimalNumber::cents(990), NSDecimalNumber::cents(500), "14.90"},
      {NSDecimalNumber::zero(), NSDecimalNumber::cents(1), "0.01"},
      {NSDecimalNumber(125, -1), NSDecimalNumber::cents(5), "12.55"},
      {NSDecimalNumber(3, 2), NSDecimalNumber::cents(1), "300.01"},
      {NSDecimalNumber(INT64_MAX, -2), NSDecimalNumber::cents(1), std::nullopt},
      {NSDecimalNumber(1, 40), NSDecimalNumber::cents(1), std::nullopt},
  };
  for (const Case& c : cases) {
    auto sum = c.a.decimalNumberByAdding(c.b);
    EXPECT_EQ(sum ? std::optional(sum->stringWithFractionDigits(2)) : std::nullopt, c.sum)
        << c.a.stringValue() << " + " << c.b.stringValue();
  }
  // A hundred lines of 19.90 never drift.
  std::optional<NSDecimalNumber> total = NSDecimalNumber::zero();
  // 19.90 has no exact binary form, so repeated addition of doubles could pick up error. Here the
  // total is exactly 199000 cents.
  for (int i = 0; i < 100; ++i) total = total->decimalNumberByAdding(NSDecimalNumber::cents(1990));
  EXPECT_EQ(total->stringWithFractionDigits(2), "1990.00");
}
