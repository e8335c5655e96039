/*
 * Stacks a blurred backdrop, a hairline, a title and up to two buttons, and lays them out from the
 * bar's width and a stored status bar height. The owner calls placeInScreen(), which sets the
 * frame and runs the layout at once; replacing a button only marks the layout as needed. Colours
 * are set in applyTheme() alone, so it has to be called before the bar has its look.
 */
#include "web/base/LXScreenTitleBar.h"

#include <algorithm>

#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKUIInterface.h"

Ref<LXScreenTitleBar> LXScreenTitleBar::create() { return std::make_shared<LXScreenTitleBar>(CGRectZero); }

LXScreenTitleBar::LXScreenTitleBar(CGRect frame) : UIView(frame) {
  overlayView_ = ZKBlurredBackgroundView::create();
  addSubview(overlayView_);
  separatorView_ = ZKSeparatorView::create();
  separatorView_->setSeparatorAxis(0);
  separatorView_->setSeparatorSizeClass(1);
  addSubview(separatorView_);
  titleLabel_ = UILabel::create();
  titleLabel_->setFont(zk_boldSystemFontOfSize(LXLayoutConstants::sharedConstants()->sectionTitleFontSize()));
  titleLabel_->setTextAlignment(NSTextAlignmentCenter);
  titleLabel_->setLineBreakMode(NSLineBreakByTruncatingTail);
  addSubview(titleLabel_);
}

void LXScreenTitleBar::setLeftButton(const Ref<UIButton>& button) {
  // The old button leaves the bar before the new one enters; null just empties this end.
  if (leftButton_) leftButton_->removeFromSuperview();
  leftButton_ = button;
  if (button) addSubview(button);
  setNeedsLayout();
}

void LXScreenTitleBar::setRightButton(const Ref<UIButton>& button) {
  if (rightButton_) rightButton_->removeFromSuperview();
  rightButton_ = button;
  if (button) addSubview(button);
  setNeedsLayout();
}

void LXScreenTitleBar::placeInScreen(double width, double statusBarHeight) {
  statusBarHeight_ = statusBarHeight;
  const double hairline = separatorView_->intrinsicContentSize().height;
  // A status bar of 20 and a hairline of 0.5 give 20 + 44 + 0.5 = 64.5.
  setFrame({0, 0, width, statusBarHeight + kBarHeight + hairline});
  setNeedsLayout();
  // Laying out now lets the caller read the separator's frame right after this call, as
  // LXTemplateScreen does for its scroll inset.
  layoutIfNeeded();
}

void LXScreenTitleBar::layoutSubviews() {
  UIView::layoutSubviews();
  const double width = bounds().size.width;
  const double top = statusBarHeight_;
  overlayView_->setFrame({0, 0, width, top + kBarHeight});
  separatorView_->setFrame({0, top + kBarHeight, width, separatorView_->intrinsicContentSize().height});
  const double inset = LXLayoutConstants::sharedConstants()->pageInset();
  double left = 0, right = 0;
  if (leftButton_) {
    // sizeToFit() supplies the width only; the height is then stretched to the whole bar, which
    // widens the area that takes taps.
    leftButton_->sizeToFit();
    leftButton_->setFrame({inset, top, leftButton_->frame().size.width, kBarHeight});
    left = CGRectGetMaxX(leftButton_->frame());
  }
  if (rightButton_) {
    rightButton_->sizeToFit();
    double w = rightButton_->frame().size.width;
    rightButton_->setFrame({width - inset - w, top, w, kBarHeight});
    right = width - rightButton_->frame().origin.x;
  }
  // Centred on the bar, never over either button.
  double side = std::max(left, right);
  // The wider side is kept free on both ends so the title stays centred. At width 320, a left
  // button ending at 34 and none on the right leave the title 252 points from x = 34.
  titleLabel_->setFrame({side, top, std::max(0.0, width - 2 * side), kBarHeight});
}

void LXScreenTitleBar::applyTheme(bool dark) {
  overlayView_->setStyle(dark ? 1 : 0);
  separatorView_->setSeparatorColors(
      {dark ? UIColor::colorWithRed(23 / 255.0, 23 / 255.0, 23 / 255.0, 1) : zk_lightGrayColor()});
  titleLabel_->setTextColor(dark ? UIColor::colorWithRed(149 / 255.0, 149 / 255.0, 149 / 255.0, 1) : zk_blackColor());
}
