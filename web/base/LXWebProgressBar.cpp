/*
 * Draws load progress as a bar whose width is a share of a given line. Both placement and progress
 * end in applyFrame, so either may come first.
 */
#include "web/base/LXWebProgressBar.h"

#include <algorithm>
#include <cmath>

#include "ui/look/ZKUIInterface.h"

namespace {

constexpr double kDuration = 0.27;
constexpr double kFadeDelay = 0.1;

}  // namespace

Ref<LXWebProgressBar> LXWebProgressBar::create() { return std::make_shared<LXWebProgressBar>(CGRectZero); }

LXWebProgressBar::LXWebProgressBar(CGRect frame) : UIView(frame) {
  setUserInteractionEnabled(false);
  setBackgroundColor(zk_greenColor());
}

void LXWebProgressBar::placeOnLine(double bottom, double width) {
  bottom_ = bottom;
  width_ = width;
  applyFrame();
}

// The bar grows upwards from its line: at progress 0.5 on a width of 320 it is 160 wide.
void LXWebProgressBar::applyFrame() {
  // A page's estimate is outside input: NaN or a stray value never sizes the bar beyond its line.
  const double shown = std::isfinite(progress_) ? std::clamp(progress_, 0.0, 1.0) : 0.0;
  setFrame({0, bottom_ - kHeight, width_ * shown, kHeight});
}

void LXWebProgressBar::setProgress(double progress) {
  // Finite values are stored unclamped; only the drawn width is limited to the line.
  progress_ = std::isfinite(progress) ? progress : 0;
  Weak<LXWebProgressBar> weak = weakSelfAs<LXWebProgressBar>();
  UIView::animateWithDuration(progress_ > 0 ? kDuration : 0, [weak] {
    if (auto self = weak.lock()) self->applyFrame();
  });
  if (progress_ < 1) {
    UIView::animateWithDuration(kDuration, 0, UIViewAnimationOptionCurveEaseIn, [weak] {
      if (auto self = weak.lock()) self->setAlpha(1);
    });
    return;
  }
  // The value is checked again when the fade ends: if a new load has set 0.3 meanwhile, resetting
  // here would wipe out its progress.
  UIView::animateWithDuration(
      kDuration, kFadeDelay, UIViewAnimationOptionCurveEaseOut,
      [weak] {
        if (auto self = weak.lock()) self->setAlpha(0);
      },
      [weak](bool) {
        auto self = weak.lock();
        if (!self || self->progress_ < 1) return;
        self->progress_ = 0;
        self->applyFrame();
      });
}
