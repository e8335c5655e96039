/*
 * Runs one transition from the platform's call to its end: it stores the context, lets the
 * subclass animate, and drops the context once the platform reports the end.
 */
#include "ui/controllers/ZKAnimatedTransitioning.h"

Value ZKAnimatedTransitioning::valueForKey(const std::string& key) const {
  if (key == "duration") return duration_;
  return NSObject::valueForKey(key);
}

double ZKAnimatedTransitioning::transitionDuration(UIViewControllerContextTransitioning&) { return duration_; }

void ZKAnimatedTransitioning::animateTransition(UIViewControllerContextTransitioning& context) {
  transitionContext_ = context.selfAs<UIViewControllerContextTransitioning>();
  initiallyInteractive_ = context.isInteractive();
  animate();
}

void ZKAnimatedTransitioning::animationEnded(bool transitionCompleted) {
  // The hook runs before the context is dropped, so a subclass can still use the context accessors
  // in it.
  animationDidStop(transitionCompleted);
  transitionContext_ = nullptr;
  initiallyInteractive_ = false;
}

void ZKAnimatedTransitioning::completeTransition() {
  UIViewControllerContextTransitioning& c = context("completeTransition");
  c.completeTransition(!c.transitionWasCancelled());
}
