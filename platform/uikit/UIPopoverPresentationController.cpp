/*
 * Supplies the frame and surrounding views for a controller presented as a popover. The target
 * comes from a bar button item or a source view, the shared placement function turns it into a
 * frame and an arrow direction, and presentationTransitionWillBegin builds a tap catcher, a
 * shadowed backdrop and an arrow around that frame. These stay until a presentation fails to
 * complete or a dismissal completes, when removeViews drops them.
 */
#include "platform/uikit/UIPopoverPresentationController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/uikit/CAShapeLayer.h"
#include "platform/uikit/UITapGestureRecognizer.h"

namespace {

constexpr CGSize kDefaultContentSize{320, 480};

}  // namespace

// Made on first request and kept, so settings made on it before presenting still hold when the
// presentation asks again. Under any other style the answer is nullptr, even if one was made
// earlier.
Ref<UIPopoverPresentationController> UIViewController::popoverPresentationController() {
  if (modalPresentationStyle() != UIModalPresentationPopover) return nullptr;
  if (!popoverPresentationController_) {
    popoverPresentationController_ =
        std::make_shared<UIPopoverPresentationController>(selfAs<UIViewController>(), nullptr);
  }
  return popoverPresentationController_;
}

CGRect UIPopoverPresentationController::targetInContainer() const {
  Ref<UIView> container = containerView();
  if (!container) return CGRectZero;
  Ref<UIView> source = sourceView();
  CGRect rect = sourceRect_;
  // A bar button item takes precedence over the source view, and its whole view is the target, so
  // sourceRect_ is dropped.
  if (Ref<UIBarButtonItem> item = barButtonItem()) {
    source = item->view();
    rect = CGRectZero;
  }
  if (!source || !source->window()) {
    std::fprintf(stderr, "UIPopoverPresentationController: no source view in a window; shown in the middle\n");
    CGRect b = container->bounds();
    // An empty rectangle at the centre, (160, 240) in a 320 by 480 container, lets the placement
    // go on as usual.
    return CGRectMake(CGRectGetMidX(b), CGRectGetMidY(b), 0, 0);
  }
  // An empty rectangle at the origin stands for the whole source view; an empty one elsewhere,
  // such as at (5, 5), remains a point to aim at.
  if (CGRectIsEmpty(rect) && rect.origin.x == 0 && rect.origin.y == 0) rect = source->bounds();
  return source->convertRectToView(rect, container.get());
}

CGRect UIPopoverPresentationController::frameOfPresentedViewInContainerView() const {
  Ref<UIView> container = containerView();
  if (!container) return CGRectZero;
  CGRect target = targetInContainer();
  CGRect bounds = CGRectInset(container->bounds(), kMargin, kMargin);
  CGSize size = kDefaultContentSize;
  if (Ref<UIViewController> presented = presentedViewController()) {
    CGSize preferred = presented->preferredContentSize();
    if (preferred.width > 0 && preferred.height > 0) size = preferred;
  }
  UIPopoverPlacement placement = UIPopoverPlacementForTarget(target, bounds, size, permitted_, kArrowHeight);
  // A side effect of this const method: the arrow drawing reads direction_, so the frame has to be
  // computed first.
  direction_ = placement.direction;
  // Rounds outward to whole points: an extent from 10.5 to 110.5 becomes 10 to 111.
  return CGRectIntegral(placement.content);
}

void UIPopoverPresentationController::presentationTransitionWillBegin() {
  Ref<UIView> container = containerView();
  if (!container) return;
  // Comes before the switch below because it also sets direction_ for this target.
  CGRect panel = frameOfPresentedViewInContainerView();
  CGRect target = targetInContainer();

  // A clear layer over the window that takes the taps outside the panel.
  outside_ = UIView::create(container->bounds());
  // Follows the container's size, so taps outside are still caught after it is resized.
  outside_->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  auto tap = std::make_shared<UITapGestureRecognizer>();
  // The controller holds outside_, which holds the recognizer and this closure; a weak reference
  // avoids a cycle.
  Weak<UIPopoverPresentationController> weak = weakSelfAs<UIPopoverPresentationController>();
  tap->addTarget("outside", [weak](UIGestureRecognizer& g) {
    Ref<UIPopoverPresentationController> self = weak.lock();
    if (!self || g.state() != UIGestureRecognizerStateEnded) return;
    // A handler replaces the default dismissal, so it must dismiss the popover itself if that is
    // wanted.
    if (self->outsideTap_) return self->outsideTap_();
    if (Ref<UIViewController> presented = self->presentedViewController()) presented->dismissViewControllerAnimated(true);
  });
  outside_->addGestureRecognizer(tap);
  container->addSubview(outside_);

  // The arrow: a triangle from the panel's edge to the source.
  const double h = kArrowHeight;
  CGRect frame;
  CGPath path;
  switch (direction_) {
    case UIPopoverArrowDirectionUp: {
      // Aims at the target's centre but keeps the whole base, h to each side, clear of the rounded
      // corners.
      double x = std::clamp(CGRectGetMidX(target), CGRectGetMinX(panel) + kCornerRadius + h, CGRectGetMaxX(panel) - kCornerRadius - h);
      // One point longer than the arrow, to overlap the panel and leave no seam: with h at 13 and
      // a panel starting at y 157, it spans 144 to 158.
      frame = CGRectMake(x - h, CGRectGetMinY(panel) - h, 2 * h, h + 1);
      path.moveToPoint({0, h + 1}); path.addLineToPoint({h, 0}); path.addLineToPoint({2 * h, h + 1});
      break;
    }
    case UIPopoverArrowDirectionDown: {
      double x = std::clamp(CGRectGetMidX(target), CGRectGetMinX(panel) + kCornerRadius + h, CGRectGetMaxX(panel) - kCornerRadius - h);
      // Starts one point inside the panel for the same overlap, with the tip at the bottom.
      frame = CGRectMake(x - h, CGRectGetMaxY(panel) - 1, 2 * h, h + 1);
      path.moveToPoint({0, 0}); path.addLineToPoint({h, h + 1}); path.addLineToPoint({2 * h, 0});
      break;
    }
    case UIPopoverArrowDirectionLeft: {
      double y = std::clamp(CGRectGetMidY(target), CGRectGetMinY(panel) + kCornerRadius + h, CGRectGetMaxY(panel) - kCornerRadius - h);
      frame = CGRectMake(CGRectGetMinX(panel) - h, y - h, h + 1, 2 * h);
      path.moveToPoint({h + 1, 0}); path.addLineToPoint({0, h}); path.addLineToPoint({h + 1, 2 * h});
      break;
    }
    default: {
      double y = std::clamp(CGRectGetMidY(target), CGRectGetMinY(panel) + kCornerRadius + h, CGRectGetMaxY(panel) - kCornerRadius - h);
      frame = CGRectMake(CGRectGetMaxX(panel) - 1, y - h, h + 1, 2 * h);
      path.moveToPoint({0, 0}); path.addLineToPoint({h + 1, h}); path.addLineToPoint({0, 2 * h});
      break;
    }
  }
  path.closeSubpath();
  arrow_ = UIView::create(frame);
  // Touches on the arrow fall through to the views beneath it.
  arrow_->setUserInteractionEnabled(false);
  Ref<CAShapeLayer> shape = CAShapeLayer::layer();
  shape->setFrame({CGPointZero, frame.size});
  shape->setPath(path);
  Ref<UIViewController> presented = presentedViewController();
  // Read once, so arrow and backdrop match the content's background as it is now; a later change
  // of that colour does not reach them.
  Ref<UIColor> fill = presented && presented->view()->backgroundColor() ? presented->view()->backgroundColor()
                                                                        : UIColor::whiteColor();
  shape->setFillColor(fill->CGColor());
  arrow_->layer()->addSublayer(shape);
  // The panel lifts off what lies under it by a soft shadow, which the
  // clipped panel cannot cast itself.
  backdrop_ = UIView::create(panel);
  backdrop_->setUserInteractionEnabled(false);
  backdrop_->setBackgroundColor(fill);
  backdrop_->layer()->setCornerRadius(kCornerRadius);
  backdrop_->layer()->setShadowOpacity(0.25);
  backdrop_->layer()->setShadowRadius(12);
  backdrop_->layer()->setShadowOffset({0, 2});
  // The backdrop goes in before the arrow, so its shadow does not darken the arrow, and both lie
  // above the tap catcher.
  container->addSubview(backdrop_);
  container->addSubview(arrow_);
  if (presented) {
    presented->view()->setClipsToBounds(true);
    // The same radius as the backdrop, which would otherwise show at the content's corners.
    presented->view()->layer()->setCornerRadius(kCornerRadius);
  }
}

void UIPopoverPresentationController::presentationTransitionDidEnd(bool completed) {
  // A presentation that did not complete leaves nothing to point at; a completed one keeps its
  // views until dismissal.
  if (!completed) removeViews();
}

void UIPopoverPresentationController::dismissalTransitionDidEnd(bool completed) {
  // A cancelled dismissal leaves the popover on screen, so its surroundings must stay too.
  if (completed) removeViews();
}

// Copes with views that were never made, as when there was no container, and with repeated calls,
// since each pointer is cleared.
void UIPopoverPresentationController::removeViews() {
  if (outside_) outside_->removeFromSuperview();
  if (arrow_) arrow_->removeFromSuperview();
  if (backdrop_) backdrop_->removeFromSuperview();
  outside_ = nullptr;
  arrow_ = nullptr;
  backdrop_ = nullptr;
}
