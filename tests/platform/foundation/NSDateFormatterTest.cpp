/*
 * Checks formatting and parsing of dates by pattern, locale and time zone. Expected instants are
 * seconds since 1970, mostly one fixed moment seen from several zones. The last test changes the
 * process-wide default zone and clears it again before going on.
 */
#include "platform/foundation/NSDateFormatter.h"

#include <gtest/gtest.h>

namespace {

constexpr const char* kISO8601 = "yyyy-MM-dd'T'HH:mm:ssZ";
constexpr double kMay2016 = 1462077296;  // 2016-05-01T04:34:56Z

Ref<NSDateFormatter> formatter(const char* pattern, const char* locale, Ref<NSTimeZone> zone) {
  auto f = std::make_shared<NSDateFormatter>();
  f->setDateFormat(pattern);
  f->setLocaleIdentifier(locale);
  f->setTimeZone(std::move(zone));
  return f;
}

}  // namespace

TEST(NSDateFormatter, FormatsByPatternLocaleAndZone) {
  // The rows with -0530 show the date following the zone: 04:34:56 less five and a half hours is
  // 23:04:56 on the previous day. New York expects -0400 because daylight time applies in May, so
  // the offset depends on the date as well as the zone. The -86400 row covers a time before 1970.
  struct Case {
    const char* pattern;
    const char* locale;
    Ref<NSTimeZone> zone;
    double at;
    const char* expected;
  } cases[] = {
      {kISO8601, "en_US_POSIX", NSTimeZone::timeZoneWithName("Asia/Shanghai"), kMay2016, "2016-05-01T12:34:56+0800"},
      {kISO8601, "en_US_POSIX", NSTimeZone::UTC(), kMay2016, "2016-05-01T04:34:56+0000"},
      {kISO8601, "en_US_POSIX", NSTimeZone::timeZoneForSecondsFromGMT(-(5 * 3600 + 1800)), kMay2016,
       "2016-04-30T23:04:56-0530"},
      {kISO8601, "en_US_POSIX", NSTimeZone::timeZoneWithName("America/New_York"), kMay2016,
       "2016-05-01T00:34:56-0400"},
      {"yyyy-MM-dd-HHmmss", "en_US", NSTimeZone::timeZoneWithName("Asia/Shanghai"), kMay2016, "2016-05-01-123456"},
      {"yyyy'-'MM'-'dd", "zh_Hans", NSTimeZone::UTC(), -86400, "1969-12-31"},
      {"EEEE d MMMM", "en_US_POSIX", NSTimeZone::UTC(), kMay2016, "Sunday 1 May"},
      {"yyyy\u5e74M\u6708d\u65e5 EEEE", "zh_Hans", NSTimeZone::timeZoneWithName("Asia/Shanghai"), kMay2016,
       "2016\u5e745\u67081\u65e5 \u661f\u671f\u65e5"},
  };
  for (const Case& c : cases) {
    // A named zone that cannot be found would be null, and the failure message below dereferences
    // it.
    ASSERT_TRUE(c.zone);
    EXPECT_EQ(formatter(c.pattern, c.locale, c.zone)->stringFromDate(Date(c.at)), c.expected)
        << c.pattern << " " << c.locale << " " << c.zone->name();
  }
}

TEST(NSDateFormatter, ParsesISO8601TextStrictly) {
  // Berlin matches none of the offsets in the texts, so the accepted rows pass only if the offset
  // in the text overrides the formatter's zone.
  auto f = formatter(kISO8601, "en_US_POSIX", NSTimeZone::timeZoneWithName("Europe/Berlin"));
  struct Case {
    const char* text;
    std::optional<double> expected;
  } cases[] = {
      {"2016-05-01T12:34:56+0800", kMay2016},
      {"2016-05-01T04:34:56+0000", kMay2016},
      {"2016-04-30T23:04:56-0530", kMay2016},
      {"2016-05-01", std::nullopt},
      {"2016-05-01T12:34:56+0800 and more", std::nullopt},
      {"2016-13-01T12:34:56+0800", std::nullopt},
      {"2016-05-01 12:34:56+0800", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    std::optional<Date> parsed = f->dateFromString(c.text);
    // This has to stop the test on a mismatch, since the comparison below dereferences the
    // expected value.
    ASSERT_EQ(parsed.has_value(), c.expected.has_value()) << c.text;
    if (parsed) {
      EXPECT_EQ(parsed->timeIntervalSince1970(), *c.expected) << c.text;
    }
  }
}

TEST(NSDateFormatter, ParsesInItsOwnZoneWhenTheTextHasNoOffset) {
  auto shanghai = formatter("yyyy-MM-dd HH:mm", "zh_Hans", NSTimeZone::timeZoneWithName("Asia/Shanghai"));
  // The pattern has no seconds, so they read as zero and the result is 56 seconds before kMay2016.
  EXPECT_EQ(shanghai->dateFromString("2016-05-01 12:34")->timeIntervalSince1970(), kMay2016 - 56);
  auto utc = formatter("yyyy-MM-dd HH:mm", "zh_Hans", NSTimeZone::UTC());
  EXPECT_EQ(utc->dateFromString("2016-05-01 04:34")->timeIntervalSince1970(), kMay2016 - 56);
}

TEST(NSDateFormatter, StartsInTheDefaultZoneAndFollowsLaterSettings) {
  NSTimeZone::setDefaultTimeZone(NSTimeZone::timeZoneWithName("Asia/Shanghai"));
  NSDateFormatter f;
  // The default is cleared before the formatter is asked for its zone. It must therefore have
  // taken the zone when it was constructed.
  NSTimeZone::setDefaultTimeZone(nullptr);
  f.setLocaleIdentifier("en_US_POSIX");
  f.setDateFormat("HH:mm");
  EXPECT_EQ(f.timeZone()->name(), "Asia/Shanghai");
  EXPECT_EQ(f.stringFromDate(Date(kMay2016)), "12:34");
  // The formatter has already produced text by now, so each later setter must take effect on one
  // that has been used.
  f.setTimeZone(NSTimeZone::UTC());
  EXPECT_EQ(f.stringFromDate(Date(kMay2016)), "04:34");
  f.setDateFormat("HH");
  EXPECT_EQ(f.stringFromDate(Date(kMay2016)), "04");
}
