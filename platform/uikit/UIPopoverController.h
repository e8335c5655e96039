#pragma once

#include <functional>

#include "platform/uikit/CAShapeLayer.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIViewController.h"

enum UIPopoverArrowDirection : uint64_t {
  UIPopoverArrowDirectionUp = 1 << 0,
  UIPopoverArrowDirectionDown = 1 << 1,
  UIPopoverArrowDirectionLeft = 1 << 2,
  UIPopoverArrowDirectionRight = 1 << 3,
  UIPopoverArrowDirectionAny = 0xf,
  UIPopoverArrowDirectionUnknown = ~0ull,
};

// Where a panel of `size` goes beside `target`, both in the coordinates of
// `bounds` (the room it may take): on the first side among the permitted ones
// (below, above, right, left) with room, else on the permitted side with the
// most room, shrunk to fit; centred on the target along the free axis. The
// content rectangle leaves `arrowHeight` between it and the target for the arrow.
struct UIPopoverPlacement {
  UIPopoverArrowDirection direction;
  CGRect content;
};
UIPopoverPlacement UIPopoverPlacementForTarget(CGRect target, CGRect bounds, CGSize size, uint64_t permitted,
                                               double arrowHeight);

// A floating panel showing a controller's view next to a rectangle, with an
// arrow pointing at it. The panel lives in the window of the view it is shown from.
class UIPopoverController : public NSObject {
 public:
  static constexpr double kArrowHeight = 13;
  static constexpr double kMargin = 10;

  static Ref<UIPopoverController> createWithContentViewController(const Ref<UIViewController>& content);

  const Ref<UIViewController>& contentViewController() const { return content_; }
  // The content's size: set, else the content's preferred size, else 320 by 480.
  CGSize popoverContentSize() const;
  void setPopoverContentSize(CGSize size) { contentSize_ = size; }

  // Shows the panel pointing at `rect` of `view`, on the first side among the
  // allowed ones (below, above, right, left) with room, else where it fits best.
  void presentPopoverFromRect(CGRect rect, const Ref<UIView>& view, uint64_t arrowDirections, bool animated);
  void dismissPopoverAnimated(bool animated);
  bool isPopoverVisible() const { return visible_; }
  // The rectangle and its view the panel was last shown from.
  CGRect sourceRect() const { return sourceRect_; }
  Ref<UIView> sourceView() const { return sourceView_.lock(); }
  // Where the arrow points from the panel: Up when the panel is below the rectangle.
  UIPopoverArrowDirection popoverArrowDirection() const { return direction_; }
  // The panel (nullptr while hidden).
  const Ref<UIView>& popoverView() const { return panel_; }
  // The panel's fill around its content and under its arrow; white by default.
  const Ref<UIColor>& backgroundColor() const { return backgroundColor_; }
  void setBackgroundColor(Ref<UIColor> color);
  // With a handler, a tap outside the panel dismisses it (animated) and is
  // reported; a dismissal in code is not. Without one, taps outside pass.
  using DidDismissHandler = std::function<void(UIPopoverController& popover)>;
  void setDidDismissHandler(DidDismissHandler handler) { didDismiss_ = std::move(handler); }

 private:
  Ref<UIViewController> content_;
  CGSize contentSize_ = CGSizeZero;
  CGRect sourceRect_ = CGRectZero;
  Weak<UIView> sourceView_;
  Ref<UIView> panel_;
  Ref<CAShapeLayer> outline_;
  // Catches the taps outside the panel while a handler is set.
  Ref<UIView> outside_;
  Ref<UIColor> backgroundColor_ = UIColor::whiteColor();
  DidDismissHandler didDismiss_;
  bool visible_ = false;
  UIPopoverArrowDirection direction_ = UIPopoverArrowDirectionUnknown;
};
