#pragma once

#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"

// The ways a notification may reach the user, as a bit set.
enum UIUserNotificationType : uint64_t {
  UIUserNotificationTypeNone = 0,
  UIUserNotificationTypeBadge = 1 << 0,
  UIUserNotificationTypeSound = 1 << 1,
  UIUserNotificationTypeAlert = 1 << 2,
};

// What a background fetch (a remote notification's handler among them) found.
enum class UIBackgroundFetchResult : uint64_t { NewData = 0, NoData = 1, Failed = 2 };

// The notification types the user let the app use (8.0 on).
class UIUserNotificationSettings : public NSObject {
 public:
  explicit UIUserNotificationSettings(uint64_t types) : types_(types) {}
  static Ref<UIUserNotificationSettings> settingsForTypes(uint64_t types) {
    return std::make_shared<UIUserNotificationSettings>(types);
  }
  uint64_t types() const { return types_; }

 private:
  uint64_t types_;
};

// A notification scheduled on the device rather than pushed.
class UILocalNotification : public NSObject {
 public:
  std::optional<std::string> alertBody;
  Value userInfo;

  std::string description() const;
};

// A home-screen quick action the user chose.
class UIApplicationShortcutItem : public NSObject {
 public:
  explicit UIApplicationShortcutItem(std::string type, std::string localizedTitle = {})
      : type_(std::move(type)), localizedTitle_(std::move(localizedTitle)) {}
  static Ref<UIApplicationShortcutItem> create(std::string type, std::string localizedTitle = {}) {
    return std::make_shared<UIApplicationShortcutItem>(std::move(type), std::move(localizedTitle));
  }
  const std::string& type() const { return type_; }
  const std::string& localizedTitle() const { return localizedTitle_; }

 private:
  std::string type_;
  std::string localizedTitle_;
};

// The device's push service as far as the app reaches it, a recording
// stand-in: what the app registered, and what the service will answer a
// registration with (a device token, an error, or nothing until a test
// delivers one through the application). Thread-safe.
class UIPushService {
 public:
  // The types the user allows in the system's settings (all three at first);
  // registered settings and enabled types are cut down to them.
  uint64_t systemAllowedTypes() const;
  void setSystemAllowedTypes(uint64_t types);
  // Answered on the main queue after each registration for remote
  // notifications: the token when set, else the error when set, else nothing.
  void setDeviceToken(std::optional<Data> token);
  std::optional<Data> deviceToken() const;
  void setRegistrationError(Ref<NSError> error);
  Ref<NSError> registrationError() const;

  // The calls in order: "settings:<types>", "register", "registerTypes:<types>",
  // "unregister".
  std::vector<std::string> calls() const;
  Ref<UIUserNotificationSettings> currentSettings() const;
  uint64_t enabledTypes() const;
  bool isRegistered() const;

  // Back to the first state, records emptied.
  void reset();

 private:
  friend class UIApplication;
  void record(std::string call);

  mutable std::mutex mutex_;
  uint64_t allowedTypes_ = UIUserNotificationTypeBadge | UIUserNotificationTypeSound | UIUserNotificationTypeAlert;
  std::optional<Data> token_;
  Ref<NSError> error_;
  std::vector<std::string> calls_;
  Ref<UIUserNotificationSettings> settings_;
  uint64_t enabledTypes_ = 0;
  bool registered_ = false;
};
