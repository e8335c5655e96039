/*
 * Carries the application object through launch, activity changes and termination, and passes
 * system events such as URLs and notifications to the delegate. UIApplicationMain launches once,
 * then keeps running the main loop until terminate() sets its flag and stops the loop. Showing a
 * window also hooks a layout pass onto the main loop, driven by a count of layout requests.
 * Background tasks sit behind their own mutex because they may begin and end on any thread, and
 * the push fields set here are written under the push service's mutex. The delegate and the
 * activity state have no lock and belong to the main thread.
 */
#include "platform/uikit/UIApplication.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/NSTimer.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserActivity.h"

#include "platform/uikit/CALayer.h"
#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"

Ref<UIApplication> UIApplication::sharedApplication() {
  // Never destroyed: the delegate's windows and views still reach it while the process exits.
  static auto* application = new Ref<UIApplication>(std::make_shared<UIApplication>());
  return *application;
}

// Weak entries are locked first, so dead windows drop out and the live ones stay alive while a
// caller walks the result. If A and B at level 0 and C at level 1 are shown in that order, the
// result is C, B, A.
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
  return CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width,
                    inCallStatusBarShown_ ? kUIInCallStatusBarHeight : kUIStatusBarHeight);
}

void UIApplication::setInCallStatusBarShown(bool shown) {
  // Returning before the animation block opens means that setting the same value again starts no
  // animation and asks for no layout.
  if (shown == inCallStatusBarShown_) return;
  UIView::beginAnimations(std::string(UIStatusBarHeightChangeAnimationIdentifier), nullptr);
  UIView::setAnimationDuration(0.35);
  inCallStatusBarShown_ = shown;
  for (const Ref<UIWindow>& window : windows()) {
    window->setNeedsLayout();
    // The loaded check comes before view(), since asking a controller for its view would load it
    // just to lay it out.
    if (const Ref<UIViewController>& root = window->rootViewController(); root && root->isViewLoaded()) {
      root->view()->setNeedsLayout();
    }
  }
  UIView::commitAnimations();
}

bool UIApplication::sendAction(const Action& action, UIResponder* target, NSObject* sender, UIEvent* event) {
  if (!action) return false;
  // The first responder is looked up only when no target is given. The strong reference keeps the
  // receiver alive through the action, even if the action drops its other owners.
  Ref<UIResponder> receiver = target ? target->selfAs<UIResponder>() : UIResponder::currentFirstResponder();
  if (!receiver) return false;
  action(*receiver, sender, event);
  return true;
}

// The state changes before anyone is told, so the delegate and the observers already read Active,
// and a nested call returns at once. The delegate hears of it before the observers do.
void UIApplication::becomeActive() {
  requireMainThread("UIApplication::becomeActive");
  if (state_ == UIApplicationState::Active) return;
  state_ = UIApplicationState::Active;
  // The local reference keeps the delegate alive if its own callback replaces it through
  // setDelegate.
  if (Ref<UIApplicationDelegate> delegate = delegate_) delegate->applicationDidBecomeActive(*this);
  NSNotificationCenter::defaultCenter()->postNotificationNameFromSender(UIApplicationDidBecomeActiveNotification, this);
}

void UIApplication::resignActive() {
  requireMainThread("UIApplication::resignActive");
  // Only an Active app resigns: one in Background stays there, and nothing is sent.
  if (state_ != UIApplicationState::Active) return;
  state_ = UIApplicationState::Inactive;
  if (Ref<UIApplicationDelegate> delegate = delegate_) delegate->applicationWillResignActive(*this);
  NSNotificationCenter::defaultCenter()->postNotificationNameFromSender(UIApplicationWillResignActiveNotification, this);
}

// Removing the window first keeps one entry per window, and the new count moves it to the front of
// its level. The removal also clears its key status, so makeKey belongs after this call.
void UIApplication::windowDidBecomeVisible(UIWindow* window) {
  windowDidBecomeHidden(window);
  windows_.push_back({window->weakSelfAs<UIWindow>(), window, ++showCount_});
  installFrameLayout();
}

namespace {

// The frame pass's state: the loop it is installed on (the main loop, never
// destroyed), the layout requests it has seen and whether it is running.
// Main thread only.
struct FrameLayoutState {
  const RunLoop* loop = nullptr;
  uint64_t seenRequests = 0;
  bool running = false;
};

FrameLayoutState& frameLayoutState() {
  static FrameLayoutState state;
  return state;
}

}  // namespace

// Layout is part of a frame, not of drawing: a view shown in one pass of the
// main loop has its subviews in place for the touches that follow, whether or
// not anything was drawn in between.
void UIApplication::installFrameLayout() {
  Ref<RunLoop> loop = RunLoop::main();
  FrameLayoutState& state = frameLayoutState();
  // One observer per loop: later windows find the same pointer and add nothing. Without this test,
  // each shown window would add another layout pass.
  if (state.loop == loop.get()) return;
  state.loop = loop.get();
  // The application is never destroyed, so the observer may keep a plain pointer.
  UIApplication* application = this;
  loop->addObserver(RunLoopObserver::create(kRunLoopExit, true, 0,
                                            [application](RunLoopObserver&, RunLoopActivity) {
                                              application->layOutWindowsForFrame();
                                            }),
                    kRunLoopCommonModes);
}

void UIApplication::layOutWindowsForFrame() {
  FrameLayoutState& state = frameLayoutState();
  // A layout that runs the loop itself finishes before the next pass starts.
  if (state.running) return;
  state.running = true;
  // A layout may ask for more; a few rounds settle what a frame changed.
  for (int round = 0; round < 3 && CALayer::layoutRequestCount() != state.seenRequests; ++round) {
    // The count is taken before the layout, so requests made during the round leave a difference
    // and cause another. With 5 seen and 7 counted, the first round stores 7; if its layout raises
    // the count to 8, a second round stores 8 and the loop ends when nothing more is asked. What
    // the third round still asks for waits for the next pass.
    state.seenRequests = CALayer::layoutRequestCount();
    for (const Ref<UIWindow>& window : windows()) window->layoutIfNeeded();
  }
  state.running = false;
}

void UIApplication::windowDidBecomeHidden(UIWindow* window) {
  // The identity pointer is compared but not dereferenced, so an entry can be matched without
  // locking its weak reference. Entries of windows already destroyed leave in the same sweep.
  windows_.erase(std::remove_if(windows_.begin(), windows_.end(),
                                [window](const Entry& e) { return e.identity == window || e.window.expired(); }),
                 windows_.end());
  if (keyWindow_.lock().get() == window) keyWindow_.reset();
}

// Held weakly: being key does not keep a window alive, and keyWindow() turns null once the window
// is destroyed.
void UIApplication::makeKey(UIWindow* window) { keyWindow_ = window->weakSelfAs<UIWindow>(); }

UIBackgroundTaskIdentifier UIApplication::beginBackgroundTaskWithExpirationHandler(std::function<void()> handler) {
  // Held until the task is stored, so a timer that fires on the main thread meanwhile waits in
  // expireBackgroundTask and then finds the entry.
  std::lock_guard lock(tasksMutex_);
  // Raised before use, so the first identifier is 1 and 0 stays free for UIBackgroundTaskInvalid.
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
    // The timer is moved out before the entry is erased, so it can be invalidated after the lock
    // is released. A second call for the same identifier finds no entry and returns above.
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
    // The handler is copied and the entry left in place, so the task still counts as live while
    // the handler runs, and the handler can end it by its identifier.
    handler = found->second.handler;
  }
  // Unlocked: the handler usually ends this task, or begins the next one.
  if (handler) handler();
  std::lock_guard lock(tasksMutex_);
  // Nothing is erased when the handler has ended the task itself, so the message appears only for
  // tasks left open.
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
  // A task may be past its time before its handler has run; the answer is then 0, not a negative
  // number. With tasks expiring at 100 and 160 and the clock at 40, the result is 60.
  return std::max(0.0, earliest - Clock::currentTime());
}

size_t UIApplication::liveBackgroundTaskCount() const {
  std::lock_guard lock(tasksMutex_);
  return backgroundTasks_.size();
}

bool UIApplication::launch(const UIApplicationDelegateFactory& delegateFactory, const Value& launchOptions) {
  requireMainThread("UIApplication::launch");
  launched_ = true;
  // Cleared before the delegate is called, so a terminate() made during launch stays in force and
  // UIApplicationMain does not enter its loop.
  terminated_ = false;
  delegate_ = delegateFactory ? delegateFactory() : nullptr;
  // Without a delegate there is no one to refuse, and the launch answers true.
  bool answer = true;
  if (Ref<UIApplicationDelegate> delegate = delegate_) {
    delegate->willFinishLaunchingWithOptions(*this, launchOptions);
    answer = delegate->didFinishLaunchingWithOptions(*this, launchOptions);
  }
  NSNotificationCenter::defaultCenter()->postNotificationNameFromSender(UIApplicationDidFinishLaunchingNotification, this,
                                                                        launchOptions);
  // Comes last, so the delegate and the observers hear that launching finished before they hear
  // that the app is active.
  becomeActive();
  return answer;
}

void UIApplication::terminate() {
  requireMainThread("UIApplication::terminate");
  if (terminated_) return;
  // Runs before the flag is set, so an active app's delegate gets the resign callback first and
  // the terminate callback second.
  resignActive();
  terminated_ = true;
  if (Ref<UIApplicationDelegate> delegate = delegate_) delegate->applicationWillTerminate(*this);
  NSNotificationCenter::defaultCenter()->postNotificationNameFromSender(UIApplicationWillTerminateNotification, this);
  // The flag must already be set here: UIApplicationMain tests it when run() returns and would
  // otherwise start the loop again.
  RunLoop::main()->stop();
}

bool UIApplication::deliverOpenURL(const std::string& url, const std::optional<std::string>& sourceApplication,
                                   const Value& annotation) {
  requireMainThread("UIApplication::deliverOpenURL");
  Ref<UIApplicationDelegate> delegate = delegate_;
  if (!delegate) return false;
  // Before 9.0 the platform knew only the callback with the source application.
  if (std::atoi(UIDevice::currentDevice()->systemVersion().c_str()) < 9)
    return delegate->openURL(*this, url, sourceApplication, annotation);
  // A key is added only for a value that was given, so the delegate can tell a missing source
  // application from one that was passed.
  Value options = Value::dictionary({});
  if (sourceApplication) options.set(UIApplicationOpenURLOptionsSourceApplicationKey, *sourceApplication);
  if (!annotation.isNull()) options.set(UIApplicationOpenURLOptionsAnnotationKey, annotation);
  return delegate->openURL(*this, url, options);
}

uint64_t UIApplication::supportedInterfaceOrientationsForWindow(UIWindow* window) {
  Ref<UIApplicationDelegate> delegate = delegate_;
  return delegate ? delegate->supportedInterfaceOrientationsForWindow(*this, window)
                  : UIInterfaceOrientationMaskAllButUpsideDown;
}

// Sets the fields directly, so no delegate callback or notification goes out. Shown windows,
// background tasks and status bar settings are left alone; a test that changed them has to undo
// that itself.
void UIApplication::resetForTesting() {
  requireMainThread("UIApplication::resetForTesting");
  delegate_ = nullptr;
  launched_ = false;
  terminated_ = false;
  state_ = UIApplicationState::Inactive;
  badgeNumber_ = 0;
  networkActivityIndicatorVisible_ = false;
  outsideWorld_.reset();
  pushService_.reset();
}

// --- Push notifications ---------------------------------------------------------------

namespace {

// Parsing stops at the first character after the leading digits: 9.3.1 gives 9 and 10.2 gives 10,
// which as a number is rightly above 9, though as text it would sort below.
int systemMajorVersion() { return std::atoi(UIDevice::currentDevice()->systemVersion().c_str()); }

}  // namespace

bool UIApplication::respondsToRegisterUserNotificationSettings() const { return systemMajorVersion() >= 8; }

bool UIApplication::respondsToIsRegisteredForRemoteNotifications() const { return systemMajorVersion() >= 8; }

void UIApplication::registerUserNotificationSettings(const Ref<UIUserNotificationSettings>& settings) {
  requireMainThread("UIApplication::registerUserNotificationSettings");
  // Null settings ask for no types. What is granted is the overlap with what the system allows:
  // asking for 7 where 5 is allowed grants 5.
  const uint64_t asked = settings ? settings->types() : 0;
  pushService_.record("settings:" + std::to_string(asked));
  auto granted = UIUserNotificationSettings::settingsForTypes(asked & pushService_.systemAllowedTypes());
  {
    std::lock_guard lock(pushService_.mutex_);
    pushService_.settings_ = granted;
  }
  // The system answers once the user has been asked, never within the call.
  Weak<UIApplication> weak = weakSelfAs<UIApplication>();
  DispatchQueue::main()->async([weak, granted] {
    auto self = weak.lock();
    if (!self) return;
    // The delegate is looked up when the block runs, so one set after the registration call still
    // gets the answer, and none does after resetForTesting.
    if (Ref<UIApplicationDelegate> delegate = self->delegate_) delegate->didRegisterUserNotificationSettings(*self, granted);
  });
}

void UIApplication::registerForRemoteNotifications() {
  requireMainThread("UIApplication::registerForRemoteNotifications");
  pushService_.record("register");
  requestDeviceToken();
}

void UIApplication::registerForRemoteNotificationTypes(uint64_t types) {
  requireMainThread("UIApplication::registerForRemoteNotificationTypes");
  pushService_.record("registerTypes:" + std::to_string(types));
  {
    std::lock_guard lock(pushService_.mutex_);
    // Stored before requestDeviceToken, which copies the types of these settings into
    // enabledTypes_; in the other order the older types would be enabled.
    pushService_.settings_ = UIUserNotificationSettings::settingsForTypes(types & pushService_.allowedTypes_);
  }
  requestDeviceToken();
}

void UIApplication::requestDeviceToken() {
  {
    std::lock_guard lock(pushService_.mutex_);
    pushService_.registered_ = true;
    // With no settings stored yet, the enabled types keep their former value.
    if (pushService_.settings_) pushService_.enabledTypes_ = pushService_.settings_->types();
  }
  std::optional<Data> token = pushService_.deviceToken();
  Ref<NSError> error = pushService_.registrationError();
  // With neither a token nor an error prepared, the app counts as registered but hears nothing
  // back. If both are there, the token wins and the error is not delivered.
  if (!token && !error) return;
  Weak<UIApplication> weak = weakSelfAs<UIApplication>();
  DispatchQueue::main()->async([weak, token, error] {
    auto self = weak.lock();
    if (!self) return;
    if (token)
      self->deliverRemoteNotificationsDeviceToken(*token);
    else
      self->deliverRemoteNotificationsRegistrationError(error);
  });
}

// The stored settings are kept, so a later registerForRemoteNotifications enables the same types
// again.
void UIApplication::unregisterForRemoteNotifications() {
  requireMainThread("UIApplication::unregisterForRemoteNotifications");
  pushService_.record("unregister");
  std::lock_guard lock(pushService_.mutex_);
  pushService_.registered_ = false;
  pushService_.enabledTypes_ = 0;
}

void UIApplication::deliverRemoteNotificationsDeviceToken(const Data& deviceToken) {
  requireMainThread("UIApplication::deliverRemoteNotificationsDeviceToken");
  if (Ref<UIApplicationDelegate> delegate = delegate_)
    delegate->didRegisterForRemoteNotificationsWithDeviceToken(*this, deviceToken);
}

void UIApplication::deliverRemoteNotificationsRegistrationError(const Ref<NSError>& error) {
  requireMainThread("UIApplication::deliverRemoteNotificationsRegistrationError");
  if (Ref<UIApplicationDelegate> delegate = delegate_)
    delegate->didFailToRegisterForRemoteNotificationsWithError(*this, error);
}

void UIApplication::deliverRemoteNotification(const Value& userInfo, UIApplicationState state,
                                              std::function<void(UIBackgroundFetchResult)> completionHandler) {
  requireMainThread("UIApplication::deliverRemoteNotification");
  // Assigned directly, without becomeActive or resignActive, so no activity callback or
  // notification is sent. The delegate reads this state during its callback, and it remains after
  // the call.
  state_ = state;
  if (Ref<UIApplicationDelegate> delegate = delegate_)
    delegate->didReceiveRemoteNotification(*this, userInfo, std::move(completionHandler));
}

void UIApplication::deliverLocalNotification(const Ref<UILocalNotification>& notification, UIApplicationState state) {
  requireMainThread("UIApplication::deliverLocalNotification");
  state_ = state;
  if (Ref<UIApplicationDelegate> delegate = delegate_) delegate->didReceiveLocalNotification(*this, notification);
}

void UIApplication::deliverRemoteNotificationAction(const std::string& identifier, const Value& userInfo,
                                                    std::function<void()> completionHandler) {
  requireMainThread("UIApplication::deliverRemoteNotificationAction");
  Ref<UIApplicationDelegate> delegate = delegate_;
  // With a delegate, calling the handler becomes its duty. Without one, the handler is called here
  // so that whoever waits for it can go on.
  if (delegate)
    delegate->handleActionWithIdentifier(*this, identifier, userInfo, std::move(completionHandler));
  else if (completionHandler)
    completionHandler();
}

void UIApplication::deliverShortcutItem(const Ref<UIApplicationShortcutItem>& item,
                                        std::function<void(bool)> completionHandler) {
  requireMainThread("UIApplication::deliverShortcutItem");
  Ref<UIApplicationDelegate> delegate = delegate_;
  // Either case answers false at once, so the caller's handler is not left waiting.
  if (!delegate || systemMajorVersion() < 9) {
    if (completionHandler) completionHandler(false);
    return;
  }
  delegate->performActionForShortcutItem(*this, item, std::move(completionHandler));
}

bool UIApplication::deliverUserActivity(const Ref<NSUserActivity>& activity,
                                        UIApplicationDelegate::RestorationHandler restorationHandler) {
  requireMainThread("UIApplication::deliverUserActivity");
  Ref<UIApplicationDelegate> delegate = delegate_;
  // A missing delegate, a null activity and an older system all count as not continued, and the
  // restoration handler is not called.
  if (!delegate || !activity || systemMajorVersion() < 8) return false;
  return delegate->continueUserActivity(*this, activity, std::move(restorationHandler));
}

// The loop is entered again whenever run() returns without terminate() having been called. The
// delegate's answer to launching does not change this.
int UIApplicationMain(int /*argc*/, char* /*argv*/[], const UIApplicationDelegateFactory& delegateFactory,
                      const Value& launchOptions) {
  Ref<UIApplication> application = UIApplication::sharedApplication();
  application->launch(delegateFactory, launchOptions);
  while (!application->isTerminated()) RunLoop::main()->run();
  return 0;
}

// Replaces the whole set, so http and https must be listed again to stay answered. Names belong in
// lower case, because open and canOpen lower a URL's scheme before looking it up.
void UIApplicationOutsideWorld::setAnsweredSchemes(std::set<std::string> schemes) {
  std::lock_guard lock(mutex_);
  schemes_ = std::move(schemes);
}

bool UIApplicationOutsideWorld::answersScheme(const std::string& scheme) const {
  std::lock_guard lock(mutex_);
  return schemes_.contains(scheme);
}

namespace {

std::string schemeOf(const std::string& url) {
  const size_t colon = url.find(':');
  if (colon == std::string::npos || colon == 0) return {};
  std::string scheme = url.substr(0, colon);
  // The unsigned char parameter matters: tolower is undefined for negative values other than EOF,
  // which a plain char can hold.
  std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](unsigned char c) { return std::tolower(c); });
  return scheme;
}

}  // namespace

bool UIApplicationOutsideWorld::open(const std::string& url) {
  // Must come before the lock below: answersScheme locks the same mutex, which one thread cannot
  // lock twice.
  const bool answered = answersScheme(schemeOf(url));
  std::lock_guard lock(mutex_);
  if (answered) opened_.push_back(url);
  return answered;
}

bool UIApplicationOutsideWorld::canOpen(const std::string& url) {
  const bool answered = answersScheme(schemeOf(url));
  std::lock_guard lock(mutex_);
  queried_.push_back(url);
  return answered;
}

// Copies the list under the lock, so the caller can walk it while other threads open more URLs.
std::vector<std::string> UIApplicationOutsideWorld::openedURLs() const {
  std::lock_guard lock(mutex_);
  return opened_;
}

std::vector<std::string> UIApplicationOutsideWorld::queriedURLs() const {
  std::lock_guard lock(mutex_);
  return queried_;
}

void UIApplicationOutsideWorld::reset() {
  std::lock_guard lock(mutex_);
  // Repeats the initial value of schemes_ in the class; the two have to change together.
  schemes_ = {"http", "https"};
  opened_.clear();
  queried_.clear();
}

NetworkActivityIndicatorManager& NetworkActivityIndicatorManager::sharedManager() {
  static auto* manager = new NetworkActivityIndicatorManager();
  return *manager;
}

void NetworkActivityIndicatorManager::incrementActivityCount() {
  ++count_;
  update();
}

void NetworkActivityIndicatorManager::decrementActivityCount() {
  // Stops at zero, so a surplus decrement does not swallow the next request: from 0 it stays 0,
  // and the following increment gives 1.
  if (count_ > 0) --count_;
  update();
}

void NetworkActivityIndicatorManager::update() {
  // Counting goes on while the manager is disabled; the enabled flag is weighed here, when the
  // count is updated.
  UIApplication::sharedApplication()->setNetworkActivityIndicatorVisible(enabled_ && count_ > 0);
}
