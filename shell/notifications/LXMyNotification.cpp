/*
 * Checks one decoded JSON object in full before copying it into a record, so a caller gets either
 * a complete notification or nullptr.
 */
#include "shell/notifications/LXMyNotification.h"

#include <limits>

Ref<LXMyNotification> LXMyNotification::notificationWithJSON(const Value& json) {
  if (!json.isDictionary()) return nullptr;
  const Value* hasRead = json.find("has_read");
  const Value* id = json.find("id");
  const Value* content = json.find("content");
  const Value* uri = json.find("uri");
  const Value* time = json.find("time");
  if (!hasRead || !id || !content || !uri || !time) return nullptr;
  // The read flag may come as a number, such as 0 or 1, as well as a boolean.
  if (!(hasRead->isBool() || hasRead->isNumber()) || !id->isNumber() || !content->isString() || !uri->isString() ||
      !time->isString())
    return nullptr;
  // The range is checked in 64 bits before narrowing: 2147483648 is refused instead of wrapping to
  // a negative id.
  const int64_t number = id->asInt64();
  if (number < 1 || number > std::numeric_limits<int32_t>::max()) return nullptr;
  auto notification = std::make_shared<LXMyNotification>();
  notification->hasRead = hasRead->asBool();
  notification->id = int32_t(number);
  notification->content = content->string();
  notification->uri = uri->string();
  notification->time = time->string();
  return notification;
}
