#pragma once

#include <map>
#include <string>
#include <string_view>

#include "platform/foundation/Data.h"
#include "platform/foundation/NSObject.h"
#include "platform/dispatch/Ref.h"
#include "platform/net/NSURL.h"

// Orders header field names without regard to ASCII case.
struct NSHTTPHeaderNameLess {
  using is_transparent = void;
  bool operator()(std::string_view a, std::string_view b) const;
};
// Header fields by name, looked up without regard to case.
using NSHTTPHeaderFields = std::map<std::string, std::string, NSHTTPHeaderNameLess>;

// Whether `text` contains `needle`, ignoring ASCII case.
bool NSStringContainsCaseInsensitive(std::string_view text, std::string_view needle);
bool NSStringEqualsCaseInsensitive(std::string_view a, std::string_view b);

// Whether `to` is of the origin `from` speaks to: the same scheme and port,
// and the host of `from`'s URL or the one its "Host" field names (as for a
// name dialled at an address).
class NSURLRequest;
bool NSURLRequestSharesOrigin(const NSURLRequest& from, const NSURL& to);

// Fields that prove who the user is; a request leaving its origin drops them.
inline constexpr const char* NSURLRequestCredentialFields[] = {"Authorization", "Proxy-Authorization", "Cookie"};

enum class NSURLRequestCachePolicy : uint64_t {
  UseProtocolCachePolicy = 0,
  ReloadIgnoringLocalCacheData = 1,
  ReturnCacheDataElseLoad = 2,
  ReturnCacheDataDontLoad = 3,
  ReloadIgnoringLocalAndRemoteCacheData = 4,
};

inline constexpr double NSURLRequestDefaultTimeoutInterval = 60.0;

// A URL load request: URL, method, header fields, body, cache policy, time-out,
// and the properties URL protocols attach to it. A value: copying a request
// makes the mutable copy of the design.
class NSURLRequest {
 public:
  NSURLRequest() = default;
  explicit NSURLRequest(Ref<NSURL> url,
                        NSURLRequestCachePolicy cachePolicy = NSURLRequestCachePolicy::UseProtocolCachePolicy,
                        double timeoutInterval = NSURLRequestDefaultTimeoutInterval)
      : url_(std::move(url)), cachePolicy_(cachePolicy), timeoutInterval_(timeoutInterval) {}

  const Ref<NSURL>& URL() const { return url_; }
  void setURL(Ref<NSURL> url) { url_ = std::move(url); }
  const std::string& HTTPMethod() const { return method_; }
  void setHTTPMethod(std::string method) { method_ = std::move(method); }
  NSURLRequestCachePolicy cachePolicy() const { return cachePolicy_; }
  void setCachePolicy(NSURLRequestCachePolicy policy) { cachePolicy_ = policy; }
  double timeoutInterval() const { return timeoutInterval_; }
  void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }
  const Data& HTTPBody() const { return body_; }
  void setHTTPBody(Data body) { body_ = std::move(body); }

  const NSHTTPHeaderFields& allHTTPHeaderFields() const { return headers_; }
  // The field's value, "" when absent.
  std::string valueForHTTPHeaderField(std::string_view name) const;
  bool hasHTTPHeaderField(std::string_view name) const { return headers_.find(name) != headers_.end(); }
  // Sets (an empty value keeps an empty field) or replaces a field.
  void setValueForHTTPHeaderField(std::string value, std::string_view name);
  // Appends to a field with ", ".
  void addValueForHTTPHeaderField(const std::string& value, std::string_view name);
  void removeHTTPHeaderField(std::string_view name);

  // Properties of URL protocols (see NSURLProtocol::setProperty).
  const std::map<std::string, Ref<NSObject>, std::less<>>& properties() const { return properties_; }
  std::map<std::string, Ref<NSObject>, std::less<>>& mutableProperties() { return properties_; }

 private:
  Ref<NSURL> url_;
  std::string method_ = "GET";
  NSURLRequestCachePolicy cachePolicy_ = NSURLRequestCachePolicy::UseProtocolCachePolicy;
  double timeoutInterval_ = NSURLRequestDefaultTimeoutInterval;
  Data body_;
  NSHTTPHeaderFields headers_;
  std::map<std::string, Ref<NSObject>, std::less<>> properties_;
};
