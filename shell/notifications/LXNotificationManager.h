#pragma once

#include <functional>
#include <optional>
#include <string>

#include "app/LXNeighbours.h"
#include "app/LXRemoteNotification.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/NSNotification.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIUserNotifications.h"

// The user default holding the device token last handed to the manager.
inline constexpr const char* LXPreviousAPNsDeviceTokenKey = "previousAPNsDeviceToken";

// The signed-in user's push notifications, one per user runtime (registered as
// the "LXNotificationManager" neighbour): registers the device while a user is
// signed in with push on, tells the server its token through the current
// session and withdraws it on every session change, and logs, alerts or opens
// each notification. Main thread.
class LXPushNotificationManager : public LXNotificationManager {
 public:
  // The notification types asked of the system: badge, sound and alert.
  static constexpr uint64_t kNotificationTypes = 7;
  // How long a tapped notification waits before its URI opens.
  static constexpr double kOpenDelay = 0.5;

  LXPushNotificationManager();
  ~LXPushNotificationManager() override;

  bool isRemoteNotificationEnabled() const override;
  void registerApplicationNotifications() override;
  void unregisterApplicationNotifications() override;
  // Stores the token (nil clears it) and tells the server: PUT, or DELETE while
  // push is off; a different previous token is withdrawn.
  void setAPNsDeviceToken(const std::optional<std::string>& token);

  // --- Handed on by the app delegate.
  void didRegisterUserNotificationSettings(UIApplication& application, const Ref<UIUserNotificationSettings>& settings);
  void didRegisterForRemoteNotificationsWithDeviceToken(UIApplication& application, const Data& deviceToken);
  void didFailToRegisterForRemoteNotificationsWithError(UIApplication& application, const Ref<NSError>& error);
  void didReceiveLocalNotification(UIApplication& application, const Ref<UILocalNotification>& notification,
                                   UIApplicationState state);
  void didReceiveRemoteNotification(UIApplication& application, const Value& userInfo,
                                    const std::function<void(UIBackgroundFetchResult)>& completionHandler,
                                    UIApplicationState state);

  // A token as the logs show it: its last eight digits only.
  static std::string redactedToken(const std::string& token);

 private:
  void lx_handleRemoteNotification(UIApplication& application, const Value& userInfo, UIApplicationState state);
  void lx_handleURITypeRemoteNotification(const Ref<LXRemoteNotification>& notification, UIApplicationState state);
  void lx_handleMessageTypeRemoteNotification(const Ref<LXRemoteNotification>& notification, UIApplicationState state);
  void lx_apiSessionWillChange(const Ref<NSNotification>& notification);
  void lx_apiSessionDidChange(const Ref<NSNotification>& notification);
  void lx_apiSessionWillExpire(const Ref<NSNotification>& notification);
};

// Registers LXPushNotificationManager as the context's notification manager.
void LXNotificationManagerInstall();
