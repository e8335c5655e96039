/*
 * Checks how device profiles are looked up, chosen from a configured string and overridden for a
 * scope. A profile can be found by its name or by its machine identifier; a direct lookup answers
 * null for an unknown key, while the configured choice falls back to a default phone.
 */
#include "platform/foundation/DeviceProfile.h"

#include <gtest/gtest.h>

TEST(DeviceProfile, ProfilesCoverEveryScreenClassTheDeviceTablesName) {
  struct Case {
    const char* name;
    const char* machine;
    int idiom;
    double width, height, scale;
  } cases[] = {
      {"iphone-3.5", "iPhone4,1", DeviceProfile::kIdiomPhone, 320, 480, 2},
      {"iphone-4", "iPhone6,1", DeviceProfile::kIdiomPhone, 320, 568, 2},
      {"iphone-4.7", "iPhone7,2", DeviceProfile::kIdiomPhone, 375, 667, 2},
      {"iphone-5.5", "iPhone7,1", DeviceProfile::kIdiomPhone, 414, 736, 3},
      {"ipad", "iPad2,1", DeviceProfile::kIdiomPad, 768, 1024, 1},
      {"ipad-retina", "iPad4,1", DeviceProfile::kIdiomPad, 768, 1024, 2},
      {"ipad-pro-12.9", "iPad6,7", DeviceProfile::kIdiomPad, 1024, 1366, 2},
      {"ipad-mini", "iPad2,5", DeviceProfile::kIdiomPad, 768, 1024, 1},
      {"iphone-5-ios7", "iPhone5,2", DeviceProfile::kIdiomPhone, 320, 568, 2},
  };
  for (const Case& c : cases) {
    // Both keys must lead to the same profile, so each row is checked twice.
    for (const char* key : {c.name, c.machine}) {
      const DeviceProfile* p = DeviceProfile::named(key);
      ASSERT_NE(p, nullptr) << key;
      EXPECT_EQ(p->name, c.name);
      EXPECT_EQ(p->machine, c.machine);
      EXPECT_EQ(p->idiom, c.idiom) << key;
      EXPECT_EQ(p->screenWidth, c.width) << key;
      EXPECT_EQ(p->screenHeight, c.height) << key;
      EXPECT_EQ(p->scale, c.scale) << key;
      EXPECT_FALSE(p->systemVersion.empty());
    }
  }
  EXPECT_EQ(DeviceProfile::named("iPhone99,9"), nullptr);
}

TEST(DeviceProfile, ConfigurationPicksAProfileAndFallsBackToThePhone) {
  struct Case {
    const char* configured;
    const char* expected;
  } cases[] = {
      {"", "iphone-4.7"},
      {"ipad-retina", "ipad-retina"},
      {"iPhone7,1", "iphone-5.5"},
      {"no-such-device", "iphone-4.7"},
  };
  // An unknown name such as "no-such-device" still yields a usable profile, iphone-4.7.
  for (const Case& c : cases) EXPECT_EQ(DeviceProfile::forConfiguration(c.configured).name, c.expected) << c.configured;
}

TEST(DeviceProfile, TestsCanOverrideTheCurrentProfileForAScope) {
  // Copied as a string, so it stays valid while the current profile changes.
  std::string before = DeviceProfile::current().name;
  {
    ScopedDeviceProfile pad("ipad");
    EXPECT_TRUE(DeviceProfile::current().isPad());
    {
      // A copy, so changing the version leaves the named profile itself untouched.
      DeviceProfile custom = *DeviceProfile::named("iphone-4");
      custom.systemVersion = "8.4.1";
      ScopedDeviceProfile phone(custom);
      EXPECT_EQ(DeviceProfile::current().machine, "iPhone6,1");
      EXPECT_EQ(DeviceProfile::current().systemVersion, "8.4.1");
    }
    // Overrides nest: ending the inner one brings back the enclosing iPad, not the profile from
    // before both.
    EXPECT_EQ(DeviceProfile::current().name, "ipad");
  }
  EXPECT_EQ(DeviceProfile::current().name, before);
}
