#include "platform/uikit/UIApplication.h"

#include <algorithm>
#include <cstdio>
#include <limits>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/NSTimer.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/NSNotificationCenter.h"

#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

Ref<UIApplication> UIApplication::sharedApplication() {
  static Ref<UIApplication> application = std::make_shared<UIApplication>();
  return application;
}

std::vector<Ref<UIWindow>> UIApplication::windows() const {
  std::vector<std::pair<const Entry*, Ref<UIWindow>>> live;
  for (const Entry& e : windows_) {
    if (Ref<UIWindow> w = e.window.lock()) live.push_back({&e, w});
  }
  std::stable_sort(live.begin(), live.end(), [](const auto& a, const auto& b) {
    if (a.second->windowLevel() != b.second->windowLevel()) return a.second->windowLevel() > b.second->windowLevel();
    return a.first->shownAt > b.first->shownAt;
  });
  std::vector<Ref<UIWindow>> result;
  for (auto& [entry, window] : live) result.push_back(window);
  return result;
}

Ref<UIWindow> UIApplication::keyWindow() const { return keyWindow_.lock(); }

CGRect UIApplication::statusBarFrame() const {
  if (statusBarHidden_) return CGRectZero;
  return CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, kUIStatusBarHeight);
}

bool UIApplication::sendAction(const Action& action, UIResponder* target, NSObject* sender, UIEvent* event) {
  if (!action) return false;
  Ref<UIResponder> receiver = target ? target->selfAs<UIResponder>() : UIResponder::currentFirstResponder();
  if (!receiver) return false;
  action(*receiver, sender, event);
  return true;
}

void UIApplication::becomeActive() {
  requireMainThread("UIApplication::becomeActive");
  if (state_ == UIApplicationState::Active) return;
  state_ = UIApplicationState::Active;
  NSNotificationCenter::defaultCenter()->postNotificationNameFromSender(UIApplicationDidBecomeActiveNotification, this);
}

void UIApplication::resignActive() {
  requireMainThread("UIApplication::resignActive");
  if (state_ != UIApplicationState::Active) return;
  state_ = UIApplicationState::Inactive;
  NSNotificationCenter::defaultCenter()->postNotificationNameFromSender(UIApplicationWillResignActiveNotification, this);
}

void UIApplication::windowDidBecomeVisible(UIWindow* window) {
  windowDidBecomeHidden(window);
  windows_.push_back({window->weakSelfAs<UIWindow>(), window, ++showCount_});
}

void UIApplication::windowDidBecomeHidden(UIWindow* window) {
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                [window](const Entry& e) { return e.identity == window || e.window.expired(); }),
                 windows_.end());
  if (keyWindow_.lock().get() == window) keyWindow_.reset();
}

void UIApplication::makeKey(UIWindow* window) { keyWindow_ = window->weakSelfAs<UIWindow>(); }

UIBackgroundTaskIdentifier UIApplication::beginBackgroundTaskWithExpirationHandler(std::function<void()> handler) {
  std::lock_guard lock(tasksMutex_);
  UIBackgroundTaskIdentifier identifier = ++lastBackgroundTask_;
  // The application outlives every task; a weak capture keeps the timer from owning it.
  Weak<UIApplication> weak = selfAs<UIApplication>();
  Ref<NSTimer> timer = RunLoop::main()->performAfterDelay(
      kUIBackgroundTaskSeconds,
      [weak, identifier] {
        if (Ref<UIApplication> application = weak.lock()) application->expireBackgroundTask(identifier);
      },
      {kRunLoopCommonModes});
  backgroundTasks_[identifier] = {std::move(handler), Clock::currentTime() + kUIBackgroundTaskSeconds, timer};
  return identifier;
}

void UIApplication::endBackgroundTask(UIBackgroundTaskIdentifier identifier) {
  Ref<NSTimer> timer;
  {
    std::lock_guard lock(tasksMutex_);
    auto found = backgroundTasks_.find(identifier);
    if (found == backgroundTasks_.end()) return;
    timer = std::move(found->second.timer);
    backgroundTasks_.erase(found);
  }
  if (timer) timer->invalidate();
}

void UIApplication::expireBackgroundTask(UIBackgroundTaskIdentifier identifier) {
  std::function<void()> handler;
  {
    std::lock_guard lock(tasksMutex_);
    auto found = backgroundTasks_.find(identifier);
    if (found == backgroundTasks_.end()) return;
    handler = found->second.handler;
  }
  // Unlocked: the handler usually ends this task, or begins the next one.
  if (handler) handler();
  std::lock_guard lock(tasksMutex_);
  if (backgroundTasks_.erase(identifier) != 0) {
    std::fprintf(stderr, "Background task %llu expired without being ended\n",
                 static_cast<unsigned long long>(identifier));
  }
}

double UIApplication::backgroundTimeRemaining() const {
  std::lock_guard lock(tasksMutex_);
  double earliest = std::numeric_limits<double>::infinity();
  for (const auto& [identifier, task] : backgroundTasks_) earliest = std::min(earliest, task.expiresAt);
  if (earliest == std::numeric_limits<double>::infinity()) return earliest;
  return std::max(0.0, earliest - Clock::currentTime());
}

size_t UIApplication::liveBackgroundTaskCount() const {
  std::lock_guard lock(tasksMutex_);
  return backgroundTasks_.size();
}
