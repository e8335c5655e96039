#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"

// What an upload says about the app, and the network kind events are stamped
// with. Callable from any thread.
class HVKAppInfo {
 public:
  static constexpr uint32_t kNotReachable = 0;
  static constexpr uint32_t kReachableViaWWAN = 1;
  static constexpr uint32_t kReachableViaWiFi = 2;

  // Set by whoever watches reachability; 0 until set.
  static void setCurrentNetworkStatus(uint32_t status);
  static uint32_t currentNetworkStatus();

  // "3G", "wifi" or "unknown".
  static std::string getNet();
  // CFBundleShortVersionString; nullopt without it.
  static std::optional<std::string> getAppVersion();
  // CFBundleDisplayName; "" for a bundle without an information dictionary,
  // nullopt when the dictionary lacks it.
  static std::optional<std::string> getAppDisplayName();
  // CFBundleIdentifier; "" for a bundle without an information dictionary.
  static std::optional<std::string> getPackageName();
  static std::string getSDkVersion() { return "1.9.0"; }

  // "net", "vc", "apn", "sv"; a key is absent when its value is.
  static Value toMutableDic();
};
