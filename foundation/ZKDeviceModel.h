#pragma once

#include <cstdint>
#include <string>
#include <string_view>

struct DeviceProfile;

// Which hardware model the app runs on, from the machine name of the device
// profile and a built-in table of 58 models; the model value is the table row.
enum ZKProcessorFamily : uint64_t {
  ZKProcessorFamilyUnknown = 0,
  ZKProcessorFamilyA4 = 1,
  ZKProcessorFamilyA5 = 2,
  ZKProcessorFamilyA5X = 3,
  ZKProcessorFamilyA6 = 4,
  ZKProcessorFamilyA6X = 5,
  ZKProcessorFamilyA7 = 6,
  ZKProcessorFamilyA8 = 7,
  ZKProcessorFamilyA8X = 8,
  ZKProcessorFamilyA9 = 9,
  ZKProcessorFamilyA9X = 10,
};

enum ZKDeviceCategory : uint64_t {
  ZKDeviceCategoryUnknown = 0,
  ZKDeviceCategorySimulator = 1,
  ZKDeviceCategoryPhone = 2,
  ZKDeviceCategoryPodTouch = 3,
  ZKDeviceCategoryPad = 4,
  ZKDeviceCategoryPadMini = 5,
  ZKDeviceCategoryPadPro = 6,
};

enum ZKRadioCapability : uint64_t {
  ZKRadioCapabilityUnknown = 0,
  ZKRadioCapabilityWiFi = 1,
  ZKRadioCapabilityCellular = 2,
};

using ZKDeviceModel = uint64_t;
inline constexpr ZKDeviceModel kZKDeviceModelCount = 58;

// One row of the model table.
struct ZKDeviceModelInfo {
  const char* identifier;  // the machine name; rows ending in "*" are reached only by model value
  const char* displayName;
  ZKProcessorFamily processorFamily;
  ZKDeviceCategory category;
  ZKRadioCapability radio;
};

// The row of a model value, or nullptr for values of 58 and above.
const ZKDeviceModelInfo* ZKDeviceModelInfoForModel(ZKDeviceModel model);
// The row number of a machine name; 0 ("Unknown") when the table has no such name.
ZKDeviceModel ZKDeviceModelForIdentifier(std::string_view identifier);
// A profile's machine name, or "iPhone", "iPad" by idiom when it has none.
std::string ZKModelIdentifierForProfile(const DeviceProfile& profile);
// Compares version strings number by number ("10.0" is above "9.3"): <0, 0, >0.
int ZKCompareVersionStrings(std::string_view a, std::string_view b);

// The running device (DeviceProfile::current()).
std::string zk_modelIdentifier();
ZKDeviceModel zk_deviceModel();
// The model's display name; "Unknown" beyond the table.
std::string zk_displayModelIdentifier();
ZKProcessorFamily zk_processorFamily();
ZKDeviceCategory zk_deviceCategory();
ZKRadioCapability zk_radioCapability();
// Whether the system version is not below `version` by number-wise comparison.
bool zk_isSystemVersionAtLeast(std::string_view version);
