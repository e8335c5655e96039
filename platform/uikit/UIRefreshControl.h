#pragma once

#include "platform/dispatch/NSTimer.h"
#include "platform/uikit/UIControl.h"

class UIScrollView;

// Pull-to-refresh for the scroll view it is added to: a drag that pulls the
// content kPullThreshold points past its top starts refreshing and sends
// value-changed once; the top inset grows by kHeight so the spinner stays in
// view until endRefreshing.
class UIRefreshControl : public UIControl {
 public:
  static constexpr double kHeight = 60;
  static constexpr double kPullThreshold = 60;

  static Ref<UIRefreshControl> create() { return std::make_shared<UIRefreshControl>(); }
  UIRefreshControl();
  ~UIRefreshControl() override;

  bool isRefreshing() const { return refreshing_; }
  // Programmatic: sends no event and does not scroll.
  void beginRefreshing();
  // Gives the inset back and, when nobody is dragging, scrolls the content to rest.
  void endRefreshing();
  // How far the content is pulled past its top now, in points.
  double pullDistance() const;

  void willMoveToSuperview(UIView* newSuperview) override;
  void didMoveToSuperview() override;
  void tintColorDidChange() override { setNeedsDisplay(); }
  void drawRect(CGRect rect) override;
  std::string className() const override { return "UIRefreshControl"; }

 private:
  UIScrollView* scrollView() const;
  void scrollViewChanged(UIScrollView& scrollView);
  void updateTimer();

  bool refreshing_ = false;
  double insetAdded_ = 0;
  int phase_ = 0;
  Ref<NSTimer> timer_;
};
