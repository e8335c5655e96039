/*
 * Holds the state of one transition between two controllers and sees that it ends once.
 * startAnimations hands the context to the stored function, which moves the views; the interactive
 * calls only record progress and cancellation. Whichever way it runs, the transition ends in
 * completeTransition, which posts the completion handler to the main queue.
 */
#include "platform/uikit/UIViewControllerTransitioning.h"

#include <algorithm>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/uikit/UIViewController.h"

UIViewControllerContextTransitioning::UIViewControllerContextTransitioning(Ref<UIView> container,
                                                                           Ref<UIViewController> from,
                                                                           Ref<UIViewController> to, bool animated,
                                                                           bool interactive)
    : container_(std::move(container)), from_(std::move(from)), to_(std::move(to)), animated_(animated),
      interactive_(interactive) {}

Ref<UIViewController> UIViewControllerContextTransitioning::viewControllerForKey(const std::string& key) const {
  if (key == UITransitionContextFromViewControllerKey) return from_;
  if (key == UITransitionContextToViewControllerKey) return to_;
  return nullptr;
}

Ref<UIView> UIViewControllerContextTransitioning::viewForKey(const std::string& key) const {
  if (key == UITransitionContextFromViewKey) return fromView_;
  if (key == UITransitionContextToViewKey) return toView_;
  return nullptr;
}

CGRect UIViewControllerContextTransitioning::initialFrameForViewController(const UIViewController* c) const {
  // Controllers are compared by address, and the outgoing one is checked first.
  if (c == from_.get()) return fromInitial_;
  if (c == to_.get()) return toInitial_;
  return CGRectZero;
}

CGRect UIViewControllerContextTransitioning::finalFrameForViewController(const UIViewController* c) const {
  if (c == from_.get()) return fromFinal_;
  if (c == to_.get()) return toFinal_;
  return CGRectZero;
}

void UIViewControllerContextTransitioning::updateInteractiveTransition(double percent) {
  // Out-of-range progress is pinned: 1.3 is stored as 1 and -0.2 as 0.
  percent_ = std::clamp(percent, 0.0, 1.0);
}

void UIViewControllerContextTransitioning::finishInteractiveTransition() {
  // Records the outcome only; the transition stays open until completeTransition is called.
  percent_ = 1;
  cancelled_ = false;
}

// Progress stays where it was, so a cancel at 0.4 still reports 0.4.
void UIViewControllerContextTransitioning::cancelInteractiveTransition() { cancelled_ = true; }

void UIViewControllerContextTransitioning::completeTransition(bool didComplete) {
  if (completed_) return;
  completed_ = true;
  // Passing true does not clear an earlier cancel. The handler receives didComplete itself, not
  // this flag.
  if (!didComplete) cancelled_ = true;
  // What would start the animations may hold whoever holds this context.
  startAnimations_ = nullptr;
  // A moved-from std::function has an unspecified state, so the member is emptied explicitly.
  auto handler = std::move(onComplete_);
  onComplete_ = nullptr;
  if (!handler) return;
  // Keeps the context alive until the queued handler has run, even if its other owners let go of
  // it first.
  Ref<UIViewControllerContextTransitioning> keep = selfAs<UIViewControllerContextTransitioning>();
  DispatchQueue::main()->async([handler = std::move(handler), keep, didComplete] { handler(didComplete); });
}

void UIViewControllerContextTransitioning::setViews(Ref<UIView> fromView, Ref<UIView> toView) {
  fromView_ = std::move(fromView);
  toView_ = std::move(toView);
}

void UIViewControllerContextTransitioning::setFrames(CGRect fromInitial, CGRect fromFinal, CGRect toInitial,
                                                     CGRect toFinal) {
  fromInitial_ = fromInitial;
  fromFinal_ = fromFinal;
  toInitial_ = toInitial;
  toFinal_ = toFinal;
}

void UIViewControllerContextTransitioning::startAnimations() {
  // Taken out of the member before the call, because the function may call completeTransition at
  // once, and that clears startAnimations_. Run from the member, it would be destroyed while
  // executing.
  auto start = std::move(startAnimations_);
  startAnimations_ = nullptr;
  // With no function stored, a non-interactive transition completes immediately, while an
  // interactive one waits for whoever drives it.
  if (start) start(*this);
  else if (!completed_ && !interactive_) completeTransition(true);
}

double UIViewControllerContextTransitioning::transitionDuration() { return duration_; }
