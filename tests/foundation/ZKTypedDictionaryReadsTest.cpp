/*
 * Reads typed values out of dictionaries that mix kinds, and checks both the returned flag and
 * what happened to the output variable. Numbers are converted directly, while strings go through a
 * whole-string scan, so "42a" is refused but 2.9 is read as 2. A missing key and a null value fail
 * in the same way. The URL read differs from the number reads, as it clears its output when the
 * string is no usable URL.
 */
#include "foundation/ZKTypedDictionaryReads.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(TypedDictionaryReads, IntegerReadTakesNumbersAndWholeNumberStrings) {
  Value d = Value::dictionary({{"number", 42},
                               {"string", "42"},
                               {"padded", " 42\n"},
                               {"suffixed", "42a"},
                               {"empty", ""},
                               {"null", nullptr},
                               {"array", Value::array({1})},
                               {"double", 2.9},
                               {"bool", true}});
  struct Case {
    const char* key;
    bool ok;
    int64_t value;
  } cases[] = {
      {"number", true, 42}, {"string", true, 42}, {"padded", true, 42}, {"suffixed", false, 0},
      {"empty", false, 0},  {"null", false, 0},   {"array", false, 0},  {"missing", false, 0},
      {"double", true, 2},  {"bool", true, 1},
  };
  for (const Case& c : cases) {
    // No row expects -7, so finding it afterwards shows that a failed read wrote nothing.
    int64_t value = -7;
    EXPECT_EQ(zk_scanIntegerValue(d, &value, c.key), c.ok) << c.key;
    EXPECT_EQ(value, c.ok ? c.value : -7) << c.key;
  }
}

TEST(TypedDictionaryReads, NumbersAreConvertedWithoutRangeCheck) {
  Value d = Value::dictionary({{"minusOne", -1}, {"huge", uint64_t{1} << 63}, {"big", 1e300}});
  uint64_t u = 0;
  EXPECT_TRUE(zk_scanUnsignedIntegerValue(d, &u, "minusOne"));
  // Minus one converted to unsigned has all 64 bits set. The read reports success, so a caller who
  // needs a range has to check it.
  EXPECT_EQ(u, UINT64_MAX);
  int64_t i = 0;
  EXPECT_TRUE(zk_scanIntegerValue(d, &i, "huge"));
  // Bit 63 alone is the sign bit of a signed 64-bit integer, so 2 to the power 63 comes back as
  // the smallest value.
  EXPECT_EQ(i, INT64_MIN);
  double f = 0;
  EXPECT_TRUE(zk_scanCGFloatValue(d, &f, "big"));
  EXPECT_EQ(f, 1e300);
}

TEST(TypedDictionaryReads, FloatingPointReadRefusesNaNStrings) {
  Value d = Value::dictionary({{"nan", "NaN"}, {"exp", "1e3"}, {"inf", "1e400"}, {"count", "X-Count"}});
  double f = 5;
  EXPECT_FALSE(zk_scanCGFloatValue(d, &f, "nan"));
  // The refused string leaves the 5 from the declaration in place.
  EXPECT_EQ(f, 5);
  EXPECT_TRUE(zk_scanCGFloatValue(d, &f, "exp"));
  EXPECT_EQ(f, 1000);
  // "1e400" is beyond the range of a double, yet the read succeeds with infinity. Callers that
  // need a finite number must test for it.
  EXPECT_TRUE(zk_scanCGFloatValue(d, &f, "inf"));
  EXPECT_TRUE(std::isinf(f));
  EXPECT_FALSE(zk_scanCGFloatValue(d, &f, "count"));
}

TEST(TypedDictionaryReads, ObjectOfClassChecksTheKind) {
  Value d = Value::dictionary({{"n", 3}, {"s", "text"}, {"b", false}});
  EXPECT_EQ(zk_objectOfClass(d, ZKValueClass::String, "n"), nullptr);
  // The fallback also replaces a value that is present but of the wrong kind, here the number 3
  // under "n".
  EXPECT_EQ(zk_objectOfClass(d, ZKValueClass::String, "n", Value("fallback")), Value("fallback"));
  ASSERT_NE(zk_objectOfClass(d, ZKValueClass::String, "s"), nullptr);
  EXPECT_EQ(*zk_objectOfClass(d, ZKValueClass::String, "s"), Value("text"));
  EXPECT_NE(zk_objectOfClass(d, ZKValueClass::Number, "b"), nullptr);  // booleans are numbers
  EXPECT_EQ(zk_objectOfClass(d, ZKValueClass::Number, "missing"), nullptr);
  // A value that is no dictionary at all acts like one without the key.
  EXPECT_EQ(zk_objectOfClass(Value("not a dictionary"), ZKValueClass::String, "s"), nullptr);
}

TEST(TypedDictionaryReads, URLReadTakesStringsThatAreURLsAndClearsTheOutputOnOnesThatAreNot) {
  Value d = Value::dictionary({{"web", "https://example.com/a?b=1"},
                               {"app", "qor:///profile/3"},
                               {"spaced", "http://a b/"},
                               {"relative", "books/1"},
                               {"empty", ""},
                               {"number", 3},
                               {"null", nullptr},
                               {"dictionary", Value::dictionary({{"url", "https://example.com/"}})}});
  // Serves as the starting output in each row, so "not written" and "set to null" can be told
  // apart.
  const Ref<NSURL> untouched = NSURL::URLWithString("https://untouched.example/");
  struct Case {
    const char* key;
    bool ok;
    const char* written;  // the URL written, "" for nullptr, nullptr when left untouched
  } cases[] = {
      {"web", true, "https://example.com/a?b=1"},
      {"app", true, "qor:///profile/3"},
      {"spaced", false, ""},
      {"relative", false, ""},
      {"empty", false, ""},
      {"number", false, nullptr},
      {"null", false, nullptr},
      {"dictionary", false, nullptr},
      {"missing", false, nullptr},
  };
  // Strings such as "books/1", which has no scheme, fail and clear the output. Values that are not
  // strings fail and leave it as it was, so a caller cannot rely on a default surviving a failed
  // read.
  for (const Case& c : cases) {
    Ref<NSURL> url = untouched;
    EXPECT_EQ(zk_scanURL(d, &url, c.key), c.ok) << c.key;
    // Null is tested first because the next branch dereferences the pointer to see whether the
    // text is empty.
    if (!c.written) {
      EXPECT_EQ(url, untouched) << c.key;
    } else if (!*c.written) {
      EXPECT_EQ(url, nullptr) << c.key;
    } else {
      ASSERT_NE(url, nullptr) << c.key;
      EXPECT_EQ(url->absoluteString(), c.written) << c.key;
    }
  }
}
