/*
 * Answers host lookups from a cache or else from the system resolver. On a miss a worker performs
 * the blocking lookup and turns the results into text, then the main queue updates the cache and
 * calls the handler.
 */
#include "net/kit/ZKLocalDNSResolver.h"

#include <netdb.h>

#include "foundation/HVKLogger.h"
#include "net/kit/ZKIPAddress.h"
#include "net/kit/ZKNetworkEnvironment.h"
#include "platform/dispatch/DispatchQueue.h"

Ref<ZKLocalDNSResolver> ZKLocalDNSResolver::sharedResolver() {
  static Ref<ZKLocalDNSResolver> shared = std::make_shared<ZKLocalDNSResolver>();
  return shared;
}

ZKLocalDNSResolver::ZKLocalDNSResolver() : resolutionCache_(std::make_shared<ZKDNSResolutionCache>()) {}

void ZKLocalDNSResolver::resolveAddressesForHost(const std::string& host, CompletionHandler completionHandler) {
  if (auto cached = resolutionCache_->addressesForHost(host)) {
    completionHandler(std::move(cached));
    return;
  }
  auto answer = [weak = weakSelfAs<ZKLocalDNSResolver>(), host, completionHandler](std::optional<Addresses> addresses) {
    auto self = weak.lock();
    if (!self) return;
    // A failed lookup passes nullopt, which removes the entry for the host, so failures are not
    // remembered and the next request looks again.
    self->resolutionCache_->setAddresses(addresses, host, 3600);
    completionHandler(std::move(addresses));
  };
  DispatchQueue::global()->async([host, answer] {
    std::vector<sockaddr_storage> found;
    int code = ZKNetworkEnvironment::current()->resolve(host, &found);
    std::optional<Addresses> addresses;
    if (code != 0) {
      HVKLogger::sharedLogger()->logWithLevel(3, "getaddrinfo: %s (%d)", gai_strerror(code), code);
    } else {
      Addresses strings;
      for (const auto& address : found) {
        auto text = zk_stringFromIPAddress(reinterpret_cast<const sockaddr*>(&address));
        // Keeps the resolver's order and the first of equal addresses; families other than IPv4
        // and IPv6 have no text and are dropped.
        if (text && std::find(strings.begin(), strings.end(), *text) == strings.end()) strings.push_back(*text);
      }
      // A lookup that succeeds but leaves no usable address is answered as a failure, never as an
      // empty list.
      if (strings.empty())
        HVKLogger::sharedLogger()->logWithLevel(3, "The array of resolved addresses is empty.");
      else
        addresses = std::move(strings);
    }
    DispatchQueue::main()->async([answer, addresses] { answer(addresses); });
  });
}
