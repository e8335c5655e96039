#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include <set>
#include <string>

#include "platform/foundation/Value.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIApplicationDelegate.h"
#include "platform/uikit/UIResponder.h"

class UIWindow;
class NSTimer;
class NSUserActivity;

enum UIStatusBarStyle : int { UIStatusBarStyleDefault = 0, UIStatusBarStyleLightContent = 1 };

inline constexpr double kUIStatusBarHeight = 20;
// The status bar's height while a call goes on in the background.
inline constexpr double kUIInCallStatusBarHeight = 40;
// The identifier of the old-style animation block in which the status bar
// changes its height.
inline constexpr const char* UIStatusBarHeightChangeAnimationIdentifier = "statusBarHeightChangeAnimation";

using UIBackgroundTaskIdentifier = uint64_t;
inline constexpr UIBackgroundTaskIdentifier UIBackgroundTaskInvalid = 0;
// Time the system grants a background task before it calls the expiration handler.
inline constexpr double kUIBackgroundTaskSeconds = 180;

enum class UIApplicationState : int64_t { Active = 0, Inactive = 1, Background = 2 };

// The other apps and the browser beyond the app, as far as URLs the app opens
// reach them. Tests say which schemes are answered (http and https at first);
// every question and every URL opened is recorded. Thread-safe.
class UIApplicationOutsideWorld {
 public:
  void setAnsweredSchemes(std::set<std::string> schemes);
  bool answersScheme(const std::string& scheme) const;
  // Records the URL as opened when answered.
  bool open(const std::string& url);
  bool canOpen(const std::string& url);
  std::vector<std::string> openedURLs() const;
  std::vector<std::string> queriedURLs() const;
  // Back to the first state, records emptied.
  void reset();

 private:
  mutable std::mutex mutex_;
  std::set<std::string> schemes_{"http", "https"};
  std::vector<std::string> opened_;
  std::vector<std::string> queried_;
};

// The running application: its windows, the key window, the status bar and
// the delivery of actions along the responder chain.
class UIApplication : public UIResponder {
 public:
  static Ref<UIApplication> sharedApplication();

  // Visible windows, front to back: higher levels first, then the most recently shown.
  std::vector<Ref<UIWindow>> windows() const;
  Ref<UIWindow> keyWindow() const;

  // The status bar across the top of the screen, 20 points high (40 with the
  // in-call bar); zero when hidden.
  CGRect statusBarFrame() const;
  bool isInCallStatusBarShown() const { return inCallStatusBarShown_; }
  // Shows or hides the in-call bar: inside an old-style animation block named
  // UIStatusBarHeightChangeAnimationIdentifier the height changes and every
  // visible window is told to lay out again. Main thread only.
  void setInCallStatusBarShown(bool shown);
  bool isStatusBarHidden() const { return statusBarHidden_; }
  void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }
  UIStatusBarStyle statusBarStyle() const { return statusBarStyle_; }
  // Whether the device stays awake without touches (it never sleeps here; screens keep the setting).
  bool isIdleTimerDisabled() const { return idleTimerDisabled_; }
  void setIdleTimerDisabled(bool disabled) { idleTimerDisabled_ = disabled; }
  void setStatusBarStyle(UIStatusBarStyle style) { statusBarStyle_ = style; }

  // Calls `action` with the target, or with no target with the first
  // responder; false when there is no one to receive it.
  using Action = std::function<void(UIResponder& receiver, NSObject* sender, UIEvent* event)>;
  bool sendAction(const Action& action, UIResponder* target, NSObject* sender, UIEvent* event);

  // Asks for time to finish work: the task runs until endBackgroundTask, or until
  // kUIBackgroundTaskSeconds passed on the clock; then the handler runs on the main
  // run loop and the task is ended whether or not the handler ended it. Any thread.
  UIBackgroundTaskIdentifier beginBackgroundTaskWithExpirationHandler(std::function<void()> handler);
  // Ends the task; unknown, ended and invalid identifiers are ignored. Any thread.
  void endBackgroundTask(UIBackgroundTaskIdentifier identifier);
  // Seconds until the earliest live task expires; infinity when none is live.
  double backgroundTimeRemaining() const;
  size_t liveBackgroundTaskCount() const;

  // Whether the app is in front and receiving events; inactive until the
  // program entry makes it active.
  UIApplicationState applicationState() const { return state_; }
  // The app came to the front: posts UIApplicationDidBecomeActiveNotification
  // (sender: the application) when it was not active. Main thread.
  void becomeActive();
  // The app is about to leave the front: posts
  // UIApplicationWillResignActiveNotification when it was active. Main thread.
  void resignActive();

  // The app's delegate, made by the program entry; the application keeps it.
  Ref<UIApplicationDelegate> delegate() const { return delegate_; }
  void setDelegate(Ref<UIApplicationDelegate> delegate) { delegate_ = std::move(delegate); }

  // Makes the delegate, asks it to finish launching with the options (a
  // dictionary or null), posts UIApplicationDidFinishLaunchingNotification with
  // them as user information, and makes the app active. Returns the
  // delegate's answer to did-finish-launching. Main thread; once per process
  // unless a test calls resetForTesting between.
  bool launch(const UIApplicationDelegateFactory& delegateFactory, const Value& launchOptions = {});
  bool isLaunched() const { return launched_; }
  // Resigns active, tells the delegate and posts
  // UIApplicationWillTerminateNotification, then ends the loop of
  // UIApplicationMain. Main thread.
  void terminate();
  bool isTerminated() const { return terminated_; }
  // A URL arrives from another app: handed to the delegate (the older callback
  // on system versions before 9.0) and its answer returned. Main thread.
  bool deliverOpenURL(const std::string& url, const std::optional<std::string>& sourceApplication = std::nullopt,
                      const Value& annotation = {});
  // The orientations the delegate allows for the window.
  uint64_t supportedInterfaceOrientationsForWindow(UIWindow* window);

  // Asks the outside world to open a URL, or whether it could.
  bool openURL(const std::string& url) { return outsideWorld_.open(url); }
  bool canOpenURL(const std::string& url) { return outsideWorld_.canOpen(url); }
  UIApplicationOutsideWorld& outsideWorld() { return outsideWorld_; }

  // The number on the app's icon (0: none).
  int64_t applicationIconBadgeNumber() const { return badgeNumber_; }
  void setApplicationIconBadgeNumber(int64_t number) { badgeNumber_ = number; }
  // The spinning network indicator of the status bar.
  bool isNetworkActivityIndicatorVisible() const { return networkActivityIndicatorVisible_; }
  void setNetworkActivityIndicatorVisible(bool visible) { networkActivityIndicatorVisible_ = visible; }

  // --- Push notifications. The registration calls go to the push service,
  // which records them; a registration for remote notifications is answered
  // on the main queue as the service was told (pushService()).
  // Whether registerUserNotificationSettings exists: system version 8.0 on.
  bool respondsToRegisterUserNotificationSettings() const;
  void registerUserNotificationSettings(const Ref<UIUserNotificationSettings>& settings);
  Ref<UIUserNotificationSettings> currentUserNotificationSettings() const { return pushService_.currentSettings(); }
  void registerForRemoteNotifications();
  // The way before 8.0.
  void registerForRemoteNotificationTypes(uint64_t types);
  uint64_t enabledRemoteNotificationTypes() const { return pushService_.enabledTypes(); }
  // Whether isRegisteredForRemoteNotifications exists: system version 8.0 on.
  bool respondsToIsRegisteredForRemoteNotifications() const;
  bool isRegisteredForRemoteNotifications() const { return pushService_.isRegistered(); }
  void unregisterForRemoteNotifications();
  UIPushService& pushService() { return pushService_; }

  // --- What the system hands the delegate; tests and scripts drive them. Main thread.
  void deliverRemoteNotificationsDeviceToken(const Data& deviceToken);
  void deliverRemoteNotificationsRegistrationError(const Ref<NSError>& error);
  // A notification that arrives while the app is in `state` (the app is then
  // in that state, as a push finds it); the handler gets the fetch result.
  void deliverRemoteNotification(const Value& userInfo, UIApplicationState state,
                                 std::function<void(UIBackgroundFetchResult)> completionHandler);
  void deliverLocalNotification(const Ref<UILocalNotification>& notification, UIApplicationState state);
  void deliverRemoteNotificationAction(const std::string& identifier, const Value& userInfo,
                                       std::function<void()> completionHandler);
  // A quick action (ignored before 9.0, which had none).
  void deliverShortcutItem(const Ref<UIApplicationShortcutItem>& item, std::function<void(bool)> completionHandler);
  // An activity to continue: the delegate's answer (false before 8.0).
  bool deliverUserActivity(const Ref<NSUserActivity>& activity,
                           UIApplicationDelegate::RestorationHandler restorationHandler = nullptr);

  // Forgets the delegate, the launch, the badge, the push service and the outside world's records,
  // and makes the app inactive, so that a test can launch again. Main thread.
  void resetForTesting();

  // For windows: shown or hidden, made key.
  void windowDidBecomeVisible(UIWindow* window);
  void windowDidBecomeHidden(UIWindow* window);
  void makeKey(UIWindow* window);

 private:
  struct Entry {
    Weak<UIWindow> window;
    const UIWindow* identity;
    uint64_t shownAt;
  };
  struct BackgroundTask {
    std::function<void()> handler;
    double expiresAt;
    Ref<NSTimer> timer;
  };
  void expireBackgroundTask(UIBackgroundTaskIdentifier identifier);
  // Has the main loop end each of its passes with layOutWindowsForFrame.
  void installFrameLayout();
  // Lays out the shown windows when any layer asked for layout since the last time.
  void layOutWindowsForFrame();
  // Marks the app registered and has the push service answer.
  void requestDeviceToken();

  std::vector<Entry> windows_;
  mutable std::mutex tasksMutex_;
  std::map<UIBackgroundTaskIdentifier, BackgroundTask> backgroundTasks_;
  UIBackgroundTaskIdentifier lastBackgroundTask_ = UIBackgroundTaskInvalid;
  Weak<UIWindow> keyWindow_;
  uint64_t showCount_ = 0;
  UIApplicationState state_ = UIApplicationState::Inactive;
  bool statusBarHidden_ = false;
  bool idleTimerDisabled_ = false;
  bool inCallStatusBarShown_ = false;
  UIStatusBarStyle statusBarStyle_ = UIStatusBarStyleDefault;
  Ref<UIApplicationDelegate> delegate_;
  UIApplicationOutsideWorld outsideWorld_;
  UIPushService pushService_;
  int64_t badgeNumber_ = 0;
  bool networkActivityIndicatorVisible_ = false;
  bool launched_ = false;
  bool terminated_ = false;
};

// The program entry's loop: launches with the delegate the factory makes and
// the launch options, then runs the main run loop until terminate(). Returns 0.
int UIApplicationMain(int argc, char* argv[], const UIApplicationDelegateFactory& delegateFactory,
                      const Value& launchOptions = {});

// Turns the status-bar network indicator on while the HTTP client's requests
// run, once enabled.
class NetworkActivityIndicatorManager {
 public:
  static NetworkActivityIndicatorManager& sharedManager();
  bool isEnabled() const { return enabled_; }
  void setEnabled(bool enabled) { enabled_ = enabled; }
  // A request started or ended; main thread.
  void incrementActivityCount();
  void decrementActivityCount();
  int64_t activityCount() const { return count_; }

 private:
  void update();
  bool enabled_ = false;
  int64_t count_ = 0;
};
