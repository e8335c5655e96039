#include <gtest/gtest.h>

#include "net/shared/HVKFoundationAdditions.h"
#include "platform/foundation/NSTimeZone.h"
#include "platform/foundation/Unicode.h"

namespace {

class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* name) : previous_(NSTimeZone::defaultTimeZone()) {
    NSTimeZone::setDefaultTimeZone(NSTimeZone::timeZoneWithName(name));
  }
  ~ScopedTimeZone() { NSTimeZone::setDefaultTimeZone(previous_); }

 private:
  Ref<NSTimeZone> previous_;
};

TEST(HVKFoundationAdditionsTest, MinuteSecondStrings) {
  struct Case {
    double seconds;
    const char* text;
  } cases[] = {{0, "0:00"}, {61, "1:01"}, {3599, "59:59"}, {3600, "60:00"}, {59.4, "0:59"}};
  for (const Case& c : cases) EXPECT_EQ(hvk_formattedMinuteSecondForDuration(c.seconds), c.text) << c.seconds;
}

TEST(HVKFoundationAdditionsTest, ShanghaiParsingAndLocalFormatting) {
  ScopedTimeZone berlin("Europe/Berlin");
  std::optional<Date> date = hvk_dateWithString("2024-01-15 08:30:00", "yyyy-MM-dd HH:mm:ss");
  ASSERT_TRUE(date);
  EXPECT_EQ(date->timeIntervalSince1970(), 1705278600.0);  // 00:30 UTC
  EXPECT_EQ(hvk_stringWithDateFormatString(*date, "yyyy-MM-dd HH:mm"), "2024-01-15 01:30");
  EXPECT_EQ(hvk_dateWithString("not a date", "yyyy-MM-dd"), std::nullopt);
  EXPECT_EQ(hvk_nowDateStringWithDateFormatString("yyyy").size(), 4u);
}

TEST(HVKFoundationAdditionsTest, DaysBetweenCountWholeDays) {
  ScopedTimeZone utc("UTC");
  Date evening(1705273200.0);  // 23:00 UTC
  Date nextEvening = evening.addingTimeInterval(23 * 3600);
  EXPECT_EQ(hvk_daysBetweenDate(evening, nextEvening), 0);
  EXPECT_TRUE(hvk_isSameDay(evening, nextEvening));
  EXPECT_EQ(hvk_daysBetweenDate(evening, evening.addingTimeInterval(49 * 3600)), 2);
  EXPECT_EQ(hvk_daysBetweenDate(evening, evening.addingTimeInterval(-25 * 3600)), -1);
  EXPECT_EQ(hvk_daysBetweenDate(std::nullopt, evening), static_cast<int64_t>(NSNotFound));
  EXPECT_FALSE(hvk_isSameDay(evening, std::nullopt));
}

TEST(HVKFoundationAdditionsTest, TrimmingAndReplacing) {
  EXPECT_EQ(hvk_stringByTrimingWhitespace(" \t\u3000a b\u00a0\t "), "a b");
  EXPECT_EQ(hvk_stringByTrimingWhitespace("\na b\n"), "\na b\n");
  EXPECT_EQ(hvk_stringByTrimingWhitespaceAndNewline("\r\n a \n b\t\n"), "a \n b");
  EXPECT_EQ(hvk_stringByTrimingWhitespaceAndNewline(" \n "), "");
  auto digits = [](char32_t c) { return c >= '0' && c <= '9'; };
  EXPECT_EQ(hvk_stringByReplacingCharactersInSet("a1b22", digits, "#1"), "a#1b#1#1");
  EXPECT_EQ(hvk_stringByReplacingCharactersInSet("é9ü", digits, ""), "éü");
}

TEST(HVKFoundationAdditionsTest, MultipleItems) {
  Value dictionary = Value::dictionary({{"one", "x"}, {"none", Value(Value::Array())}});
  EXPECT_EQ(hvk_allItemsForKey(dictionary, "one"), Value::array({"x"}));
  EXPECT_EQ(hvk_allItemsForKey(dictionary, "missing"), std::nullopt);
  EXPECT_TRUE(hvk_itemForKey(dictionary, "none").isNull());
  EXPECT_EQ(hvk_itemForKey(dictionary, "one"), Value("x"));
  hvk_addItem(dictionary, "one", "y");
  hvk_addItem(dictionary, "new", "z");
  EXPECT_EQ(dictionary["one"], Value::array({"x", "y"}));
  EXPECT_EQ(dictionary["new"], Value::array({"z"}));
}

TEST(HVKFoundationAdditionsTest, QueryDictionary) {
  std::optional<Value> query = hvk_queryDictionary("a=1&b=x+y;a=2&c&d=1=2");
  ASSERT_TRUE(query);
  EXPECT_EQ(*query, Value::dictionary({{"a", Value::array({"1", "2"})}, {"b", Value::array({"x y"})}}));
  EXPECT_EQ(hvk_queryDictionary(""), std::nullopt);
  EXPECT_EQ(*hvk_queryDictionary("k=%E4%B8%AD&bad=%FF&&;;e="),
            Value::dictionary({{"k", Value::array({"中"})}, {"e", Value::array({""})}}));
}

TEST(HVKFoundationAdditionsTest, AHugeQueryStaysLinear) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "k=" + std::to_string(i) + "&";
  std::optional<Value> query = hvk_queryDictionary(text);
  ASSERT_TRUE(query);
  EXPECT_EQ((*query)["k"].count(), 100000u);
}

}  // namespace
