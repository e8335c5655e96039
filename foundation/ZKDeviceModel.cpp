/*
 * Turns a device profile into a row of a constant table and answers questions about the hardware
 * from that row. The profile yields an identifier string, a hash map turns the identifier into a
 * row number, and the row number indexes the table. The zk_ functions start from
 * DeviceProfile::current() on each call and keep no result of their own. Version comparison stands
 * apart from the table and works on text alone.
 */
#include "foundation/ZKDeviceModel.h"

#include <unordered_map>

#include "platform/foundation/DeviceProfile.h"

namespace {

// The numbers are values of the header's enums: F(6) is ZKProcessorFamilyA7, C(5) is
// ZKDeviceCategoryPadMini and R(2) is ZKRadioCapabilityCellular. Renumbering an enum there changes
// what the rows here mean.
#define F(n) static_cast<ZKProcessorFamily>(n)
#define C(n) static_cast<ZKDeviceCategory>(n)
#define R(n) static_cast<ZKRadioCapability>(n)

// Identifier, display name, processor family, category, radio; the row is the model value.
const ZKDeviceModelInfo kModels[kZKDeviceModelCount] = {
    {"Unknown", "Unknown", F(0), C(0), R(0)},  // 0
    {"iPhone", "iPhone", F(0), C(2), R(0)},  // 1
    {"iPad", "iPad", F(0), C(4), R(0)},  // 2
    {"iOS_Simulator_32", "iOS Simulator (32-bit)", F(0), C(1), R(0)},  // 3
    {"iOS_Simulator_64", "iOS Simulator (64-bit)", F(0), C(1), R(0)},  // 4
    {"iPhone3,1", "iPhone 4", F(1), C(2), R(2)},  // 5
    {"iPhone3,2", "iPhone 4", F(1), C(2), R(2)},  // 6
    {"iPhone3,3", "iPhone 4 (CDMA model)", F(1), C(2), R(2)},  // 7
    {"iPhone4,1", "iPhone 4s", F(2), C(2), R(2)},  // 8
    {"iPhone4,1*", "iPhone 4s (China)", F(2), C(2), R(2)},  // 9
    {"iPhone5,1", "iPhone 5", F(4), C(2), R(2)},  // 10
    {"iPhone5,2", "iPhone 5", F(4), C(2), R(2)},  // 11
    {"iPhone5,3", "iPhone 5c", F(4), C(2), R(2)},  // 12
    {"iPhone5,4", "iPhone 5c", F(4), C(2), R(2)},  // 13
    {"iPhone6,1", "iPhone 5s", F(6), C(2), R(2)},  // 14
    {"iPhone6,2", "iPhone 5s", F(6), C(2), R(2)},  // 15
    {"iPhone7,2", "iPhone 6", F(7), C(2), R(2)},  // 16
    {"iPhone7,2*", "iPhone 6 (China)", F(7), C(2), R(2)},  // 17
    {"iPhone7,1", "iPhone 6 Plus", F(7), C(2), R(2)},  // 18
    {"iPhone7,1*", "iPhone 6 Plus (China)", F(7), C(2), R(2)},  // 19
    {"iPhone8,1", "iPhone 6s", F(9), C(2), R(2)},  // 20
    {"iPhone8,1*", "iPhone 6s (China)", F(9), C(2), R(2)},  // 21
    {"iPhone8,2", "iPhone 6s Plus", F(9), C(2), R(2)},  // 22
    {"iPhone8,2*", "iPhone 6s Plus (China)", F(9), C(2), R(2)},  // 23
    {"iPhone8,4", "iPhone SE", F(9), C(2), R(2)},  // 24
    {"iPhone8,4*", "iPhone SE (China)", F(9), C(2), R(2)},  // 25
    {"iPod5,1", "iPod touch (5th generation)", F(2), C(3), R(1)},  // 26
    {"iPod7,1", "iPod touch (6th generation)", F(7), C(3), R(1)},  // 27
    {"iPad2,1", "iPad 2", F(2), C(4), R(1)},  // 28
    {"iPad2,4", "iPad 2", F(2), C(4), R(1)},  // 29
    {"iPad2,2", "iPad 2 Wi-Fi + 3G (GSM model)", F(2), C(4), R(2)},  // 30
    {"iPad2,3", "iPad 2 Wi-Fi + 3G (CDMA model)", F(2), C(4), R(2)},  // 31
    {"iPad3,1", "iPad (3rd generation)", F(3), C(4), R(1)},  // 32
    {"iPad3,3", "iPad (3rd generation) Wi-Fi + Cellular", F(3), C(4), R(2)},  // 33
    {"iPad3,2", "iPad (3rd generation) Wi-Fi + Cellular (VZ)", F(3), C(4), R(2)},  // 34
    {"iPad3,4", "iPad (4th generation)", F(5), C(4), R(1)},  // 35
    {"iPad3,5", "iPad (4th generation) Wi-Fi + Cellular", F(5), C(4), R(2)},  // 36
    {"iPad3,6", "iPad (4th generation) Wi-Fi + Cellular (MM)", F(5), C(4), R(2)},  // 37
    {"iPad4,1", "iPad Air", F(6), C(4), R(1)},  // 38
    {"iPad4,2", "iPad Air Wi-Fi + Cellular", F(6), C(4), R(2)},  // 39
    {"iPad4,3", "iPad Air Wi-Fi + Cellular (TD-LTE)", F(6), C(4), R(2)},  // 40
    {"iPad5,3", "iPad Air 2", F(8), C(4), R(1)},  // 41
    {"iPad5,4", "iPad Air 2 Wi-Fi + Cellular", F(8), C(4), R(2)},  // 42
    {"iPad2,5", "iPad mini", F(2), C(5), R(1)},  // 43
    {"iPad2,6", "iPad mini Wi-Fi + Cellular", F(2), C(5), R(2)},  // 44
    {"iPad2,7", "iPad mini Wi-Fi + Cellular (MM)", F(2), C(5), R(2)},  // 45
    {"iPad4,4", "iPad mini 2", F(6), C(5), R(1)},  // 46
    {"iPad4,5", "iPad mini 2 Wi-Fi + Cellular", F(6), C(5), R(2)},  // 47
    {"iPad4,6", "iPad mini 2 Wi-Fi + Cellular (TD-LTE)", F(6), C(5), R(2)},  // 48
    {"iPad4,7", "iPad mini 3", F(6), C(5), R(1)},  // 49
    {"iPad4,8", "iPad mini 3 Wi-Fi + Cellular", F(6), C(5), R(2)},  // 50
    {"iPad4,9", "iPad mini 3 Wi-Fi + Cellular (TD-LTE)", F(6), C(5), R(2)},  // 51
    {"iPad5,1", "iPad mini 4", F(7), C(5), R(1)},  // 52
    {"iPad5,2", "iPad mini 4 Wi-Fi + Cellular", F(7), C(5), R(2)},  // 53
    {"iPad6,7", "iPad Pro 12.9‑inch", F(10), C(6), R(1)},  // 54
    {"iPad6,8", "iPad Pro 12.9‑inch Wi-Fi + Cellular", F(10), C(6), R(2)},  // 55
    {"iPad6,3", "iPad Pro 9.7‑inch", F(10), C(6), R(1)},  // 56
    {"iPad6,4", "iPad Pro 9.7‑inch Wi-Fi + Cellular", F(10), C(6), R(2)},  // 57
};

#undef F
#undef C
#undef R

// Accepts ASCII digits only, whatever the locale, and takes negative char values without harm.
bool isVersionDigit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The model type is unsigned, so one comparison bounds it: 57 gives the last row, and a converted
// -1 becomes a huge value that gives nullptr.
const ZKDeviceModelInfo* ZKDeviceModelInfoForModel(ZKDeviceModel model) {
  return model < kZKDeviceModelCount ? &kModels[model] : nullptr;
}

// The match is exact: "iPhone7,2" gives 16, while an unlisted "iPhone99,1" gives 0, just as
// "Unknown" does.
ZKDeviceModel ZKDeviceModelForIdentifier(std::string_view identifier) {
  // Built once, on the first call, and never freed, so lookups still work while static objects are
  // being destroyed. The keys are views of the string literals in kModels, which live as long as
  // the program.
  static const auto* byIdentifier = [] {
    auto* map = new std::unordered_map<std::string_view, ZKDeviceModel>;
    for (ZKDeviceModel m = 0; m < kZKDeviceModelCount; ++m) map->emplace(kModels[m].identifier, m);
    return map;
  }();
  auto it = byIdentifier->find(identifier);
  return it == byIdentifier->end() ? 0 : it->second;
}

// A machine name wins even when the table lacks it, so an unlisted phone ends at row 0 and not at
// the generic "iPhone" row 1. The idiom counts only when the name is empty.
std::string ZKModelIdentifierForProfile(const DeviceProfile& profile) {
  if (!profile.machine.empty()) return profile.machine;
  return profile.isPad() ? "iPad" : profile.idiom == DeviceProfile::kIdiomPhone ? "iPhone" : "Unknown";
}

// Walks both strings together, taking digit runs as units and other characters singly. "9.03"
// equals "9.3" because leading zeros are dropped, so a result of 0 does not mean identical text.
// Runs are never converted to integers, so a long one cannot overflow.
int ZKCompareVersionStrings(std::string_view a, std::string_view b) {
  size_t i = 0, j = 0;
  while (i < a.size() && j < b.size()) {
    if (isVersionDigit(a[i]) && isVersionDigit(b[j])) {
      // Runs of digits compare as numbers: skip leading zeros, then the longer run is larger.
      while (i < a.size() && a[i] == '0' && i + 1 < a.size() && isVersionDigit(a[i + 1])) ++i;
      while (j < b.size() && b[j] == '0' && j + 1 < b.size() && isVersionDigit(b[j + 1])) ++j;
      // The zero skipping above leaves at least one digit, so both runs are non-empty and "000" is
      // compared as "0".
      size_t ei = i, ej = j;
      while (ei < a.size() && isVersionDigit(a[ei])) ++ei;
      while (ej < b.size() && isVersionDigit(b[ej])) ++ej;
      if (ei - i != ej - j) return ei - i < ej - j ? -1 : 1;
      // With equal lengths, text order is number order: "12" sorts below "15".
      if (int c = a.substr(i, ei - i).compare(b.substr(j, ej - j)); c != 0) return c < 0 ? -1 : 1;
      i = ei, j = ej;
      continue;
    }
    // At least one of the two is not a digit here. Bytes compare as unsigned, so those from 0x80
    // up sort above ASCII even where char is signed.
    if (a[i] != b[j]) return static_cast<unsigned char>(a[i]) < static_cast<unsigned char>(b[j]) ? -1 : 1;
    ++i, ++j;
  }
  // Everything before the end was equal, so the string with text left over is the larger: "9.3.0"
  // is above "9.3".
  if (i < a.size()) return 1;
  if (j < b.size()) return -1;
  return 0;
}

std::string zk_modelIdentifier() { return ZKModelIdentifierForProfile(DeviceProfile::current()); }

ZKDeviceModel zk_deviceModel() { return ZKDeviceModelForIdentifier(zk_modelIdentifier()); }

// The lookup yields 0 or a valid row, so an unlisted device gets its "Unknown" from row 0.
std::string zk_displayModelIdentifier() {
  const ZKDeviceModelInfo* info = ZKDeviceModelInfoForModel(zk_deviceModel());
  return info ? info->displayName : "Unknown";
}

ZKProcessorFamily zk_processorFamily() {
  const ZKDeviceModelInfo* info = ZKDeviceModelInfoForModel(zk_deviceModel());
  return info ? info->processorFamily : ZKProcessorFamilyUnknown;
}

// The generic "iPhone" and "iPad" rows have a category but no known processor or radio, so this
// can answer when the other two give Unknown.
ZKDeviceCategory zk_deviceCategory() {
  const ZKDeviceModelInfo* info = ZKDeviceModelInfoForModel(zk_deviceModel());
  return info ? info->category : ZKDeviceCategoryUnknown;
}

ZKRadioCapability zk_radioCapability() {
  const ZKDeviceModelInfo* info = ZKDeviceModelInfoForModel(zk_deviceModel());
  return info ? info->radio : ZKRadioCapabilityUnknown;
}

// Trailing parts count: a system at "9.0" is not at least "9.0.0". An empty version is met by
// every system.
bool zk_isSystemVersionAtLeast(std::string_view version) {
  return ZKCompareVersionStrings(DeviceProfile::current().systemVersion, version) >= 0;
}
