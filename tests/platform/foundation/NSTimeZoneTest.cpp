/*
 * Checks zones found by name, zones built from a fixed offset, and the choice of the current zone
 * from the TZ variable or an explicit default. Offsets are seconds east of GMT at a given moment,
 * and an unknown name gives null.
 */
#include "platform/foundation/NSTimeZone.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include "tests/support/TempDir.h"

namespace {

// Sets TZ for the life of the object.
class ScopedTZ {
 public:
  explicit ScopedTZ(const char* value) : tz_("TZ", value) {}

 private:
  ScopedEnvironmentVariable tz_;
};

constexpr double kSummer2016 = 1467374400;  // 2016-07-01T12:00:00Z
constexpr double kWinter2016 = 1451649600;  // 2016-01-01T12:00:00Z

}  // namespace

TEST(NSTimeZone, KnowsZonesByNameWithTheirOffsets) {
  // New York appears twice because the offset belongs to the date: -4 hours in July, -5 in
  // January.
  struct Case {
    const char* name;
    double at;
    int64_t offset;
    bool daylight;
  } cases[] = {
      {"Asia/Shanghai", kSummer2016, 8 * 3600, false},
      {"UTC", kSummer2016, 0, false},
      {"America/New_York", kSummer2016, -4 * 3600, true},
      {"America/New_York", kWinter2016, -5 * 3600, false},
      {"Asia/Kolkata", kWinter2016, 5 * 3600 + 1800, false},
  };
  for (const Case& c : cases) {
    Ref<NSTimeZone> zone = NSTimeZone::timeZoneWithName(c.name);
    ASSERT_TRUE(zone) << c.name;
    EXPECT_EQ(zone->name(), c.name);
    EXPECT_EQ(zone->secondsFromGMT(Date(c.at)), c.offset) << c.name;
    EXPECT_EQ(zone->isDaylightSavingTime(Date(c.at)), c.daylight) << c.name;
  }
  EXPECT_EQ(NSTimeZone::timeZoneWithName("Mars/Olympus_Mons"), nullptr);
  EXPECT_EQ(NSTimeZone::timeZoneWithName(""), nullptr);
}

TEST(NSTimeZone, FixedOffsetsAreNamedAfterTheOffset) {
  Ref<NSTimeZone> east = NSTimeZone::timeZoneForSecondsFromGMT(8 * 3600);
  EXPECT_EQ(east->name(), "GMT+0800");
  EXPECT_EQ(east->secondsFromGMT(Date(kSummer2016)), 8 * 3600);
  // The minus covers hours and minutes together, giving -19800 seconds. The zone's name omits the
  // colon that the ICU identifier has.
  Ref<NSTimeZone> west = NSTimeZone::timeZoneForSecondsFromGMT(-(5 * 3600 + 1800));
  EXPECT_EQ(west->name(), "GMT-0530");
  EXPECT_EQ(west->icuIdentifier(), "GMT-05:30");
}

TEST(NSTimeZone, TheSystemZoneFollowsTZ) {
  {
    ScopedTZ tz("Asia/Shanghai");
    EXPECT_EQ(NSTimeZone::systemTimeZone()->name(), "Asia/Shanghai");
  }
  {
    // The leading colon that POSIX allows in TZ is not part of the name.
    ScopedTZ tz(":America/New_York");
    EXPECT_EQ(NSTimeZone::systemTimeZone()->name(), "America/New_York");
  }
  {
    ScopedTZ tz("UTC");
    EXPECT_EQ(NSTimeZone::defaultTimeZone()->name(), "UTC");
    // An explicit default overrides TZ for defaultTimeZone, while systemTimeZone still follows the
    // variable.
    NSTimeZone::setDefaultTimeZone(NSTimeZone::timeZoneWithName("Asia/Tokyo"));
    EXPECT_EQ(NSTimeZone::defaultTimeZone()->name(), "Asia/Tokyo");
    EXPECT_EQ(NSTimeZone::systemTimeZone()->name(), "UTC");
    // Null removes the override, which would otherwise outlast this test.
    NSTimeZone::setDefaultTimeZone(nullptr);
    EXPECT_EQ(NSTimeZone::defaultTimeZone()->name(), "UTC");
  }
}
