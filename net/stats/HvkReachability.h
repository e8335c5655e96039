#pragma once

#include <netinet/in.h>

#include <cstdint>
#include <mutex>
#include <string>

#include "net/kit/ZKNetworkReachability.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSObject.h"

// Posted on the run loop the notifier was started on, with the object as sender.
inline constexpr const char* kHvkReachabilityChangedNotification =
    "com.halvik.stat.NetworkReachabilityChangedNotification";

using HvkReachabilityStatus = uint32_t;
inline constexpr HvkReachabilityStatus HvkReachabilityStatusNotReachable = 0;
inline constexpr HvkReachabilityStatus HvkReachabilityStatusViaWWAN = 1;
inline constexpr HvkReachabilityStatus HvkReachabilityStatusViaWiFi = 2;

// The statistics library's own reachability of the internet, the local link,
// a host or an address, read off the network environment's flags.
class HvkReachability : public NSObject {
 public:
  // Key "InternetConnection" (0.0.0.0) and "LocalWiFiConnection" (169.254.0.0).
  static Ref<HvkReachability> reachabilityForInternetConnection();
  static Ref<HvkReachability> reachabilityForLocalWiFi();
  static Ref<HvkReachability> reachabilityWithHostName(const std::string& hostName);
  static Ref<HvkReachability> reachabilityWithAddress(const sockaddr_in& address);
  // "a.b.c.d" of an address in network byte order.
  static std::string makeAddressKey(uint32_t networkOrderAddress);

  explicit HvkReachability(std::string key);
  ~HvkReachability() override;

  std::string key() const;
  // Posts kHvkReachabilityChangedNotification on the calling thread's run loop
  // whenever the network changes.
  bool startNotifier();
  void stopNotifier();

  HvkReachabilityStatus currentReachabilityStatus() const { return networkStatusForFlags(reachabilityFlags()); }
  HvkReachabilityStatus networkStatusForFlags(uint32_t flags) const;
  bool isReachable() const { return currentReachabilityStatus() != HvkReachabilityStatusNotReachable; }
  bool isReachableViaWWAN() const { return currentReachabilityStatus() == HvkReachabilityStatusViaWWAN; }
  bool isReachableViaWiFi() const { return currentReachabilityStatus() == HvkReachabilityStatusViaWiFi; }
  // The local link counts as direct when the default route leaves by a
  // non-cellular interface.
  uint32_t reachabilityFlags() const;
  bool isConnectionRequired() const { return (reachabilityFlags() & kZKReachabilityFlagConnectionRequired) != 0; }
  bool connectionRequired() const { return isConnectionRequired(); }
  bool isConnectionOnDemand() const;
  bool isInterventionRequired() const;
  bool isEqual(const HvkReachability& other) const { return key() == other.key(); }

 private:
  mutable std::mutex mutex_;
  std::string key_;
  Ref<void> observation_;
};
