/*
 * Turns an IPv4 address into IPv6 addresses that can be dialled on an IPv6-only network. The
 * coordinator classifies the network on a background queue, publishes the status on the main
 * queue, and asks for synthesis only when the status is IPv6-only and the input is IPv4. Synthesis
 * takes the prefixes from the prefix manager and embeds the address in each. A reachability change
 * sets the status back to unknown, which makes the next request classify again.
 */
#include "net/kit/ZKIPv6Synthesis.h"

#include "foundation/ZKDeviceModel.h"
#include "net/kit/ZKIPAddress.h"
#include "net/kit/ZKIPv6SynthesisPrefixManager.h"
#include "net/kit/ZKNetworkEnvironment.h"
#include "net/kit/ZKNetworkGateway.h"
#include "net/kit/ZKNetworkReachability.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/NSNotificationCenter.h"

bool ZKIPv6Synthesis::synthesizeIPv6AddressesFromAddress(
    const std::string& address, std::function<void(std::optional<std::vector<std::string>>)> completionHandler) {
  in_addr ipv4;
  if (zk_scanIPv4Address(address, &ipv4)) {
    // The binary address is captured by value because the handler may run on the main queue after
    // this function has returned.
    ZKIPv6SynthesisPrefixManager::sharedManager()->retirevePrefixesWithCompletionHandler(
        [ipv4, completionHandler](std::optional<ZKIPv6SynthesisPrefixManager::Prefixes> prefixes) {
          if (!prefixes || prefixes->empty()) {
            completionHandler(std::nullopt);
            return;
          }
          std::vector<std::string> addresses;
          for (const auto& prefix : *prefixes) {
            in6_addr synthesized = prefix.synthesizedIPv6AddressFromIPv4Address(&ipv4);
            if (auto text = zk_stringFromIPv6Address(&synthesized)) addresses.push_back(*text);
          }
          if (addresses.empty())
            completionHandler(std::nullopt);
          else
            completionHandler(std::move(addresses));
        });
    return true;
  }
  if (zk_isIPv6Address(address)) {
    completionHandler(std::vector<std::string>{address});
    return true;
  }
  return false;
}

Ref<ZKIPv6Coordinator> ZKIPv6Coordinator::sharedCoordinator() {
  static Ref<ZKIPv6Coordinator> shared = std::make_shared<ZKIPv6Coordinator>();
  return shared;
}

ZKIPv6Coordinator::ZKIPv6Coordinator() {
  // The block holds a bare pointer to this object, so the destructor has to remove the observer.
  NSNotificationCenter::defaultCenter()->addObserver(
      this, [this](const Ref<NSNotification>&) { _networkReachabilityStatusDidChangeNotification(); },
      ZKNetworkReachabilityStatusDidChangeNotification, ZKNetworkReachability::sharedReachability().get());
}

ZKIPv6Coordinator::~ZKIPv6Coordinator() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

void ZKIPv6Coordinator::_networkReachabilityStatusDidChangeNotification() {
  // The test spares observers of "status" a change from unknown to unknown.
  if (status_.load() != ZKIPv6CoordinatorStatusUnknown) changeValueForKey("status", [&] { status_ = ZKIPv6CoordinatorStatusUnknown; });
}

// A family counts only when it has both a gateway and a name server: an IPv4 gateway with nothing
// but IPv6 name servers gives unknown. Dual stack is tested first, since either single-family test
// would also match it.
uint64_t ZKIPv6Coordinator::statusFor(bool ipv4Gateway, bool ipv4NameServer, bool ipv6Gateway, bool ipv6NameServer) {
  bool ipv4Pair = ipv4Gateway && ipv4NameServer;
  bool ipv6Pair = ipv6Gateway && ipv6NameServer;
  if (ipv4Pair && ipv6Pair) return ZKIPv6CoordinatorStatusDualStack;
  if (ipv4Pair) return ZKIPv6CoordinatorStatusIPv4;
  // Older systems did not synthesise, so an IPv6-only network stays unknown there.
  if (ipv6Pair) return zk_isSystemVersionAtLeast("9.0") ? ZKIPv6CoordinatorStatusIPv6Only : ZKIPv6CoordinatorStatusUnknown;
  return ZKIPv6CoordinatorStatusUnknown;
}

void ZKIPv6Coordinator::updateStatusWithCompletionHandler(std::function<void(uint64_t)> completionHandler) {
  DispatchQueue::global()->async([weak = weakSelfAs<ZKIPv6Coordinator>(), completionHandler] {
    ZKNetworkSettings settings = ZKNetworkSettings::current();
    // The reference points into the local settings copy, which therefore has to stay alive until
    // the gateways have been enumerated.
    const std::string& interfaceName = ZKNetworkReachability::sharedReachability()->isReachableViaWWAN()
                                           ? settings.cellularInterfaceName
                                           : settings.wifiInterfaceName;
    bool ipv4Gateway = false, ipv6Gateway = false, ipv4NameServer = false, ipv6NameServer = false;
    // Builds a block that only ever turns its two flags from false to true and stops the
    // enumeration once both families are seen. The flags are locals read just below, so the
    // enumerators must finish calling the block before they return.
    auto classify = [](bool* ipv4, bool* ipv6) {
      return [ipv4, ipv6](const std::string& address, bool* stop) {
        if (!*ipv4) *ipv4 = zk_isIPv4Address(address);
        if (!*ipv6) *ipv6 = zk_isIPv6Address(address);
        if (*ipv4 && *ipv6) *stop = true;
      };
    };
    ZKNetworkGateway::enumerateDefaultGatewaysForInterfaceNamed(interfaceName, classify(&ipv4Gateway, &ipv6Gateway));
    ZKNetworkNameServer::enumerateLocalNameServersUsingBlock(classify(&ipv4NameServer, &ipv6NameServer));
    uint64_t status = statusFor(ipv4Gateway, ipv4NameServer, ipv6Gateway, ipv6NameServer);
    DispatchQueue::main()->async([weak, completionHandler, status] {
      auto self = weak.lock();
      if (!self) return;
      // Stored before the handler runs, so a handler that reads status() sees the value it was
      // given.
      self->changeValueForKey("status", [&] { self->status_ = status; });
      completionHandler(status);
    });
  });
}

void ZKIPv6Coordinator::synthesizeAddressesFromAddress(const std::string& address, SynthesisHandler completionHandler) {
  // Read once, so the test and the use agree even if a reachability change resets the status in
  // between.
  uint64_t status = status_.load();
  if (status != ZKIPv6CoordinatorStatusUnknown) {
    synthesizeWithStatus(status, address, completionHandler);
    return;
  }
  // The new classification may itself be unknown; it is used as it is, without another try, and
  // the address is then passed through unchanged.
  updateStatusWithCompletionHandler([weak = weakSelfAs<ZKIPv6Coordinator>(), address, completionHandler](uint64_t status) {
    if (auto self = weak.lock()) self->synthesizeWithStatus(status, address, completionHandler);
  });
}

void ZKIPv6Coordinator::synthesizeWithStatus(uint64_t status, const std::string& address,
                                             const SynthesisHandler& completionHandler) {
  if (status == ZKIPv6CoordinatorStatusIPv6Only && zk_isIPv4Address(address)) {
    ZKIPv6Synthesis::synthesizeIPv6AddressesFromAddress(
        address, [address, completionHandler](std::optional<std::vector<std::string>> synthesized) {
          // Without synthesised addresses the IPv4 address itself is handed back with the flag
          // false, so the caller still has something to dial.
          if (synthesized && !synthesized->empty())
            completionHandler(true, std::move(*synthesized));
          else
            completionHandler(false, {address});
        });
    return;
  }
  completionHandler(!zk_isIPv4Address(address), {address});
}
