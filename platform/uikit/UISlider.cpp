/*
 * Maps a value in a range to a knob position and a touch back to a value. The setters keep minimum
 * ≤ value ≤ maximum, which the drawing and the touch arithmetic rely on. Touches go through track,
 * which stores the value with setValue and compares it before and after to decide whether an event
 * is due. In the non-continuous mode a flag carries that result to the end of the touch.
 */
#include "platform/uikit/UISlider.h"

#include <algorithm>
#include <cmath>

#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIControlDrawing.h"
#include "platform/uikit/UIEvent.h"
#include "platform/uikit/UIGraphics.h"

using namespace uicontrol_drawing;

UISlider::UISlider(CGRect frame) : UIControl(frame) { setOpaque(false); }

void UISlider::setValue(double value, bool /*animated*/) {
  requireMainThread("UISlider::setValue");
  // NaN or infinity leaves the old value in place, since a NaN would pass through clamp and spoil
  // the geometry.
  if (!std::isfinite(value)) return;
  value = std::clamp(value, minimum_, maximum_);
  if (value == value_) return;
  value_ = value;
  setNeedsDisplay();
}

void UISlider::setMinimumValue(double minimum) {
  requireMainThread("UISlider::setMinimumValue");
  if (!std::isfinite(minimum)) return;
  minimum_ = minimum;
  // A minimum above the maximum takes the maximum with it: 5 on a range of 0 to 1 gives 5 to 5 and
  // value 5. This must come before the clamp, which requires ordered limits.
  maximum_ = std::max(maximum_, minimum_);
  value_ = std::clamp(value_, minimum_, maximum_);
  setNeedsDisplay();
}

void UISlider::setMaximumValue(double maximum) {
  requireMainThread("UISlider::setMaximumValue");
  if (!std::isfinite(maximum)) return;
  maximum_ = maximum;
  // The mirror case: a maximum of 4 on a range of 10 to 20 pulls the minimum down to 4, and the
  // value follows.
  minimum_ = std::min(minimum_, maximum_);
  value_ = std::clamp(value_, minimum_, maximum_);
  setNeedsDisplay();
}

// The fallback is looked up on each call, so an unset colour follows later changes of the tint.
Ref<UIColor> UISlider::minimumTrackTintColor() const { return minimumTrackTint_ ? minimumTrackTint_ : tintColor(); }

void UISlider::setMinimumTrackTintColor(Ref<UIColor> color) {
  requireMainThread("UISlider::setMinimumTrackTintColor");
  noteAppearancePropertySet("minimumTrackTintColor");
  minimumTrackTint_ = std::move(color);
  setNeedsDisplay();
}

Ref<UIColor> UISlider::maximumTrackTintColor() const {
  static Ref<UIColor> gray = UIColor::colorWithWhite(0.72, 1);
  return maximumTrackTint_ ? maximumTrackTint_ : gray;
}

void UISlider::setMaximumTrackTintColor(Ref<UIColor> color) {
  requireMainThread("UISlider::setMaximumTrackTintColor");
  noteAppearancePropertySet("maximumTrackTintColor");
  maximumTrackTint_ = std::move(color);
  setNeedsDisplay();
}

CGRect UISlider::thumbRectForValue(double value) const {
  CGRect b = bounds();
  // An empty range would divide by zero, so it puts the knob at the left end. In bounds 128 wide
  // the travel is 128 - 28 = 100, and a quarter of the range puts the knob's left edge at 25.
  double span = maximum_ > minimum_ ? (std::clamp(value, minimum_, maximum_) - minimum_) / (maximum_ - minimum_) : 0;
  double travel = std::max(0.0, b.size.width - kKnobDiameter);
  return {{b.origin.x + travel * span, b.origin.y + (b.size.height - kKnobDiameter) / 2}, {kKnobDiameter, kKnobDiameter}};
}

void UISlider::track(UITouch& touch) {
  CGRect b = bounds();
  double travel = b.size.width - kKnobDiameter;
  if (travel <= 0) return;
  // The inverse of thumbRectForValue, taking half a knob off so that the knob centres under the
  // finger: x 64 in 128 points gives 50 of 100, the middle of the range. Touches beyond either end
  // are clamped to it.
  double x = touch.locationInView(this).x - b.origin.x - kKnobDiameter / 2;
  double before = value_;
  setValue(minimum_ + std::clamp(x / travel, 0.0, 1.0) * (maximum_ - minimum_));
  if (value_ == before) return;
  movedWhileTracking_ = true;
  if (continuous_) sendActionsForControlEvents(UIControlEventValueChanged);
}

bool UISlider::beginTrackingWithTouch(UITouch& touch, UIEvent*) {
  requireMainThread("UISlider::beginTrackingWithTouch");
  // Cleared before track, which may set it at once when the first touch already moves the knob.
  movedWhileTracking_ = false;
  track(touch);
  return true;
}

bool UISlider::continueTrackingWithTouch(UITouch& touch, UIEvent*) {
  track(touch);
  return true;
}

void UISlider::endTrackingWithTouch(UITouch*, UIEvent*) {
  requireMainThread("UISlider::endTrackingWithTouch");
  // The flag records any move, so dragging away and back to the starting value still sends the
  // event.
  if (!continuous_ && movedWhileTracking_) sendActionsForControlEvents(UIControlEventValueChanged);
}

void UISlider::drawRect(CGRect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  CGRect b = bounds();
  CGRect knob = thumbRectForValue(value_);
  double midY = b.origin.y + b.size.height / 2;
  double knobX = knob.origin.x + kKnobDiameter / 2;
  CGRect full = {{b.origin.x + 2, midY - 1}, {b.size.width - 4, 2}};
  fillRoundedRect(*context, full, 1, maximumTrackTintColor()->CGColor());
  // Laid over the full track up to the knob's centre; the knob is drawn last and hides the join.
  fillRoundedRect(*context, {full.origin, {knobX - full.origin.x, 2}}, 1, minimumTrackTintColor()->CGColor());
  drawKnob(*context, CGRectInset(knob, 1, 1), {1, 1, 1, 1});
}
