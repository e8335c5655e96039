#pragma once

#include <sys/socket.h>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/NSObject.h"

enum ZKNetworkReachabilityStatus : uint64_t {
  ZKNetworkReachabilityStatusUnknown = 0,
  ZKNetworkReachabilityStatusNotReachable = 1,
  ZKNetworkReachabilityStatusReachableViaWiFi = 2,
  ZKNetworkReachabilityStatusReachableViaWWAN = 3,
};

inline constexpr const char* ZKNetworkReachabilityStatusDidChangeNotification =
    "ZKNetworkReachabilityStatusDidChangeNotification";
inline constexpr const char* ZKNetworkReachabilityStatusUserInfoKey = "ZKNetworkReachabilityStatusUserInfoKey";

// Reachability flags as the statuses read them.
inline constexpr uint32_t kZKReachabilityFlagTransientConnection = 0x1;
inline constexpr uint32_t kZKReachabilityFlagReachable = 0x2;
inline constexpr uint32_t kZKReachabilityFlagConnectionRequired = 0x4;
inline constexpr uint32_t kZKReachabilityFlagConnectionOnTraffic = 0x8;
inline constexpr uint32_t kZKReachabilityFlagInterventionRequired = 0x10;
inline constexpr uint32_t kZKReachabilityFlagConnectionOnDemand = 0x20;
inline constexpr uint32_t kZKReachabilityFlagIsLocalAddress = 0x10000;
inline constexpr uint32_t kZKReachabilityFlagIsDirect = 0x20000;
inline constexpr uint32_t kZKReachabilityFlagIsWWAN = 0x40000;

// Whether the internet, or one host, can be reached and over which kind of link.
// Flags come from the network environment (ZKNetworkEnvironment) and change only
// on the main thread, where the status is announced for key-value observation
// ("reachabilityStatus", with "reachable", "reachableViaWiFi" and
// "reachableViaWWAN" following it) and with
// ZKNetworkReachabilityStatusDidChangeNotification. The status may be read on any
// thread.
class ZKNetworkReachability : public NSObject {
 public:
  static Ref<ZKNetworkReachability> initWithHost(const std::string& host);
  // An IPv4 or IPv6 socket address; nullptr for any other family.
  static Ref<ZKNetworkReachability> initWithAddress(const sockaddr* address);
  // The one instance for 0.0.0.0 ("the internet"), monitored from each
  // UIApplicationDidBecomeActiveNotification to the next will-resign-active one.
  static Ref<ZKNetworkReachability> sharedReachability();
  ~ZKNetworkReachability() override;

  uint64_t reachabilityStatus() const { return status_.load(); }
  bool isReachable() const { return isReachableViaWiFi() || isReachableViaWWAN(); }
  bool isReachableViaWiFi() const { return reachabilityStatus() == ZKNetworkReachabilityStatusReachableViaWiFi; }
  bool isReachableViaWWAN() const { return reachabilityStatus() == ZKNetworkReachabilityStatusReachableViaWWAN; }
  bool isMonitoring() const { return monitoring_.load(); }
  // Starting also reads the flags at once (in the background) so that the status
  // does not wait for the first change.
  void setMonitoring(bool monitoring);

  static uint64_t _reachabilityStatusFromReachabilityFlags(uint32_t flags);
  // Takes new flags; main thread. Equal flags change nothing; different ones
  // announce and post even when the status stays the same.
  void _updateReachabilityFlags(uint32_t flags);
  // Reads the flags now and hands them to the main queue.
  void _updateReachabilityFlags();
  // Forgets the flags seen, back to the state at creation (flags 0, status
  // unknown), announced and posted like a change unless already there; main
  // thread. The system never forgets; tests do, to drive an instance (the shared
  // one above all) through every status.
  void _resetReachabilityFlags();

  Value valueForKey(const std::string& key) const override;
  std::vector<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override;

  ZKNetworkReachability() = default;

 private:
  void storeReachabilityFlags(uint32_t flags, uint64_t status);

  std::optional<std::string> host_;
  std::atomic<uint32_t> flags_{0};
  std::atomic<uint64_t> status_{ZKNetworkReachabilityStatusUnknown};
  std::atomic<bool> monitoring_{false};
  std::mutex monitoringMutex_;
  Ref<void> observation_;
};
