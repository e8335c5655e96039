/*
 * Keeps a value inside a range, moves it by a step when a touch ends on either half, and draws
 * both halves. The limit setters finish in setValue, which clamps and redraws without an event,
 * while a touch goes through stepBy, which sends value-changed. A limit that would meet or cross
 * the other is ignored, so the range never becomes empty.
 */
#include "platform/uikit/UIStepper.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIControlDrawing.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIGraphics.h"

using namespace uicontrol_drawing;

UIStepper::UIStepper(CGRect frame) : UIControl({frame.origin, kSize}) { setOpaque(false); }

void UIStepper::setFrame(CGRect frame) { UIControl::setFrame({frame.origin, kSize}); }

void UIStepper::setValue(double value) {
  requireMainThread("UIStepper::setValue");
  // NaN would pass through std::clamp unchanged, because its comparisons with the limits are
  // false.
  if (!std::isfinite(value)) return;
  value_ = std::clamp(value, minimum_, maximum_);
  setNeedsDisplay();
}

void UIStepper::setMinimumValue(double minimum) {
  requireMainThread("UIStepper::setMinimumValue");
  if (!std::isfinite(minimum) || minimum >= maximum_) return;
  minimum_ = minimum;
  // Pulls the current value into the new range: a value of 3 becomes 5 when the minimum rises to
  // 5.
  setValue(value_);
}

void UIStepper::setMaximumValue(double maximum) {
  requireMainThread("UIStepper::setMaximumValue");
  if (!std::isfinite(maximum) || maximum <= minimum_) return;
  maximum_ = maximum;
  setValue(value_);
}

void UIStepper::setStepValue(double step) {
  requireMainThread("UIStepper::setStepValue");
  if (std::isfinite(step) && step > 0) step_ = step;
}

void UIStepper::stepBy(double delta) {
  double next = value_ + delta;
  // Wrapping lands on the opposite limit and drops the excess: in 0 to 100, 98 plus 5 gives 103,
  // which becomes 0.
  if (wraps_ && next > maximum_) next = minimum_;
  else if (wraps_ && next < minimum_) next = maximum_;
  next = std::clamp(next, minimum_, maximum_);
  if (next == value_) return;
  value_ = next;
  setNeedsDisplay();
  sendActionsForControlEvents(UIControlEventValueChanged);
}

void UIStepper::endTrackingWithTouch(UITouch* touch, UIEvent*) {
  requireMainThread("UIStepper::endTrackingWithTouch");
  if (!touch || !isTouchInside()) return;
  // The halves meet at x = 47, and a touch exactly there counts as plus.
  bool plus = touch->locationInView(this).x >= bounds().size.width / 2;
  stepBy(plus ? step_ : -step_);
}

void UIStepper::drawRect(CGRect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  CGRect b = bounds();
  CGColor tint = tintColor()->CGColor();
  CGColor minus = tint, plus = tint;
  if (!wraps_ && value_ <= minimum_) minus.alpha *= 0.35;
  if (!wraps_ && value_ >= maximum_) plus.alpha *= 0.35;
  strokeRoundedRect(*context, b, 4.5, 1, tint);
  context->setFillColor(tint);
  double midX = b.origin.x + b.size.width / 2, midY = b.origin.y + b.size.height / 2;
  context->fillRect({{midX - 0.5, b.origin.y}, {1, b.size.height}});
  double quarter = b.size.width / 4;
  context->setFillColor(minus);
  context->fillRect({{b.origin.x + quarter - 6, midY - 0.5}, {12, 1}});
  context->setFillColor(plus);
  context->fillRect({{midX + quarter - 6, midY - 0.5}, {12, 1}});
  context->fillRect({{midX + quarter - 0.5, midY - 6}, {1, 12}});
}
