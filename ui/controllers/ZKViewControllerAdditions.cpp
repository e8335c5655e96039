/*
 * Tracks when controllers appear, get presented and get dismissed, and finds neighbours in the
 * controller hierarchy. The installed steps wrap the platform's appearance and dismissal methods:
 * they update a per-controller record in a side table, call the presentation hooks, which post
 * notifications, and start or stop keyboard tracking. Dismissal uses the descendant walk to mark
 * controllers that go away along with the one in front, and the disappearance steps read that
 * mark. All walks share one loop that repeats a single step, up or down, until it finds no further
 * controller.
 */
#include "ui/controllers/ZKViewControllerAdditions.h"

#include <memory>
#include <vector>

#include "foundation/ZKDeviceModel.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/CATransaction.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "platform/uikit/UIWindow.h"
#include "ui/ZKResponderAdditions.h"
#include "ui/ZKSideTable.h"

namespace {

// Stops a keyboard observation when dropped, also with its controller.
struct KeyboardObservation {
  explicit KeyboardObservation(Ref<NSObject> token) : token(std::move(token)) {}
  ~KeyboardObservation() { NSNotificationCenter::defaultCenter()->removeObserver(token.get()); }
  // A copy's destructor would remove the observer while the other object still counts on it.
  KeyboardObservation(const KeyboardObservation&) = delete;
  KeyboardObservation& operator=(const KeyboardObservation&) = delete;
  Ref<NSObject> token;
};

// What the steps below remember about one controller. A controller without an entry reads as false
// for all three flags.
struct ControllerState {
  bool onScreen = false;
  bool presented = false;
  bool beingDismissedImplicitly = false;
  std::unique_ptr<KeyboardObservation> keyboard;
};

ZKSideTable<ControllerState>& states() {
  static ZKSideTable<ControllerState> table;
  return table;
}

template <class F>
void change(UIViewController& controller, F&& apply) {
  states().with(controller, [&](ControllerState& state) { apply(state); });
}

// Separates a real arrival from a mere reappearance: a controller uncovered when the one above it
// is popped appears again with neither flag set, and no presentation is reported for it.
bool isComing(const UIViewController& c) { return c.isBeingPresented() || c.isMovingToParentViewController(); }

// The last test catches controllers that leave because one beneath them dismissed its whole chain;
// dismiss() sets that mark before the platform begins.
bool isGoing(const UIViewController& c) {
  return c.isBeingDismissed() || c.isMovingFromParentViewController() || zk_isBeingDismissedImplicitly(c);
}

void post(const char* name, UIViewController& controller, bool animated) {
  NSNotificationCenter::defaultCenter()->postNotificationName(
      name, controller.selfAs<UIViewController>(), Value::dictionary({{ZKViewControllerAnimatedUserInfoKey, animated}}));
}

void postWillBePresented(UIViewController& c, bool animated) {
  post(ZKViewControllerWillBePresentedNotification, c, animated);
}

void postWasPresented(UIViewController& c, bool animated) {
  // The flag changes before the notification goes out, so an observer asking zk_isPresented
  // already gets the new answer; postWasDismissed keeps the same order.
  change(c, [](ControllerState& s) { s.presented = true; });
  post(ZKViewControllerWasPresentedNotification, c, animated);
}

void postWillBeDismissed(UIViewController& c, bool animated) {
  post(ZKViewControllerWillBeDismissedNotification, c, animated);
}

void postWasDismissed(UIViewController& c, bool animated) {
  change(c, [](ControllerState& s) { s.presented = false; });
  post(ZKViewControllerWasDismissedNotification, c, animated);
}

// --- Keyboard ---

void keyboardWillChangeFrame(const Weak<UIViewController>& weak, const NSNotification& notification) {
  Ref<UIViewController> controller = weak.lock();
  // If the controller is gone, the cast of a null pointer gives null too, so this one check covers
  // both a dead controller and one that does not follow the keyboard.
  auto* follower = dynamic_cast<ZKKeyboardFollowing*>(controller.get());
  if (!follower) return;
  Ref<UIResponder> responder = zk_firstResponder();
  if (!responder) return;
  const Ref<UIView>& view = controller->view();
  // The keyboard concerns this controller just when the controller itself or a view inside its own
  // view has the focus; a text field elsewhere on the screen is ignored.
  if (responder != controller) {
    auto* responderView = dynamic_cast<UIView*>(responder.get());
    if (!responderView || !responderView->isDescendantOfView(view.get())) return;
  }
  const Value& info = notification.userInfo();
  const std::string* endText = info[UIKeyboardFrameEndUserInfoKey].stringIf();
  CGRect onScreen = endText ? CGRectFromString(*endText) : CGRectZero;
  const double duration = info[UIKeyboardAnimationDurationUserInfoKey].asDouble();
  const auto curve = UIViewAnimationCurve(info[UIKeyboardAnimationCurveUserInfoKey].asInt64());

  CGRect inWindow = onScreen;
  // The keyboard's frame comes in screen coordinates, while the conversion below, given no source
  // view, expects the window's. For a window placed at y 20, a keyboard at y 480 becomes y 460.
  if (UIWindow* window = view->window()) {
    inWindow = CGRectOffset(onScreen, -window->frame().origin.x, -window->frame().origin.y);
  }
  const CGRect frame = view->convertRectFromView(inWindow, nullptr);
  // Changes still pending would otherwise join the keyboard's animation.
  view->layoutIfNeeded();
  // The follower gets the frame and a function that animates in step with the keyboard; nothing
  // moves until it calls that function. The function holds the controller weakly, so a stored copy
  // does not keep it alive, and once the controller is gone neither the animations nor the
  // completion run.
  follower->zk_keyboardWillChangeToFrame(
      frame, [weak, duration, curve](const std::function<void()>& animations, std::function<void(bool)> completion) {
        if (weak.expired()) return;
        // Duration, curve and stop handler apply to the block opened here, so they are set before
        // animations() makes its changes. Changes made before this line or after the commit are
        // not part of the block.
        UIView::beginAnimations(std::nullopt, nullptr);
        UIView::setAnimationDuration(duration);
        UIView::setAnimationCurve(curve);
        UIView::setAnimationDidStopHandler(
            [completion = std::move(completion)](const std::optional<std::string>&, bool finished, const void*) {
              if (completion) completion(finished);
            });
        if (animations) animations();
        UIView::commitAnimations();
      });
}

void startFollowingKeyboard(UIViewController& controller) {
  // Loads the view if necessary and settles its layout before the first keyboard change can
  // arrive.
  controller.view()->layoutIfNeeded();
  Weak<UIViewController> weak = controller.weakSelfAs<UIViewController>();
  Ref<NSObject> token = NSNotificationCenter::defaultCenter()->addObserverForName(
      UIKeyboardWillChangeFrameNotification, nullptr, nullptr,
      [weak](const Ref<NSNotification>& notification) { keyboardWillChangeFrame(weak, *notification); });
  // The new observation is complete before the swap. Afterwards this local holds the earlier one,
  // if any, and its destructor removes that observer once the access to the table is over.
  auto observation = std::make_unique<KeyboardObservation>(std::move(token));
  // A second will-appear without a will-disappear keeps one observation.
  change(controller, [&](ControllerState& s) { std::swap(s.keyboard, observation); });
}

// Swaps an empty pointer in, so the observer is removed when the local goes out of scope, after
// the table access has ended. If nothing was observed, two empty pointers change places.
void stopFollowingKeyboard(UIViewController& controller) {
  std::unique_ptr<KeyboardObservation> observation;
  change(controller, [&](ControllerState& s) { std::swap(s.keyboard, observation); });
}

// --- The platform's steps ---

void viewWillAppear(UIViewController& c, bool animated, const std::function<void()>& original) {
  // On the way in, tracking and the will-be-presented hook come before the platform's own method;
  // viewWillDisappear mirrors this, with the platform's method first and the end of tracking last.
  if (dynamic_cast<ZKKeyboardFollowing*>(&c)) startFollowingKeyboard(c);
  if (isComing(c)) zk_willBePresentedAnimated(c, animated);
  original();
}

// On a first appearance the was-presented hook still finds zk_isOnScreen false, while the
// controller's own viewDidAppear already finds it true.
void viewDidAppear(UIViewController& c, bool animated, const std::function<void()>& original) {
  if (isComing(c)) zk_wasPresentedAnimated(c, animated);
  change(c, [](ControllerState& s) { s.onScreen = true; });
  original();
}

void viewWillDisappear(UIViewController& c, bool animated, const std::function<void()>& original) {
  original();
  if (isGoing(c)) zk_willBeDismissedAnimated(c, animated);
  if (dynamic_cast<ZKKeyboardFollowing*>(&c)) stopFollowingKeyboard(c);
}

// The controller's own method sees zk_isOnScreen false but, if it had been presented,
// zk_isPresented still true; that flag falls in the was-dismissed hook, which runs last.
void viewDidDisappear(UIViewController& c, bool animated, const std::function<void()>& original) {
  change(c, [](ControllerState& s) { s.onScreen = false; });
  original();
  if (isGoing(c)) zk_wasDismissedAnimated(c, animated);
}

void setImplicitly(const std::vector<Ref<UIViewController>>& controllers, bool value) {
  for (auto it = controllers.rbegin(); it != controllers.rend(); ++it) {
    change(**it, [value](ControllerState& s) { s.beingDismissedImplicitly = value; });
  }
}

// Marks the controllers that vanish without being dismissed by name. If A presents B and B
// presents C, dismissing from A collects B and C, leaves C to the platform's own flag and marks B.
// With fewer than two descendants nobody is in between, and the call goes straight through.
void dismiss(UIViewController& c, bool animated, std::function<void()> completion,
             const std::function<void(bool, std::function<void()>)>& original) {
  std::vector<Ref<UIViewController>> descendants;
  zk_enumerateDescendantViewControllers(
      c, [&](UIViewController& d, bool&) { descendants.push_back(d.selfAs<UIViewController>()); });
  if (descendants.size() < 2) return original(animated, std::move(completion));
  // The front-most one the platform itself reports as being dismissed.
  descendants.pop_back();
  // Must come before the dismissal starts, since the disappearance steps it triggers read the mark
  // through isGoing.
  setImplicitly(descendants, true);
  // The captured list keeps the controllers alive until the marks are cleared, and they are
  // cleared before the caller's completion runs, so that code no longer sees them.
  original(animated, [descendants, completion = std::move(completion)] {
    setImplicitly(descendants, false);
    if (completion) completion();
  });
}

// --- Walks ---

Ref<UIViewController> largestVisibleChild(UIViewController& controller) {
  // A walk never loads views: children of an unloaded view are not visible.
  if (!controller.isViewLoaded()) return nullptr;
  const Ref<UIView>& view = controller.view();
  const CGRect bounds = view->bounds();
  Ref<UIViewController> best;
  // Starts below zero so that a child with a visible area of 0 can still be chosen when no other
  // has more.
  double bestArea = -1;
  for (const Ref<UIViewController>& child : controller.childViewControllers()) {
    // Being a child is not enough: a container may keep controllers whose views are not currently
    // in its hierarchy, and those are passed over.
    if (!child->isViewLoaded() || !child->view()->isDescendantOfView(view.get())) continue;
    const Ref<UIView>& childView = child->view();
    CGRect frame = childView->superview() ? childView->superview()->convertRectToView(childView->frame(), view.get())
                                          : childView->frame();
    if (!CGRectIntersectsRect(frame, bounds)) continue;
    // Just the part inside the bounds counts. In a 320 by 480 view, a child of 320 by 400 at y 100
    // shows 320 by 380, an area of 121600, and wins over a bar of 320 by 100 with 32000.
    CGRect visible = CGRectIntersection(frame, bounds);
    const double area = visible.size.width * visible.size.height;
    // Equal areas keep the earlier child.
    if (area > bestArea) {
      best = child;
      bestArea = area;
    }
  }
  return best;
}

// The start itself is not visited. The next step is taken after the visitor returns, so changes it
// makes to the hierarchy affect where the walk goes; setting stop ends the walk before another
// step.
void walk(UIViewController& start, Ref<UIViewController> (*step)(UIViewController&), const ZKViewControllerVisitor& visit) {
  bool stop = false;
  for (Ref<UIViewController> next = step(start); next; next = step(*next)) {
    visit(*next, stop);
    if (stop) return;
  }
}

// Null when the first step already finds nobody; the start is not returned in its place.
Ref<UIViewController> farthest(UIViewController& start, Ref<UIViewController> (*step)(UIViewController&)) {
  Ref<UIViewController> last;
  walk(start, step, [&](UIViewController& c, bool&) { last = c.selfAs<UIViewController>(); });
  return last;
}

}  // namespace

// --- Hooks ---

void ZKPresentationHooks::zk_willBePresentedAnimated(bool animated) {
  // The hooks class is a mix-in that is not itself a controller, so this casts across to the
  // controller side of the same object. On an object that is no controller the hook does nothing.
  if (auto* c = dynamic_cast<UIViewController*>(this)) postWillBePresented(*c, animated);
}

void ZKPresentationHooks::zk_wasPresentedAnimated(bool animated) {
  if (auto* c = dynamic_cast<UIViewController*>(this)) postWasPresented(*c, animated);
}

void ZKPresentationHooks::zk_willBeDismissedAnimated(bool animated) {
  if (auto* c = dynamic_cast<UIViewController*>(this)) postWillBeDismissed(*c, animated);
}

void ZKPresentationHooks::zk_wasDismissedAnimated(bool animated) {
  if (auto* c = dynamic_cast<UIViewController*>(this)) postWasDismissed(*c, animated);
}

// A controller with the mix-in gets the virtual call, so a subclass can override it; others get
// the default directly. An override has to call the base version, or the notification is not
// posted and, for the two "was" hooks, the presented flag does not change.
void zk_willBePresentedAnimated(UIViewController& controller, bool animated) {
  if (auto* hooks = dynamic_cast<ZKPresentationHooks*>(&controller)) return hooks->zk_willBePresentedAnimated(animated);
  postWillBePresented(controller, animated);
}

void zk_wasPresentedAnimated(UIViewController& controller, bool animated) {
  if (auto* hooks = dynamic_cast<ZKPresentationHooks*>(&controller)) return hooks->zk_wasPresentedAnimated(animated);
  postWasPresented(controller, animated);
}

void zk_willBeDismissedAnimated(UIViewController& controller, bool animated) {
  if (auto* hooks = dynamic_cast<ZKPresentationHooks*>(&controller)) return hooks->zk_willBeDismissedAnimated(animated);
  postWillBeDismissed(controller, animated);
}

void zk_wasDismissedAnimated(UIViewController& controller, bool animated) {
  if (auto* hooks = dynamic_cast<ZKPresentationHooks*>(&controller)) return hooks->zk_wasDismissedAnimated(animated);
  postWasDismissed(controller, animated);
}

// --- State ---

bool zk_isOnScreen(const UIViewController& controller) {
  return states().read(controller, false, [](const ControllerState& s) { return s.onScreen; });
}

bool zk_isPresented(const UIViewController& controller) {
  return states().read(controller, false, [](const ControllerState& s) { return s.presented; });
}

bool zk_isBeingDismissedImplicitly(const UIViewController& controller) {
  return states().read(controller, false, [](const ControllerState& s) { return s.beingDismissedImplicitly; });
}

// --- Walks ---

Ref<UIViewController> zk_descendantViewController(UIViewController& controller) {
  // The order decides which way the walk goes down: the top of a stack or the selected tab comes
  // first, then the most visible child, and a presented controller last. One presented over a
  // container is therefore reached through the container's contents, not directly from it. An
  // empty stack gives null and ends the walk.
  if (auto* navigation = dynamic_cast<UINavigationController*>(&controller)) return navigation->topViewController();
  if (auto* tabs = dynamic_cast<UITabBarController*>(&controller)) return tabs->selectedViewController();
  if (!controller.childViewControllers().empty()) {
    if (Ref<UIViewController> child = largestVisibleChild(controller)) return child;
  }
  return controller.presentedViewController();
}

Ref<UIViewController> zk_ancestorViewController(UIViewController& controller) {
  Ref<UIViewController> presenting = controller.presentingViewController();
  // Without a presenter the way up is the parent, or null at the root, where an upward walk ends.
  if (!presenting) {
    UIViewController* parent = controller.parentViewController();
    return parent ? parent->selfAs<UIViewController>() : nullptr;
  }
  if (presenting->childViewControllers().empty()) return presenting;
  // The last controller visited before this one, the farthest when the walk
  // never meets it, and the presenting controller itself when it meets it at once.
  Ref<UIViewController> before = presenting;
  // For a root with a page as its child that presents a sheet, the walk down meets the page and
  // then the sheet, so the sheet's ancestor is the page and not the root. This keeps the upward
  // walk in line with the downward one.
  zk_enumerateDescendantViewControllers(*presenting, [&](UIViewController& c, bool& stop) {
    if (&c == &controller) {
      stop = true;
    } else {
      before = c.selfAs<UIViewController>();
    }
  });
  return before;
}

void zk_enumerateAncestorViewControllers(UIViewController& controller, const ZKViewControllerVisitor& visit) {
  walk(controller, zk_ancestorViewController, visit);
}

void zk_enumerateDescendantViewControllers(UIViewController& controller, const ZKViewControllerVisitor& visit) {
  walk(controller, zk_descendantViewController, visit);
}

Ref<UIViewController> zk_farthestAncestorViewController(UIViewController& controller) {
  return farthest(controller, zk_ancestorViewController);
}

Ref<UIViewController> zk_farthestDescendantViewController(UIViewController& controller) {
  return farthest(controller, zk_descendantViewController);
}

void zk_loadViewIfNeeded(UIViewController& controller) {
  if (controller.isViewLoaded()) return;
  // Systems before 9.0 have no loader of their own; reading the view loads it.
  if (zk_isSystemVersionAtLeast("9.0")) {
    controller.loadViewIfNeeded();
  } else {
    controller.view();
  }
}

void popOrDismiss(UIViewController& controller, std::function<void()> completion) {
  UINavigationController* navigation = controller.navigationController();
  // The first controller of a stack cannot be popped, so it is dismissed, as is a controller
  // outside a navigation stack.
  if (navigation && navigation->viewControllers().size() > 1 && navigation->viewControllers().front().get() != &controller) {
    // A pop takes no completion of its own, so a transaction supplies it. The block is set before
    // the pop so that it covers the animations the pop adds, and runs when they have ended.
    CATransaction::begin();
    CATransaction::setCompletionBlock(std::move(completion));
    navigation->popViewControllerAnimated(true);
    CATransaction::commit();
  } else {
    controller.dismissViewControllerAnimated(true, std::move(completion));
  }
}

// Connects the steps above to the platform. Until this has run, appearances and dismissals leave
// no trace in the side table, so the state functions answer false, and keyboard tracking does not
// start.
void ZKViewControllerAdditionsInstall() {
  UIViewController::installHooks({viewWillAppear, viewDidAppear, viewWillDisappear, viewDidDisappear, dismiss});
}
