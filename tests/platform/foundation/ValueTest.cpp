/*
 * Checks a variant type that remembers which kind of number it holds, yet compares and converts
 * numbers by their value. Containers answer failed lookups with null instead of failing.
 */
#include "platform/foundation/Value.h"

#include <gtest/gtest.h>

#include <limits>

TEST(Value, KeepsSignedAndUnsignedIntegersApart) {
  EXPECT_EQ(Value(-1).type(), Value::Type::Int);
  EXPECT_EQ(Value(1u).type(), Value::Type::UInt);
  EXPECT_EQ(Value(uint64_t{18446744073709551615ULL}).asUInt64(), 18446744073709551615ULL);
  EXPECT_EQ(Value(true).type(), Value::Type::Bool);
  EXPECT_EQ(Value("text").type(), Value::Type::String);
}

TEST(Value, NumbersCompareByValueAcrossKinds) {
  // The third row matters most: cast to unsigned 64 bits, -1 becomes 18446744073709551615, so a
  // comparison by plain cast would call the two equal.
  struct Case {
    Value a, b;
    bool equal;
  } cases[] = {
      {Value(1), Value(1u), true},
      {Value(1), Value(1.0), true},
      {Value(-1), Value(uint64_t{18446744073709551615ULL}), false},
      {Value(true), Value(1), true},
      {Value(2), Value("2"), false},
      {Value(), Value(nullptr), true},
  };
  for (const auto& c : cases) EXPECT_EQ(c.a == c.b, c.equal) << c.a.description() << " vs " << c.b.description();
}

TEST(Value, ConversionsSaturateInsteadOfWrapping) {
  EXPECT_EQ(Value(-5).asUInt64(), 0u);
  // 2 to the 63rd is one more than the largest signed value, so it is clamped to that value
  // instead of turning negative. NaN has no nearest integer and gives 0.
  EXPECT_EQ(Value(uint64_t{1} << 63).asInt64(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(Value(1e300).asInt64(), std::numeric_limits<int64_t>::max());
  EXPECT_EQ(Value(std::numeric_limits<double>::quiet_NaN()).asInt64(), 0);
}

TEST(Value, DictionaryKeysAreSortedAndMissingKeysYieldNull) {
  Value d;
  d.set("b", 2);
  d.set("a", Value::array({1, "x", nullptr}));
  EXPECT_EQ(d.description(), R"({"a":[1,"x",null],"b":2})");
  EXPECT_TRUE(d["missing"].isNull());
  const Value number(3);
  // Lookups by key on a number and past the end of an array give null, so chained lookups need no
  // checks in between.
  EXPECT_TRUE(number["key"].isNull());
  EXPECT_TRUE(d["a"].at(7).isNull());
  EXPECT_EQ(d.count(), 2u);
}

TEST(Value, DescribesDataAndDates) {
  EXPECT_EQ(Value(Data("\x01\xff", 2)).description(), "<01ff>");
  EXPECT_EQ(Value(Date::fromReferenceDate(0)).description(), "2001-01-01T00:00:00Z");
}
