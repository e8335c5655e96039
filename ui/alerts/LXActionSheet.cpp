/*
 * Builds a bottom sheet from a dimming button and a panel that starts below the sheet's bottom
 * edge, then moves both with animations. build must run before anything else, since the theme,
 * show and hide all use the views it makes. show and hideWithCompletion change the same two
 * values, the panel's y and the dimming's alpha, in opposite directions, and hiding ends by taking
 * the sheet out of its superview.
 */
#include "ui/alerts/LXActionSheet.h"

#include "platform/foundation/NSBundle.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"
#include "ui/controls/LXDefaultButton.h"
#include "ui/look/LXLayoutConstants.h"

namespace {

// Cancel keeps this distance from the panel's bottom on every device.
constexpr double kCancelBottomMargin = 15;

}  // namespace

LXActionSheet::LXActionSheet(Token, CGRect frame) : UIView(frame) {}

void LXActionSheet::build(double height) {
  CGRect frame = this->frame();
  // The sheet owns both buttons, so an action holding the sheet strongly would keep the two alive
  // in a cycle.
  Weak<LXActionSheet> weak = weakSelfAs<LXActionSheet>();
  auto cancel = [weak](UIResponder&, NSObject*, UIEvent*) {
    if (Ref<LXActionSheet> sheet = weak.lock()) sheet->lx_cancelButtonClicked();
  };

  backgroundButton_ = UIButton::buttonWithType(UIButtonTypeCustom);
  backgroundButton_->setFrame(frame);
  backgroundButton_->setBackgroundColor(UIColor::blackColor()->colorWithAlphaComponent(0.5));
  // This alpha is what gets animated; the colour carries its own 0.5, so at alpha 1 the screen is
  // dimmed by half.
  backgroundButton_->setAlpha(0);
  backgroundButton_->addTarget(selfAs<UIResponder>(), "lx_cancelButtonClicked", UIControlEventTouchUpInside, cancel);
  addSubview(backgroundButton_);

  containerView_ = UIView::create({{0, frame.size.height}, {frame.size.width, height}});
  containerView_->layer()->setShadowRadius(2);
  containerView_->layer()->setShadowOpacity(0.2);
  addSubview(containerView_);

  // The running device's constants (the shared object is fixed at first use).
  Ref<LXLayoutConstants> device = LXLayoutConstants::constantsForProfile(DeviceProfile::current());
  const LXLayoutConstants& constants = *device;
  double margin = constants.actionSheetButtonMarginLeft(), length = constants.buttonLengthLarge();
  // Measured up from the panel's bottom: with a height of 200 and a button length of 50, Cancel
  // starts at y = 135 and ends at 185.
  cancelButton_ = LXDefaultButton::create(
      {{margin, height - kCancelBottomMargin - length}, {frame.size.width - 2 * margin, length}});
  cancelButton_->setTitle(NSBundle::mainBundle()->localizedStringForKey("Cancel", ""), UIControlStateNormal);
  cancelButton_->setFontWithSize(constants.textSize());
  cancelButton_->setCornerRadius(length / 2);
  cancelButton_->addTarget(selfAs<UIResponder>(), "lx_cancelButtonClicked", UIControlEventTouchUpInside, cancel);
  containerView_->addSubview(cancelButton_);

  // Comes last because it colours both the panel and Cancel, which must exist by now.
  setThemeStyle(LXColorThemeLight);
}

void LXActionSheet::setThemeStyle(LXColorTheme theme) {
  themeStyle_ = theme;
  cancelButton_->setThemeStyle(theme);
  containerView_->layer()->setShadowColor(lx_actionSheetShadowColorForTheme(theme)->CGColor());
  containerView_->setBackgroundColor(lx_actionSheetBackgroundColorForTheme(theme)->colorWithAlphaComponent(0.95));
}

void LXActionSheet::show() {
  if (!window()) {
    if (Ref<UIWindow> appWindow = UIApplication::sharedApplication()->keyWindow()) appWindow->addSubview(selfAs<UIView>());
  }
  Ref<LXActionSheet> self = selfAs<LXActionSheet>();
  UIView::animateWithDuration(0.3, [self] {
    CGRect panel = self->containerView_->frame();
    // The panel's bottom meets the sheet's: a sheet ending at 667 with a 200 high panel puts it at
    // y = 467.
    panel.origin.y = CGRectGetMaxY(self->frame()) - panel.size.height;
    self->containerView_->setFrame(panel);
    self->backgroundButton_->setAlpha(1);
  });
}

void LXActionSheet::hideWithCompletion(std::function<void(bool)> completion) {
  Ref<LXActionSheet> self = selfAs<LXActionSheet>();
  UIView::animateWithDuration(
      0.15,
      [self] {
        self->backgroundButton_->setAlpha(0);
        CGRect panel = self->containerView_->frame();
        panel.origin.y = CGRectGetMaxY(self->frame());
        self->containerView_->setFrame(panel);
      },
      [self, completion = std::move(completion)](bool finished) {
        // Runs whether or not the animation finished, so an interrupted slide still removes the
        // sheet. The captured reference keeps the sheet alive up to this point.
        self->removeFromSuperview();
        if (completion) completion(finished);
      });
}
