/*
 * Describes local notifications and keeps the state of a push service behind one mutex. Each
 * accessor locks for its own call and returns by value, so callers hold no reference into guarded
 * members; two successive reads may still straddle a change.
 */
#include "platform/uikit/UIUserNotifications.h"

std::string UILocalNotification::description() const {
  Value info = Value::dictionary({{"userInfo", userInfo}});
  // The key is left out when there is no alert body.
  if (alertBody) info.set("alertBody", *alertBody);
  return info.description();
}

uint64_t UIPushService::systemAllowedTypes() const {
  std::lock_guard lock(mutex_);
  return allowedTypes_;
}

void UIPushService::setSystemAllowedTypes(uint64_t types) {
  std::lock_guard lock(mutex_);
  allowedTypes_ = types;
}

void UIPushService::setDeviceToken(std::optional<Data> token) {
  std::lock_guard lock(mutex_);
  token_ = std::move(token);
}

std::optional<Data> UIPushService::deviceToken() const {
  std::lock_guard lock(mutex_);
  return token_;
}

void UIPushService::setRegistrationError(Ref<NSError> error) {
  std::lock_guard lock(mutex_);
  error_ = std::move(error);
}

Ref<NSError> UIPushService::registrationError() const {
  std::lock_guard lock(mutex_);
  return error_;
}

std::vector<std::string> UIPushService::calls() const {
  std::lock_guard lock(mutex_);
  return calls_;
}

Ref<UIUserNotificationSettings> UIPushService::currentSettings() const {
  std::lock_guard lock(mutex_);
  return settings_;
}

uint64_t UIPushService::enabledTypes() const {
  std::lock_guard lock(mutex_);
  return enabledTypes_;
}

bool UIPushService::isRegistered() const {
  std::lock_guard lock(mutex_);
  return registered_;
}

// One lock covers the whole reset, so no accessor sees it half done. Allowed types return to
// badge, sound and alert, while enabled types go to none.
void UIPushService::reset() {
  std::lock_guard lock(mutex_);
  allowedTypes_ = UIUserNotificationTypeBadge | UIUserNotificationTypeSound | UIUserNotificationTypeAlert;
  token_.reset();
  error_.reset();
  calls_.clear();
  settings_.reset();
  enabledTypes_ = 0;
  registered_ = false;
}

void UIPushService::record(std::string call) {
  std::lock_guard lock(mutex_);
  // Calls are kept in the order recorded until reset() clears them.
  calls_.push_back(std::move(call));
}
