/*
 * Moves the reader and the screen under it in one keyframe animation whose times are fractions of
 * the duration, the mode picking the direction. Both directions take the resting frame from the
 * going controller and put the reader's hidden frame one height below it. A presentation leaves
 * the lower screen dimmed and transformed, and the dismissal starts by clearing that, so the two
 * must be changed together.
 */
#include "reader/screen/LXReaderViewControllerAnimatedReaderTransitioning.h"

#include <cmath>

#include "reader/screen/LXReaderViewControllerAnimatedFadeTransitioning.h"
#include "ui/ZKActionsInhibitor.h"

namespace {

// The screen under the reader: leaning back, and how far it shrinks and rises
// while the reader comes up.
constexpr double kPerspective = -1.0 / 1000;
constexpr double kTiltScale = 0.95;
constexpr double kTiltAngle = M_PI / 12;
constexpr double kRecedeRise = 0.08;  // of the screen's height
constexpr double kRecedeScale = 0.8;
constexpr double kDimmedAlpha = 0.6;
// The reader overshoots its place by this much on the way up.
constexpr double kReaderRise = 30;
// Where the screen under a sinking reader starts.
constexpr double kReturnScale = 0.6;

CATransform3D perspective() {
  CATransform3D p = CATransform3DIdentity;
  p.m34 = kPerspective;
  return p;
}

CATransform3D tilt() {
  // Each call puts its step before those already in the matrix: a point is turned 15 degrees about
  // the x axis, then scaled to 0.95, then projected. Without the perspective entry the turn would
  // merely flatten the view.
  return CATransform3DRotate(CATransform3DScale(perspective(), kTiltScale, kTiltScale, 1), kTiltAngle, 1, 0, 0);
}

void setLayerTransformWithoutActions(UIView& view, const CATransform3D& transform) {
  zk_actionsInhibitor(*view.layer())->perform([&](CALayer& layer) { layer.setTransform(transform); });
}

}  // namespace

LXReaderViewControllerAnimatedReaderTransitioning::LXReaderViewControllerAnimatedReaderTransitioning(
    ZKAnimatedTransitioningMode mode)
    : ZKAnimatedTransitioning(mode) {
  setDuration(kDuration);
}

void LXReaderViewControllerAnimatedReaderTransitioning::animate() {
  if (mode() == ZKAnimatedTransitioningModeForward) {
    present();
  } else {
    dismiss();
  }
}

void LXReaderViewControllerAnimatedReaderTransitioning::present() {
  Ref<UIView> from = fromView();
  Ref<UIView> to = toView();
  CGRect home = initialFrameForViewController(fromViewController().get());
  CGRect below = CGRectOffset(home, 0, home.size.height);
  to->setFrame(below);
  containerView()->insertSubviewAboveSubview(to, from.get());
  // The scale acts before the shift, so the shift keeps its full size: a view 800 high shrinks to
  // 640 about its centre and moves up 64, its top edge ending at 16. The height is read before the
  // keyframes, as a transform changes the frame.
  CATransform3D recede =
      CATransform3DScale(CATransform3DTranslate(perspective(), 0, -kRecedeRise * from->frame().size.height, 0),
                         kRecedeScale, kRecedeScale, 1);

  UIView::animateKeyframesWithDuration(
      duration(), 0, UIViewKeyframeAnimationOptionCalculationModeCubic,
      [&] {
        UIView::addKeyframeWithRelativeStartTime(0.0, 0.4, [&] {
          from->setAlpha(kDimmedAlpha);
          from->setLayerTransform(tilt());
        });
        // Starts while the tilt is still running, so the lean gives way to the flat, smaller pose;
        // over 0.6 seconds this spans 0.12 to 0.36.
        UIView::addKeyframeWithRelativeStartTime(0.2, 0.4, [&] { from->setLayerTransform(recede); });
        UIView::addKeyframeWithRelativeStartTime(0.6, 0.2, [&] { to->setFrame(CGRectOffset(to->frame(), 0, -kReaderRise)); });
        UIView::addKeyframeWithRelativeStartTime(0.8, 0.2, [&] { to->setFrame(home); });
      },
      // The screen below keeps its alpha and transform once removed; the dismissal resets them.
      LXReaderViewControllerAnimatedFadeTransitioning::removingCompletion(weakSelfAs<ZKAnimatedTransitioning>(), from,
                                                                          to));
}

void LXReaderViewControllerAnimatedReaderTransitioning::dismiss() {
  Ref<UIView> from = fromView();
  Ref<UIView> to = toView();
  CGRect home = initialFrameForViewController(fromViewController().get());
  CGRect below = CGRectOffset(home, 0, home.size.height);
  // The screen below still leans back from the presentation: a frame set
  // through that transform would size it wrongly for when it stands upright.
  setLayerTransformWithoutActions(*to, CATransform3DIdentity);
  to->setFrame(home);
  to->setAlpha(kDimmedAlpha);
  setLayerTransformWithoutActions(*to, CATransform3DMakeScale(kReturnScale, kReturnScale, 1));
  // A finished presentation took this view out of its superview, so it goes back in, under the
  // reader that is about to uncover it.
  containerView()->insertSubviewBelowSubview(to, from.get());

  Weak<LXReaderViewControllerAnimatedReaderTransitioning> weakSelf =
      weakSelfAs<LXReaderViewControllerAnimatedReaderTransitioning>();
  UIView::animateKeyframesWithDuration(
      duration(), 0, UIViewKeyframeAnimationOptionCalculationModeCubic,
      [&] {
        UIView::addKeyframeWithRelativeStartTime(0.0, 0.5, [&] { from->setFrame(below); });
        UIView::addKeyframeWithRelativeStartTime(0.35, 0.35, [&] {
          to->setAlpha(1);
          to->setLayerTransform(tilt());
        });
        UIView::addKeyframeWithRelativeStartTime(0.75, 0.25, [&] { to->setLayerTransform(CATransform3DIdentity); });
      },
      [weakSelf, from, to](bool) {
        Ref<LXReaderViewControllerAnimatedReaderTransitioning> self = weakSelf.lock();
        if (!self) return;
        // The fade's completion would not be enough here: a cancelled dismissal must also undo the
        // alpha and scale set up above, or the view would leave dimmed and shrunken. A finished
        // one has already ended opaque and upright.
        if (self->isTransitionCancelled()) {
          to->setAlpha(1);
          setLayerTransformWithoutActions(*to, CATransform3DIdentity);
          to->removeFromSuperview();
        } else {
          from->removeFromSuperview();
        }
        self->completeTransition();
      });
}
