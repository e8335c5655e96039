/*
 * Draws a thin bar as two rectangles, the track and then the filled part over it. Setters store a
 * value and ask for a redraw; drawRect later reads the progress and the two colours, which fall
 * back to defaults while unset.
 */
#include "platform/uikit/UIProgressView.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIGraphics.h"

UIProgressView::UIProgressView(UIProgressViewStyle style) : UIView(CGRect{{0, 0}, {0, kHeight}}), style_(style) {
  setOpaque(false);
}

void UIProgressView::setProgressViewStyle(UIProgressViewStyle style) {
  requireMainThread("UIProgressView::setProgressViewStyle");
  style_ = style;
  setNeedsDisplay();
}

void UIProgressView::setProgress(double progress, bool /*animated*/) {
  requireMainThread("UIProgressView::setProgress");
  // std::clamp would let NaN through, since its comparisons are all false, and the fill width
  // would become NaN.
  if (std::isnan(progress)) return;
  progress_ = std::clamp(progress, 0.0, 1.0);
  setNeedsDisplay();
}

// The fallback is looked up at each call rather than stored, so an unset fill follows later tint
// changes.
Ref<UIColor> UIProgressView::progressTintColor() const { return progressTint_ ? progressTint_ : tintColor(); }

void UIProgressView::setProgressTintColor(Ref<UIColor> color) {
  requireMainThread("UIProgressView::setProgressTintColor");
  noteAppearancePropertySet("progressTintColor");
  progressTint_ = std::move(color);
  setNeedsDisplay();
}

Ref<UIColor> UIProgressView::trackTintColor() const {
  if (trackTint_) return trackTint_;
  static Ref<UIColor> gray = UIColor::colorWithRed(0.71, 0.71, 0.71, 0.5);
  return style_ == UIProgressViewStyleBar ? UIColor::clearColor() : gray;
}

void UIProgressView::setTrackTintColor(Ref<UIColor> color) {
  requireMainThread("UIProgressView::setTrackTintColor");
  noteAppearancePropertySet("trackTintColor");
  trackTint_ = std::move(color);
  setNeedsDisplay();
}

void UIProgressView::drawRect(CGRect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  CGRect b = bounds();
  context->setFillColor(trackTintColor()->CGColor());
  context->fillRect(b);
  context->setFillColor(progressTintColor()->CGColor());
  // A width of 200 at progress 0.25 fills the left 50 points; drawn before the track, it would be
  // covered.
  context->fillRect({b.origin, {b.size.width * progress_, b.size.height}});
}
