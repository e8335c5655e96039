/*
 * Keeps child controllers as a stack and shows the last one under a navigation bar. Pushes, pops
 * and changes of the top controller go through transition, which updates the bar, slides or
 * custom-animates the two views, and then lets the caller's finish callback settle the list of
 * children. While that runs, transitioning_ makes further stack changes give up early. A drag from
 * the left edge starts an ordinary pop, but with popInteraction_ set, so the finger drives its
 * progress. The bar's items are derived from the children by showItemsUpTo.
 */
#include "platform/uikit/UINavigationController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"

namespace {

void warnNavigationMisuse(const char* message) { std::fprintf(stderr, "UINavigationController: %s\n", message); }

// A pan that only starts at the left edge of its view, and only when allowed.
// Moves shorter than this say nothing of their direction yet.
constexpr double kPopDirectionSlop = 2;

// Decides in two steps whether a touch may become a pop: touchesBegan checks where it starts,
// touchesMoved checks which way it goes. Failing early matters, because the content's own pans are
// made to wait for this recognizer.
class EdgePan : public UIPanGestureRecognizer {
 public:
  // Asked when the finger goes down, not when the pan is recognized. Left empty, it allows the
  // start.
  std::function<bool()> mayStart;
  void touchesBegan(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override {
    UIPanGestureRecognizer::touchesBegan(touches, event);
    // The counts match only when no earlier finger is being tracked, so the edge test applies to
    // the first touches and not to ones added later.
    if (state() != UIGestureRecognizerStatePossible || numberOfTouches() != touches.size()) return;
    if (locationInView(view()).x > UINavigationController::kPopEdgeWidth || (mayStart && !mayStart())) {
      setState(UIGestureRecognizerStateFailed);
      return;
    }
    // Taken without a view of reference, as is the later point in touchesMoved, so the two can be
    // subtracted.
    start_ = locationInView(nullptr);
    holdPansUnder(touches);
  }
  void touchesMoved(const std::vector<Ref<UITouch>>& touches, UIEvent* event) override {
    // Only a drag rightwards from the edge is a way back; anything else goes
    // to the content under the finger.
    if (state() == UIGestureRecognizerStatePossible) {
      const CGPoint now = locationInView(nullptr);
      const double dx = now.x - start_.x, dy = now.y - start_.y;
      // Checked before the base class sees the move, which could otherwise begin the pan. A move
      // of (1, 1) is about 1.4 long and stays undecided, (5, 3) goes on as a pan, and (3, 4) fails
      // because it is more vertical than horizontal.
      if (std::hypot(dx, dy) > kPopDirectionSlop && (dx <= 0 || std::fabs(dy) > dx)) {
        setState(UIGestureRecognizerStateFailed);
        return;
      }
    }
    UIPanGestureRecognizer::touchesMoved(touches, event);
  }

 private:
  // A drag from the edge goes back even over content that pans by itself (a
  // web page, a list): the pans under the finger wait until this one failed.
  void holdPansUnder(const std::vector<Ref<UITouch>>& touches) {
    Ref<UIGestureRecognizer> self = selfAs<UIGestureRecognizer>();
    // Climbs from the touched view and stops short of the view this recognizer is on.
    for (UIView* at = touches.front()->view(); at && at != view(); at = at->superview().get()) {
      for (const Ref<UIGestureRecognizer>& other : at->gestureRecognizers()) {
        if (!dynamic_cast<UIPanGestureRecognizer*>(other.get())) continue;
        // A recognizer met in an earlier touch already waits for this one, so the requirement is
        // added once. The list is weak so it does not keep content recognizers alive; an expired
        // entry locks to null and matches nothing.
        if (std::any_of(held_.begin(), held_.end(), [&](const Weak<UIGestureRecognizer>& h) { return h.lock() == other; }))
          continue;
        other->requireGestureRecognizerToFail(self);
        held_.push_back(other);
      }
    }
  }

  CGPoint start_ = CGPointZero;
  std::vector<Weak<UIGestureRecognizer>> held_;
};

// A pop released past half way, or flung rightwards, completes.
constexpr double kPopCompletionFraction = 0.5;
constexpr double kPopFlingSpeed = 300;

}  // namespace

// A null root gives an empty stack. No transition is needed, as the view is not loaded yet and
// loadView will show the root.
Ref<UINavigationController> UINavigationController::createWithRootViewController(const Ref<UIViewController>& root) {
  auto navigation = std::make_shared<UINavigationController>();
  if (root) {
    navigation->addChildViewController(root);
    root->didMoveToParentViewController(navigation.get());
  }
  return navigation;
}

Ref<UIViewController> UINavigationController::topViewController() const {
  return childViewControllers().empty() ? nullptr : childViewControllers().back();
}

Ref<UIViewController> UINavigationController::visibleViewController() const {
  Ref<UIViewController> top = topViewController();
  if (presentedViewController()) return presentedViewController();
  return top;
}

// Made on first use, so it can be configured before the view loads. The width is provisional:
// viewDidLayoutSubviews sets the real frame.
const Ref<UINavigationBar>& UINavigationController::navigationBar() {
  if (!bar_) bar_ = std::make_shared<UINavigationBar>(CGRectMake(0, 0, UIScreen::mainScreen()->bounds().size.width, kUINavigationBarHeight));
  return bar_;
}

void UINavigationController::setNavigationBarHidden(bool hidden) {
  barHidden_ = hidden;
  navigationBar()->setHidden(hidden);
  // Calling view() on an unloaded controller would load it just to mark it for layout.
  if (isViewLoaded()) view()->setNeedsLayout();
}

const Ref<UIPanGestureRecognizer>& UINavigationController::interactivePopGestureRecognizer() {
  if (popGesture_) return popGesture_;
  auto pan = std::make_shared<EdgePan>();
  // The controller owns the recognizer, so both callbacks hold the controller weakly to avoid a
  // cycle.
  Weak<UINavigationController> weak = weakSelfAs<UINavigationController>();
  pan->mayStart = [weak] {
    Ref<UINavigationController> self = weak.lock();
    return self && self->childViewControllers().size() > 1 && !self->transitioning_;
  };
  pan->setMaximumNumberOfTouches(1);
  pan->addTarget("pop", [weak](UIGestureRecognizer& g) {
    if (Ref<UINavigationController> self = weak.lock()) self->handlePopGesture(static_cast<UIPanGestureRecognizer&>(g));
  });
  popGesture_ = pan;
  return popGesture_;
}

void UINavigationController::handlePopGesture(UIPanGestureRecognizer& pan) {
  requireMainThread("UINavigationController::handlePopGesture");
  const Ref<UIView>& root = view();
  // Keeps the division below valid while the view has no width. Dragging 80 points on a view 320
  // wide gives 0.25; a drag to the left is clamped to 0.
  double width = std::max(1.0, root->bounds().size.width);
  double fraction = std::clamp(pan.translationInView(root.get()).x / width, 0.0, 1.0);
  switch (pan.state()) {
    case UIGestureRecognizerStateBegan:
      // Must be set before the pop, because transition picks it up while setting itself up. If the
      // pop is refused it is dropped again, and the later states then do nothing.
      popInteraction_ = std::make_shared<UIPercentDrivenInteractiveTransition>();
      if (!popViewControllerAnimated(true)) popInteraction_ = nullptr;
      break;
    case UIGestureRecognizerStateChanged:
      if (popInteraction_) popInteraction_->updateInteractiveTransition(fraction);
      break;
    case UIGestureRecognizerStateEnded:
    case UIGestureRecognizerStateCancelled: {
      if (!popInteraction_) break;
      double speed = pan.velocityInView(root.get()).x;
      // With the finger at rest, 0.6 of the width completes and exactly 0.5 does not. A fling at
      // 400 completes from 0.1, while any leftward speed cancels even at 0.9. A cancelled gesture
      // never completes the pop.
      bool complete = pan.state() == UIGestureRecognizerStateEnded &&
                      (speed > kPopFlingSpeed || (fraction > kPopCompletionFraction && speed >= 0));
      if (complete) popInteraction_->finishInteractiveTransition();
      else popInteraction_->cancelInteractiveTransition();
      break;
    }
    default:
      break;
  }
}

// Reached from UINavigationBar::tapBackButton. Answering true would make the bar pop a second item
// after showItemsUpTo has already removed one.
bool UINavigationController::shouldPopItem(UINavigationBar&, UINavigationItem&) {
  popViewControllerAnimated(true);
  return false;  // the pop moves the bar's items itself
}

// `top` need not be the last child. During a pop from B to A, B is still a child, yet the list
// stops at A, so the bar drops one item. If `top` is null or not a child, all children are listed.
void UINavigationController::showItemsUpTo(const UIViewController* top) {
  std::vector<Ref<UINavigationItem>> items;
  for (const Ref<UIViewController>& c : childViewControllers()) {
    items.push_back(c->navigationItem());
    if (c.get() == top) break;
  }
  const Ref<UINavigationBar>& bar = navigationBar();
  const std::vector<Ref<UINavigationItem>>& shown = bar->items();
  // A push or a pop moves one item, whatever the depth of the stack.
  if (items.size() == shown.size() + 1 && std::equal(shown.begin(), shown.end(), items.begin())) {
    return bar->pushNavigationItem(items.back());
  }
  if (items.size() + 1 == shown.size() && std::equal(items.begin(), items.end(), shown.begin())) {
    // The bar refuses to pop its last item and returns null; the empty list then goes through
    // setItems below.
    if (bar->popNavigationItemAnimated(false)) return;
  }
  // An unchanged list leaves the bar alone and spares it a rebuild.
  if (items != shown) bar->setItems(std::move(items));
}

void UINavigationController::loadView() {
  Ref<UIView> root = UIView::create(UIScreen::mainScreen()->bounds());
  root->setBackgroundColor(UIColor::whiteColor());
  // Sliding views start or end up to a full width outside the bounds, and clipping hides that
  // part.
  root->setClipsToBounds(true);
  setView(root);
  root->addSubview(navigationBar());
  // The bar keeps its delegate weakly, so the controller owning the bar makes no cycle. bar_ can
  // be used directly from here on because navigationBar() made it just above.
  bar_->setDelegate(std::static_pointer_cast<UINavigationBarDelegate>(selfAs<UINavigationController>()));
  root->addGestureRecognizer(interactivePopGestureRecognizer());
  showItemsUpTo(topViewController().get());
  if (Ref<UIViewController> top = topViewController()) {
    top->view()->setFrame(contentFrame());
    root->insertSubviewBelowSubview(top->view(), bar_.get());
  }
}

// Reads the bar's current frame, so the bar must be placed first. With the bar at y 20 and 44
// high, a 320 by 480 view leaves (0, 64, 320, 416).
CGRect UINavigationController::contentFrame() {
  const Ref<UIView>& root = view();
  CGRect bounds = root->bounds();
  if (barHidden_) return bounds;
  return CGRectMake(0, CGRectGetMaxY(bar_->frame()), bounds.size.width, bounds.size.height - CGRectGetMaxY(bar_->frame()));
}

void UINavigationController::viewDidLayoutSubviews() {
  const Ref<UIView>& root = view();
  // The bar sits below the status bar when the view reaches the top of the screen.
  double top = 0;
  Ref<UIApplication> app = UIApplication::sharedApplication();
  const double statusBarHeight = CGRectGetHeight(app->statusBarFrame());
  // Compares the view's top in window coordinates. With a status bar 20 high, a view at y 0 moves
  // its bar down to 20, while one starting at y 100 keeps it at 0.
  if (root->window() && statusBarHeight > 0 && root->convertPointToView({0, 0}, nullptr).y < statusBarHeight) {
    top = statusBarHeight;
  }
  bar_->setFrame(CGRectMake(0, top, root->bounds().size.width, kUINavigationBarHeight));
  // During a transition the animation owns the frames, and setting one here would make the sliding
  // view jump. transition sets the final frame itself.
  if (Ref<UIViewController> shown = topViewController(); shown && !transitioning_) shown->view()->setFrame(contentFrame());
}

// Names the top controller alone, because the ones beneath it have had their views taken off the
// screen.
std::vector<Ref<UIViewController>> UINavigationController::childrenForAppearance() const {
  Ref<UIViewController> top = topViewController();
  if (!top) return {};
  return {top};
}

// `from` may be null, as on the first push to an empty stack, but `to` may not. `finish` receives
// true when the change went through and false when it was cancelled, and it is where callers add
// or remove children for good. The callbacks hold `self` strongly, so the controller lives until
// they are released.
void UINavigationController::transition(const Ref<UIViewController>& from, const Ref<UIViewController>& to,
                                        UINavigationControllerOperation operation, bool animated,
                                        std::function<void(bool)> finish) {
  Ref<UINavigationController> self = selfAs<UINavigationController>();
  Ref<UINavigationControllerDelegate> delegate = delegate_.lock();
  if (delegate) delegate->willShowViewController(*self, *to, animated);
  // The bar changes at the start rather than at the end; a cancelled transition gets the old items
  // back in `after`.
  if (isViewLoaded()) showItemsUpTo(to.get());
  if (!isViewLoaded()) {
    // Nothing is on screen: the stack changes, the views come with the view.
    if (finish) finish(true);
    if (delegate) delegate->didShowViewController(*self, *to, animated);
    return;
  }
  transitioning_ = true;
  UIViewControllerTransition t;
  t.container = view();
  t.from = from;
  t.to = to;
  if (isAppeared()) {
    t.going = {from};
    t.coming = {to};
  }
  t.goingDidFirst = true;
  t.animated = animated;
  // A custom animator needs both controllers, and the delegate is asked for an interaction only if
  // it supplied an animator.
  if (delegate && from && to) {
    t.animator = delegate->animationControllerForOperation(*self, operation, *from, *to);
    if (t.animator) t.interaction = delegate->interactionControllerForAnimationController(*self, *t.animator);
  }
  // An interaction from the delegate wins over the edge drag's. After a tap on the back button
  // popInteraction_ is null, so that pop runs by itself.
  if (!t.interaction && operation == UINavigationControllerOperationPop && popInteraction_) t.interaction = popInteraction_;
  CGRect content = contentFrame();
  double width = content.size.width;
  bool push = operation == UINavigationControllerOperationPush;
  // A custom animator finds the incoming view already at its final frame; only the default slide
  // starts it to one side.
  bool slides = animated && !t.animator;
  t.prepare = [=](UIViewControllerContextTransitioning& context) {
    const Ref<UIView>& toView = to->view();
    // On a width of 320 a pushed view starts at x 320, and a view revealed by a pop starts at -96,
    // so it travels less than the view above it.
    toView->setFrame(slides ? CGRectOffset(content, push ? width : -width * 0.3, 0) : content);
    // A pushed view goes over the old one, just under the bar. A popped-to view goes beneath the
    // old one, which slides away and uncovers it.
    if (push || !from) self->view()->insertSubviewBelowSubview(toView, self->bar_.get());
    else self->view()->insertSubviewBelowSubview(toView, from->view().get());
    context.setViews(from ? from->view() : nullptr, toView);
    CGRect fromFinal = CGRectOffset(content, push ? -width * 0.3 : width, 0);
    context.setFrames(content, fromFinal, toView->frame(), content);
  };
  t.defaultAnimation = [=](UIViewControllerContextTransitioning& context) {
    UIViewControllerTransition::animateAndComplete(context, kTransitionDuration, UIViewAnimationOptionCurveEaseInOut, [&] {
      to->view()->setFrame(content);
      if (from) from->view()->setFrame(CGRectOffset(content, push ? -width * 0.3 : width, 0));
    });
  };
  // Takes the losing view off and puts frames back to the content area, so a view that slid aside
  // is not still offset when it is next shown.
  t.finish = [=](bool didComplete) {
    if (didComplete) {
      if (from) {
        from->view()->removeFromSuperview();
        from->view()->setFrame(content);
      }
      to->view()->setFrame(content);
    } else {
      to->view()->removeFromSuperview();
      if (from) from->view()->setFrame(content);
    }
  };
  t.after = [=](bool didComplete) {
    // Cleared before `finish`, whose callbacks into the controllers may want to push or pop again
    // and would otherwise be refused.
    self->transitioning_ = false;
    self->popInteraction_ = nullptr;
    if (finish) finish(didComplete);
    // Must follow `finish`, which decides the children. After a cancelled pop the old controller
    // is still on top, so its item returns to the bar.
    self->showItemsUpTo(self->topViewController().get());
    if (didComplete && delegate) delegate->didShowViewController(*self, *to, animated);
    self->setNeedsStatusBarAppearanceUpdate();
  };
  t.run();
}

void UINavigationController::pushViewController(const Ref<UIViewController>& controller, bool animated) {
  requireMainThread("UINavigationController::pushViewController");
  if (!controller || controller->parentViewController() || controller->presentingViewController()) {
    warnNavigationMisuse("cannot push a controller that is already shown");
    return;
  }
  if (transitioning_) {
    warnNavigationMisuse("cannot push while a transition is under way");
    return;
  }
  // Read before the child is added, since from then on the new controller is the top one.
  Ref<UIViewController> from = topViewController();
  addChildViewController(controller);
  controller->setMovingToParent(true);
  Ref<UINavigationController> self = selfAs<UINavigationController>();
  // A cancelled push is undone here by taking the new child out again.
  transition(from, controller, UINavigationControllerOperationPush, animated, [controller, self, from](bool done) {
    controller->setMovingToParent(false);
    if (done) {
      controller->didMoveToParentViewController(self.get());
      return;
    }
    controller->willMoveToParentViewController(nullptr);
    controller->removeFromParentViewController();
  });
}

// The popped controller stays a child until the transition completes, and stays for good if an
// edge drag is cancelled. It is returned right away, so a non-null result means the pop started,
// not that it ended.
Ref<UIViewController> UINavigationController::popViewControllerAnimated(bool animated) {
  requireMainThread("UINavigationController::popViewControllerAnimated");
  if (childViewControllers().size() < 2) return nullptr;
  if (transitioning_) {
    warnNavigationMisuse("cannot pop while a transition is under way");
    return nullptr;
  }
  Ref<UIViewController> from = topViewController();
  Ref<UIViewController> to = childViewControllers()[childViewControllers().size() - 2];
  from->willMoveToParentViewController(nullptr);
  from->setMovingFromParent(true);
  transition(from, to, UINavigationControllerOperationPop, animated, [from](bool done) {
    from->setMovingFromParent(false);
    if (done) from->removeFromParentViewController();
  });
  return from;
}

std::vector<Ref<UIViewController>> UINavigationController::popToViewController(const UIViewController* target,
                                                                                bool animated) {
  requireMainThread("UINavigationController::popToViewController");
  const auto& stack = childViewControllers();
  auto it = std::find_if(stack.begin(), stack.end(), [&](const Ref<UIViewController>& c) { return c.get() == target; });
  // An unknown target, one already on top, or a running transition changes nothing and gives an
  // empty list.
  if (it == stack.end() || it + 1 == stack.end() || transitioning_) return {};
  // Copied first, because `stack` refers to the live list of children, which the loop below
  // shrinks. For A, B, C, D with target A this holds B, C, D; B and C leave at once.
  std::vector<Ref<UIViewController>> popped(it + 1, stack.end());
  // The controllers between leave without being shown; the top one is popped.
  for (size_t i = 0; i + 1 < popped.size(); ++i) {
    popped[i]->willMoveToParentViewController(nullptr);
    // Asking an unloaded controller for its view would load it only to remove it.
    if (popped[i]->isViewLoaded()) popped[i]->view()->removeFromSuperview();
    popped[i]->removeFromParentViewController();
  }
  // With the ones between gone, the target is directly under the top, so a plain pop lands on it.
  popViewControllerAnimated(animated);
  return popped;
}

std::vector<Ref<UIViewController>> UINavigationController::popToRootViewControllerAnimated(bool animated) {
  requireMainThread("UINavigationController::popToRootViewControllerAnimated");
  if (childViewControllers().empty()) return {};
  return popToViewController(childViewControllers().front().get(), animated);
}

// Works in two stages: new controllers are added and unwanted ones dropped, except the one now
// shown, and then `reorder` fixes the final list once the transition is over. An empty list, or a
// call during a transition, is ignored.
void UINavigationController::setViewControllers(const std::vector<Ref<UIViewController>>& controllers, bool animated) {
  requireMainThread("UINavigationController::setViewControllers");
  if (transitioning_ || controllers.empty()) return;
  Ref<UIViewController> from = topViewController();
  // A copy, because the loop removes children while going through it.
  std::vector<Ref<UIViewController>> old = childViewControllers();
  for (const Ref<UIViewController>& c : old) {
    if (std::find(controllers.begin(), controllers.end(), c) != controllers.end()) continue;
    if (c == from) continue;  // leaves through the transition
    c->willMoveToParentViewController(nullptr);
    if (c->isViewLoaded()) c->view()->removeFromSuperview();
    c->removeFromParentViewController();
  }
  // Keep `from` in the stack until the transition ends, then reorder.
  for (const Ref<UIViewController>& c : controllers) {
    if (c->parentViewController() != this) {
      addChildViewController(c);
      c->didMoveToParentViewController(this);
    }
  }
  Ref<UIViewController> to = controllers.back();
  Ref<UINavigationController> self = selfAs<UINavigationController>();
  auto reorder = [self, controllers, from](bool) {
    // Children become exactly the given list, in its order.
    for (const Ref<UIViewController>& c : std::vector<Ref<UIViewController>>(self->childViewControllers())) {
      if (std::find(controllers.begin(), controllers.end(), c) == controllers.end()) {
        c->willMoveToParentViewController(nullptr);
        c->removeFromParentViewController();
      }
    }
    // Taking each child out and adding it at the end sorts the list. With children A, C and the
    // wanted order C, A, moving C leaves A, C and moving A gives C, A.
    for (const Ref<UIViewController>& c : controllers) {
      c->willMoveToParentViewController(nullptr);
      c->removeFromParentViewController();
      self->addChildViewController(c);
      c->didMoveToParentViewController(self.get());
    }
    // Needed for the path below that skips transition, where nothing else would update the bar.
    if (self->isViewLoaded()) self->showItemsUpTo(self->topViewController().get());
  };
  // The same controller stays on top, so only the list beneath it changes: there is no animation,
  // and the delegate is not told.
  if (from == to) return reorder(true);
  // Runs as a push even when the new top was lower in the old stack, so the default slide brings
  // it in from the right.
  transition(from, to, UINavigationControllerOperationPush, animated, reorder);
}
