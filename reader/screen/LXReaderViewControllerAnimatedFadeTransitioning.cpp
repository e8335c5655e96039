/*
 * Lays the coming view transparent over what the container holds and animates its alpha to 1, then
 * leaves the ending to a completion that holds both views strongly but the transition weakly.
 */
#include "reader/screen/LXReaderViewControllerAnimatedFadeTransitioning.h"

void LXReaderViewControllerAnimatedFadeTransitioning::animate() {
  Ref<UIView> to = toView();
  containerView()->addSubview(to);
  to->setAlpha(0);
  UIView::animateWithDuration(duration(), [&] { to->setAlpha(1); },
                              removingCompletion(weakSelfAs<ZKAnimatedTransitioning>(), fromView(), to));
}

std::function<void(bool)> LXReaderViewControllerAnimatedFadeTransitioning::removingCompletion(
    Weak<ZKAnimatedTransitioning> transition, Ref<UIView> from, Ref<UIView> to) {
  return [transition = std::move(transition), from = std::move(from), to = std::move(to)](bool) {
    Ref<ZKAnimatedTransitioning> self = transition.lock();
    if (!self) return;
    // The animation's own flag is ignored; cancellation decides which view leaves.
    if (self->isTransitionCancelled()) {
      to->removeFromSuperview();
    } else if (from) {
      from->removeFromSuperview();
    }
    self->completeTransition();
  };
}
