/*
 * Places and shows a floating panel with an arrow beside a rectangle, and takes it away again.
 * UIPopoverPlacementForTarget is plain geometry without state; presenting widens its content
 * rectangle by the arrow, draws both as one outline and runs a transition that fades the panel in.
 * Dismissing clears the controller's state first and then fades out the panel it still holds
 * locally. visible_ guards both directions, so presenting while shown and dismissing while hidden
 * do nothing.
 */
#include "platform/uikit/UIPopoverController.h"

#include <algorithm>

#include "platform/uikit/UIWindow.h"

// The arrow's name is opposite to the panel's side: Up means the panel lies below the target. For
// bounds from (10, 10) to (310, 470), a target spanning y 100 to 144, a 200 by 200 size and an
// arrow of 13, the room below is 326 against a need of 213, so Up is chosen and the content starts
// at y 157.
UIPopoverPlacement UIPopoverPlacementForTarget(CGRect target, CGRect bounds, CGSize size, uint64_t permitted,
                                               double arrowHeight) {
  // Space on each side of the target, in the order the sides are tried.
  struct Side {
    UIPopoverArrowDirection arrow;
    double room;
    double need;
  } sides[] = {
      {UIPopoverArrowDirectionUp, CGRectGetMaxY(bounds) - CGRectGetMaxY(target), size.height + arrowHeight},
      {UIPopoverArrowDirectionDown, CGRectGetMinY(target) - CGRectGetMinY(bounds), size.height + arrowHeight},
      {UIPopoverArrowDirectionLeft, CGRectGetMaxX(bounds) - CGRectGetMaxX(target), size.width + arrowHeight},
      {UIPopoverArrowDirectionRight, CGRectGetMinX(target) - CGRectGetMinX(bounds), size.width + arrowHeight},
  };
  const Side* chosen = nullptr;
  for (const Side& side : sides) {
    if ((permitted & side.arrow) && side.room >= side.need) {
      chosen = &side;
      break;
    }
  }
  if (!chosen) {
    // No side has room: the allowed side with the most, the panel shrunk to fit.
    for (const Side& side : sides) {
      // The strict comparison keeps the earlier side when two have equal room.
      if ((permitted & side.arrow) && (!chosen || side.room > chosen->room)) chosen = &side;
    }
    // Reached when the mask permits none of the four sides; the panel then goes below, whatever
    // the mask says.
    if (!chosen) chosen = &sides[0];
  }
  UIPopoverArrowDirection direction = chosen->arrow;
  bool vertical = direction == UIPopoverArrowDirectionUp || direction == UIPopoverArrowDirectionDown;
  // Only the fallback case shrinks here, since a side with enough room already leaves the size as
  // it is. Room of 113 with an arrow of 13 leaves a height of 100; a target reaching past the
  // bounds gives 0 rather than a negative length.
  if (vertical) size.height = std::min(size.height, std::max(0.0, chosen->room - arrowHeight));
  else size.width = std::min(size.width, std::max(0.0, chosen->room - arrowHeight));
  // Also bounds the free axis, which the search for a side never checked, and keeps the upper
  // limits of the clamps below from dropping under the lower ones.
  size.width = std::min(size.width, bounds.size.width);
  size.height = std::min(size.height, bounds.size.height);

  if (vertical) {
    // Centred unless that leaves the bounds: a target centred at x 40 with width 200 would start
    // at -60 and is moved to 10.
    double x = std::clamp(CGRectGetMidX(target) - size.width / 2, CGRectGetMinX(bounds), CGRectGetMaxX(bounds) - size.width);
    double y = direction == UIPopoverArrowDirectionUp ? CGRectGetMaxY(target) + arrowHeight
                                                     : CGRectGetMinY(target) - size.height - arrowHeight;
    return {direction, CGRectMake(x, y, size.width, size.height)};
  }
  double y = std::clamp(CGRectGetMidY(target) - size.height / 2, CGRectGetMinY(bounds), CGRectGetMaxY(bounds) - size.height);
  double x = direction == UIPopoverArrowDirectionLeft ? CGRectGetMaxX(target) + arrowHeight
                                                     : CGRectGetMinX(target) - size.width - arrowHeight;
  return {direction, CGRectMake(x, y, size.width, size.height)};
}

namespace {

// The window around a popover: a tap ends it.
class PopoverOutsideView : public UIView {
 public:
  using UIView::UIView;
  std::function<void()> onTap;
  void touchesEnded(const std::vector<Ref<UITouch>>&, UIEvent*) override {
    // Fires on any touch lifted here, without checking how far it moved.
    if (onTap) onTap();
  }
};

}  // namespace

void UIPopoverController::setBackgroundColor(Ref<UIColor> color) {
  // Null selects white, so backgroundColor_ is never null and can be dereferenced both here and
  // when presenting.
  backgroundColor_ = color ? std::move(color) : UIColor::whiteColor();
  if (outline_) outline_->setFillColor(backgroundColor_->CGColor());
}

Ref<UIPopoverController> UIPopoverController::createWithContentViewController(const Ref<UIViewController>& content) {
  auto popover = std::make_shared<UIPopoverController>();
  popover->content_ = content;
  return popover;
}

CGSize UIPopoverController::popoverContentSize() const {
  // Both dimensions must be positive to count: 200 by 0 falls through to the preferred size, and
  // setting a zero size undoes an earlier choice.
  if (contentSize_.width > 0 && contentSize_.height > 0) return contentSize_;
  if (content_) {
    CGSize preferred = content_->preferredContentSize();
    if (preferred.width > 0 && preferred.height > 0) return preferred;
  }
  return {320, 480};
}

void UIPopoverController::presentPopoverFromRect(CGRect rect, const Ref<UIView>& view, uint64_t arrowDirections,
                                                 bool animated) {
  requireMainThread("UIPopoverController::presentPopoverFromRect");
  if (!content_ || !view || visible_) return;
  UIWindow* window = view->window();
  // Without a window there is neither a coordinate space nor a container, so nothing is changed.
  if (!window) return;
  sourceRect_ = rect;
  sourceView_ = view;
  // Target and bounds must both be in window coordinates for the placement to compare them.
  CGRect target = view->convertRectToView(rect, nullptr);
  CGRect bounds = CGRectInset(window->bounds(), kMargin, kMargin);
  CGSize size = popoverContentSize();

  UIPopoverPlacement placement = UIPopoverPlacementForTarget(target, bounds, size, arrowDirections, kArrowHeight);
  direction_ = placement.direction;
  size = placement.content.size;
  CGRect panelFrame = placement.content;
  // Grows the content rectangle to take in the arrow. For Up, content at y 157 with height 200
  // becomes a panel at y 144 with height 213, touching the target; the fallthrough adds the length
  // after the origin has moved. Down and Right leave the origin alone, as their arrow lies at the
  // far end.
  switch (direction_) {
    case UIPopoverArrowDirectionUp: panelFrame.origin.y -= kArrowHeight; [[fallthrough]];
    case UIPopoverArrowDirectionDown: panelFrame.size.height += kArrowHeight; break;
    case UIPopoverArrowDirectionLeft: panelFrame.origin.x -= kArrowHeight; [[fallthrough]];
    default: panelFrame.size.width += kArrowHeight; break;
  }
  // The content in the panel's own coordinates, pushed past the arrow when that comes first, for
  // Up and Left.
  CGRect contentFrame{{0, 0}, size};
  if (direction_ == UIPopoverArrowDirectionUp) contentFrame.origin.y = kArrowHeight;
  if (direction_ == UIPopoverArrowDirectionLeft) contentFrame.origin.x = kArrowHeight;

  panel_ = UIView::create(panelFrame);
  Ref<CAShapeLayer> outline = CAShapeLayer::layer();
  outline->setFrame({CGPointZero, panelFrame.size});
  CGPath path;
  path.addRoundedRect(contentFrame, 8, 8);
  // The target's centre in panel coordinates; each case keeps the coordinate along its edge and
  // puts the other on the panel's border.
  CGPoint tip = CGPointApplyAffineTransform({CGRectGetMidX(target), CGRectGetMidY(target)},
                                            CGAffineTransformMakeTranslation(-panelFrame.origin.x, -panelFrame.origin.y));
  double half = kArrowHeight;
  switch (direction_) {
    case UIPopoverArrowDirectionUp:
      // The limit of 16 exceeds the arrow's half base of 13, so the base starts at least 3 points
      // in from the panel's side even for a target near the window's edge.
      tip = {std::clamp(tip.x, 16.0, size.width - 16), 0};
      path.moveToPoint({tip.x - half, kArrowHeight}); path.addLineToPoint(tip); path.addLineToPoint({tip.x + half, kArrowHeight});
      break;
    case UIPopoverArrowDirectionDown:
      tip = {std::clamp(tip.x, 16.0, size.width - 16), size.height + kArrowHeight};
      path.moveToPoint({tip.x - half, size.height}); path.addLineToPoint(tip); path.addLineToPoint({tip.x + half, size.height});
      break;
    case UIPopoverArrowDirectionLeft:
      tip = {0, std::clamp(tip.y, 16.0, size.height - 16)};
      path.moveToPoint({kArrowHeight, tip.y - half}); path.addLineToPoint(tip); path.addLineToPoint({kArrowHeight, tip.y + half});
      break;
    default:
      tip = {size.width + kArrowHeight, std::clamp(tip.y, 16.0, size.height - 16)};
      path.moveToPoint({size.width, tip.y - half}); path.addLineToPoint(tip); path.addLineToPoint({size.width, tip.y + half});
      break;
  }
  path.closeSubpath();
  outline->setPath(path);
  outline->setFillColor(backgroundColor_->CGColor());
  // Kept so that setBackgroundColor can recolour a panel already on screen.
  outline_ = outline;
  outline->setShadowOpacity(0.3);
  outline->setShadowRadius(8);
  outline->setShadowOffset({0, 2});
  outline->setShadowPath(path);
  panel_->layer()->addSublayer(outline);

  Ref<UIView> contentView = content_->view();
  contentView->setFrame(contentFrame);
  contentView->setClipsToBounds(true);
  contentView->layer()->setCornerRadius(8);

  visible_ = true;
  Ref<UIView> panel = panel_;
  Ref<UIViewController> content = content_;
  UIViewControllerTransition t;
  t.container = window->selfAs<UIView>();
  t.to = content;
  t.coming = {content};
  t.animated = animated;
  // Decided at presentation: a handler set while the panel is up gets its outside view the next
  // time.
  if (didDismiss_) {
    auto outside = std::make_shared<PopoverOutsideView>(window->bounds());
    // The controller owns the outside view and so this closure; a strong reference would keep the
    // controller alive in a cycle.
    Weak<UIPopoverController> weak = selfAs<UIPopoverController>();
    outside->onTap = [weak] {
      Ref<UIPopoverController> self = weak.lock();
      if (!self || !self->visible_) return;
      // Dismissed before reporting, so the handler already sees isPopoverVisible() as false.
      self->dismissPopoverAnimated(true);
      if (self->didDismiss_) self->didDismiss_(*self);
    };
    outside_ = outside;
  }
  Ref<UIView> outside = outside_;
  t.prepare = [panel, contentView, window, outside](UIViewControllerContextTransitioning& context) {
    panel->addSubview(contentView);
    // Goes in before the panel, so it lies beneath it and touches on the panel do not reach it.
    if (outside) window->addSubview(outside);
    window->addSubview(panel);
    context.setViews(nullptr, panel);
  };
  t.defaultAnimation = [panel](UIViewControllerContextTransitioning& context) {
    panel->setAlpha(0);
    UIViewControllerTransition::animateAndComplete(context, UIViewController::kTransitionDuration, 0,
                                                   [&] { panel->setAlpha(1); });
  };
  t.run();
}

void UIPopoverController::dismissPopoverAnimated(bool animated) {
  if (!visible_ || !panel_) return;
  // Cleared before the transition runs, so a second call during the fade returns at the guard.
  visible_ = false;
  Ref<UIView> panel = std::move(panel_);
  panel_ = nullptr;
  outline_ = nullptr;
  // Removed at once, not after the fade, so it stops taking touches meant for the window.
  if (outside_) outside_->removeFromSuperview();
  outside_ = nullptr;
  UIViewControllerTransition t;
  t.container = panel->superview();
  t.from = content_;
  t.going = {content_};
  t.animated = animated;
  t.defaultAnimation = [panel](UIViewControllerContextTransitioning& context) {
    UIViewControllerTransition::animateAndComplete(context, UIViewController::kTransitionDuration, 0,
                                                   [&] { panel->setAlpha(0); });
  };
  Ref<UIViewController> content = content_;
  t.finish = [panel, content](bool) {
    // Detaches the content from the old panel as well, so its view does not stay tied to a
    // hierarchy that is going away.
    content->view()->removeFromSuperview();
    panel->removeFromSuperview();
  };
  t.run();
}
