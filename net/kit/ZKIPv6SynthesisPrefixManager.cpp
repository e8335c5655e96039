/*
 * Discovers NAT64 prefixes and caches them. A request is answered from the cache while it is
 * valid; otherwise a worker resolves the name and extracts the prefixes, and the main queue stores
 * them before answering. The prefix list is guarded by the mutex and the retrieval time is atomic,
 * so validity can be checked from other threads.
 */
#include "net/kit/ZKIPv6SynthesisPrefixManager.h"

#include <netdb.h>

#include <algorithm>

#include "foundation/HVKLogger.h"
#include "net/kit/ZKDoubleEpsilon.h"
#include "net/kit/ZKNetworkEnvironment.h"
#include "net/kit/ZKNetworkReachability.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSNotificationCenter.h"

Ref<ZKIPv6SynthesisPrefixManager> ZKIPv6SynthesisPrefixManager::sharedManager() {
  static Ref<ZKIPv6SynthesisPrefixManager> shared = std::make_shared<ZKIPv6SynthesisPrefixManager>();
  return shared;
}

ZKIPv6SynthesisPrefixManager::ZKIPv6SynthesisPrefixManager() {
  NSNotificationCenter::defaultCenter()->addObserver(
      this, [this](const Ref<NSNotification>&) { _networkReachabilityStatusDidChangeNotification(); },
      ZKNetworkReachabilityStatusDidChangeNotification, ZKNetworkReachability::sharedReachability().get());
}

ZKIPv6SynthesisPrefixManager::~ZKIPv6SynthesisPrefixManager() {
  NSNotificationCenter::defaultCenter()->removeObserver(this);
}

std::optional<ZKIPv6SynthesisPrefixManager::Prefixes> ZKIPv6SynthesisPrefixManager::prefixes() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return prefixes_;
}

bool ZKIPv6SynthesisPrefixManager::arePrefixesValid() const {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!prefixes_) return false;
  }
  // With a lifetime of 3600, prefixes retrieved at 1000 are valid up to and including 4600. The
  // lock is released by now and covers only the test for presence.
  return prefixesTTL() < kDoubleEpsilon || Clock::currentTime() - prefixesRetrievalTime() <= prefixesTTL();
}

void ZKIPv6SynthesisPrefixManager::_networkReachabilityStatusDidChangeNotification() {
  // The lock is taken inside the change block and not around it, because the mutex is not
  // recursive and an observer may call prefixes().
  changeValueForKey("prefixes", [&] {
    std::lock_guard<std::mutex> lock(mutex_);
    prefixes_.reset();
  });
}

void ZKIPv6SynthesisPrefixManager::store(Prefixes found) {
  // An empty discovery changes nothing: prefixes already stored and their retrieval time are kept.
  if (!found.empty()) {
    willChangeValueForKey("prefixes");
    willChangeValueForKey("prefixesRetrievalTime");
    {
      std::lock_guard<std::mutex> lock(mutex_);
      prefixes_ = std::move(found);
    }
    retrievalTime_ = Clock::currentTime();
    didChangeValueForKey("prefixesRetrievalTime");
    didChangeValueForKey("prefixes");
  }
}

void ZKIPv6SynthesisPrefixManager::retirevePrefixesWithCompletionHandler(
    std::function<void(std::optional<Prefixes>)> completionHandler) {
  if (arePrefixesValid()) {
    completionHandler(prefixes());
    return;
  }
  // The lookup can block, so it runs on a worker. Only a weak reference is held, and if the
  // manager is gone by the time the main queue is reached, the handler is not called.
  DispatchQueue::global()->async([weak = weakSelfAs<ZKIPv6SynthesisPrefixManager>(), completionHandler] {
    std::vector<in6_addr> addresses;
    Prefixes found;
    int code = ZKNetworkEnvironment::current()->resolveIPv6("ipv4only.arpa", &addresses);
    if (code != 0) {
      HVKLogger::sharedLogger()->logWithLevel(3, "getaddrinfo: %s (%d)", gai_strerror(code), code);
    } else {
      for (const auto& address : addresses) {
        auto prefix = ZKIPv6SynthesisPrefix::prefixWithResolvedRFC7050WellKnownIPv6Address(&address);
        // Both well-known addresses under one prefix reduce to the same value: 64:ff9b::c000:aa
        // and 64:ff9b::c000:ab give 64:ff9b::/96 once.
        if (prefix && std::find(found.begin(), found.end(), *prefix) == found.end()) found.push_back(*prefix);
      }
    }
    DispatchQueue::main()->async([weak, completionHandler, found = std::move(found)]() mutable {
      auto self = weak.lock();
      if (!self) return;
      self->store(std::move(found));
      // Validity is checked again because a failed lookup stores nothing; the handler can still
      // receive prefixes that another request stored meanwhile.
      completionHandler(self->arePrefixesValid() ? self->prefixes() : std::nullopt);
    });
  });
}
