#include "net/kit/ZKCustomDNSResolverURLProtocol.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <mutex>
#include <tuple>
#include <unordered_map>
#include <vector>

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

// The delegate of a shared inner session: hands each task's hooks to the instance
// that made the task, and answers for tasks whose instance is gone as a session
// without a delegate would, refusing redirects and answers.
class ZKCustomDNSResolverURLProtocol::SessionRouter : public NSURLSessionDataDelegate {
 public:
  using NSURLSessionDataDelegate::URLSession;

  void add(const NSURLSessionTask* task, Weak<ZKCustomDNSResolverURLProtocol> owner) {
    std::lock_guard<std::mutex> lock(mutex_);
    owners_[task] = std::move(owner);
  }
  void remove(const NSURLSessionTask* task) {
    std::lock_guard<std::mutex> lock(mutex_);
    owners_.erase(task);
  }

  void URLSession(const Ref<NSURLSession>& session, const Ref<NSURLSessionTask>& task,
                  const Ref<NSHTTPURLResponse>& response, const NSURLRequest& newRequest,
                  RedirectHandler completionHandler) override {
    if (auto owner = ownerOf(task.get()))
      owner->URLSession(session, task, response, newRequest, std::move(completionHandler));
    else
      completionHandler(std::nullopt);
  }
  void URLSession(const Ref<NSURLSession>& session, const Ref<NSURLSessionTask>& task,
                  const Ref<NSURLAuthenticationChallenge>& challenge, ChallengeHandler completionHandler) override {
    if (auto owner = ownerOf(task.get()))
      owner->URLSession(session, task, challenge, std::move(completionHandler));
    else
      completionHandler(NSURLSessionAuthChallengeDisposition::CancelAuthenticationChallenge, nullptr);
  }
  void URLSession(const Ref<NSURLSession>& session, const Ref<NSURLSessionDataTask>& task,
                  const Ref<NSURLResponse>& response, ResponseHandler completionHandler) override {
    if (auto owner = ownerOf(task.get()))
      owner->URLSession(session, task, response, std::move(completionHandler));
    else
      completionHandler(NSURLSessionResponseDisposition::Cancel);
  }
  void URLSession(const Ref<NSURLSession>& session, const Ref<NSURLSessionDataTask>& task, const Data& data) override {
    if (auto owner = ownerOf(task.get())) owner->URLSession(session, task, data);
  }
  void URLSession(const Ref<NSURLSession>& session, const Ref<NSURLSessionDataTask>& task,
                  const Ref<NSCachedURLResponse>& proposedResponse, CacheHandler completionHandler) override {
    if (auto owner = ownerOf(task.get()))
      owner->URLSession(session, task, proposedResponse, std::move(completionHandler));
    else
      completionHandler(proposedResponse);
  }
  void URLSession(const Ref<NSURLSession>& session, const Ref<NSURLSessionTask>& task,
                  const Ref<NSError>& error) override {
    auto owner = ownerOf(task.get());
    remove(task.get());
    if (owner) owner->URLSession(session, task, error);
  }
  // Each instance judges trust for its requested host as default handling does.
  bool handlesServerTrustAsDefault() const override { return true; }

 private:
  Ref<ZKCustomDNSResolverURLProtocol> ownerOf(const NSURLSessionTask* task) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = owners_.find(task);
    return found == owners_.end() ? nullptr : found->second.lock();
  }

  std::mutex mutex_;
  std::unordered_map<const NSURLSessionTask*, Weak<ZKCustomDNSResolverURLProtocol>> owners_;
};

namespace {

struct InnerSession {
  Weak<ZKDNSResolver> resolver;  // empty for the session of unchanged requests
  Ref<NSURLSessionDataDelegate> router;
  Ref<NSURLSession> session;
};

struct InnerSessions {
  std::mutex mutex;
  std::map<const ZKDNSResolver*, InnerSession> byResolver;

  static InnerSessions& shared() {
    static auto* sessions = new InnerSessions();
    return *sessions;
  }
};

}  // namespace

std::pair<Ref<NSURLSession>, Ref<ZKCustomDNSResolverURLProtocol::SessionRouter>>
ZKCustomDNSResolverURLProtocol::innerSessionFor(const Ref<ZKDNSResolver>& resolver) {
  auto& sessions = InnerSessions::shared();
  std::vector<Ref<NSURLSession>> ended;
  std::pair<Ref<NSURLSession>, Ref<SessionRouter>> found;
  {
    std::lock_guard<std::mutex> lock(sessions.mutex);
    // Sessions whose resolver is gone end here, before a new resolver could be
    // mistaken for an old one at the same address.
    for (auto it = sessions.byResolver.begin(); it != sessions.byResolver.end();) {
      if (it->first && it->second.resolver.expired()) {
        ended.push_back(std::move(it->second.session));
        it = sessions.byResolver.erase(it);
      } else {
        ++it;
      }
    }
    auto existing = sessions.byResolver.find(resolver.get());
    if (existing == sessions.byResolver.end()) {
      auto configuration = NSURLSessionConfiguration::defaultSessionConfiguration();
      // The client caches what it is handed under the URL it asked for. A cache
      // here would key answers by the address dialled, handing one host's answer
      // to another host served at the same address, and store every body twice.
      configuration->setURLCache(nullptr);
      zk_registerProtocolClass(*configuration, protocolClass());
      char address[32];
      std::snprintf(address, sizeof address, "%p", static_cast<const void*>(resolver.get()));
      std::string description =
          NSBundle::mainBundle()->bundleIdentifier() + "." + className() + "." + address + ".URLSession";
      auto queue = NSOperationQueue::create();
      queue->setMaxConcurrentOperationCount(1);
      queue->setName(description + ".delegateQueue");
      auto router = std::make_shared<SessionRouter>();
      auto session = NSURLSession::sessionWithConfiguration(configuration, router, queue);
      session->setSessionDescription(description);
      existing = sessions.byResolver.emplace(resolver.get(), InnerSession{resolver, router, session}).first;
    }
    found = {existing->second.session, std::static_pointer_cast<SessionRouter>(existing->second.router)};
  }
  // Tasks still running keep their instances' hooks until they are done.
  for (auto& session : ended) session->finishTasksAndInvalidate();
  return found;
}

size_t ZKCustomDNSResolverURLProtocol::innerSessionCount() {
  auto& sessions = InnerSessions::shared();
  std::lock_guard<std::mutex> lock(sessions.mutex);
  return static_cast<size_t>(std::count_if(sessions.byResolver.begin(), sessions.byResolver.end(), [](const auto& entry) {
    return !entry.first || !entry.second.resolver.expired();
  }));
}

ZKCustomDNSResolverURLProtocol::ZKCustomDNSResolverURLProtocol(const NSURLRequest& request,
                                                               Ref<NSCachedURLResponse> cachedResponse,
                                                               Ref<NSURLProtocolClient> client)
    : NSURLProtocol(request, std::move(cachedResponse), std::move(client)) {
  ++liveInstances;
}

ZKCustomDNSResolverURLProtocol::~ZKCustomDNSResolverURLProtocol() { --liveInstances; }

void ZKCustomDNSResolverURLProtocol::startLoading() {
  auto self = selfAs<ZKCustomDNSResolverURLProtocol>();
  auto resolver = zk_customDNSResolver(request());
  {
    ZKHandoffLockGuard guard(handoffLock_);
    if (!URLSession_) std::tie(URLSession_, router_) = innerSessionFor(resolver);
    started_ = true;
  }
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
  router_->add(dataTask_.get(), selfAs<ZKCustomDNSResolverURLProtocol>());
  // The certificate must always name the requested host, whatever was dialled.
  if (resolved) dataTask_->setSSLPeerName(inner.valueForHTTPHeaderField("Host"));
  dataTask_->resume();
}

void ZKCustomDNSResolverURLProtocol::stopLoading() {
  Ref<NSURLSessionDataTask> task;
  Ref<SessionRouter> router;
  {
    ZKHandoffLockGuard guard(handoffLock_);
    task = std::move(dataTask_);
    router = std::move(router_);
    URLSession_.reset();
    started_ = false;
  }
  // The session is shared: only this instance's task ends, and nothing of it
  // reaches the client any more.
  if (task && router) router->remove(task.get());
  if (task) task->cancel();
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
