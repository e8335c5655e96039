#pragma once

#include <functional>

#include "platform/uikit/UIViewController.h"

// Posted on the default centre with the controller as object and one user-info
// entry, ZKViewControllerAnimatedUserInfoKey (bool): the appearance call's
// animated flag. Will-be-presented comes before the platform's viewWillAppear
// of a controller being presented, pushed or added to a parent;
// was-presented before its viewDidAppear; will-be-dismissed after the
// platform's viewWillDisappear of a controller being dismissed, popped,
// removed or taken away under a dismissal; was-dismissed after its
// viewDidDisappear.
inline constexpr const char* ZKViewControllerWillBePresentedNotification = "ZKViewControllerWillBePresentedNotification";
inline constexpr const char* ZKViewControllerWasPresentedNotification = "ZKViewControllerWasPresentedNotification";
inline constexpr const char* ZKViewControllerWillBeDismissedNotification = "ZKViewControllerWillBeDismissedNotification";
inline constexpr const char* ZKViewControllerWasDismissedNotification = "ZKViewControllerWasDismissedNotification";
inline constexpr const char* ZKViewControllerAnimatedUserInfoKey = "ZKViewControllerAnimatedUserInfoKey";

// Controllers that start or stop work as they are presented and dismissed
// adopt this and override the steps; an override calls the base version,
// which keeps the presented state and posts the notification.
class ZKPresentationHooks {
 public:
  virtual ~ZKPresentationHooks() = default;
  virtual void zk_willBePresentedAnimated(bool animated);
  // The base marks the controller presented, then posts.
  virtual void zk_wasPresentedAnimated(bool animated);
  virtual void zk_willBeDismissedAnimated(bool animated);
  // The base marks the controller no longer presented, then posts.
  virtual void zk_wasDismissedAnimated(bool animated);
};

// Starts a view animation with the keyboard's duration and curve, runs
// `animations` inside it and hands `completion` (may be empty) the finished
// flag at its end. Does nothing once the controller is gone.
using ZKKeyboardAnimateHandler =
    std::function<void(const std::function<void()>& animations, std::function<void(bool finished)> completion)>;

// Controllers that follow the keyboard adopt this: between their will-appear
// and will-disappear steps, while the first responder is the controller or a
// view inside its view, they are told each new keyboard frame in their view's
// coordinates, their view already laid out.
class ZKKeyboardFollowing {
 public:
  virtual ~ZKKeyboardFollowing() = default;
  virtual void zk_keyboardWillChangeToFrame(CGRect frame, const ZKKeyboardAnimateHandler& animate) = 0;
};

// The presentation steps for any controller: its own overrides when it adopts
// ZKPresentationHooks, else the base behaviour.
void zk_willBePresentedAnimated(UIViewController& controller, bool animated);
void zk_wasPresentedAnimated(UIViewController& controller, bool animated);
void zk_willBeDismissedAnimated(UIViewController& controller, bool animated);
void zk_wasDismissedAnimated(UIViewController& controller, bool animated);

// From just before the platform's viewDidAppear until just before its viewDidDisappear.
bool zk_isOnScreen(const UIViewController& controller);
// From was-presented until was-dismissed.
bool zk_isPresented(const UIViewController& controller);
// While a dismissal started beneath the controller takes it away with the
// controllers above it.
bool zk_isBeingDismissedImplicitly(const UIViewController& controller);

// One step up: for a presented controller the presenting one (or the last
// controller its downward walk visits before this one); else the parent.
Ref<UIViewController> zk_ancestorViewController(UIViewController& controller);
// One step down: a navigation controller's top, a tab bar controller's
// selected controller, the child covering most of the bounds, else the
// presented controller.
Ref<UIViewController> zk_descendantViewController(UIViewController& controller);
// The last controllers of the full walks; nullptr when the first step finds none.
Ref<UIViewController> zk_farthestAncestorViewController(UIViewController& controller);
Ref<UIViewController> zk_farthestDescendantViewController(UIViewController& controller);
// Calls `visit` with every controller the walk reaches (not the start) until
// a step finds none or `visit` sets its stop flag.
using ZKViewControllerVisitor = std::function<void(UIViewController& controller, bool& stop)>;
void zk_enumerateAncestorViewControllers(UIViewController& controller, const ZKViewControllerVisitor& visit);
void zk_enumerateDescendantViewControllers(UIViewController& controller, const ZKViewControllerVisitor& visit);

// Loads the view when it is not loaded yet.
void zk_loadViewIfNeeded(UIViewController& controller);

// Takes the controller away the way it came, animated: popped when it was
// pushed onto a stack over another, else dismissed. Screens that some callers
// push and others present (a route by its address either way) leave by it.
// The completion (may be empty) runs once it has gone, or on the next turn of
// the main queue when it was neither pushed nor presented.
void popOrDismiss(UIViewController& controller, std::function<void()> completion = nullptr);

// Takes over the controllers' appearance and dismissal steps; ZKKitInstall
// calls it once.
void ZKViewControllerAdditionsInstall();
