#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <optional>
#include <vector>

#include "net/kit/ZKIPv6SynthesisPrefix.h"
#include "platform/foundation/NSObject.h"

// The network's NAT64 prefixes, learnt by resolving "ipv4only.arpa" over IPv6,
// kept for an hour and forgotten at every reachability change. Readable from
// any thread; stored on the main thread.
class ZKIPv6SynthesisPrefixManager : public NSObject {
 public:
  using Prefixes = std::vector<ZKIPv6SynthesisPrefix>;

  static Ref<ZKIPv6SynthesisPrefixManager> sharedManager();
  ZKIPv6SynthesisPrefixManager();
  ~ZKIPv6SynthesisPrefixManager() override;

  // Valid prefixes at once on the caller's thread; otherwise discovers them in
  // the background and answers on the main queue (nullopt when none are valid).
  void retirevePrefixesWithCompletionHandler(std::function<void(std::optional<Prefixes>)> completionHandler);

  bool arePrefixesValid() const;
  // nullopt until discovered and after a network change.
  std::optional<Prefixes> prefixes() const;
  double prefixesTTL() const { return 3600.0; }
  double prefixesRetrievalTime() const { return retrievalTime_.load(); }

  void _networkReachabilityStatusDidChangeNotification();

 private:
  void store(Prefixes found);

  mutable std::mutex mutex_;  // guards prefixes_
  std::optional<Prefixes> prefixes_;
  std::atomic<double> retrievalTime_{0};
};
