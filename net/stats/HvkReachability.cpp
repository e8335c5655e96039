/*
 * Answers how the network can be reached by reading the flags of the shared network environment
 * and mapping them to a status. An object's key names what it stands for, but only the local Wi-Fi
 * key changes how flags are read. Change notices arrive through an observation held by the object
 * and are passed on through the run loop of the thread that started it.
 */
#include "net/stats/HvkReachability.h"

#include <arpa/inet.h>

#include "net/kit/ZKNetworkEnvironment.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace {

constexpr const char* kInternetKey = "InternetConnection";
constexpr const char* kLocalWiFiKey = "LocalWiFiConnection";

sockaddr_in ipv4Address(uint32_t hostOrderAddress) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(hostOrderAddress);
  return address;
}

}  // namespace

HvkReachability::HvkReachability(std::string key) : key_(std::move(key)) {}

HvkReachability::~HvkReachability() { stopNotifier(); }

Ref<HvkReachability> HvkReachability::reachabilityForInternetConnection() {
  auto reachability = reachabilityWithAddress(ipv4Address(0));
  std::lock_guard<std::mutex> lock(reachability->mutex_);
  reachability->key_ = kInternetKey;
  return reachability;
}

Ref<HvkReachability> HvkReachability::reachabilityForLocalWiFi() {
  auto reachability = reachabilityWithAddress(ipv4Address(0xA9FE0000));
  std::lock_guard<std::mutex> lock(reachability->mutex_);
  reachability->key_ = kLocalWiFiKey;
  return reachability;
}

Ref<HvkReachability> HvkReachability::reachabilityWithHostName(const std::string& hostName) {
  if (hostName.empty()) return nullptr;
  return std::make_shared<HvkReachability>(hostName);
}

Ref<HvkReachability> HvkReachability::reachabilityWithAddress(const sockaddr_in& address) {
  if (address.sin_family != AF_INET) return nullptr;
  return std::make_shared<HvkReachability>(makeAddressKey(address.sin_addr.s_addr));
}

std::string HvkReachability::makeAddressKey(uint32_t networkOrderAddress) {
  uint32_t host = ntohl(networkOrderAddress);
  return std::to_string((host >> 24) & 0xFF) + "." + std::to_string((host >> 16) & 0xFF) + "." +
         std::to_string((host >> 8) & 0xFF) + "." + std::to_string(host & 0xFF);
}

std::string HvkReachability::key() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return key_;
}

bool HvkReachability::startNotifier() {
  // A weak pointer keeps the observation, which this object owns, from keeping the object alive in
  // turn.
  std::weak_ptr<HvkReachability> weak = selfAs<HvkReachability>();
  Ref<RunLoop> loop = RunLoop::current();
  Ref<void> observation = ZKNetworkEnvironment::current()->observeChanges([weak, loop] {
    loop->performBlock([weak] {
      if (auto self = weak.lock())
        NSNotificationCenter::defaultCenter()->postNotificationName(kHvkReachabilityChangedNotification, self);
    });
  });
  std::lock_guard<std::mutex> lock(mutex_);
  observation_ = std::move(observation);
  return observation_ != nullptr;
}

void HvkReachability::stopNotifier() {
  // Declared before the lock, so the observation is released after the mutex is. A block already
  // queued on the run loop may still post, as it checks only that the object is alive.
  Ref<void> observation;
  std::lock_guard<std::mutex> lock(mutex_);
  observation = std::move(observation_);
}

uint32_t HvkReachability::reachabilityFlags() const {
  uint32_t flags = ZKNetworkEnvironment::current()->reachabilityFlags();
  if (key() == kLocalWiFiKey && (flags & kZKReachabilityFlagReachable) && !(flags & kZKReachabilityFlagIsWWAN)) flags |= kZKReachabilityFlagIsDirect;
  return flags;
}

HvkReachabilityStatus HvkReachability::networkStatusForFlags(uint32_t flags) const {
  if (!(flags & kZKReachabilityFlagReachable)) return HvkReachabilityStatusNotReachable;
  // For the local link the direct flag alone decides; cellular is never the answer.
  if (key() == kLocalWiFiKey)
    return (flags & kZKReachabilityFlagIsDirect) ? HvkReachabilityStatusViaWiFi : HvkReachabilityStatusNotReachable;
  if (flags & kZKReachabilityFlagIsWWAN) return HvkReachabilityStatusViaWWAN;
  // These three flags say nothing more about the kind of link, so they are masked out before the
  // rest is compared.
  uint32_t rest = flags & ~(kZKReachabilityFlagReachable | kZKReachabilityFlagIsLocalAddress | kZKReachabilityFlagIsDirect);
  // Matches exactly this pair. With any further flag set, the next test answers Wi-Fi instead.
  if (rest == (kZKReachabilityFlagTransientConnection | kZKReachabilityFlagConnectionRequired)) return HvkReachabilityStatusNotReachable;
  if (rest & kZKReachabilityFlagTransientConnection) return HvkReachabilityStatusViaWiFi;
  if (rest == 0) return HvkReachabilityStatusViaWiFi;
  // Kept as the library always answered: on-traffic without a required
  // connection counts as not reachable.
  if (rest & kZKReachabilityFlagConnectionRequired) return HvkReachabilityStatusViaWiFi;
  return HvkReachabilityStatusNotReachable;
}

bool HvkReachability::isConnectionOnDemand() const {
  // Read once, so both tests below see the same state of the network.
  uint32_t flags = reachabilityFlags();
  return (flags & kZKReachabilityFlagConnectionRequired) && (flags & (kZKReachabilityFlagConnectionOnTraffic | kZKReachabilityFlagConnectionOnDemand));
}

bool HvkReachability::isInterventionRequired() const {
  uint32_t flags = reachabilityFlags();
  return (flags & kZKReachabilityFlagConnectionRequired) && (flags & kZKReachabilityFlagInterventionRequired);
}
