#include "reader/screen/LXReaderViewControllerAnimatedFadeTransitioning.h"

void LXReaderViewControllerAnimatedFadeTransitioning::animate() {
  Ref<UIView> from = fromView();
  Ref<UIView> to = toView();
  containerView()->addSubview(to);
  to->setAlpha(0);
  Weak<LXReaderViewControllerAnimatedFadeTransitioning> weakSelf =
      weakSelfAs<LXReaderViewControllerAnimatedFadeTransitioning>();
  UIView::animateWithDuration(
      duration(), [&] { to->setAlpha(1); },
      [weakSelf, from, to](bool) {
        Ref<LXReaderViewControllerAnimatedFadeTransitioning> self = weakSelf.lock();
        if (!self) return;
        if (self->isTransitionCancelled()) {
          to->removeFromSuperview();
        } else if (from) {
          from->removeFromSuperview();
        }
        self->completeTransition();
      });
}
