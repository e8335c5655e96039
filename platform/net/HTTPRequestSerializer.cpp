#include "platform/net/HTTPRequestSerializer.h"

#include <charconv>
#include <optional>
#include <vector>

#include "platform/foundation/PercentEncoding.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/net/NSURLError.h"

namespace {

std::string queryScalar(const Value& value) {
  switch (value.type()) {
    case Value::Type::String: return value.string();
    case Value::Type::Bool: return value.boolValue() ? "1" : "0";
    case Value::Type::Int: return std::to_string(value.asInt64());
    case Value::Type::UInt: return std::to_string(value.asUInt64());
    case Value::Type::Double: {
      char buffer[64];
      auto result = std::to_chars(buffer, buffer + sizeof buffer, value.asDouble());
      return std::string(buffer, result.ptr);
    }
    case Value::Type::Data: return value.data().toString();
    default: return value.description();
  }
}

// Iterative, so that a deeply nested parameter value cannot exhaust the stack.
std::vector<std::pair<std::string, std::optional<std::string>>> flattenedPairs(const Value& root) {
  struct Item {
    std::string key;
    const Value* value;
  };
  std::vector<std::pair<std::string, std::optional<std::string>>> pairs;
  if (!root.isDictionary()) return pairs;
  std::vector<Item> stack{{"", &root}};
  std::vector<Item> children;
  while (!stack.empty()) {
    Item item = std::move(stack.back());
    stack.pop_back();
    const Value& value = *item.value;
    children.clear();
    if (const auto* dictionary = value.dictionaryIf()) {
      for (const auto& [key, child] : *dictionary)
        children.push_back({item.value == &root ? key : item.key + "[" + key + "]", &child});
    } else if (const auto* array = value.arrayIf()) {
      for (const auto& child : *array) children.push_back({item.key + "[]", &child});
    } else {
      if (value.isNull())
        pairs.emplace_back(item.key, std::nullopt);
      else
        pairs.emplace_back(item.key, queryScalar(value));
      continue;
    }
    // Reversed onto the stack so that they come off in order.
    for (auto it = children.rbegin(); it != children.rend(); ++it) stack.push_back(std::move(*it));
  }
  return pairs;
}

}  // namespace

std::string HTTPQueryStringFromParameters(const Value& parameters) {
  std::string out;
  for (const auto& [key, value] : flattenedPairs(parameters)) {
    if (!out.empty()) out += '&';
    out += percentEncodedURLComponent(key);
    if (value) {
      out += '=';
      out += percentEncodedURLComponent(*value);
    }
  }
  return out;
}

Ref<HTTPRequestSerializer> HTTPRequestSerializer::serializer() { return std::make_shared<HTTPRequestSerializer>(false); }

Ref<HTTPRequestSerializer> HTTPRequestSerializer::JSONSerializer() {
  return std::make_shared<HTTPRequestSerializer>(true);
}

void HTTPRequestSerializer::setValueForHTTPHeaderField(std::string value, std::string_view name) {
  if (value.empty()) {
    auto found = headers_.find(name);
    if (found != headers_.end()) headers_.erase(found);
    return;
  }
  auto found = headers_.find(name);
  if (found != headers_.end()) headers_.erase(found);
  headers_.emplace(std::string(name), std::move(value));
}

std::string HTTPRequestSerializer::valueForHTTPHeaderField(std::string_view name) const {
  auto found = headers_.find(name);
  return found == headers_.end() ? std::string() : found->second;
}

std::optional<NSURLRequest> HTTPRequestSerializer::baseRequest(const std::string& method, const std::string& URLString,
                                                               Ref<NSError>* error) const {
  auto url = NSURL::URLWithString(URLString);
  if (!url) {
    if (error) *error = NSURLErrorMake(NSURLErrorBadURL, "bad URL", URLString);
    return std::nullopt;
  }
  NSURLRequest request(url, NSURLRequestCachePolicy::UseProtocolCachePolicy, timeoutInterval_);
  request.setHTTPMethod(method);
  for (const auto& [name, value] : headers_) request.setValueForHTTPHeaderField(value, name);
  return request;
}

std::optional<NSURLRequest> HTTPRequestSerializer::requestWithMethod(const std::string& method,
                                                                     const std::string& URLString,
                                                                     const Value& parameters,
                                                                     Ref<NSError>* error) const {
  auto request = baseRequest(method, URLString, error);
  if (!request || parameters.isNull()) return request;
  if (queryMethods_.count(method)) {
    std::string query = HTTPQueryStringFromParameters(parameters);
    if (query.empty()) return request;
    const std::string& absolute = request->URL()->absoluteString();
    size_t fragment = absolute.find('#');
    std::string head = absolute.substr(0, fragment);
    std::string joined = head + (request->URL()->query().empty() ? "?" : "&") + query;
    if (fragment != std::string::npos) joined += absolute.substr(fragment);
    auto url = NSURL::URLWithString(joined);
    if (!url) {
      if (error) *error = NSURLErrorMake(NSURLErrorBadURL, "bad URL", URLString);
      return std::nullopt;
    }
    request->setURL(url);
    return request;
  }
  if (JSONBody_) {
    auto json = NSJSONSerialization::dataWithJSONObject(parameters);
    if (!json) {
      if (error) *error = NSError::withDescription(NSCocoaErrorDomain, 3840, "The parameters cannot be written as JSON.");
      return std::nullopt;
    }
    if (!request->hasHTTPHeaderField("Content-Type")) request->setValueForHTTPHeaderField("application/json", "Content-Type");
    request->setHTTPBody(Data(std::string_view(*json)));
  } else {
    if (!request->hasHTTPHeaderField("Content-Type"))
      request->setValueForHTTPHeaderField("application/x-www-form-urlencoded; charset=utf-8", "Content-Type");
    request->setHTTPBody(Data(std::string_view(HTTPQueryStringFromParameters(parameters))));
  }
  return request;
}

std::optional<NSURLRequest> HTTPRequestSerializer::multipartFormRequestWithMethod(const std::string& method,
                                                                                  const std::string& URLString,
                                                                                  const Value& parameters,
                                                                                  const MultipartBodyBlock& block,
                                                                                  Ref<NSError>* error) const {
  auto request = baseRequest(method, URLString, error);
  if (!request) return request;
  HTTPMultipartFormData form;
  // Nested parameters become fields named as in a form body.
  for (const auto& [key, value] : flattenedPairs(parameters))
    form.appendPartWithFormData(Data(std::string_view(value.value_or(std::string()))), key);
  if (block) block(form);
  request->setValueForHTTPHeaderField(form.contentType(), "Content-Type");
  request->setHTTPBody(form.body());
  return request;
}
