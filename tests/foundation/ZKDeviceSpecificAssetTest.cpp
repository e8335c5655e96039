/*
 * Checks how a device profile becomes an ordered list of name suffixes and how lookups use that
 * list. The list runs from the most specific suffix to the empty one, and a lookup appends each in
 * turn to the base name and takes the first match. The same order serves tables in a Value,
 * standard maps and files in a bundle. Lookups take no profile argument, so a ScopedDeviceProfile
 * has to be in force before they are called.
 */
#include "foundation/ZKDeviceSpecificAsset.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSBundle.h"
#include "tests/support/TempDir.h"

using Strings = std::vector<std::string>;

namespace {

// The width is the same for every device made here, and only the idiom, height and scale vary.
DeviceProfile makeProfile(int idiom, double height, double scale) {
  DeviceProfile p;
  p.name = "test";
  p.idiom = idiom;
  p.screenWidth = 320;
  p.screenHeight = height;
  p.scale = scale;
  return p;
}

// The six entries every per-device table of the app holds.
const std::map<std::string, std::string> kBlockTable = {
    {"block@2x", "3.5-inch phone"},  {"block-568h@2x", "4-inch phone"}, {"block-667h@2x", "4.7-inch phone"},
    {"block@3x", "5.5-inch phone"},  {"block~ipad", "tablet"},          {"block~ipad@2x", "retina tablet"},
};

}  // namespace

// For ipad-pro-12.9 the lookup first tries "block-1366h~ipad@2x", which the table lacks, and then
// finds "block~ipad@2x", hence "retina tablet".
TEST(DeviceSpecificAsset, SuffixListOfEveryProfile) {
  struct Case {
    const char* profile;
    Strings suffixes;
    const char* blockEntry;
  } cases[] = {
      {"iphone-3.5", {"@2x", ""}, "3.5-inch phone"},
      {"iphone-4", {"-568h@2x", "@2x", "-568h", ""}, "4-inch phone"},
      {"iphone-4.7", {"-667h@2x", "@2x", "-667h", ""}, "4.7-inch phone"},
      {"iphone-5.5", {"@3x", ""}, "5.5-inch phone"},
      {"ipad", {"~ipad", ""}, "tablet"},
      {"ipad-retina", {"~ipad@2x", "~ipad", "@2x", ""}, "retina tablet"},
      {"ipad-pro-12.9",
       {"-1366h~ipad@2x", "~ipad@2x", "-1366h~ipad", "~ipad", "-1366h@2x", "@2x", "-1366h", ""},
       "retina tablet"},
      {"ipad-mini", {"~ipad", ""}, "tablet"},
      {"iphone-5-ios7", {"-568h@2x", "@2x", "-568h", ""}, "4-inch phone"},
  };
  // Ties the table to the list of known profiles: a profile added without a row here fails at
  // once.
  ASSERT_EQ(std::size(cases), DeviceProfile::all().size());
  for (const Case& c : cases) {
    const DeviceProfile* profile = DeviceProfile::named(c.profile);
    ASSERT_NE(profile, nullptr) << c.profile;
    EXPECT_EQ(ZKDeviceSpecificAsset::suffixesForProfile(*profile), c.suffixes) << c.profile;

    ScopedDeviceProfile scoped(c.profile);
    // The same list again, this time taken from the profile in force instead of from an argument.
    EXPECT_EQ(ZKDeviceSpecificAsset::deviceSpecificAssetSuffixes(), c.suffixes) << c.profile;
    const std::string* entry = zk_deviceSpecificObjectForKey(kBlockTable, std::string("block"));
    ASSERT_NE(entry, nullptr) << c.profile;
    EXPECT_EQ(*entry, c.blockEntry) << c.profile;
  }
}

TEST(DeviceSpecificAsset, SuffixRulesForDevicesWithoutAProfile) {
  // Scale 1 adds no scale suffix and height 480 no height suffix, which leaves only the plain
  // name.
  EXPECT_EQ(ZKDeviceSpecificAsset::suffixesForProfile(makeProfile(DeviceProfile::kIdiomPhone, 480, 1)), Strings{""});
  EXPECT_EQ(ZKDeviceSpecificAsset::suffixesForProfile(makeProfile(DeviceProfile::kIdiomPhone, 667, 3)),
            (Strings{"-667h@3x", "@3x", "-667h", ""}));
  // A tablet is never given a phone height suffix, nor a phone the tablet one.
  EXPECT_EQ(ZKDeviceSpecificAsset::suffixesForProfile(makeProfile(DeviceProfile::kIdiomPad, 667, 1)),
            (Strings{"~ipad", ""}));
  // 1366 yields a suffix on a tablet, as for ipad-pro-12.9 above, but none on a phone.
  EXPECT_EQ(ZKDeviceSpecificAsset::suffixesForProfile(makeProfile(DeviceProfile::kIdiomPhone, 1366, 2)),
            (Strings{"@2x", ""}));
  // The height has to match exactly: a tiny fraction above 667 already loses the "-667h" suffixes.
  EXPECT_EQ(ZKDeviceSpecificAsset::suffixesForProfile(makeProfile(DeviceProfile::kIdiomPhone, 667.0000001, 2)),
            (Strings{"@2x", ""}));
}

TEST(DeviceSpecificAsset, LookupTakesTheMostSpecificEntryPresent) {
  // iphone-4.7 finds "block-667h@2x" at once, iphone-4 misses "block-568h@2x" and takes
  // "block@2x", and ipad misses "block~ipad" and ends at the plain "block".
  Value table = Value::dictionary({{"block", 1}, {"block@2x", 2}, {"block-667h@2x", 3}});
  struct Case {
    const char* profile;
    int value;
  } cases[] = {{"iphone-4.7", 3}, {"iphone-4", 2}, {"ipad", 1}};
  for (const Case& c : cases) {
    ScopedDeviceProfile scoped(c.profile);
    const Value* value = zk_deviceSpecificObjectForKey(table, "block");
    ASSERT_NE(value, nullptr) << c.profile;
    EXPECT_EQ(*value, Value(c.value)) << c.profile;
  }
  ScopedDeviceProfile phone("iphone-3.5");
  // This phone tries only "block@2x" and "block", so an entry meant for another height is never
  // picked, even when it is the only one.
  EXPECT_EQ(zk_deviceSpecificObjectForKey(Value::dictionary({{"block-568h@2x", 1}}), "block"), nullptr);
  EXPECT_EQ(zk_deviceSpecificObjectForKey(Value("no dictionary"), "block"), nullptr);
}

TEST(DeviceSpecificAsset, TablesOfCallbacksAndNonStringKeys) {
  ScopedDeviceProfile scoped("iphone-5.5");
  std::map<std::string, std::function<double()>> metrics{{"block@2x", [] { return 44.0; }},
                                                         {"block@3x", [] { return 48.0; }}};
  // The result points at the stored callback, which is not run until the test calls it.
  auto* block = zk_deviceSpecificObjectForKey(metrics, std::string("block"));
  ASSERT_NE(block, nullptr);
  EXPECT_EQ((*block)(), 48.0);

  // A suffix cannot be appended to a number, so such a key is looked up as it stands.
  std::map<int, std::string> byNumber{{7, "seven"}};
  ASSERT_NE(zk_deviceSpecificObjectForKey(byNumber, 7), nullptr);
  EXPECT_EQ(*zk_deviceSpecificObjectForKey(byNumber, 7), "seven");
}

TEST(DeviceSpecificAsset, ResourcePathPrefersTheDeviceVariant) {
  TempDir dir;
  writeTextFile(dir.file("icon.png"), "plain");
  writeTextFile(dir.file("icon@2x.png"), "scale 2");
  writeTextFile(dir.file("icon~ipad.png"), "tablet");
  NSBundle bundle(dir.path());
  struct Case {
    const char* profile;
    // On ipad-retina "~ipad" comes before "@2x" in the list, so the tablet file wins although its
    // scale is lower.
    const char* file;
  } cases[] = {{"iphone-4.7", "icon@2x.png"}, {"ipad-retina", "icon~ipad.png"}, {"ipad", "icon~ipad.png"}};
  for (const Case& c : cases) {
    ScopedDeviceProfile scoped(c.profile);
    EXPECT_EQ(zk_deviceSpecificPathForResource(bundle, "icon", "png"), dir.file(c.file)) << c.profile;
  }
  ScopedDeviceProfile scoped("iphone-5.5");
  EXPECT_EQ(zk_deviceSpecificPathForResource(bundle, "icon", "png"), dir.file("icon.png"));
  EXPECT_EQ(zk_deviceSpecificPathForResource(bundle, "missing", "png"), "");
}
