#include <gtest/gtest.h>

#include <random>
#include <regex>
#include <string>
#include <vector>

#include "net/shared/HVKFoundationAdditions.h"
#include "platform/foundation/CompilerWorkarounds.h"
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

TEST(HVKFoundationAdditionsTest, URLEscapeBothWays) {
  struct Case {
    const char* what;
    std::string text;
    std::string escaped;
  } cases[] = {
      {"letters, digits and - _ . ~ stay", "AZaz09-_.~", "AZaz09-_.~"},
      {"a space and an ampersand are escaped", "a b&c", "a%20b%26c"},
      {"every reserved character, percent and plus are escaped", "!*'();:@&=+$,/?%#[]\" ",
       "%21%2A%27%28%29%3B%3A%40%26%3D%2B%24%2C%2F%3F%25%23%5B%5D%22%20"},
      {"controls and the rest of ASCII are escaped", "\t\n<>\\^`{|}\x7f", "%09%0A%3C%3E%5C%5E%60%7B%7C%7D%7F"},
      {"text beyond ASCII goes as its UTF-8 bytes", "中é😀", "%E4%B8%AD%C3%A9%F0%9F%98%80"},
      {"an escape in the text is escaped again", "%41", "%2541"},
      {"the empty text", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(hvk_encodingStringUsingURLEscape(c.text), c.escaped) << c.what;
    EXPECT_EQ(hvk_decodingStringUsingURLEscape(c.escaped), c.text) << c.what;
  }

  struct Decoding {
    const char* what;
    const char* escaped;
    std::optional<std::string> text;
  } decodings[] = {
      {"a plus stays a plus", "x+y", "x+y"},
      {"lower-case hexadecimal decodes", "%e4%b8%ad", "中"},
      {"unescaped text passes through", "a%20b c", "a b c"},
      {"an escape decodes once", "%2541", "%41"},
      {"an escaped NUL is a character", "a%00b", std::string("a\0b", 3)},
      {"a lone percent sign is malformed", "100%", std::nullopt},
      {"an escape cut short is malformed", "a%4", std::nullopt},
      {"a non-hexadecimal escape is malformed", "%G1", std::nullopt},
      {"a sign inside an escape is malformed", "%+1", std::nullopt},
      {"a byte no UTF-8 text holds", "%FF", std::nullopt},
      {"a UTF-8 sequence cut short", "%E4%B8", std::nullopt},
      {"an encoded surrogate", "%ED%A0%80", std::nullopt},
  };
  for (const Decoding& d : decodings) EXPECT_EQ(hvk_decodingStringUsingURLEscape(d.escaped), d.text) << d.what;
}

TEST(HVKFoundationAdditionsTest, URLEscapeOfAMegabyteStaysLinear) {
  std::string text;
  while (text.size() < (1u << 20)) text += "key=a b&c/中+%";
  std::string escaped = hvk_encodingStringUsingURLEscape(text);
  EXPECT_EQ(escaped.find_first_not_of("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_.~%"),
            std::string::npos);
  EXPECT_EQ(hvk_decodingStringUsingURLEscape(escaped), text);
  // One bad escape at the very end spoils the whole text.
  EXPECT_EQ(hvk_decodingStringUsingURLEscape(escaped + "%"), std::nullopt);
}

TEST(HVKFoundationAdditionsTest, QueryDictionary) {
  std::optional<Value> query = hvk_queryDictionary("a=1&b=x+y;a=2&c&d=1=2");
  ASSERT_TRUE(query);
  EXPECT_EQ(*query, Value::dictionary({{"a", Value::array({"1", "2"})}, {"b", Value::array({"x y"})}}));
  EXPECT_EQ(hvk_queryDictionary(""), std::nullopt);
  EXPECT_EQ(*hvk_queryDictionary("k=%E4%B8%AD&bad=%FF&&;;e="),
            Value::dictionary({{"k", Value::array({"中"})}, {"e", Value::array({""})}}));
}

QOR_BEGIN_IGNORING_GCC_BUG_105651
TEST(HVKFoundationAdditionsTest, AHugeQueryStaysLinear) {
  std::string text;
  for (int i = 0; i < 100000; ++i) text += "k=" + std::to_string(i) + "&";
  std::optional<Value> query = hvk_queryDictionary(text);
  ASSERT_TRUE(query);
  EXPECT_EQ((*query)["k"].count(), 100000u);
  // As many keys, in falling order, one of them given twice apart.
  text.clear();
  for (int i = 100000; i-- > 0;) text += "k" + std::to_string(i) + "=" + std::to_string(i) + "&";
  text += "k7=again";
  query = hvk_queryDictionary(text);
  ASSERT_TRUE(query);
  EXPECT_EQ(query->count(), 100000u);
  EXPECT_EQ(query->dictionaryItems().begin()->first, "k0");
  EXPECT_EQ((*query)["k7"], Value::array({"7", "again"}));
}
QOR_END_IGNORING_GCC_BUG_105651

TEST(HVKFoundationAdditionsTest, LinkRanges) {
  using Strings = std::vector<std::string>;
  struct Case {
    const char* text;
    Strings ranges;
  } cases[] = {
      {"see http://ab.c/x and HTTPS://Q1.io?a=%2F;b#f.", {"{4, 13}", "{22, 24}"}},
      {"no links here", {}},
      {"http://abc is too short, http://abcd is not", {"{25, 11}"}},
      {"http://-abc starts with punctuation", {}},
      {"ftp://abcdef", {}},
      {"http://ab%zz", {}},
      {"http://ab%2", {}},
      {"http://ab%41%42 stop", {"{0, 15}"}},
      {"中文http://abcd中文", {"{2, 11}"}},
      {"😀http://abcd", {"{2, 11}"}},
      {"http://abcdhttp://efgh", {"{0, 22}"}},
      {"httpS://abcd<http://efgh>", {"{0, 12}", "{13, 11}"}},
  };
  for (const Case& c : cases) EXPECT_EQ(hvk_arrayOfLinkRangeString(c.text), c.ranges) << c.text;
}

// The scanner against the link expression itself, on random texts made of the
// pieces links are made of.
TEST(HVKFoundationAdditionsTest, LinkRangesAgreeWithTheExpression) {
  const std::regex pattern(
      R"((https?://[a-zA-Z0-9](?:[a-zA-Z0-9]|[\-\._~:/\?#@!\$&'\(\)\*\+,;=]|(?:%[0-9a-fA-F][0-9a-fA-F])){3,}))",
      std::regex::icase);
  const char* pieces[] = {"http", "HTTPS", "s", "://", ":", "/", "a", "Z", "9", "%", "4", "g", "-", " ", "<", "\"", "'", "."};
  std::mt19937 random(7);
  for (int round = 0; round < 20000; ++round) {
    std::string text;
    int count = static_cast<int>(random() % 12);
    for (int i = 0; i < count; ++i) text += pieces[random() % std::size(pieces)];
    std::vector<std::string> expected;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern); it != std::sregex_iterator(); ++it)
      expected.push_back(NSStringFromRange(NSMakeRange(it->position(), it->length())));
    ASSERT_EQ(hvk_arrayOfLinkRangeString(text), expected) << text;
  }
}

TEST(HVKFoundationAdditionsTest, LinkRangesOfHugeTextsStayLinear) {
  std::string links;
  for (int i = 0; i < 100000; ++i) links += "http://ab.cd ";
  EXPECT_EQ(hvk_arrayOfLinkRangeString(links).size(), 100000u);
  std::string oneLink = "http://a" + std::string(1 << 20, 'b');
  EXPECT_EQ(hvk_arrayOfLinkRangeString(oneLink), std::vector<std::string>{"{0, 1048584}"});
  std::string nearMisses;
  for (int i = 0; i < 100000; ++i) nearMisses += "http://ab ";
  EXPECT_TRUE(hvk_arrayOfLinkRangeString(nearMisses).empty());
  std::string percents = "http://ab" + std::string(1 << 20, '%');
  EXPECT_TRUE(hvk_arrayOfLinkRangeString(percents).empty());
}

}  // namespace
