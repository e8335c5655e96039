/*
 * Turns the environment's reachability flags into a status and announces each change. Starting to
 * monitor registers for route changes and queues a first read in the background; each read then
 * hops to the main queue, where differing flags are stored, observed and posted. The shared
 * instance is switched on and off by the application's activity notifications.
 */
#include "net/kit/ZKNetworkReachability.h"

#include <netinet/in.h>

#include "net/kit/ZKNetworkEnvironment.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace {

// The shared instance follows the application's activity from the start.
struct ApplicationActivityObserver {
  ApplicationActivityObserver() {
    auto center = NSNotificationCenter::defaultCenter();
    center->addObserver(this, [](const Ref<NSNotification>&) { ZKNetworkReachability::sharedReachability()->setMonitoring(true); },
                        UIApplicationDidBecomeActiveNotification);
    center->addObserver(this, [](const Ref<NSNotification>&) { ZKNetworkReachability::sharedReachability()->setMonitoring(false); },
                        UIApplicationWillResignActiveNotification);
  }
};
// A global whose constructor registers the handlers, so no caller has to start it; the shared
// instance itself is made at the first request for it.
ApplicationActivityObserver applicationActivityObserver;

}  // namespace

Ref<ZKNetworkReachability> ZKNetworkReachability::initWithHost(const std::string& host) {
  if (host.empty()) return nullptr;
  auto reachability = std::make_shared<ZKNetworkReachability>();
  reachability->host_ = host;
  return reachability;
}

Ref<ZKNetworkReachability> ZKNetworkReachability::initWithAddress(const sockaddr* address) {
  if (!address || (address->sa_family != AF_INET && address->sa_family != AF_INET6)) return nullptr;
  return std::make_shared<ZKNetworkReachability>();
}

Ref<ZKNetworkReachability> ZKNetworkReachability::sharedReachability() {
  static const auto* shared = new Ref<ZKNetworkReachability>([] {  // never destroyed: read by transfers
    sockaddr_in zero{};
    // initWithAddress turns away any family but IPv4 and IPv6, so leaving this zero would make the
    // shared instance null for good.
    zero.sin_family = AF_INET;
    return initWithAddress(reinterpret_cast<const sockaddr*>(&zero));
  }());
  return *shared;
}

ZKNetworkReachability::~ZKNetworkReachability() = default;

// The order of the tests decides. Cellular comes before connection-required, so 0x40006 is WWAN.
// 0x6 (reachable, connection required) is NotReachable, but 0xE adds connection-on-traffic and
// counts as WiFi; 0x1E adds intervention-required and is NotReachable again.
uint64_t ZKNetworkReachability::_reachabilityStatusFromReachabilityFlags(uint32_t flags) {
  if (!(flags & kZKReachabilityFlagReachable)) return ZKNetworkReachabilityStatusNotReachable;
  if (flags & kZKReachabilityFlagIsWWAN) return ZKNetworkReachabilityStatusReachableViaWWAN;
  if (!(flags & kZKReachabilityFlagInterventionRequired) &&
      (flags & (kZKReachabilityFlagConnectionOnTraffic | kZKReachabilityFlagConnectionOnDemand)))
    return ZKNetworkReachabilityStatusReachableViaWiFi;
  if (flags & kZKReachabilityFlagConnectionRequired) return ZKNetworkReachabilityStatusNotReachable;
  return ZKNetworkReachabilityStatusReachableViaWiFi;
}

void ZKNetworkReachability::_updateReachabilityFlags(uint32_t flags) {
  if (flags == flags_.load()) return;
  storeReachabilityFlags(flags, _reachabilityStatusFromReachabilityFlags(flags));
}

void ZKNetworkReachability::_resetReachabilityFlags() {
  if (flags_.load() == 0 && status_.load() == ZKNetworkReachabilityStatusUnknown) return;
  storeReachabilityFlags(0, ZKNetworkReachabilityStatusUnknown);
}

void ZKNetworkReachability::storeReachabilityFlags(uint32_t flags, uint64_t status) {
  // Both stores happen inside the change block, so observers are told of the new flags and status
  // together; the notification follows, when the new status can already be read.
  changeValueForKey("reachabilityStatus", [&] {
    flags_ = flags;
    status_ = status;
  });
  NSNotificationCenter::defaultCenter()->postNotificationName(
      ZKNetworkReachabilityStatusDidChangeNotification, selfAs<NSObject>(),
      Value::dictionary({{ZKNetworkReachabilityStatusUserInfoKey, Value(static_cast<unsigned long long>(status))}}));
}

void ZKNetworkReachability::_updateReachabilityFlags() {
  uint32_t flags = ZKNetworkEnvironment::current()->reachabilityFlags();
  DispatchQueue::main()->async([weak = weakSelfAs<ZKNetworkReachability>(), flags] {
    if (auto self = weak.lock()) self->_updateReachabilityFlags(flags);
  });
}

void ZKNetworkReachability::setMonitoring(bool monitoring) {
  std::unique_lock<std::mutex> lock(monitoringMutex_);
  if (monitoring == monitoring_.load()) return;
  if (monitoring) {
    // This object owns the observation, so a strong reference in its callback could form a cycle
    // that keeps both alive.
    observation_ = ZKNetworkEnvironment::current()->observeChanges([weak = weakSelfAs<ZKNetworkReachability>()] {
      if (auto self = weak.lock()) self->_updateReachabilityFlags();
    });
    // Without a token monitoring stays off, and a later call with true tries again.
    if (!observation_) return;
  } else {
    observation_.reset();
  }
  // Released first because observers told by changeValueForKey may call setMonitoring themselves,
  // which would deadlock on this non-recursive mutex.
  lock.unlock();
  changeValueForKey("monitoring", [&] { monitoring_ = monitoring; });
  if (monitoring)
    DispatchQueue::global(QualityOfService::Background)->async([weak = weakSelfAs<ZKNetworkReachability>()] {
      if (auto self = weak.lock()) self->_updateReachabilityFlags();
    });
}

Value ZKNetworkReachability::valueForKey(const std::string& key) const {
  if (key == "reachabilityStatus") return Value(static_cast<unsigned long long>(reachabilityStatus()));
  if (key == "reachable") return Value(isReachable());
  if (key == "reachableViaWiFi") return Value(isReachableViaWiFi());
  if (key == "reachableViaWWAN") return Value(isReachableViaWWAN());
  if (key == "monitoring") return Value(isMonitoring());
  return NSObject::valueForKey(key);
}

// Of the status keys only reachabilityStatus is announced directly; these dependencies carry its
// change to the two link keys and from them to reachable.
std::vector<std::string> ZKNetworkReachability::keyPathsForValuesAffectingValueForKey(const std::string& key) const {
  if (key == "reachable") return {"reachableViaWiFi", "reachableViaWWAN"};
  if (key == "reachableViaWiFi" || key == "reachableViaWWAN") return {"reachabilityStatus"};
  return NSObject::keyPathsForValuesAffectingValueForKey(key);
}
