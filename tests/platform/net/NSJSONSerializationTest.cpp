#include "platform/net/NSJSONSerialization.h"

#include <gtest/gtest.h>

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

}  // namespace
