#pragma once

#include <mutex>

#include "net/kit/ZKDNSResolutionCache.h"
#include "net/kit/ZKDNSResolver.h"
#include "platform/net/NSURLRequest.h"

// Resolves through the HTTP DNS service of ZKNetworkSettings: a GET of
// "/<account>/d?host=<host>" answered with {"ips": [...], "ttl": N}. The service
// and each answer go through the IPv6 coordinator, so an IPv6-only network gets
// synthesised addresses. Answers are kept for their ttl, within 1 to 3600 seconds.
class ZKAliyunHTTPDNSResolver : public ZKDNSResolver {
 public:
  static Ref<ZKAliyunHTTPDNSResolver> sharedResolver();
  ZKAliyunHTTPDNSResolver();
  void resolveAddressesForHost(const std::string& host, CompletionHandler completionHandler) override;

  // Header fields meant for the service's requests. The service is asked over
  // plain HTTP, where they would travel in clear to a third party, so they are
  // only sent over HTTPS.
  NSHTTPHeaderFields additionalHTTPHeaderFields() const;
  void setAdditionalHTTPHeaderFields(NSHTTPHeaderFields fields);
  const Ref<ZKDNSResolutionCache>& resolutionCache() const { return resolutionCache_; }

 private:
  void query(const std::string& host, const std::string& serviceText, CompletionHandler completionHandler);
  void fail(const std::string& host, CompletionHandler completionHandler);

  Ref<ZKDNSResolutionCache> resolutionCache_;
  mutable std::mutex mutex_;
  NSHTTPHeaderFields additionalHTTPHeaderFields_;
};
