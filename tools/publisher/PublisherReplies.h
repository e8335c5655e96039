#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/net/NSJSONSerialization.h"
#include "tools/loopback/LoopbackHTTPServer.h"

// What the publisher server's route files share: JSON replies and path ids.
namespace publisher {

inline std::string jsonText(const Value& value) {
  return NSJSONSerialization::dataWithJSONObject(value).value_or("null");
}

inline void reply(httplib::Response& response, int status, const Value& body) {
  response.status = status;
  response.set_content(jsonText(body), "application/json");
}

// The route's answers for an unknown object and for success; true, as a route
// that has answered returns.
inline bool notFound(httplib::Response& response) {
  reply(response, 404, Value::dictionary({{"message", "not found"}}));
  return true;
}

inline bool ok(httplib::Response& response, const Value& body) {
  reply(response, 200, body);
  return true;
}

// HTTP 400 with the code the client acts on.
inline void fail(httplib::Response& response, int code, const std::string& message) {
  reply(response, 400, Value::dictionary({{"code", code}, {"message", message}}));
}

inline std::optional<uint64_t> decimalID(const std::string& text) {
  if (text.empty() || text.size() > 19 || !std::all_of(text.begin(), text.end(), ::isdigit)) return std::nullopt;
  return std::strtoull(text.c_str(), nullptr, 10);
}

}  // namespace publisher
