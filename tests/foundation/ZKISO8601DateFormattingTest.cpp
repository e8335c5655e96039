/*
 * Checks the reading and writing of dates such as "2016-05-01T12:34:56+0800". Parsing is compared
 * with fixed instants and with the shared NSDateFormatter, which serves as the reference for valid
 * and invalid texts alike. Formatting depends on the process-wide default time zone, so those
 * checks run in a fixture that sets and clears it. The last test covers dates read out of a
 * dictionary.
 */
#include "foundation/ZKISO8601DateFormatting.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "foundation/ZKTypedDictionaryReads.h"
#include "platform/foundation/NSTimeZone.h"

namespace {

// 2016-05-01T12:34:56+0800
constexpr double kMayFirst = 1462077296;

// The default zone is shared by the whole process, so it is cleared again after each test,
// including one that changed it midway.
struct ISO8601InFixedZone : ::testing::Test {
  void SetUp() override { NSTimeZone::setDefaultTimeZone(NSTimeZone::timeZoneWithName("Asia/Shanghai")); }
  void TearDown() override { NSTimeZone::setDefaultTimeZone(nullptr); }
};

// The first three rows are one instant: 12:34:56 less 8 hours and 23:34:56 plus 5 hours both give
// 04:34:56 UTC on May 1.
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

// Texts of the kit's form are read without the formatter; whatever the text,
// the date is the formatter's.
TEST(ISO8601, ReadsAsTheFormatterDoes) {
  Ref<NSDateFormatter> formatter = zk_ISO8601DateFormatter();
  std::vector<std::string> texts = {
      "2016-05-01T12:34:56+0800", "2020-02-29T23:59:59-1800", "2000-02-29T00:00:00+0000", "1970-01-01T00:00:00+0000",
      "1969-12-31T23:59:59+0001", "1600-03-01T00:00:00+0000", "9999-12-31T23:59:59+1859", "2038-01-19T03:14:08-0000",
      "1599-12-31T23:59:59+0000", "1582-10-04T12:00:00+0000", "0001-01-01T00:00:00+0000",  // before the Gregorian calendar
      "2019-02-29T12:00:00+0000", "1900-02-29T12:00:00+0000", "2016-13-01T12:00:00+0000", "2016-04-31T12:00:00+0000",
      "2016-05-01T24:00:00+0000", "2016-05-01T12:60:00+0000", "2016-05-01T12:00:60+0000", "2016-05-01T12:00:00+1900",
      "2016-05-00T12:00:00+0000", "2016-05-01T12:00:00Z",     "2016-05-01T12:00:00+08:00", "2016-05-01T12:0a:00+0000",
      "2016-05-01t12:00:00+0000", "+016-05-01T12:00:00+0000",
  };
  // A day at every month's start and end over four centuries, at shifting times and offsets.
  for (int year = 1600; year <= 2400; year += 37) {
    for (int month = 1; month <= 12; ++month) {
      // Days 29 to 31 also produce dates that do not exist, such as February 30, on purpose: the
      // two readers have to agree on those too.
      for (int day : {1, 28, 29, 30, 31}) {
        char text[32];
        // For year 1600, month 1 and day 1 this gives "1600-01-01T17:07:13+0305": 1601 % 24 is 17,
        // and 1600 / 7 is 228, of which 228 % 15 is 3.
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d%02d", year, month, day, (year + day) % 24,
                      (month * 7) % 60, (day * 13) % 60, month % 2 ? '+' : '-', (year / 7) % 15, (day * 5) % 60);
        texts.push_back(text);
      }
    }
  }
  for (const std::string& text : texts) {
    // Both sides are optional, so a text refused by both counts as agreement.
    EXPECT_EQ(zk_dateByParsingISO8601Representation(text), formatter->dateFromString(text)) << text;
  }
}

TEST_F(ISO8601InFixedZone, FormatsInTheDefaultZoneWithAFourDigitOffset) {
  Ref<NSDateFormatter> formatter = zk_ISO8601DateFormatter();
  EXPECT_EQ(formatter->stringFromDate(Date(kMayFirst)), "2016-05-01T12:34:56+0800");
  NSTimeZone::setDefaultTimeZone(NSTimeZone::timeZoneWithName("America/New_York"));
  // The formatter is fetched again after the zone change, and the same instant now reads 12 hours
  // earlier.
  EXPECT_EQ(zk_ISO8601DateFormatter()->stringFromDate(Date(kMayFirst)), "2016-05-01T00:34:56-0400");
  // 120 days earlier is January 2, 04:34:56 UTC, when New York is 5 hours behind instead of 4, so
  // the local date falls on January 1.
  EXPECT_EQ(zk_ISO8601DateFormatter()->stringFromDate(Date(kMayFirst - 120 * 86400)), "2016-01-01T23:34:56-0500");

  // The shared formatter round-trips whatever zone it was made in.
  std::string text = zk_ISO8601Representation(Date(kMayFirst));
  // 19 characters of date and time plus 5 of offset.
  EXPECT_EQ(text.size(), 24u);
  EXPECT_EQ(zk_dateByParsingISO8601Representation(text), Date(kMayFirst));
}

// A false result does not promise an untouched date. A missing key or a value of another type
// leaves it alone, but a string that does not parse clears it.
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
