#pragma once

#include <string>

#include "platform/foundation/NSNotification.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIResponder.h"
#include "platform/uikit/UIWindow.h"
#include "shell/url/LXOpenURL.h"

class LXLocalShelfManager;
class LXPushNotificationManager;
class LXRootViewController;
class LXShelfSearchIndexer;
class UIImage;

// Posted by the app delegate (sender: the application) around the work it
// does when the app terminates; the reader saves its progress on the first.
inline constexpr const char* LXApplicationWillScavengeNotification = "LXApplicationWillScavengeNotification";
inline constexpr const char* LXApplicationDidScavengeNotification = "LXApplicationDidScavengeNotification";
// The user default that asks for a reset at the next launch.
inline constexpr const char* LXRestoreNextTimeKey = "RestoreNextTime";

// The app's delegate: builds everything the first screen needs before launching
// finishes, follows session changes, activation, resignation and termination,
// and hands outside URLs to the URL opener. Main thread only.
class LXAppDelegate : public UIResponder, public UIApplicationDelegate {
 public:
  // The URL cache the launch installs.
  static constexpr uint64_t kURLCacheMemoryCapacity = 8388608;
  static constexpr uint64_t kURLCacheDiskCapacity = 134217728;
  // Levels 0 to 4, emergency to warning.
  static constexpr uint64_t kLoggingMask = 31;

  LXAppDelegate() = default;
  ~LXAppDelegate() override;

  const Ref<UIWindow>& window() const { return window_; }
  void setWindow(Ref<UIWindow> window) { window_ = std::move(window); }
  const Ref<LXLocalShelfManager>& localShelfManager() const { return localShelfManager_; }
  bool shouldCheckForCouponGiveAway() const { return shouldCheckForCouponGiveAway_; }

  bool willFinishLaunchingWithOptions(UIApplication& application, const Value& launchOptions) override;
  void applicationDidBecomeActive(UIApplication& application) override;
  void applicationWillResignActive(UIApplication& application) override;
  void applicationWillTerminate(UIApplication& application) override;
  uint64_t supportedInterfaceOrientationsForWindow(UIApplication& application, UIWindow* window) override;
  bool openURL(UIApplication& application, const std::string& url, const std::optional<std::string>& sourceApplication,
               const Value& annotation) override;
  bool openURL(UIApplication& application, const std::string& url, const Value& options) override;

  // Notifications go to the context's notification manager; those that
  // arrive under the welcome screen wait for it to go, keeping the state the
  // app was in on arrival. Without a manager a remote notification is dropped
  // and its handler told there was nothing.
  void didRegisterUserNotificationSettings(UIApplication& application,
                                           const Ref<UIUserNotificationSettings>& settings) override;
  void didRegisterForRemoteNotificationsWithDeviceToken(UIApplication& application, const Data& deviceToken) override;
  void didFailToRegisterForRemoteNotificationsWithError(UIApplication& application, const Ref<NSError>& error) override;
  void didReceiveLocalNotification(UIApplication& application, const Ref<UILocalNotification>& notification) override;
  void didReceiveRemoteNotification(UIApplication& application, const Value& userInfo,
                                    std::function<void(UIBackgroundFetchResult)> completionHandler) override;
  void handleActionWithIdentifier(UIApplication& application, const std::string& identifier, const Value& userInfo,
                                  std::function<void()> completionHandler) override;
  void performActionForShortcutItem(UIApplication& application, const Ref<UIApplicationShortcutItem>& shortcutItem,
                                    std::function<void(bool)> completionHandler) override;
  // The restoration handler is never called.
  bool continueUserActivity(UIApplication& application, const Ref<NSUserActivity>& userActivity,
                            RestorationHandler restorationHandler) override;
  // What follows the shelf into the search index.
  const Ref<LXShelfSearchIndexer>& searchIndexer() const { return searchIndexer_; }

  // Whether no URL, remote notification, shortcut (9.0 on) or user activity
  // (8.0 on) is among the launch options.
  static bool _lx_isPlainLaunch(const Value& launchOptions);
  // The static-content host the HTTP DNS resolver answers for: the
  // environment's image host.
  static std::string staticContentHost();

  void _lx_contextAPISessionDidChangeNotification(const Ref<NSNotification>& notification);

 private:
  void _lx_prepareApplication(const Value& launchOptions);
  void _lx_cleanUpIfRequested();
  void _lx_setUpServices();
  // Says once, at launch, that the storage keeps no change or that the old
  // database was kept aside: the user hears it before wondering why.
  void _lx_tellStorageProblems();
  void _lx_updateCrashReporterUser();
  void _lx_observeLocalShelfManager();
  void _lx_checkForCouponGiveAway();
  // Gift purchases an earlier run sent and never heard the answer of: each
  // that went through is told, with where the gift now is.
  void _lx_findOutcomesOfGiftPurchases();
  void _lx_handleCouponGiveAwayReply(const Value& reply);
  void _lx_presentCouponGiveAway(const Ref<UIImage>& image);
  static void deleteTemporaryFiles();
  Ref<LXRootViewController> rootViewController() const;
  static Ref<LXPushNotificationManager> notificationManager();

  Ref<UIWindow> window_;
  Ref<LXLocalShelfManager> localShelfManager_;
  Ref<LXShelfSearchIndexer> searchIndexer_;
  bool shouldCheckForCouponGiveAway_ = false;
};
