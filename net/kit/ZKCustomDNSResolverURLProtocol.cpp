#include "net/kit/ZKCustomDNSResolverURLProtocol.h"

#include <algorithm>
#include <cstdio>
#include <map>

#include "foundation/ZKRandomElement.h"
#include "platform/foundation/NSBundle.h"

namespace {

constexpr const char* kResolverPropertyKey = "ZKCustomDNSResolverURLProtocolPropertyKey";
// Marks the unchanged request sent after a failed resolution, so that the
// instance's own session does not hand it back to this protocol.
constexpr const char* kPassThroughPropertyKey = "ZKCustomDNSResolverURLProtocolPassThroughKey";

std::atomic<size_t> liveInstances{0};

std::string lowercased(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
  return text;
}

struct Registry {
  std::map<std::string, Ref<ZKDNSResolver>> resolvers;
};

Registry& registry() {
  static Registry shared;
  return shared;
}

}  // namespace

Ref<ZKDNSResolver> zk_customDNSResolver(const NSURLRequest& request) {
  ZKHandoffLockGuard guard(ZKHandoffLockForObject(&request));
  return std::dynamic_pointer_cast<ZKDNSResolver>(NSURLProtocol::propertyForKey(kResolverPropertyKey, request));
}

void zk_setCustomDNSResolver(NSURLRequest& request, Ref<ZKDNSResolver> resolver) {
  ZKHandoffLockGuard guard(ZKHandoffLockForObject(&request));
  NSURLProtocol::setProperty(std::move(resolver), kResolverPropertyKey, request);
}

std::string zk_SSLPeerName(const NSURLSessionTask& task) { return task.SSLPeerName(); }
void zk_setSSLPeerName(NSURLSessionTask& task, const std::string& name) { task.setSSLPeerName(name); }

bool zk_registerProtocolClass(NSURLSessionConfiguration& configuration, NSURLProtocolClass protocolClass) {
  if (!protocolClass) return false;
  ZKHandoffLockGuard guard(ZKHandoffLockForObject(&configuration));
  auto classes = configuration.protocolClasses();
  classes.insert(classes.begin(), protocolClass);
  configuration.setProtocolClasses(std::move(classes));
  return true;
}

void zk_unregisterProtocolClass(NSURLSessionConfiguration& configuration, NSURLProtocolClass protocolClass) {
  if (!protocolClass) return;
  ZKHandoffLockGuard guard(ZKHandoffLockForObject(&configuration));
  auto classes = configuration.protocolClasses();
  classes.erase(std::remove(classes.begin(), classes.end(), protocolClass), classes.end());
  configuration.setProtocolClasses(std::move(classes));
}

void ZKCustomDNSResolverURLProtocol::registerDNSResolver(Ref<ZKDNSResolver> resolver, const std::string& host) {
  ZKHandoffLockGuard guard(ZKHandoffLockForObject(&registry()));
  if (resolver)
    registry().resolvers[lowercased(host)] = std::move(resolver);
  else
    registry().resolvers.erase(lowercased(host));
}

Ref<ZKDNSResolver> ZKCustomDNSResolverURLProtocol::DNSResolverForHost(const std::string& host) {
  ZKHandoffLockGuard guard(ZKHandoffLockForObject(&registry()));
  auto found = registry().resolvers.find(lowercased(host));
  return found == registry().resolvers.end() ? nullptr : found->second;
}

bool ZKCustomDNSResolverURLProtocol::canInitWithRequest(const NSURLRequest& request) {
  const auto& url = request.URL();
  // Plain http is left alone: nothing would check that the dialled address speaks for the host.
  if (!url || !NSStringEqualsCaseInsensitive(url->scheme(), "https") || url->host().empty()) return false;
  if (NSURLProtocol::propertyForKey(kPassThroughPropertyKey, request)) return false;
  return zk_customDNSResolver(request) || DNSResolverForHost(url->host());
}

NSURLRequest ZKCustomDNSResolverURLProtocol::canonicalRequestForRequest(const NSURLRequest& request) {
  if (zk_customDNSResolver(request)) return request;
  NSURLRequest canonical = request;
  if (request.URL()) zk_setCustomDNSResolver(canonical, DNSResolverForHost(request.URL()->host()));
  return canonical;
}

bool ZKCustomDNSResolverURLProtocol::requestIsCacheEquivalent(const NSURLRequest& a, const NSURLRequest& b) {
  NSURLRequest first = canonicalRequestForRequest(a), second = canonicalRequestForRequest(b);
  bool sameURL = first.URL() == second.URL() || (first.URL() && second.URL() && *first.URL() == *second.URL());
  if (!sameURL) return false;
  if (first.hasHTTPHeaderField("Host") != second.hasHTTPHeaderField("Host")) return false;
  return first.valueForHTTPHeaderField("Host") == second.valueForHTTPHeaderField("Host");
}

size_t ZKCustomDNSResolverURLProtocol::liveInstanceCount() { return liveInstances.load(); }

ZKCustomDNSResolverURLProtocol::ZKCustomDNSResolverURLProtocol(const NSURLRequest& request,
                                                               Ref<NSCachedURLResponse> cachedResponse,
                                                               Ref<NSURLProtocolClient> client)
    : NSURLProtocol(request, std::move(cachedResponse), std::move(client)) {
  ++liveInstances;
}

ZKCustomDNSResolverURLProtocol::~ZKCustomDNSResolverURLProtocol() { --liveInstances; }

void ZKCustomDNSResolverURLProtocol::startLoading() {
  auto self = selfAs<ZKCustomDNSResolverURLProtocol>();
  {
    ZKHandoffLockGuard guard(handoffLock_);
    if (!URLSession_) {
      auto configuration = NSURLSessionConfiguration::defaultSessionConfiguration();
      zk_registerProtocolClass(*configuration, protocolClass());
      char address[32];
      std::snprintf(address, sizeof address, "%p", static_cast<void*>(this));
      std::string description =
          NSBundle::mainBundle()->bundleIdentifier() + "." + className() + "." + address + ".URLSession";
      auto queue = NSOperationQueue::create();
      queue->setMaxConcurrentOperationCount(1);
      queue->setName(description + ".delegateQueue");
      URLSession_ = NSURLSession::sessionWithConfiguration(configuration, self, queue);
      URLSession_->setSessionDescription(description);
    }
    started_ = true;
  }
  auto resolver = zk_customDNSResolver(request());
  if (!resolver) {
    handleAnswer(std::nullopt);
    return;
  }
  // The handler holds the instance, so it lives until the answer comes.
  resolver->resolveAddressesForHost(request().URL()->host(),
                                    [self](std::optional<ZKDNSResolver::Addresses> addresses) { self->handleAnswer(std::move(addresses)); });
}

void ZKCustomDNSResolverURLProtocol::handleAnswer(std::optional<ZKDNSResolver::Addresses> addresses) {
  ZKHandoffLockGuard guard(handoffLock_);
  if (dataTask_ || !started_ || !URLSession_) return;
  NSURLRequest inner = request();
  zk_setCustomDNSResolver(inner, nullptr);
  const std::string& host = inner.URL()->host();
  bool resolved = addresses && !addresses->empty();
  if (resolved) {
    if (inner.valueForHTTPHeaderField("Host").empty()) inner.setValueForHTTPHeaderField(host, "Host");
    auto url = inner.URL()->URLByReplacingHost(*zk_anyObject(*addresses));
    if (url)
      inner.setURL(url);
    else
      resolved = false;
  }
  if (!resolved) NSURLProtocol::setProperty(std::make_shared<NSObject>(), kPassThroughPropertyKey, inner);
  dataTask_ = URLSession_->dataTaskWithRequest(inner);
  // The certificate must always name the requested host, whatever was dialled.
  if (resolved) dataTask_->setSSLPeerName(inner.valueForHTTPHeaderField("Host"));
  dataTask_->resume();
}

void ZKCustomDNSResolverURLProtocol::stopLoading() {
  Ref<NSURLSession> session;
  {
    ZKHandoffLockGuard guard(handoffLock_);
    if (dataTask_) dataTask_->cancel();
    dataTask_.reset();
    started_ = false;
    session = std::move(URLSession_);
  }
  // The session holds this instance as its delegate until it is invalidated.
  if (session) session->invalidateAndCancel();
}

bool ZKCustomDNSResolverURLProtocol::isCurrentTask(const NSURLSessionTask* task) {
  ZKHandoffLockGuard guard(handoffLock_);
  return dataTask_.get() == task;
}

void ZKCustomDNSResolverURLProtocol::URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionTask>& task,
                                                const Ref<NSHTTPURLResponse>& response, const NSURLRequest& newRequest,
                                                RedirectHandler completionHandler) {
  if (!isCurrentTask(task.get())) {
    completionHandler(std::nullopt);
    return;
  }
  NSURLRequest next = newRequest;
  NSURLProtocol::removePropertyForKey(kPassThroughPropertyKey, next);
  const std::string& requestedHost = request().URL()->host();
  const std::string& dialledHost = task->currentRequest().URL()->host();
  const std::string& newHost = next.URL()->host();
  if (NSStringEqualsCaseInsensitive(newHost, dialledHost) || NSStringEqualsCaseInsensitive(newHost, requestedHost)) {
    // Same host: it is still the requested one, resolved afresh by its resolver.
    if (auto url = next.URL()->URLByReplacingHost(requestedHost)) next.setURL(url);
    zk_setCustomDNSResolver(next, zk_customDNSResolver(request()));
  } else {
    // Another host answers for itself, through a resolver only if one is registered for it.
    next.removeHTTPHeaderField("Host");
    zk_setCustomDNSResolver(next, DNSResolverForHost(newHost));
  }
  client()->URLProtocolWasRedirectedToRequest(this, next, response);
  // The client loads the redirect afresh; following it here too would send it twice.
  completionHandler(std::nullopt);
}

void ZKCustomDNSResolverURLProtocol::URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionTask>& task,
                                                const Ref<NSURLAuthenticationChallenge>& challenge,
                                                ChallengeHandler completionHandler) {
  const auto& space = challenge->protectionSpace();
  if (!isCurrentTask(task.get()) || space->authenticationMethod() != NSURLAuthenticationMethodServerTrust ||
      !space->serverTrust()) {
    completionHandler(NSURLSessionAuthChallengeDisposition::PerformDefaultHandling, nullptr);
    return;
  }
  std::string name = task->originalRequest().valueForHTTPHeaderField("Host");
  if (name.empty()) name = space->host();
  // No name, no trust: a chain is never accepted without matching the requested host.
  auto trust = space->serverTrust();
  trust->setPolicies({SecPolicy::createSSL(true, name)});
  SecTrustResultType result = SecTrustResultType::Invalid;
  if (!name.empty() && trust->evaluate(&result) &&
      (result == SecTrustResultType::Proceed || result == SecTrustResultType::Unspecified)) {
    completionHandler(NSURLSessionAuthChallengeDisposition::UseCredential, NSURLCredential::credentialForTrust(trust));
    return;
  }
  completionHandler(NSURLSessionAuthChallengeDisposition::CancelAuthenticationChallenge, nullptr);
}

void ZKCustomDNSResolverURLProtocol::URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionDataTask>& task,
                                                const Ref<NSURLResponse>& response, ResponseHandler completionHandler) {
  if (!isCurrentTask(task.get())) {
    completionHandler(NSURLSessionResponseDisposition::Cancel);
    return;
  }
  auto policy = NSURLCacheStoragePolicy::NotAllowed;
  auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
  if (http && NSURLCacheIsCacheableStatusCode(http->statusCode())) {
    std::string requestControl = task->originalRequest().valueForHTTPHeaderField("Cache-Control");
    bool refused = NSStringContainsCaseInsensitive(http->valueForHTTPHeaderField("Cache-Control"), "no-store") ||
                   (NSStringContainsCaseInsensitive(requestControl, "no-store") &&
                    NSStringContainsCaseInsensitive(requestControl, "no-cache"));
    if (!refused) policy = NSURLCacheStoragePolicy::Allowed;
  }
  client()->URLProtocolDidReceiveResponse(this, response, policy);
  completionHandler(NSURLSessionResponseDisposition::Allow);
}

void ZKCustomDNSResolverURLProtocol::URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionDataTask>& task,
                                                const Data& data) {
  if (isCurrentTask(task.get())) client()->URLProtocolDidLoadData(this, data);
}

void ZKCustomDNSResolverURLProtocol::URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionDataTask>&,
                                                const Ref<NSCachedURLResponse>& proposedResponse,
                                                CacheHandler completionHandler) {
  completionHandler(proposedResponse);
}

void ZKCustomDNSResolverURLProtocol::URLSession(const Ref<NSURLSession>&, const Ref<NSURLSessionTask>& task,
                                                const Ref<NSError>& error) {
  {
    ZKHandoffLockGuard guard(handoffLock_);
    if (dataTask_ && dataTask_.get() != task.get()) return;
  }
  if (error)
    client()->URLProtocolDidFailWithError(this, error);
  else
    client()->URLProtocolDidFinishLoading(this);
}
