/*
 * Turns scroll offsets into a pull distance, begins refreshing when a drag reaches the threshold,
 * and animates a spinner until endRefreshing. The control works on whichever scroll view is its
 * superview, observing it from didMoveToSuperview until willMoveToSuperview. insetAdded_ records
 * how much of that view's top inset belongs to the control, so exactly that much is taken back.
 */
#include "platform/uikit/UIRefreshControl.h"

#include <algorithm>

#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIActivityIndicatorView.h"
#include "platform/uikit/UIControlDrawing.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScrollView.h"

UIRefreshControl::UIRefreshControl() : UIControl({{0, -kHeight}, {320, kHeight}}) {
  setOpaque(false);
  setAutoresizingMask(UIViewAutoresizingFlexibleWidth);
}

UIRefreshControl::~UIRefreshControl() {
  if (timer_) timer_->invalidate();
}

UIScrollView* UIRefreshControl::scrollView() const { return dynamic_cast<UIScrollView*>(superview().get()); }

void UIRefreshControl::willMoveToSuperview(UIView* newSuperview) {
  UIControl::willMoveToSuperview(newSuperview);
  // The superview is still the old one here. Observation stops first, so the inset change below
  // does not call back into the control.
  if (UIScrollView* old = scrollView()) {
    old->removeScrollObserver(this);
    // Leaving its scroll view, the control takes its inset with it.
    if (insetAdded_ != 0) {
      UIEdgeInsets inset = old->contentInset();
      inset.top -= insetAdded_;
      old->setContentInset(inset);
      insetAdded_ = 0;
    }
    refreshing_ = false;
  }
}

void UIRefreshControl::didMoveToSuperview() {
  UIControl::didMoveToSuperview();
  // Runs even without a scroll view, so a control just removed from one stops its timer.
  updateTimer();
  UIScrollView* view = scrollView();
  if (!view) return;
  setFrame({{0, -kHeight}, {view->bounds().size.width, kHeight}});
  Weak<UIRefreshControl> weak = selfAs<UIRefreshControl>();
  view->addScrollObserver(this, [weak](UIScrollView& scrollView) {
    if (Ref<UIRefreshControl> self = weak.lock()) self->scrollViewChanged(scrollView);
  });
}

double UIRefreshControl::pullDistance() const {
  UIScrollView* view = scrollView();
  if (!view) return 0;
  // The control's own share is left out: a screen inset of 64 puts rest at -64, both when idle and
  // when refreshing has raised the inset to 124. An offset of -124 is then a pull of 60.
  double restingTop = -(view->contentInset().top - insetAdded_);
  return std::max(0.0, restingTop - view->contentOffset().y);
}

void UIRefreshControl::scrollViewChanged(UIScrollView& view) {
  requireMainThread("UIRefreshControl::scrollViewChanged");
  setNeedsDisplay();
  if (refreshing_ || !isEnabled() || !view.isDragging()) return;
  if (pullDistance() < kPullThreshold) return;
  // Comes before the event, so a handler that calls endRefreshing at once finds a refresh to end.
  beginRefreshing();
  sendActionsForControlEvents(UIControlEventValueChanged);
}

void UIRefreshControl::beginRefreshing() {
  requireMainThread("UIRefreshControl::beginRefreshing");
  if (refreshing_) return;
  refreshing_ = true;
  if (UIScrollView* view = scrollView()) {
    UIEdgeInsets inset = view->contentInset();
    // Content resting at its top moves down with the inset, so the spinner shows
    // and the screen's own inset changes still find it at rest.
    const CGPoint offset = view->contentOffset();
    // Must be read before the inset changes: with an inset of 64, an offset of -64 counts as
    // resting and becomes -124.
    const bool resting = !view->isDragging() && offset.y == -inset.top;
    inset.top += kHeight;
    insetAdded_ = kHeight;
    view->setContentInset(inset);
    if (resting) view->setContentOffset({offset.x, -inset.top});
  }
  updateTimer();
  setNeedsDisplay();
}

void UIRefreshControl::endRefreshing() {
  requireMainThread("UIRefreshControl::endRefreshing");
  if (!refreshing_) return;
  refreshing_ = false;
  if (UIScrollView* view = scrollView()) {
    UIEdgeInsets inset = view->contentInset();
    inset.top -= insetAdded_;
    insetAdded_ = 0;
    view->setContentInset(inset);
    CGPoint offset = view->contentOffset();
    // Content scrolled further down stays put; an offset of -124 against a restored inset of 64
    // moves to -64.
    if (!view->isDragging() && offset.y < -inset.top) view->setContentOffset({offset.x, -inset.top});
  }
  updateTimer();
  setNeedsDisplay();
}

void UIRefreshControl::updateTimer() {
  bool wanted = refreshing_ && window();
  // A timer exists exactly while it is wanted, so repeated calls do not start a second one.
  if (wanted == bool(timer_)) return;
  if (!wanted) {
    timer_->invalidate();
    timer_ = nullptr;
    return;
  }
  Weak<UIRefreshControl> weak = selfAs<UIRefreshControl>();
  timer_ = NSTimer::scheduledTimer(UIActivityIndicatorView::kStepInterval, true, [weak](const Ref<NSTimer>&) {
    if (Ref<UIRefreshControl> self = weak.lock()) {
      self->phase_ = (self->phase_ + 1) % 12;
      self->setNeedsDisplay();
    }
  });
}

void UIRefreshControl::drawRect(CGRect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  // The spinner fades in with the pull: 30 points out of 60 give half opacity.
  double shown = refreshing_ ? 1 : std::min(1.0, pullDistance() / kPullThreshold);
  if (shown <= 0) return;
  CGColor color = tintColor()->CGColor();
  color.alpha *= shown;
  CGRect b = bounds();
  uicontrol_drawing::drawSpinner(*context, {b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2}, 10, color,
                                 phase_);
}
