#include "net/kit/ZKDNSResolutionCache.h"

#include "net/kit/ZKDoubleEpsilon.h"
#include "net/kit/ZKNetworkReachability.h"
#include "platform/dispatch/Clock.h"
#include "platform/foundation/NSNotificationCenter.h"

bool ZKDNSResolutionCache::Entry::isValid() const {
  return timeToLive < kDoubleEpsilon || Clock::currentTime() - timeOfCreation <= timeToLive;
}

ZKDNSResolutionCache::ZKDNSResolutionCache() {
  NSNotificationCenter::defaultCenter()->addObserver(
      this, [this](const Ref<NSNotification>&) { _networkReachabilityStatusDidChangeNotification(); },
      ZKNetworkReachabilityStatusDidChangeNotification, ZKNetworkReachability::sharedReachability().get());
}

ZKDNSResolutionCache::~ZKDNSResolutionCache() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

std::optional<std::vector<std::string>> ZKDNSResolutionCache::addressesForHost(const std::string& host) {
  std::optional<Entry> entry;
  {
    ZKHandoffLockGuard guard(handoffLock_);
    auto found = entries_.find(host);
    if (found != entries_.end()) entry = found->second;
  }
  if (!entry) return std::nullopt;
  if (!entry->isValid()) {
    ZKHandoffLockGuard guard(handoffLock_);
    entries_.erase(host);
    return std::nullopt;
  }
  return entry->addresses;
}

void ZKDNSResolutionCache::setAddresses(std::optional<std::vector<std::string>> addresses, const std::string& host,
                                        double timeToLive) {
  if (!addresses) {
    ZKHandoffLockGuard guard(handoffLock_);
    entries_.erase(host);
    return;
  }
  Entry entry{std::move(*addresses), timeToLive, Clock::currentTime()};
  ZKHandoffLockGuard guard(handoffLock_);
  entries_[host] = std::move(entry);
}

void ZKDNSResolutionCache::_networkReachabilityStatusDidChangeNotification() {
  std::map<std::string, Entry> dropped;
  ZKHandoffLockGuard guard(handoffLock_);
  dropped.swap(entries_);
}
