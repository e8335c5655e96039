#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"

// One notification of the signed-in user, as the server lists it.
class LXMyNotification : public NSObject {
 public:
  // The record of a JSON object holding all of "has_read", "id", "content",
  // "uri" and "time"; nullptr when one is missing or of the wrong type, and for
  // ids below 1, which no request path could name.
  static Ref<LXMyNotification> notificationWithJSON(const Value& json);

  bool hasRead = false;
  int32_t id = 0;
  std::string content;
  std::string uri;
  std::string time;
};
