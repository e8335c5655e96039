/*
 * Fades between the purchased screen and a screen pushed from it, while the pushed screen's
 * toolbar moves out of the purchased toolbar's place or back over it. Both directions look up the
 * two toolbars by the controllers' types and match their status and frame. If either lookup gives
 * null, the frame matching is skipped and the fade still runs.
 */
#include "library/LXPurchasedPageTransitioning.h"

#include "library/LXPurchasedViewController.h"

namespace {

LXPurchasedToolbar* purchasedToolbarOf(UIViewController& controller) {
  if (auto* purchased = dynamic_cast<LXPurchasedViewController*>(&controller)) return purchased->toolbar().get();
  return nullptr;
}

LXPurchasedToolbar* pushedToolbarOf(UIViewController& controller) {
  if (auto* pushed = dynamic_cast<LXPurchasedPushedScreen*>(&controller)) return &pushed->pushedToolbar();
  return nullptr;
}

// A frame is read in the superview's coordinates, so the bounds are converted into those of the
// moving toolbar's superview. If that superview sits 20 points lower on screen, a place at y 0
// comes out as y -20.
CGRect frameOverToolbar(LXPurchasedToolbar& place, LXPurchasedToolbar& moving) {
  return place.convertRectToView(place.bounds(), moving.superview().get());
}

}  // namespace

void LXPurchasedPageTransitioning::animate() {
  if (mode() == ZKAnimatedTransitioningModeForward) return animateForward();
  animateInverse();
}

void LXPurchasedPageTransitioning::animateForward() {
  Ref<UIView> from = fromView();
  Ref<UIView> to = toView();
  LXPurchasedToolbar* purchased = purchasedToolbarOf(*fromViewController());
  LXPurchasedToolbar* pushed = pushedToolbarOf(*toViewController());
  if (purchased && pushed) {
    // Copied without animation, so the pushed toolbar starts out looking like the one it covers.
    pushed->setStatus(purchased->status(), false);
    pushed->setMode(purchased->mode(), false);
  }
  containerView()->addSubview(to);
  to->setAlpha(0);
  // Layout has to run before the frame is remembered below; otherwise the animation would end at a
  // frame from before layout.
  to->layoutIfNeeded();
  CGRect remembered = CGRectZero;
  if (purchased && pushed) {
    remembered = pushed->frame();
    pushed->setFrame(frameOverToolbar(*purchased, *pushed));
  }
  const uint64_t status = pushedStatus();
  // The animations block captures locals by reference, so it must run before this method returns.
  // The completion runs later and therefore holds its own references, strong for the views and
  // weak for the transition and toolbar.
  UIView::animateWithDuration(
      duration(),
      [&] {
        to->setAlpha(1);
        if (!pushed) return;
        pushed->setStatus(status, true);
        if (purchased) pushed->setFrame(remembered);
      },
      [weak = weakSelfAs<LXPurchasedPageTransitioning>(),
       moving = pushed ? Weak<LXPurchasedToolbar>(pushed->selfAs<LXPurchasedToolbar>()) : Weak<LXPurchasedToolbar>(),
       from, to](bool) {
        auto self = weak.lock();
        if (!self) return;
        if (auto toolbar = moving.lock(); toolbar && self->focusesSearchBarAfterPush())
          toolbar->searchBar()->becomeFirstResponder();
        // Just one of the two views leaves the container: the incoming one after a cancelled
        // transition, the outgoing one otherwise.
        if (self->isTransitionCancelled()) to->removeFromSuperview();
        else from->removeFromSuperview();
        self->completeTransition();
      });
}

void LXPurchasedPageTransitioning::animateInverse() {
  Ref<UIView> from = fromView();
  Ref<UIView> to = toView();
  LXPurchasedToolbar* pushed = pushedToolbarOf(*fromViewController());
  LXPurchasedToolbar* purchased = purchasedToolbarOf(*toViewController());
  if (pushed) pushed->searchBar()->resignFirstResponder();
  containerView()->insertSubviewAboveSubview(to, from.get());
  to->setAlpha(0);
  UIView::animateWithDuration(
      duration(),
      [&] {
        to->setAlpha(1);
        if (!pushed || !purchased) return;
        pushed->setStatus(purchased->status(), true);
        // No frame is remembered on the way back, since the outgoing view is removed when the
        // transition finishes.
        pushed->setFrame(frameOverToolbar(*purchased, *pushed));
      },
      [weak = weakSelfAs<LXPurchasedPageTransitioning>(), from, to](bool) {
        auto self = weak.lock();
        if (!self) return;
        if (self->isTransitionCancelled()) to->removeFromSuperview();
        else from->removeFromSuperview();
        self->completeTransition();
      });
}
