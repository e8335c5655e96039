#include "net/stats/HVKAppInfo.h"

#include <atomic>

#include "platform/foundation/NSBundle.h"

namespace {

// Written by the reachability watcher, read by whichever thread records an event.
std::atomic<uint32_t> networkStatus{HVKAppInfo::kNotReachable};

// nullopt when the main bundle has no information dictionary at all.
std::optional<Value> mainInfoDictionary() {
  const Value& info = NSBundle::mainBundle()->infoDictionary();
  if (!info.isDictionary() || info.count() == 0) return std::nullopt;
  return info;
}

std::optional<std::string> infoString(const Value& info, std::string_view key) {
  const Value* found = info.find(key);
  if (!found || !found->isString()) return std::nullopt;
  return found->string();
}

}  // namespace

void HVKAppInfo::setCurrentNetworkStatus(uint32_t status) { networkStatus.store(status, std::memory_order_relaxed); }

uint32_t HVKAppInfo::currentNetworkStatus() { return networkStatus.load(std::memory_order_relaxed); }

std::string HVKAppInfo::getNet() {
  switch (currentNetworkStatus()) {
    case kReachableViaWWAN:
      return "3G";
    case kReachableViaWiFi:
      return "wifi";
    default:
      return "unknown";
  }
}

std::optional<std::string> HVKAppInfo::getAppVersion() {
  std::optional<Value> info = mainInfoDictionary();
  if (!info) return std::nullopt;
  return infoString(*info, "CFBundleShortVersionString");
}

std::optional<std::string> HVKAppInfo::getAppDisplayName() {
  std::optional<Value> info = mainInfoDictionary();
  if (!info) return std::string();
  return infoString(*info, "CFBundleDisplayName");
}

std::optional<std::string> HVKAppInfo::getPackageName() {
  std::optional<Value> info = mainInfoDictionary();
  if (!info) return std::string();
  return infoString(*info, "CFBundleIdentifier");
}

Value HVKAppInfo::toMutableDic() {
  Value dictionary = Value(Value::Dictionary{});
  dictionary.set("net", getNet());
  if (auto version = getAppVersion()) dictionary.set("vc", *version);
  if (auto name = getAppDisplayName()) dictionary.set("apn", *name);
  dictionary.set("sv", getSDkVersion());
  return dictionary;
}
