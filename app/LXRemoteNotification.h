#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/JSONModel.h"

// The platform's standard push dictionary "aps".
struct LXRemoteNotificationAPSContent : JSONModel<LXRemoteNotificationAPSContent> {
  std::optional<std::string> alert;
  uint64_t badge = 0;
  std::optional<std::string> sound;
  static const JSONModelSchema<LXRemoteNotificationAPSContent>& schema();
};

// A push payload: "aps" and the custom field "v" of the form
// "userID,notificationID,type,value"; type 3 carries a URI to open.
class LXRemoteNotification : public JSONModel<LXRemoteNotification> {
 public:
  static constexpr uint64_t kTypeOpenURI = 3;

  Ref<LXRemoteNotificationAPSContent> aps;

  const std::string& customPayload() const { return customPayload_; }
  // Splits a new text at ","; with four or more items the derived fields are
  // the first three numbers and the rest joined again; fewer items keep them.
  void setCustomPayload(const std::string& payload);
  uint64_t userID() const { return userID_; }
  uint64_t notificationID() const { return notificationID_; }
  uint64_t type() const { return type_; }
  const std::optional<std::string>& value() const { return value_; }

  // Whether the payload was meant for this user: a push for another account
  // on the same device must not act.
  bool isAddressedToUserID(uint64_t userID) const { return userID != 0 && userID_ == userID; }
  // The URI of a type-3 push when it is one of the app's own routes ("qor:" or
  // "app:"); none otherwise, so a payload cannot open arbitrary addresses.
  std::optional<std::string> routeURIToOpen() const;

  static const JSONModelSchema<LXRemoteNotification>& schema();

 private:
  std::string customPayload_;
  uint64_t userID_ = 0;
  uint64_t notificationID_ = 0;
  uint64_t type_ = 0;
  std::optional<std::string> value_;
};
