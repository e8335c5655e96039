#pragma once

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"

// IPv6 forms of one IPv4 address under the network's NAT64 prefixes.
class ZKIPv6Synthesis {
 public:
  ZKIPv6Synthesis() = delete;
  // For an IPv4 literal: its synthesised IPv6 addresses (nullopt without
  // prefixes); for an IPv6 literal: itself, at once. Returns whether the handler
  // will be called (false for anything but an address).
  static bool synthesizeIPv6AddressesFromAddress(
      const std::string& address, std::function<void(std::optional<std::vector<std::string>>)> completionHandler);
};

enum ZKIPv6CoordinatorStatus : uint64_t {
  ZKIPv6CoordinatorStatusUnknown = 0,
  ZKIPv6CoordinatorStatusIPv4 = 1,
  ZKIPv6CoordinatorStatusIPv6Only = 2,
  ZKIPv6CoordinatorStatusDualStack = 3,
};

// Tells whether the current network is IPv6-only, from the default gateways of
// the active interface and the resolver's name servers, and turns IPv4
// addresses into dialable ones. The status is kept until a reachability change.
class ZKIPv6Coordinator : public NSObject {
 public:
  using SynthesisHandler = std::function<void(bool addressesAreIPv6, std::vector<std::string> addresses)>;

  static Ref<ZKIPv6Coordinator> sharedCoordinator();
  ZKIPv6Coordinator();
  ~ZKIPv6Coordinator() override;

  uint64_t status() const { return status_.load(); }
  // Classifies in the background; stores and answers on the main queue.
  void updateStatusWithCompletionHandler(std::function<void(uint64_t status)> completionHandler);
  // The synthesised IPv6 addresses on an IPv6-only network, else the address
  // itself; the flag says whether the answer needs brackets in a URL. The
  // answer is never empty. A known status answers on the caller's thread.
  void synthesizeAddressesFromAddress(const std::string& address, SynthesisHandler completionHandler);

  // The classification of seen gateways and name servers (the system version
  // decides whether IPv6-only counts).
  static uint64_t statusFor(bool ipv4Gateway, bool ipv4NameServer, bool ipv6Gateway, bool ipv6NameServer);

  void _networkReachabilityStatusDidChangeNotification();

 private:
  void synthesizeWithStatus(uint64_t status, const std::string& address, const SynthesisHandler& completionHandler);
  std::atomic<uint64_t> status_{ZKIPv6CoordinatorStatusUnknown};
};
