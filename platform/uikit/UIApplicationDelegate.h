#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/dispatch/Ref.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIUserNotifications.h"

class UIApplication;
class UIWindow;
class NSUserActivity;

// The interface orientations an app allows, as a mask.
enum UIInterfaceOrientationMask : uint64_t {
  UIInterfaceOrientationMaskPortrait = 1u << 1,
  UIInterfaceOrientationMaskPortraitUpsideDown = 1u << 2,
  UIInterfaceOrientationMaskLandscapeRight = 1u << 3,
  UIInterfaceOrientationMaskLandscapeLeft = 1u << 4,
  UIInterfaceOrientationMaskLandscape = (1u << 3) | (1u << 4),
  UIInterfaceOrientationMaskAll = (1u << 1) | (1u << 2) | (1u << 3) | (1u << 4),
  UIInterfaceOrientationMaskAllButUpsideDown = (1u << 1) | (1u << 3) | (1u << 4),
};

// What the application tells the app about its life. Every method has a body
// that does what an app without it would see.
class UIApplicationDelegate {
 public:
  virtual ~UIApplicationDelegate() = default;

  // Launch options: a dictionary under the UIApplicationLaunchOptions… keys
  // (a URL as its string), or null. False refuses a launch URL.
  virtual bool willFinishLaunchingWithOptions(UIApplication& /*application*/, const Value& /*launchOptions*/) {
    return true;
  }
  virtual bool didFinishLaunchingWithOptions(UIApplication& /*application*/, const Value& /*launchOptions*/) {
    return true;
  }
  virtual void applicationDidBecomeActive(UIApplication& /*application*/) {}
  virtual void applicationWillResignActive(UIApplication& /*application*/) {}
  virtual void applicationWillTerminate(UIApplication& /*application*/) {}
  virtual uint64_t supportedInterfaceOrientationsForWindow(UIApplication& /*application*/, UIWindow* /*window*/) {
    return UIInterfaceOrientationMaskAllButUpsideDown;
  }
  // A URL handed over by another app, the older way (system versions before 9.0).
  virtual bool openURL(UIApplication& /*application*/, const std::string& /*url*/,
                       const std::optional<std::string>& /*sourceApplication*/, const Value& /*annotation*/) {
    return false;
  }
  // The same with the options (UIApplicationOpenURLOptions… keys), 9.0 and later.
  virtual bool openURL(UIApplication& /*application*/, const std::string& /*url*/, const Value& /*options*/) {
    return false;
  }

  // --- Notifications: the settings the user granted (8.0 on), the push
  // service's device token or registration error, a local notification, and a
  // remote one (its payload) with the handler that must be told what a
  // background fetch found. An app without the handler tells nothing.
  virtual void didRegisterUserNotificationSettings(UIApplication& /*application*/,
                                                   const Ref<UIUserNotificationSettings>& /*settings*/) {}
  virtual void didRegisterForRemoteNotificationsWithDeviceToken(UIApplication& /*application*/,
                                                                const Data& /*deviceToken*/) {}
  virtual void didFailToRegisterForRemoteNotificationsWithError(UIApplication& /*application*/,
                                                                const Ref<NSError>& /*error*/) {}
  virtual void didReceiveLocalNotification(UIApplication& /*application*/,
                                           const Ref<UILocalNotification>& /*notification*/) {}
  virtual void didReceiveRemoteNotification(UIApplication& /*application*/, const Value& /*userInfo*/,
                                            std::function<void(UIBackgroundFetchResult)> completionHandler) {
    if (completionHandler) completionHandler(UIBackgroundFetchResult::NoData);
  }
  // An action button of a remote notification was chosen.
  virtual void handleActionWithIdentifier(UIApplication& /*application*/, const std::string& /*identifier*/,
                                          const Value& /*userInfo*/, std::function<void()> completionHandler) {
    if (completionHandler) completionHandler();
  }
  // A home-screen quick action (9.0 on): the handler gets whether it was handled.
  virtual void performActionForShortcutItem(UIApplication& /*application*/,
                                            const Ref<UIApplicationShortcutItem>& /*shortcutItem*/,
                                            std::function<void(bool)> completionHandler) {
    if (completionHandler) completionHandler(false);
  }
  // An activity to continue (8.0 on): whether the app takes it. The restoration
  // handler gets the objects that should restore their state from it.
  using RestorationHandler = std::function<void(const std::vector<Ref<NSObject>>&)>;
  virtual bool continueUserActivity(UIApplication& /*application*/, const Ref<NSUserActivity>& /*userActivity*/,
                                    RestorationHandler /*restorationHandler*/) {
    return false;
  }
};

// Makes the app's delegate; the program entry passes it to UIApplicationMain.
using UIApplicationDelegateFactory = std::function<Ref<UIApplicationDelegate>()>;
