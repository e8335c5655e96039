#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "foundation/ZKStringUtilities.h"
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

// The refusal of a purchase whose "amount" is not the price now.
inline constexpr int kCodePriceChanged = 132;

// A buyer who says what they were shown pays that or nothing; one who says
// nothing pays the price.
inline bool amountIsShown(const Value& parameters, uint64_t cost) {
  const Value* amount = parameters.find("amount");
  return !amount || (amount->isNumber() && !amount->isBool() && amount->asInt64() >= 0 && amount->asUInt64() == cost);
}

// A request parameter sent as a number or as decimal text; `fallback` for anything else.
inline uint64_t unsignedParameter(const Value& parameters, const char* key, uint64_t fallback = 0) {
  uint64_t value = fallback;
  const Value& item = parameters[key];
  if (item.isNumber()) return item.asUInt64();
  if (const std::string* text = item.stringIf()) zk_scanUnsignedIntegerValue(*text, &value);
  return value;
}

// A text parameter, "" when it is none.
inline std::string textParameter(const Value& parameters, const char* key) {
  const std::string* text = parameters[key].stringIf();
  return text ? *text : std::string();
}

inline std::optional<uint64_t> decimalID(const std::string& text) {
  if (text.empty() || text.size() > 19 || !std::all_of(text.begin(), text.end(), ::isdigit)) return std::nullopt;
  return std::strtoull(text.c_str(), nullptr, 10);
}

}  // namespace publisher
