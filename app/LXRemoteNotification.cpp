/*
 * Turns a push payload into a typed notification in two steps: the schemas map JSON keys to
 * properties, and setting the custom text splits it into user id, notification id, type and value.
 * routeURIToOpen() works on those derived fields, so it has an answer only after a text with
 * enough items was set. Each schema is built once, on first use, and shared afterwards.
 */
#include "app/LXRemoteNotification.h"

#include <cctype>
#include <vector>

#include "app/LXJSONDateTransformer.h"
#include "platform/foundation/NSScanner.h"

const JSONModelSchema<LXRemoteNotificationAPSContent>& LXRemoteNotificationAPSContent::schema() {
  static const JSONModelSchema<LXRemoteNotificationAPSContent> schema = [] {
    LXInstallJSONDateTransformer();
    JSONModelSchema<LXRemoteNotificationAPSContent> s;
    s.keyMapper = JSONKeyMapper::underscoreCaseToCamelCase();
    s.add("alert", &LXRemoteNotificationAPSContent::alert, false)
        .add("badge", &LXRemoteNotificationAPSContent::badge, true)
        .add("sound", &LXRemoteNotificationAPSContent::sound, false);
    return s;
  }();
  return schema;
}

const JSONModelSchema<LXRemoteNotification>& LXRemoteNotification::schema() {
  static const JSONModelSchema<LXRemoteNotification> schema = [] {
    LXInstallJSONDateTransformer();
    JSONModelSchema<LXRemoteNotification> s;
    s.keyMapper = JSONKeyMapper::underscoreCaseToCamelCase();
    s.keyMapper.updateWithDictionary({{"v", "customPayload"}});
    // The custom field is read through setCustomPayload() instead of a member pointer, because
    // only the setter fills the derived fields.
    s.add("aps", &LXRemoteNotification::aps, true)
        .custom(
            "customPayload", true,
            [](LXRemoteNotification& object, const Value& value, const std::string& key) -> Ref<NSError> {
              auto text = json_model::toString(value);
              if (!text) return json_model::errorForKey(JSONModelErrorBadValue, key, "expected a string");
              object.setCustomPayload(*text);
              return nullptr;
            },
            [](const LXRemoteNotification& object) { return std::optional<Value>(object.customPayload()); });
    return s;
  }();
  return schema;
}

void LXRemoteNotification::setCustomPayload(const std::string& payload) {
  if (payload == customPayload_) return;
  customPayload_ = payload;
  std::vector<std::string> items;
  size_t start = 0;
  while (true) {
    size_t comma = payload.find(',', start);
    if (comma == std::string::npos || items.size() == 3) {
      items.push_back(payload.substr(start));
      break;
    }
    items.push_back(payload.substr(start, comma - start));
    start = comma + 1;
  }
  if (items.size() < 4) return;
  // The number the piece begins with; what follows it does not count.
  auto number = [](const std::string& text) {
    uint64_t value = 0;
    NSScanner scanner(text);
    return scanner.scanUnsignedLongLong(&value) ? value : 0;
  };
  userID_ = number(items[0]);
  notificationID_ = number(items[1]);
  type_ = number(items[2]);
  value_ = items[3];
}

std::optional<std::string> LXRemoteNotification::routeURIToOpen() const {
  if (type_ != kTypeOpenURI || !value_) return std::nullopt;
  std::string scheme;
  for (char c : *value_) {
    if (c == ':') break;
    scheme += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  // Equal sizes mean the loop met no colon, so a bare "qor" or an empty value is no URI.
  if (scheme.size() == value_->size()) return std::nullopt;
  if (scheme != "qor" && scheme != "app") return std::nullopt;
  return *value_;
}
