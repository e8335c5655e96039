#pragma once

#include <vector>

#include "platform/net/NSURLCache.h"
#include "platform/net/NSURLProtocol.h"
#include "platform/net/NSURLRequest.h"

// How a session loads: its protocol classes, cache, cache policy, time-out and
// extra header fields. A session keeps its own copy.
class NSURLSessionConfiguration {
 public:
  // The shared URL cache.
  static Ref<NSURLSessionConfiguration> defaultSessionConfiguration();
  // A private cache in memory only.
  static Ref<NSURLSessionConfiguration> ephemeralSessionConfiguration();
  Ref<NSURLSessionConfiguration> copy() const { return std::make_shared<NSURLSessionConfiguration>(*this); }

  // Asked in order before the built-in loading.
  const std::vector<NSURLProtocolClass>& protocolClasses() const { return protocolClasses_; }
  void setProtocolClasses(std::vector<NSURLProtocolClass> classes) { protocolClasses_ = std::move(classes); }
  const Ref<NSURLCache>& URLCache() const { return URLCache_; }
  void setURLCache(Ref<NSURLCache> cache) { URLCache_ = std::move(cache); }
  NSURLRequestCachePolicy requestCachePolicy() const { return requestCachePolicy_; }
  void setRequestCachePolicy(NSURLRequestCachePolicy policy) { requestCachePolicy_ = policy; }
  // Seconds a load may stay idle before it fails.
  double timeoutIntervalForRequest() const { return timeoutIntervalForRequest_; }
  void setTimeoutIntervalForRequest(double seconds) { timeoutIntervalForRequest_ = seconds; }
  // Seconds a whole load may take, however steadily its bytes come (7 days unless set).
  double timeoutIntervalForResource() const { return timeoutIntervalForResource_; }
  void setTimeoutIntervalForResource(double seconds) { timeoutIntervalForResource_ = seconds; }
  // Added to requests that do not set the field themselves.
  const NSHTTPHeaderFields& HTTPAdditionalHeaders() const { return HTTPAdditionalHeaders_; }
  void setHTTPAdditionalHeaders(NSHTTPHeaderFields headers) { HTTPAdditionalHeaders_ = std::move(headers); }
  bool isEphemeral() const { return ephemeral_; }

 private:
  std::vector<NSURLProtocolClass> protocolClasses_;
  Ref<NSURLCache> URLCache_;
  NSURLRequestCachePolicy requestCachePolicy_ = NSURLRequestCachePolicy::UseProtocolCachePolicy;
  double timeoutIntervalForRequest_ = 60.0;
  double timeoutIntervalForResource_ = 604800.0;
  NSHTTPHeaderFields HTTPAdditionalHeaders_;
  bool ephemeral_ = false;
};
