#pragma once

#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/net/NSURLRequest.h"
#include "platform/net/NSURLResponse.h"

class NSURLProtocol;
class NSURLSessionTask;

// What a URL protocol reports its load to. Calls may come from any thread; the
// loading system hands them on in order.
class NSURLProtocolClient {
 public:
  virtual ~NSURLProtocolClient() = default;
  virtual void URLProtocolWasRedirectedToRequest(NSURLProtocol* protocol, const NSURLRequest& request,
                                                 const Ref<NSURLResponse>& redirectResponse) = 0;
  virtual void URLProtocolDidReceiveResponse(NSURLProtocol* protocol, const Ref<NSURLResponse>& response,
                                             NSURLCacheStoragePolicy policy) = 0;
  virtual void URLProtocolDidLoadData(NSURLProtocol* protocol, const Data& data) = 0;
  virtual void URLProtocolDidFinishLoading(NSURLProtocol* protocol) = 0;
  virtual void URLProtocolDidFailWithError(NSURLProtocol* protocol, const Ref<NSError>& error) = 0;
};

// The class side of a URL protocol: what the loading system asks before it makes
// an instance. Made for a subclass T by NSURLProtocolClassOf<T>(), from T's static
// canInitWithRequest, canonicalRequestForRequest, requestIsCacheEquivalent and
// its constructor (request, cached response, client).
struct NSURLProtocolClassInfo {
  const char* name;
  bool (*canInitWithRequest)(const NSURLRequest& request);
  NSURLRequest (*canonicalRequestForRequest)(const NSURLRequest& request);
  bool (*requestIsCacheEquivalent)(const NSURLRequest& a, const NSURLRequest& b);
  Ref<NSURLProtocol> (*make)(const NSURLRequest& request, const Ref<NSCachedURLResponse>& cachedResponse,
                             const Ref<NSURLProtocolClient>& client);
};
using NSURLProtocolClass = const NSURLProtocolClassInfo*;

template <class T>
NSURLProtocolClass NSURLProtocolClassOf() {
  static const NSURLProtocolClassInfo info{
      T::className(),
      &T::canInitWithRequest,
      &T::canonicalRequestForRequest,
      &T::requestIsCacheEquivalent,
      [](const NSURLRequest& request, const Ref<NSCachedURLResponse>& cached,
         const Ref<NSURLProtocolClient>& client) -> Ref<NSURLProtocol> {
        return std::make_shared<T>(request, cached, client);
      },
  };
  return &info;
}

// A way of loading URLs that the loading system hands requests to: registered
// process-wide (used by the shared session) or listed in a session configuration.
// The loading system calls startLoading once and stopLoading when the load is
// cancelled or has ended, both on its own serial queue.
class NSURLProtocol : public NSObject {
 public:
  NSURLProtocol(const NSURLRequest& request, Ref<NSCachedURLResponse> cachedResponse,
                Ref<NSURLProtocolClient> client);
  ~NSURLProtocol() override;

  // The default class side: takes nothing, leaves requests as they are, and
  // compares requests by URL.
  static const char* className() { return "NSURLProtocol"; }
  static bool canInitWithRequest(const NSURLRequest&) { return false; }
  static NSURLRequest canonicalRequestForRequest(const NSURLRequest& request) { return request; }
  static bool requestIsCacheEquivalent(const NSURLRequest& a, const NSURLRequest& b);

  // Registered classes are asked before the built-in loading, the last
  // registered first. Registering a null class is refused.
  static bool registerClass(NSURLProtocolClass protocolClass);
  static void unregisterClass(NSURLProtocolClass protocolClass);
  static std::vector<NSURLProtocolClass> registeredClasses();

  // Protocol properties of a request.
  static Ref<NSObject> propertyForKey(const std::string& key, const NSURLRequest& request);
  static void setProperty(Ref<NSObject> value, const std::string& key, NSURLRequest& request);
  static void removePropertyForKey(const std::string& key, NSURLRequest& request);

  const NSURLRequest& request() const { return request_; }
  const Ref<NSCachedURLResponse>& cachedResponse() const { return cachedResponse_; }
  const Ref<NSURLProtocolClient>& client() const { return client_; }

  virtual void startLoading() = 0;
  virtual void stopLoading() = 0;

 private:
  NSURLRequest request_;
  Ref<NSCachedURLResponse> cachedResponse_;
  Ref<NSURLProtocolClient> client_;
};
