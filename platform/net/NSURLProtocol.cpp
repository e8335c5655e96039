/*
 * Keeps the process-wide list of URL protocol classes, builds errors of the URL loading domain,
 * and reads and writes the per-request properties protocols use. Registration and lookup share one
 * list behind one mutex, and lookups get a snapshot of it. The property functions take no lock and
 * work directly on the request they are given.
 */
#include "platform/net/NSURLProtocol.h"

#include <algorithm>
#include <mutex>

#include "platform/net/NSURLError.h"

namespace {

// A function-local static is built on first use, so a class can be registered from another file's
// static initializer.
std::mutex& registryMutex() {
  static std::mutex mutex;
  return mutex;
}

// Hands out a bare reference, so callers hold registryMutex() for as long as they use it.
std::vector<NSURLProtocolClass>& registry() {
  static auto* classes = new std::vector<NSURLProtocolClass>();  // never destroyed: tasks may start during exit
  return *classes;
}

}  // namespace

Ref<NSError> NSURLErrorMake(int64_t code, const std::string& description, const std::string& failingURL) {
  Value userInfo = Value::dictionary({{NSLocalizedDescriptionKey, description}});
  // Without a failing URL the key is left out, not stored as an empty string.
  if (!failingURL.empty()) userInfo.set(NSURLErrorFailingURLStringErrorKey, failingURL);
  return NSError::create(NSURLErrorDomain, code, std::move(userInfo));
}

NSURLProtocol::NSURLProtocol(const NSURLRequest& request, Ref<NSCachedURLResponse> cachedResponse,
                             Ref<NSURLProtocolClient> client)
    : request_(request), cachedResponse_(std::move(cachedResponse)), client_(std::move(client)) {}

NSURLProtocol::~NSURLProtocol() = default;

bool NSURLProtocol::requestIsCacheEquivalent(const NSURLRequest& a, const NSURLRequest& b) {
  // With a URL missing, two requests match only if both lack one; this also keeps the next line
  // from dereferencing null.
  if (!a.URL() || !b.URL()) return a.URL() == b.URL();
  return *a.URL() == *b.URL();
}

bool NSURLProtocol::registerClass(NSURLProtocolClass protocolClass) {
  if (!protocolClass) return false;
  std::lock_guard<std::mutex> lock(registryMutex());
  // Inserting at the front puts the newest class first: registering A, then B gives B, A.
  // Duplicates are kept.
  registry().insert(registry().begin(), protocolClass);
  return true;
}

void NSURLProtocol::unregisterClass(NSURLProtocolClass protocolClass) {
  std::lock_guard<std::mutex> lock(registryMutex());
  auto& classes = registry();
  // Removes each copy of a class registered more than once; an unknown class changes nothing.
  classes.erase(std::remove(classes.begin(), classes.end(), protocolClass), classes.end());
}

std::vector<NSURLProtocolClass> NSURLProtocol::registeredClasses() {
  std::lock_guard<std::mutex> lock(registryMutex());
  // Returns a copy, so the caller can walk it and call into the classes without holding the lock.
  return registry();
}

Ref<NSObject> NSURLProtocol::propertyForKey(const std::string& key, const NSURLRequest& request) {
  auto found = request.properties().find(key);
  return found == request.properties().end() ? nullptr : found->second;
}

void NSURLProtocol::setProperty(Ref<NSObject> value, const std::string& key, NSURLRequest& request) {
  if (!value) {
    removePropertyForKey(key, request);
    return;
  }
  request.mutableProperties()[key] = std::move(value);
}

void NSURLProtocol::removePropertyForKey(const std::string& key, NSURLRequest& request) {
  request.mutableProperties().erase(key);
}
