/*
 * Checks how a machine name leads to a row of the device table and from there to the display name,
 * processor family, category and radio, and how system versions compare. The tests put a modified
 * DeviceProfile in force through ScopedDeviceProfile and then call the free functions, which take
 * no device argument and read the profile in force. The table itself is also tested directly, by
 * row number and by identifier.
 */
#include "foundation/ZKDeviceModel.h"

#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"

TEST(DeviceModel, MachineNamesMapToTableRows) {
  struct Case {
    const char* machine;
    ZKDeviceModel model;
    const char* displayName;
    ZKProcessorFamily family;
    ZKDeviceCategory category;
    ZKRadioCapability radio;
  } cases[] = {
      {"iPhone7,2", 16, "iPhone 6", ZKProcessorFamilyA8, ZKDeviceCategoryPhone, ZKRadioCapabilityCellular},
      {"iPad6,7", 54, "iPad Pro 12.9\u2011inch", ZKProcessorFamilyA9X, ZKDeviceCategoryPadPro, ZKRadioCapabilityWiFi},
      {"iPad4,4", 46, "iPad mini 2", ZKProcessorFamilyA7, ZKDeviceCategoryPadMini, ZKRadioCapabilityWiFi},
      {"iPod7,1", 27, "iPod touch (6th generation)", ZKProcessorFamilyA8, ZKDeviceCategoryPodTouch,
       ZKRadioCapabilityWiFi},
      {"iPhone99,9", 0, "Unknown", ZKProcessorFamilyUnknown, ZKDeviceCategoryUnknown, ZKRadioCapabilityUnknown},
      {"", 0, "Unknown", ZKProcessorFamilyUnknown, ZKDeviceCategoryUnknown, ZKRadioCapabilityUnknown},
  };
  for (const Case& c : cases) {
    // Starts from a full profile so that only the machine name and the idiom differ from it.
    DeviceProfile profile = DeviceProfile::current();
    profile.machine = c.machine;
    profile.idiom = DeviceProfile::kIdiomPhone;
    ScopedDeviceProfile scoped(profile);
    EXPECT_EQ(zk_deviceModel(), *c.machine ? c.model : 1u) << c.machine;  // no machine name: "iPhone", row 1
    // An empty name resolves to the phone row, not to the unknown one that the row's other columns
    // describe, so those are not compared.
    if (!*c.machine) continue;
    EXPECT_EQ(zk_modelIdentifier(), c.machine);
    EXPECT_EQ(zk_displayModelIdentifier(), c.displayName) << c.machine;
    EXPECT_EQ(zk_processorFamily(), c.family) << c.machine;
    EXPECT_EQ(zk_deviceCategory(), c.category) << c.machine;
    EXPECT_EQ(zk_radioCapability(), c.radio) << c.machine;
  }
}

TEST(DeviceModel, EmptyMachineNameFallsBackToTheIdiom) {
  // A copy, so that clearing the machine name leaves the named profile as it was.
  DeviceProfile pad = *DeviceProfile::named("ipad");
  pad.machine = "";
  ScopedDeviceProfile scoped(pad);
  EXPECT_EQ(zk_modelIdentifier(), "iPad");
  EXPECT_EQ(zk_deviceModel(), 2u);
}

TEST(DeviceModel, TableHasEveryRowAndChinaRowsOnlyByValue) {
  // Rows end at 57, and a number past the last one gives null instead of a row.
  EXPECT_EQ(ZKDeviceModelInfoForModel(58), nullptr);
  ASSERT_NE(ZKDeviceModelInfoForModel(57), nullptr);
  EXPECT_STREQ(ZKDeviceModelInfoForModel(57)->identifier, "iPad6,4");
  EXPECT_STREQ(ZKDeviceModelInfoForModel(17)->displayName, "iPhone 6 (China)");
  // Each identifier has to lead back to its own row, so two rows with the same identifier would
  // fail here.
  for (ZKDeviceModel m = 0; m < kZKDeviceModelCount; ++m)
    EXPECT_EQ(ZKDeviceModelForIdentifier(ZKDeviceModelInfoForModel(m)->identifier), m) << m;
}

// Compared as text, "10.0" would sort before "9.0" because '1' is less than '9'. Compared as
// numbers, 10 is greater than 9.
TEST(DeviceModel, SystemVersionsCompareNumberByNumber) {
  struct Case {
    const char* system;
    const char* wanted;
    bool atLeast;
  } cases[] = {
      {"8.0", "8.0", true}, {"8.4.1", "8.0", true}, {"7.1.2", "8.0", false},
      {"10.0", "9.0", true}, {"9.3", "10.0", false}, {"10.0", "9.3", true},
  };
  for (const Case& c : cases) {
    DeviceProfile profile = DeviceProfile::current();
    profile.systemVersion = c.system;
    ScopedDeviceProfile scoped(profile);
    EXPECT_EQ(zk_isSystemVersionAtLeast(c.wanted), c.atLeast) << c.system << " >= " << c.wanted;
  }
}
