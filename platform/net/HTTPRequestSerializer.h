#pragma once

#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"
#include "platform/net/HTTPMultipartFormData.h"
#include "platform/net/NSURLRequest.h"

// Turns a method, a URL and loose parameters into a URL request: default
// header fields on every request, parameters in the query for the methods
// that carry no body (GET, HEAD, DELETE by default) and in the body for the
// others, as a form ("a=1&b=2") or, for the JSON encoder, as JSON.
class HTTPRequestSerializer : public NSObject {
 public:
  using MultipartBodyBlock = std::function<void(HTTPMultipartFormData&)>;

  // Form bodies.
  static Ref<HTTPRequestSerializer> serializer();
  // JSON bodies.
  static Ref<HTTPRequestSerializer> JSONSerializer();

  bool encodesJSONBody() const { return JSONBody_; }

  // Fields every request gets unless it sets them itself.
  const NSHTTPHeaderFields& HTTPRequestHeaders() const { return headers_; }
  // Sets a default field; an empty value removes it.
  void setValueForHTTPHeaderField(std::string value, std::string_view name);
  std::string valueForHTTPHeaderField(std::string_view name) const;

  // Seconds before a request times out (NSURLRequestDefaultTimeoutInterval at first).
  double timeoutInterval() const { return timeoutInterval_; }
  void setTimeoutInterval(double seconds) { timeoutInterval_ = seconds; }

  // The methods whose parameters go into the query.
  const std::set<std::string>& HTTPMethodsEncodingParametersInURI() const { return queryMethods_; }
  void setHTTPMethodsEncodingParametersInURI(std::set<std::string> methods) { queryMethods_ = std::move(methods); }

  // A request for `URLString` (absolute); nullopt with *error when the URL does
  // not parse or the parameters cannot be written as JSON.
  std::optional<NSURLRequest> requestWithMethod(const std::string& method, const std::string& URLString,
                                                const Value& parameters, Ref<NSError>* error = nullptr) const;
  // A multipart form request: the parameters become fields, then `block` adds
  // parts. nullopt with *error when the URL does not parse.
  std::optional<NSURLRequest> multipartFormRequestWithMethod(const std::string& method, const std::string& URLString,
                                                             const Value& parameters, const MultipartBodyBlock& block,
                                                             Ref<NSError>* error = nullptr) const;

  explicit HTTPRequestSerializer(bool JSONBody) : JSONBody_(JSONBody) {}

 private:
  std::optional<NSURLRequest> baseRequest(const std::string& method, const std::string& URLString,
                                          Ref<NSError>* error) const;

  const bool JSONBody_;
  NSHTTPHeaderFields headers_;
  double timeoutInterval_ = NSURLRequestDefaultTimeoutInterval;
  std::set<std::string> queryMethods_{"GET", "HEAD", "DELETE"};
};

// "a=1&b%5Bc%5D=2&d%5B%5D=x" for {a: 1, b: {c: 2}, d: ["x"]}: keys in sorted
// order, nested dictionaries as key[sub], arrays as key[], null as a bare key.
std::string HTTPQueryStringFromParameters(const Value& parameters);
