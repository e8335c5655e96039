#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>

#include "net/stats/HvkReachability.h"
#include "platform/foundation/NSObject.h"

// Posted (with the watcher as sender) when the combined status changes.
inline constexpr const char* kHVKNetworkReachabilityStatusNotification = "com.halvik.foundation.rechability.status";

// The maker's network watcher: one status from an internet and a local Wi-Fi
// watcher, 0 not reachable, 1 cellular, 2 Wi-Fi.
class HVKNetworkReachability : public NSObject {
 public:
  // Made once, with its notifier started, on the thread that first asks.
  static Ref<HVKNetworkReachability> sharedReachability();
  static Ref<HVKNetworkReachability> create(bool startingNotifier = true);
  ~HVKNetworkReachability() override;

  int64_t currentStatus() const { return currentStatus_.load(); }
  const Ref<HvkReachability>& internetReachability() const { return internetReachability_; }
  const Ref<HvkReachability>& wifiReachability() const { return wifiReachability_; }
  // Only the first call acts.
  void startNotifier();

  HVKNetworkReachability();

 private:
  void notifyIfNetworkStatusDidChange();
  int64_t networkStatusFromReachability() const;

  Ref<HvkReachability> internetReachability_;
  Ref<HvkReachability> wifiReachability_;
  std::atomic<int64_t> currentStatus_{0};
  std::once_flag notifierStarted_;
};
