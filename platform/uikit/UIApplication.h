#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <vector>

#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIResponder.h"

class UIWindow;
class NSTimer;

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
};
