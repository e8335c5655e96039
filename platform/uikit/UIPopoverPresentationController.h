#pragma once

#include <functional>

#include "platform/uikit/UIBarButtonItem.h"
#include "platform/uikit/UIPopoverController.h"
#include "platform/uikit/UIPresentationController.h"

// Shows the presented view as a panel beside a source (a rectangle of a view,
// or a bar button item's view) with an arrow pointing at it: below the source
// when there is room, else above, to the right, to the left, within the
// permitted directions. A tap outside the panel dismisses it.
class UIPopoverPresentationController : public UIPresentationController {
 public:
  static constexpr double kArrowHeight = UIPopoverController::kArrowHeight;
  static constexpr double kMargin = UIPopoverController::kMargin;
  static constexpr double kCornerRadius = 13;

  using UIPresentationController::UIPresentationController;

  Ref<UIView> sourceView() const { return sourceView_.lock(); }
  void setSourceView(const Ref<UIView>& view) { sourceView_ = view; }
  // In the source view's coordinates; empty: its bounds.
  CGRect sourceRect() const { return sourceRect_; }
  void setSourceRect(CGRect rect) { sourceRect_ = rect; }
  Ref<UIBarButtonItem> barButtonItem() const { return barButtonItem_.lock(); }
  void setBarButtonItem(const Ref<UIBarButtonItem>& item) { barButtonItem_ = item; }
  uint64_t permittedArrowDirections() const { return permitted_; }
  void setPermittedArrowDirections(uint64_t directions) { permitted_ = directions ? directions : UIPopoverArrowDirectionAny; }
  // Where the arrow points from the panel once placed; Unknown before.
  UIPopoverArrowDirection arrowDirection() const { return direction_; }
  // What a tap outside the panel does; by default it dismisses the presented controller.
  void setOutsideTapHandler(std::function<void()> handler) { outsideTap_ = std::move(handler); }

  CGRect frameOfPresentedViewInContainerView() const override;
  void presentationTransitionWillBegin() override;
  void presentationTransitionDidEnd(bool completed) override;
  void dismissalTransitionDidEnd(bool completed) override;

 private:
  // The source in the container's coordinates; a source that is missing or
  // outside any window gives the middle of the container (logged).
  CGRect targetInContainer() const;
  void removeViews();

  Weak<UIView> sourceView_;
  CGRect sourceRect_ = CGRectZero;
  Weak<UIBarButtonItem> barButtonItem_;
  uint64_t permitted_ = UIPopoverArrowDirectionAny;
  mutable UIPopoverArrowDirection direction_ = UIPopoverArrowDirectionUnknown;
  std::function<void()> outsideTap_;
  Ref<UIView> outside_;
  Ref<UIView> arrow_;
  Ref<UIView> backdrop_;
};
