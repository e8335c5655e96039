#pragma once

#include <optional>
#include <string>

#include "platform/foundation/Value.h"

// What an upload says about the device. Callable from any thread.
class HVKDeviceInfo {
 public:
  // The current locale's region, or "unknown".
  static std::string getCountry();
  // The cellular provider's name, or "".
  static std::string getCarrier();
  // "<width> x <height>" of the main screen in pixels.
  static std::string getResolution();
  // The system time zone's name.
  static std::string getTimeZone();
  // The current locale's language; nullopt when it names none.
  static std::optional<std::string> getLanguage();
  static std::string getDeviceOS() { return "iOS"; }
  // The hardware model identifier ("iPhone7,2").
  static std::string getDEviceOSPlatform();
  static std::string getOSVersion();
  // "iPhone" or "iPad".
  static std::string getDeviceModel();
  // The vendor identifier as UUID text; nullopt where the device offers none.
  static std::optional<std::string> getIdentityForVender();

  // "cn", "cr", "rt", "tz", "lu", "os", "dv", "osv", "did", "app_did", "ifv";
  // a key is absent when its value is.
  static Value infoDic();
};
