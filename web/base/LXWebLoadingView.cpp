/*
 * Keeps a spinner centred on a themed background and ties its animation to the window, so callers
 * never start or stop it themselves.
 */
#include "web/base/LXWebLoadingView.h"

#include <cmath>

#include "ui/controls/LXReaderActivityIndicatorView.h"
#include "ui/look/ZKUIInterface.h"

// The spinner exists from the constructor on but joins the view only here, so a view made without
// create() would show just its background.
Ref<LXWebLoadingView> LXWebLoadingView::create(CGRect frame) {
  auto view = std::make_shared<LXWebLoadingView>(frame);
  view->addSubview(view->activityIndicatorView_);
  return view;
}

LXWebLoadingView::LXWebLoadingView(CGRect frame)
    : UIView(frame), activityIndicatorView_(LXReaderActivityIndicatorView::create()) {
  setStyle(0);
}

void LXWebLoadingView::setStyle(uint64_t style) {
  style_ = style;
  lx_updateAppearance();
}

void LXWebLoadingView::lx_updateAppearance() {
  bool dark = style_ == 1;
  setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  activityIndicatorView_->setStyle(dark ? 1 : 0);
}

void LXWebLoadingView::layoutSubviews() {
  UIView::layoutSubviews();
  CGSize size = activityIndicatorView_->intrinsicContentSize();
  CGRect b = bounds();
  double midX = b.origin.x + b.size.width / 2;
  double midY = b.origin.y + b.size.height / 2;
  // Rounding down keeps the origin on whole points: a 20 wide spinner in a width of 375 starts at
  // 177, not 177.5.
  activityIndicatorView_->setFrame({{std::floor(midX - size.width / 2), std::floor(midY - size.height / 2)}, size});
}

// A null window means the view is leaving the screen.
void LXWebLoadingView::willMoveToWindow(UIWindow* newWindow) {
  UIView::willMoveToWindow(newWindow);
  if (newWindow) {
    activityIndicatorView_->startAnimating();
  } else {
    activityIndicatorView_->stopAnimating();
  }
}
