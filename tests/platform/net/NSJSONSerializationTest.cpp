#include "platform/net/NSJSONSerialization.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>

namespace {

TEST(NSJSONSerialization, ReadsDocumentsAndKeepsIntegerKinds) {
  auto value = NSJSONSerialization::JSONObjectWithData(
      Data(std::string_view(R"({"ips":["1.2.3.4"],"ttl":"600","n":-1,"big":18446744073709551615,"d":1.5,"z":null})")));
  ASSERT_TRUE(value);
  EXPECT_EQ((*value)["ips"].at(0).string(), "1.2.3.4");
  EXPECT_EQ((*value)["ttl"].string(), "600");
  EXPECT_TRUE((*value)["n"].isInt());
  EXPECT_TRUE((*value)["big"].isUInt());
  EXPECT_EQ((*value)["d"].asDouble(), 1.5);
  EXPECT_TRUE((*value)["z"].isNull());
  EXPECT_EQ(*NSJSONSerialization::dataWithJSONObject(*value),
            R"({"big":18446744073709551615,"d":1.5,"ips":["1.2.3.4"],"n":-1,"ttl":"600","z":null})");
}

TEST(NSJSONSerialization, PrettyPrintsOneMemberALine) {
  Value value = Value::dictionary({{"a", Value::array({1, "x"})}, {"b", Value::Dictionary{}}});
  EXPECT_EQ(*NSJSONSerialization::dataWithJSONObject(value, true),
            "{\n  \"a\": [\n    1,\n    \"x\"\n  ],\n  \"b\": {}\n}");
  EXPECT_EQ(*NSJSONSerialization::dataWithJSONObject(Value(Value::Array{}), true), "[]");
}

TEST(NSJSONSerialization, RefusesMalformedAndAbsurdlyDeepDocuments) {
  for (std::string bad : {std::string(""), std::string("{"), std::string("[1,]"), std::string("\"\xff\""),
                          std::string(100000, '[') + std::string(100000, ']')}) {
    Ref<NSError> error;
    EXPECT_FALSE(NSJSONSerialization::JSONObjectWithData(Data(bad), &error)) << bad.substr(0, 10);
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->code(), 3840);
  }
  EXPECT_TRUE(NSJSONSerialization::JSONObjectWithData(Data(std::string(500, '[') + std::string(500, ']'))));
  EXPECT_FALSE(NSJSONSerialization::dataWithJSONObject(Value(Data(std::string_view("x")))));
}

Value decoded(std::string_view text) {
  Ref<NSError> error;
  auto value = NSJSONSerialization::JSONObjectWithData(Data(text), &error);
  EXPECT_TRUE(value) << text.substr(0, 40) << ": " << (error ? error->localizedDescription() : "");
  return value ? *value : Value();
}

TEST(NSJSONSerialization, ReadsEveryFormOfTextAndEscape) {
  struct Case {
    const char* json;
    const char* description;
  } cases[] = {
      {R"("plain")", R"("plain")"},
      {R"("")", R"("")"},
      {" \t\r\n[ 1 , true,false ,null ] \n", "[1,true,false,null]"},
      {R"(["\"\\\/\b\f\n\r\t"])", R"(["\"\\/\u0008\u000c\n\r\t"])"},
      {R"("caf\u00e9 \u6d77\u6e2f")", "\"caf\u00e9 \u6d77\u6e2f\""},
      {R"("\uD83D\uDE00 and \ud834\udd1e")", "\"\U0001F600 and \U0001D11E\""},
      {R"("a\u0000b")", R"("a\u0000b")"},
      {"\"raw \u00e9\u6d77\U0001F600 text\"", "\"raw \u00e9\u6d77\U0001F600 text\""},
      {R"({"b":1,"a":{"y":[],"x":{}},"b":2})", R"({"a":{"x":{},"y":[]},"b":2})"},
      {R"({"\u0061":1,"a\u0000":2})", R"({"a":1,"a\u0000":2})"},
      // Names with escapes before values that have escapes or names of their own.
      {R"({"\u0062":"x\ny","\u0061":{"\u0063":"\u0064","\u0065":["\u0066",{"\u0067":"\""}]}})",
       R"({"a":{"c":"d","e":["f",{"g":"\""}]},"b":"x\ny"})"},
      {R"([[[["deep"]]]])", R"([[[["deep"]]]])"},
  };
  for (const auto& c : cases) EXPECT_EQ(decoded(c.json).description(), c.description) << c.json;
  // A string longer than a megabyte, escapes and raw UTF-8 spread through it.
  std::string text, expected;
  while (expected.size() < (3u << 20)) {
    text += "line \\\"quoted\\\" \\u00e9\u6d77 ";
    expected += "line \"quoted\" \u00e9\u6d77 ";
  }
  EXPECT_EQ(decoded("[\"" + text + "\"]").at(0).string(), expected);
}

TEST(NSJSONSerialization, NumbersKeepTheirKindUpToTheLimits) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* json;
    Value::Type type;
    double approximately;
  } cases[] = {
      {"0", Value::Type::Int, 0},
      {"-0", Value::Type::Int, 0},
      {"9223372036854775807", Value::Type::Int, 9223372036854775807.0},
      {"9223372036854775808", Value::Type::UInt, 9223372036854775808.0},
      {"18446744073709551615", Value::Type::UInt, 18446744073709551615.0},
      {"18446744073709551616", Value::Type::Double, 18446744073709551616.0},
      {"-9223372036854775808", Value::Type::Int, -9223372036854775808.0},
      {"-9223372036854775809", Value::Type::Double, -9223372036854775809.0},
      {"1.5", Value::Type::Double, 1.5},
      {"-2.5E+3", Value::Type::Double, -2500},
      {"1e2", Value::Type::Double, 100},
      {"0.000001e6", Value::Type::Double, 1},
      {"1.7976931348623157e308", Value::Type::Double, 1.7976931348623157e308},
      {"4.9e-324", Value::Type::Double, 4.9e-324},
      {"1e-400", Value::Type::Double, 0},
      {"-0.00000000000000000001e-380", Value::Type::Double, 0},
      {"123456789012345678901234567890", Value::Type::Double, 1.2345678901234568e29},
  };
  for (const auto& c : cases) {
    Value value = decoded(c.json);
    EXPECT_EQ(value.type(), c.type) << c.json;
    EXPECT_EQ(value.asDouble(), c.approximately) << c.json;
    EXPECT_NE(std::fabs(value.asDouble()), kInf) << c.json;
  }
  EXPECT_EQ(decoded("-9223372036854775808").asInt64(), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(decoded("18446744073709551615").asUInt64(), std::numeric_limits<uint64_t>::max());
  EXPECT_TRUE(std::signbit(decoded("-1e-400").asDouble()));
  // Decimal text is rounded to the nearest double, halfway cases to even.
  EXPECT_EQ(decoded("0.1").asDouble(), 0.1);
  EXPECT_EQ(decoded("1.00000000000000011102230246251565404236316680908203125").asDouble(), 1.0);
  EXPECT_EQ(decoded("1.00000000000000011102230246251565404236316680908203126").asDouble(), 1.0 + 0x1p-52);
  EXPECT_EQ(decoded("9007199254740993.0").asDouble(), 9007199254740992.0);
}

TEST(NSJSONSerialization, RefusesWhatIsNotJSON) {
  const std::string cases[] = {
      " ", "\xef\xbb\xbf{}", "1 2", "[1,]", "[,1]", "[1 2]", R"({"a":1,})", "{a:1}", R"({"a" 1})", R"({"a":})",
      "{1:2}", "'x'", "tru", "nul", "True", "[", "]", "{}}", "\"open", "\"bad \\x escape\"", "\"short \\u12\"",
      "\"\\u12G4\"", "01", "-", "1.", ".5", "+1", "1e", "1e+", "-a", "0x10", "NaN", "Infinity", "-Infinity", "1e400",
      "-1e400", "123456789e301", "0.001e312", std::string("\"a\x01z\""), std::string("\"tab\there\""), std::string("1\0", 2),
      // Text that is not UTF-8: stray, overlong, surrogate, beyond U+10FFFF, cut short.
      "\"\x80\"", "\"\xc0\x80\"", "\"\xc1\xbf\"", "\"\xe0\x80\x80\"", "\"\xed\xa0\x80\"", "\"\xf4\x90\x80\x80\"",
      "\"\xf5\x80\x80\x80\"", "\"\xff\"", "\"\xe4\xb8\"", "\"\xe4\xb8", "\"\xf0\x9f\x98\"",
      // Surrogates that do not pair up.
      R"("\ud800")", R"("\udc00")", R"("\ud800\u0041")", R"("\ud800x")", R"("\udc00\ud800")",
  };
  for (const auto& bad : cases) {
    Ref<NSError> error;
    EXPECT_FALSE(NSJSONSerialization::JSONObjectWithData(Data(bad), &error)) << bad;
    ASSERT_NE(error, nullptr) << bad;
    EXPECT_EQ(error->code(), 3840);
  }
}

TEST(NSJSONSerialization, NestingIsBoundedAndWideDocumentsRead) {
  auto nested = [](size_t depth) {
    std::string text;
    for (size_t i = 0; i < depth; ++i) text += i % 2 ? "[" : "{\"k\":";
    text += "0";
    for (size_t i = depth; i-- > 0;) text += i % 2 ? "]" : "}";
    return text;
  };
  EXPECT_TRUE(NSJSONSerialization::JSONObjectWithData(Data(nested(512))));
  EXPECT_FALSE(NSJSONSerialization::JSONObjectWithData(Data(nested(513))));
  EXPECT_FALSE(NSJSONSerialization::JSONObjectWithData(Data(nested(100000))));
  EXPECT_FALSE(NSJSONSerialization::JSONObjectWithData(Data(std::string(100000, '{'))));

  // 100,000 members in falling order, one name given twice, and as many items.
  std::string object = "{", array = "[";
  for (int i = 100000; i-- > 0;) {
    object += "\"k" + std::to_string(i) + "\":" + std::to_string(i) + ",";
    array += std::to_string(i) + (i ? "," : "]");
  }
  object += "\"k5\":\"last\"}";
  Value members = decoded(object);
  EXPECT_EQ(members.count(), 100000u);
  EXPECT_EQ(members["k5"].string(), "last");
  EXPECT_EQ(members.dictionaryItems().begin()->first, "k0");
  EXPECT_EQ(members["k99999"].asInt64(), 99999);
  Value items = decoded(array);
  EXPECT_EQ(items.count(), 100000u);
  EXPECT_EQ(items.at(99999).asInt64(), 0);
}

// Arrays around the length at which the reader gathers items apart, nested in
// one another and in objects: every item stays in its place.
TEST(NSJSONSerialization, LongArraysKeepEveryItemInOrder) {
  // Item i is a number, a short array or an object, by turns; one item far in
  // may be a long array of its own.
  auto list = [](size_t count, size_t innerAt, size_t innerCount, auto& self) -> std::string {
    std::string text = "[";
    for (size_t i = 0; i < count; ++i) {
      if (i) text += ',';
      std::string n = std::to_string(i);
      if (i == innerAt) text += self(innerCount, SIZE_MAX, 0, self);
      else if (i % 3 == 0) text += n;
      else if (i % 3 == 1) text += "[" + n + ",\"s" + n + "\"]";
      else text += "{\"v\":" + n + "}";
    }
    return text + "]";
  };
  auto check = [](const Value& items, size_t count, size_t innerAt, size_t innerCount, auto& self) -> void {
    ASSERT_EQ(items.count(), count);
    for (size_t i = 0; i < count; ++i) {
      const Value& item = items.at(i);
      auto n = static_cast<int64_t>(i);
      if (i == innerAt) self(item, innerCount, SIZE_MAX, 0, self);
      else if (i % 3 == 0) ASSERT_EQ(item.asInt64(), n) << i;
      else if (i % 3 == 1) ASSERT_TRUE(item.count() == 2 && item.at(0).asInt64() == n && item.at(1).string() == "s" + std::to_string(i)) << i;
      else ASSERT_EQ(item["v"].asInt64(), n) << i;
    }
  };
  struct Case {
    size_t count, innerAt, innerCount;
  } cases[] = {{1, SIZE_MAX, 0}, {4095, SIZE_MAX, 0}, {4096, SIZE_MAX, 0}, {4097, SIZE_MAX, 0},
               {4097, 4095, 4097}, {6000, 5000, 4096}, {6000, 100, 5000}};
  for (const auto& c : cases) {
    std::string text = list(c.count, c.innerAt, c.innerCount, list);
    Value document = decoded("{\"a\":" + text + ",\"b\":[" + text + "," + text + "]}");
    SCOPED_TRACE(c.count);
    check(document["a"], c.count, c.innerAt, c.innerCount, check);
    ASSERT_EQ(document["b"].count(), 2u);
    check(document["b"].at(0), c.count, c.innerAt, c.innerCount, check);
    check(document["b"].at(1), c.count, c.innerAt, c.innerCount, check);
  }
}

// Objects following one another in a list, with the same names or not, in the
// same order or not: each comes out in name order with its own values.
TEST(NSJSONSerialization, ObjectsInAListKeepTheirOwnNamesAndValues) {
  struct Case {
    const char* json;
    const char* description;
  } cases[] = {
      {R"([{"b":1,"a":2},{"b":3,"a":4},{"b":5,"a":6}])", R"([{"a":2,"b":1},{"a":4,"b":3},{"a":6,"b":5}])"},
      {R"([{"b":1,"a":2},{"a":3,"b":4},{"b":5,"a":6}])", R"([{"a":2,"b":1},{"a":3,"b":4},{"a":6,"b":5}])"},
      {R"([{"b":1,"a":2},{"b":3,"c":4},{"b":5,"a":6}])", R"([{"a":2,"b":1},{"b":3,"c":4},{"a":6,"b":5}])"},
      {R"([{"b":1,"b":2},{"b":3,"b":4},{"b":5,"a":6}])", R"([{"b":2},{"b":4},{"a":6,"b":5}])"},
      {R"([{"b":1,"a":{"d":1,"c":2}},{"b":3,"a":{"d":3,"c":4}}])",
       R"([{"a":{"c":2,"d":1},"b":1},{"a":{"c":4,"d":3},"b":3}])"},
      {R"([{"b":1,"a":{"b":1,"a":2}},{"b":3,"a":{"a":3,"b":4}}])",
       R"([{"a":{"a":2,"b":1},"b":1},{"a":{"a":3,"b":4},"b":3}])"},
  };
  for (const auto& c : cases) EXPECT_EQ(decoded(c.json).description(), c.description) << c.json;
}

TEST(NSJSONSerialization, WhatItWritesReadsBackTheSame) {
  Value value = Value::dictionary({{"text", "quote \" backslash \\ control \x01 caf\u00e9 \U0001F600"},
                                   {"numbers", Value::array({-1, 18446744073709551615ull, 0.1, 1e300, -0.0})},
                                   {"nested", Value::dictionary({{"empty", Value::Array{}}, {"null", nullptr}})}});
  auto text = NSJSONSerialization::dataWithJSONObject(value);
  ASSERT_TRUE(text);
  EXPECT_EQ(decoded(*text), value);
}

}  // namespace
