#pragma once

#include <atomic>
#include <string>
#include <utility>

#include "foundation/ZKHandoffLock.h"
#include "net/kit/ZKDNSResolver.h"
#include "platform/net/NSURLSession.h"

// Sends an https request whose host has a resolver (registered, or carried by
// the request) to one of the resolver's addresses through an inner session,
// keeping the requested host in "Host" and as the name the server's certificate
// must carry. What the inner request produces is handed on to the client. A
// failed resolution sends the request unchanged; plain http is never taken, so
// no address is dialled without a certificate naming the requested host.
//
// All requests of one resolver share one inner session, which routes each
// task's hooks to the instance that made it: a session per request cost more
// than the request. The session ends once its resolver is gone.
class ZKCustomDNSResolverURLProtocol : public NSURLProtocol, public NSURLSessionDataDelegate {
 public:
  using NSURLSessionDataDelegate::URLSession;

  ZKCustomDNSResolverURLProtocol(const NSURLRequest& request, Ref<NSCachedURLResponse> cachedResponse,
                                 Ref<NSURLProtocolClient> client);
  ~ZKCustomDNSResolverURLProtocol() override;

  static const char* className() { return "ZKCustomDNSResolverURLProtocol"; }
  static NSURLProtocolClass protocolClass() { return NSURLProtocolClassOf<ZKCustomDNSResolverURLProtocol>(); }
  static bool canInitWithRequest(const NSURLRequest& request);
  static NSURLRequest canonicalRequestForRequest(const NSURLRequest& request);
  static bool requestIsCacheEquivalent(const NSURLRequest& a, const NSURLRequest& b);

  // The registry, by host name without regard to case; nullptr removes.
  static void registerDNSResolver(Ref<ZKDNSResolver> resolver, const std::string& host);
  static Ref<ZKDNSResolver> DNSResolverForHost(const std::string& host);

  // Instances alive in the process (finished ones are freed).
  static size_t liveInstanceCount();
  // Inner sessions of live resolvers, and the one of requests sent unchanged once
  // one was.
  static size_t innerSessionCount();

  void startLoading() override;
  void stopLoading() override;

  // Inner session's delegate.
  void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionTask>& task, const Ref<NSHTTPURLResponse>& response,
                  const NSURLRequest& newRequest, RedirectHandler completionHandler) override;
  void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionTask>& task,
                  const Ref<NSURLAuthenticationChallenge>& challenge, ChallengeHandler completionHandler) override;
  void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionDataTask>& task, const Ref<NSURLResponse>& response,
                  ResponseHandler completionHandler) override;
  void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionDataTask>& task, const Data& data) override;
  void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionDataTask>& task,
                  const Ref<NSCachedURLResponse>& proposedResponse, CacheHandler completionHandler) override;
  void URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionTask>& task, const Ref<NSError>& error) override;
  // Its trust answer is default handling for the requested host.
  bool handlesServerTrustAsDefault() const override { return true; }

 private:
  void handleAnswer(std::optional<ZKDNSResolver::Addresses> addresses);
  bool isCurrentTask(const NSURLSessionTask* task);

  class SessionRouter;
  // The inner session of the resolver's requests (null: of unchanged requests)
  // and its router; made on first use.
  static std::pair<Ref<NSURLSession>, Ref<SessionRouter>> innerSessionFor(const Ref<ZKDNSResolver>& resolver);

  Ref<NSURLSession> URLSession_;
  Ref<SessionRouter> router_;
  Ref<NSURLSessionDataTask> dataTask_;
  ZKHandoffLock handoffLock_{0};  // guards dataTask_, started_, URLSession_ and router_
  bool started_ = false;
};

// The resolver a request carries (nullptr when none); nullptr removes it.
Ref<ZKDNSResolver> zk_customDNSResolver(const NSURLRequest& request);
void zk_setCustomDNSResolver(NSURLRequest& request, Ref<ZKDNSResolver> resolver);

// The name the server's certificate must carry for a task.
std::string zk_SSLPeerName(const NSURLSessionTask& task);
void zk_setSSLPeerName(NSURLSessionTask& task, const std::string& name);

// Puts a protocol class first in a configuration's classes (false for none);
// twice lists it twice. Unregistering removes every occurrence.
bool zk_registerProtocolClass(NSURLSessionConfiguration& configuration, NSURLProtocolClass protocolClass);
void zk_unregisterProtocolClass(NSURLSessionConfiguration& configuration, NSURLProtocolClass protocolClass);
