/*
 * Merges two watchers, one for the local Wi-Fi link and one for the internet, into a single number
 * and announces when that number changes. Either watcher's notification leads to the same
 * recomputation, and the result is compared with the stored status before anything is posted.
 */
#include "net/stats/HVKNetworkReachability.h"

#include "platform/foundation/NSNotificationCenter.h"

Ref<HVKNetworkReachability> HVKNetworkReachability::sharedReachability() {
  static Ref<HVKNetworkReachability> shared = create(true);
  return shared;
}

Ref<HVKNetworkReachability> HVKNetworkReachability::create(bool startingNotifier) {
  auto reachability = std::make_shared<HVKNetworkReachability>();
  if (startingNotifier) reachability->startNotifier();
  return reachability;
}

HVKNetworkReachability::HVKNetworkReachability()
    : internetReachability_(HvkReachability::reachabilityForInternetConnection()),
      wifiReachability_(HvkReachability::reachabilityForLocalWiFi()) {
  // Sets the starting value, so that the first notification is compared with a real status.
  currentStatus_ = networkStatusFromReachability();
}

// The observer blocks hold a plain this pointer and must be gone before the object is.
HVKNetworkReachability::~HVKNetworkReachability() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

void HVKNetworkReachability::startNotifier() {
  std::call_once(notifierStarted_, [this] {
    wifiReachability_->startNotifier();
    internetReachability_->startNotifier();
    auto center = NSNotificationCenter::defaultCenter();
    center->addObserver(this, [this](const Ref<NSNotification>&) { notifyIfNetworkStatusDidChange(); },
                        kHvkReachabilityChangedNotification, wifiReachability_.get());
    center->addObserver(this, [this](const Ref<NSNotification>&) { notifyIfNetworkStatusDidChange(); },
                        kHvkReachabilityChangedNotification, internetReachability_.get());
  });
}

int64_t HVKNetworkReachability::networkStatusFromReachability() const {
  // Wi-Fi is asked first and wins when both links are up.
  if (wifiReachability_->currentReachabilityStatus() == HvkReachabilityStatusViaWiFi) return 2;
  if (internetReachability_->currentReachabilityStatus() == HvkReachabilityStatusViaWWAN) return 1;
  return 0;
}

void HVKNetworkReachability::notifyIfNetworkStatusDidChange() {
  int64_t status = networkStatusFromReachability();
  // The exchange is atomic, so when both watchers report one move from 2 to 1, the first call
  // posts and the second finds 1 already stored.
  if (currentStatus_.exchange(status) == status) return;
  NSNotificationCenter::defaultCenter()->postNotificationName(kHVKNetworkReachabilityStatusNotification,
                                                              selfAs<HVKNetworkReachability>());
}
