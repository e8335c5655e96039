#pragma once

#include "net/kit/ZKDNSResolutionCache.h"
#include "net/kit/ZKDNSResolver.h"

// The system resolver (getaddrinfo on a worker, answered on the main thread),
// with answers kept for an hour.
class ZKLocalDNSResolver : public ZKDNSResolver {
 public:
  static Ref<ZKLocalDNSResolver> sharedResolver();
  ZKLocalDNSResolver();
  void resolveAddressesForHost(const std::string& host, CompletionHandler completionHandler) override;
  const Ref<ZKDNSResolutionCache>& resolutionCache() const { return resolutionCache_; }

 private:
  Ref<ZKDNSResolutionCache> resolutionCache_;
};
