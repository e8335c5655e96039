/*
 * Resolves host names through an HTTP DNS service, with a cache in front. A miss first passes the
 * service's own address through IPv6 synthesis, then query sends the request, and each address in
 * the answer goes through synthesis as well before the result is cached and handed over. Failed
 * lookups are stored without addresses and a lifetime of 0, and answer nullopt. The asynchronous
 * steps hold the resolver weakly and end quietly once it is gone. mutex_ guards the header fields.
 */
#include "net/kit/ZKAliyunHTTPDNSResolver.h"

#include <algorithm>
#include <map>

#include "foundation/HVKLogger.h"
#include "foundation/ZKHandoffLock.h"
#include "foundation/ZKStringUtilities.h"
#include "foundation/ZKTypedDictionaryReads.h"
#include "net/kit/ZKIPv6Synthesis.h"
#include "net/kit/ZKNetworkEnvironment.h"
#include "platform/dispatch/DispatchGroup.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/net/NSURLSession.h"

namespace {

// Keeps a resolved host apart from a failed one, which is stored with a lifetime of 0.
constexpr uint64_t kMinimumTimeToLive = 1;
constexpr uint64_t kMaximumTimeToLive = 3600;

// Answers for the elements of "ips", gathered from any thread.
struct Gathered {
  ZKHandoffLock lock{0};
  std::map<std::string, std::vector<std::string>> addresses;
};

}  // namespace

Ref<ZKAliyunHTTPDNSResolver> ZKAliyunHTTPDNSResolver::sharedResolver() {
  static Ref<ZKAliyunHTTPDNSResolver> shared = std::make_shared<ZKAliyunHTTPDNSResolver>();
  return shared;
}

ZKAliyunHTTPDNSResolver::ZKAliyunHTTPDNSResolver() : resolutionCache_(std::make_shared<ZKDNSResolutionCache>()) {}

NSHTTPHeaderFields ZKAliyunHTTPDNSResolver::additionalHTTPHeaderFields() const {
  // The copy is made under the lock, so a caller can loop over it while another thread sets new
  // fields.
  std::lock_guard<std::mutex> lock(mutex_);
  return additionalHTTPHeaderFields_;
}

void ZKAliyunHTTPDNSResolver::setAdditionalHTTPHeaderFields(NSHTTPHeaderFields fields) {
  std::lock_guard<std::mutex> lock(mutex_);
  additionalHTTPHeaderFields_ = std::move(fields);
}

void ZKAliyunHTTPDNSResolver::resolveAddressesForHost(const std::string& host, CompletionHandler completionHandler) {
  // A hit calls the handler at once, on the caller's thread and before this method returns; other
  // answers come later on the main queue. Callers must cope with both.
  if (auto cached = resolutionCache_->addressesForHost(host)) {
    completionHandler(std::move(cached));
    return;
  }
  std::string service = ZKNetworkSettings::current().httpDNSServiceAddress;
  if (service.empty()) {
    HVKLogger::sharedLogger()->logWithLevel(3, "HTTP DNS: no service address is configured.");
    fail(host, std::move(completionHandler));
    return;
  }
  ZKIPv6Coordinator::sharedCoordinator()->synthesizeAddressesFromAddress(
      service, [weak = weakSelfAs<ZKAliyunHTTPDNSResolver>(), host, completionHandler](bool isIPv6,
                                                                                       std::vector<std::string> addresses) {
        auto self = weak.lock();
        if (!self) return;
        // An IPv6 address needs brackets in a URL, since its colons could not be told from the one
        // before the port.
        std::string text = isIPv6 ? "[" + addresses.front() + "]" : addresses.front();
        self->query(host, text, completionHandler);
      });
}

void ZKAliyunHTTPDNSResolver::query(const std::string& host, const std::string& serviceText,
                                    CompletionHandler completionHandler) {
  ZKNetworkSettings settings = ZKNetworkSettings::current();
  std::string address = "http://" + serviceText + ":" + std::to_string(settings.httpDNSServicePort) + "/" +
                        std::to_string(settings.httpDNSAccount) + "/d?host=" + zk_stringByAddingPercentEncoding(host);
  auto url = NSURL::URLWithString(address);
  if (!url) {
    HVKLogger::sharedLogger()->logWithLevel(3, "%s: Error: \"%s\".", serviceText.c_str(), "bad URL");
    fail(host, std::move(completionHandler));
    return;
  }
  // Passing over the local HTTP cache leaves resolutionCache_ to decide how long an answer is
  // reused.
  NSURLRequest request(url, NSURLRequestCachePolicy::ReloadIgnoringLocalCacheData);
  if (url->scheme() == "https")
    for (const auto& [name, value] : additionalHTTPHeaderFields()) request.setValueForHTTPHeaderField(value, name);

  auto weak = weakSelfAs<ZKAliyunHTTPDNSResolver>();
  auto task = NSURLSession::sharedSession()->dataTaskWithRequest(
      request, [weak, host, serviceText, completionHandler](const Data& data, const Ref<NSURLResponse>& response,
                                                            const Ref<NSError>& error) {
        auto self = weak.lock();
        if (!self) return;
        auto logger = HVKLogger::sharedLogger();
        const char* service = serviceText.c_str();
        // Capturing by reference is enough, because this lambda is called only within the callback
        // that declares it.
        auto failed = [&] { self->fail(host, completionHandler); };
        if (error) {
          logger->logWithLevel(3, "%s: Error: \"%s\".", service, error->localizedDescription().c_str());
          return failed();
        }
        if (!response) {
          logger->logWithLevel(3, "%s: Invalid response.", service);
          return failed();
        }
        auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(response);
        if (!http || http->statusCode() != 200) {
          logger->logWithLevel(3, "%s: Invalid response: \"%s\".", service, response->description().c_str());
          return failed();
        }
        if (data.empty()) {
          logger->logWithLevel(3, "%s: Invalid response data.", service);
          return failed();
        }
        auto json = NSJSONSerialization::JSONObjectWithData(data);
        if (!json) {
          logger->logWithLevel(3, "%s: Invalid response data: \"%s\".", service, data.toString().c_str());
          return failed();
        }
        const Value* ips = json->isDictionary() ? zk_objectOfClass(*json, ZKValueClass::Array, "ips") : nullptr;
        uint64_t ttl = 0;
        // An empty array fails just like a missing one, and a reply without a readable ttl is
        // refused even if it has addresses.
        if (!ips || ips->count() == 0 || !zk_scanUnsignedIntegerValue(*json, &ttl, "ttl")) {
          logger->logWithLevel(3, "%s: Invalid response data: \"%s\".", service, json->description().c_str());
          return failed();
        }

        std::vector<std::string> elements;
        // Unusable entries are skipped and do not fail the reply. If none is left, the group is
        // never entered, notify still fires and the lookup ends with nullopt.
        for (const Value& item : ips->arrayItems())
          if (item.isString() && !item.string().empty()) elements.push_back(item.string());
        auto gathered = std::make_shared<Gathered>();
        auto group = DispatchGroup::create();
        for (const auto& element : elements) {
          // Entered before the synthesis starts, as its callback may come from any thread and at
          // any time, and a leave must not run ahead of its enter.
          group->enter();
          ZKIPv6Coordinator::sharedCoordinator()->synthesizeAddressesFromAddress(
              element, [gathered, group, element](bool, std::vector<std::string> addresses) {
                {
                  ZKHandoffLockGuard guard(gathered->lock);
                  gathered->addresses[element] = std::move(addresses);
                }
                // Left only after the answer is stored and the lock released, so the notify block
                // finds all answers in place.
                group->leave();
              });
        }
        group->notify(DispatchQueue::main(), [weak, host, elements, gathered, ttl, completionHandler] {
          auto self = weak.lock();
          if (!self) return;
          std::vector<std::string> all;
          {
            ZKHandoffLockGuard guard(gathered->lock);
            // Follows the service's list and not the map, which would sort the addresses by text
            // and lose the service's order.
            for (const auto& element : elements) {
              const auto& found = gathered->addresses[element];
              all.insert(all.end(), found.begin(), found.end());
            }
          }
          // Ends as fail does, but directly, since this block already runs on the main queue.
          if (all.empty()) {
            self->resolutionCache_->setAddresses(std::nullopt, host, 0);
            completionHandler(std::nullopt);
            return;
          }
          // A ttl of 0 becomes 1, 600 stays, and 86400 is cut to 3600.
          double timeToLive = static_cast<double>(std::clamp(ttl, kMinimumTimeToLive, kMaximumTimeToLive));
          // Must come before the move below, which leaves `all` without its addresses.
          self->resolutionCache_->setAddresses(all, host, timeToLive);
          completionHandler(std::move(all));
        });
      });
  task->resume();
}

// Goes through the main queue in each case, so a failure found at once, such as a missing service
// address, does not call the handler from inside resolveAddressesForHost.
void ZKAliyunHTTPDNSResolver::fail(const std::string& host, CompletionHandler completionHandler) {
  DispatchQueue::main()->async([weak = weakSelfAs<ZKAliyunHTTPDNSResolver>(), host, completionHandler] {
    auto self = weak.lock();
    if (!self) return;
    self->resolutionCache_->setAddresses(std::nullopt, host, 0);
    completionHandler(std::nullopt);
  });
}
