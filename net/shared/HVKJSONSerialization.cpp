#include "net/shared/HVKJSONSerialization.h"

#include "platform/net/NSJSONSerialization.h"

std::optional<std::string> hvk_JSONString(const Value& object) {
  if (!object.isArray() && !object.isDictionary()) return std::nullopt;
  return NSJSONSerialization::dataWithJSONObject(object);
}

std::optional<Data> hvk_JSONData(const Value& object) {
  std::optional<std::string> text = hvk_JSONString(object);
  if (!text) return std::nullopt;
  return Data(std::vector<uint8_t>(text->begin(), text->end()));
}

std::optional<Value> hvk_objectFromJSONData(const Data& data) { return NSJSONSerialization::JSONObjectWithData(data); }

std::optional<Value> hvk_objectFromJSONString(std::string_view text) {
  return hvk_objectFromJSONData(Data::noCopy(text.data(), text.size(), nullptr));
}
