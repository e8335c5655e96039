#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "net/shared/HVKJSONSerialization.h"

namespace {

TEST(HVKJSONSerializationTest, ArraysAndDictionariesBecomeCompactText) {
  Value object = Value::dictionary({{"b", Value::array({1, "x", nullptr})}, {"a", true}});
  EXPECT_EQ(hvk_JSONString(object), R"({"a":true,"b":[1,"x",null]})");
  std::optional<Data> data = hvk_JSONData(object);
  ASSERT_TRUE(data);
  EXPECT_EQ(data->toString(), *hvk_JSONString(object));
  EXPECT_EQ(hvk_objectFromJSONData(*data), object);
}

TEST(HVKJSONSerializationTest, ValuesJSONCannotHoldGiveNothing) {
  struct Case {
    const char* what;
    Value object;
  } cases[] = {
      {"a bare string is neither array nor dictionary", Value("text")},
      {"a bare number", Value(3)},
      {"null", Value()},
      {"data inside an array", Value::array({Value(Data(std::string_view("ab")))})},
      {"a date inside a dictionary", Value::dictionary({{"d", Value(Date())}})},
      {"a non-finite number", Value::array({Value(std::nan(""))})},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(hvk_JSONData(c.object)) << c.what;
    EXPECT_FALSE(hvk_JSONString(c.object)) << c.what;
  }
}

TEST(HVKJSONSerializationTest, TextThatIsNotJSONGivesNothing) {
  for (std::string_view text : {"", "{", "[1,]", "{\"a\":1} x", "\xff\xfe", "nul"}) {
    EXPECT_FALSE(hvk_objectFromJSONString(text)) << text;
    EXPECT_FALSE(hvk_objectFromJSONData(Data(text))) << text;
  }
}

TEST(HVKJSONSerializationTest, ReadValuesCanBeChanged) {
  std::optional<Value> read = hvk_objectFromJSONString(R"({"list":[1]})");
  ASSERT_TRUE(read);
  read->set("more", 2);
  EXPECT_EQ(hvk_JSONString(*read), R"({"list":[1],"more":2})");
}

TEST(HVKJSONSerializationTest, HostileDocumentsAreRefusedOrReadWithoutCrashing) {
  std::string deep(100000, '[');
  deep += std::string(100000, ']');
  EXPECT_FALSE(hvk_objectFromJSONString(deep)) << "nesting past the reader's limit";

  Value::Array many(100000, Value(7));
  std::optional<std::string> text = hvk_JSONString(Value(many));
  ASSERT_TRUE(text);
  std::optional<Value> back = hvk_objectFromJSONString(*text);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->count(), 100000u);

  Value nested = Value::array({});
  for (int i = 0; i < 1000; ++i) nested = Value::array({std::move(nested)});
  EXPECT_FALSE(hvk_JSONString(nested)) << "deeper than any reader here takes";
}

}  // namespace
