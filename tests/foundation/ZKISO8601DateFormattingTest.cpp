#include "foundation/ZKISO8601DateFormatting.h"

#include <gtest/gtest.h>

#include "foundation/ZKTypedDictionaryReads.h"
#include "platform/foundation/NSTimeZone.h"

namespace {

// 2016-05-01T12:34:56+0800
constexpr double kMayFirst = 1462077296;

struct ISO8601InFixedZone : ::testing::Test {
  void SetUp() override { NSTimeZone::setDefaultTimeZone(NSTimeZone::timeZoneWithName("Asia/Shanghai")); }
  void TearDown() override { NSTimeZone::setDefaultTimeZone(nullptr); }
};

TEST(ISO8601, ParsesTheKitsFormOnly) {
  struct Case {
    const char* text;
    std::optional<Date> date;
  } cases[] = {
      {"2016-05-01T12:34:56+0800", Date(kMayFirst)},
      {"2016-05-01T04:34:56+0000", Date(kMayFirst)},
      {"2016-04-30T23:34:56-0500", Date(kMayFirst)},
      {"2016-05-01", std::nullopt},
      {"2016-05-01 12:34:56+0800", std::nullopt},
      {"2016-05-01T12:34:56+0800 trailing", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(zk_dateByParsingISO8601Representation(c.text), c.date) << c.text;
}

TEST_F(ISO8601InFixedZone, FormatsInTheDefaultZoneWithAFourDigitOffset) {
  Ref<NSDateFormatter> formatter = zk_ISO8601DateFormatter();
  EXPECT_EQ(formatter->stringFromDate(Date(kMayFirst)), "2016-05-01T12:34:56+0800");
  NSTimeZone::setDefaultTimeZone(NSTimeZone::timeZoneWithName("America/New_York"));
  EXPECT_EQ(zk_ISO8601DateFormatter()->stringFromDate(Date(kMayFirst)), "2016-05-01T00:34:56-0400");
  EXPECT_EQ(zk_ISO8601DateFormatter()->stringFromDate(Date(kMayFirst - 120 * 86400)), "2016-01-01T23:34:56-0500");

  // The shared formatter round-trips whatever zone it was made in.
  std::string text = zk_ISO8601Representation(Date(kMayFirst));
  EXPECT_EQ(text.size(), 24u);
  EXPECT_EQ(zk_dateByParsingISO8601Representation(text), Date(kMayFirst));
}

TEST(ISO8601, DictionaryDateReadTakesDatesAndParsableStrings) {
  Value d = Value::dictionary({{"date", Date(5)}, {"text", "2016-05-01T12:34:56+0800"}, {"day", "2016-05-01"}, {"n", 1}});
  std::optional<Date> date = Date(99);
  EXPECT_TRUE(zk_scanDate(d, &date, "date"));
  EXPECT_EQ(date, Date(5));
  EXPECT_TRUE(zk_scanDate(d, &date, "text"));
  EXPECT_EQ(date, Date(kMayFirst));
  EXPECT_FALSE(zk_scanDate(d, &date, "n"));
  EXPECT_EQ(date, Date(kMayFirst));  // untouched
  EXPECT_FALSE(zk_scanDate(d, &date, "day"));
  EXPECT_EQ(date, std::nullopt);  // overwritten with none
  date = Date(1);
  EXPECT_FALSE(zk_scanDate(d, &date, "missing"));
  EXPECT_EQ(date, Date(1));
}

}  // namespace
