/*
 * Holds an on/off state, flips it when a touch ends inside, and draws a track with a knob. setOn
 * changes the state silently, and the touch path adds the event itself.
 */
#include "platform/uikit/UISwitch.h"

#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIControlDrawing.h"
#include "platform/uikit/UIGraphics.h"

using namespace uicontrol_drawing;

UISwitch::UISwitch(CGRect frame) : UIControl({frame.origin, kSize}) { setOpaque(false); }

// The switch keeps its size wherever it is put; only the origin moves.
void UISwitch::setFrame(CGRect frame) { UIControl::setFrame({frame.origin, kSize}); }

void UISwitch::setOn(bool on, bool /*animated*/) {
  requireMainThread("UISwitch::setOn");
  if (on == on_) return;
  on_ = on;
  setNeedsDisplay();
}

// The default green is created once, on first use, and shared by all switches; setting a null
// colour brings it back.
Ref<UIColor> UISwitch::onTintColor() const {
  static Ref<UIColor> green = UIColor::colorWithRed(0.3, 0.85, 0.39, 1);
  return onTintColor_ ? onTintColor_ : green;
}

void UISwitch::setOnTintColor(Ref<UIColor> color) {
  requireMainThread("UISwitch::setOnTintColor");
  noteAppearancePropertySet("onTintColor");
  onTintColor_ = std::move(color);
  setNeedsDisplay();
}

Ref<UIColor> UISwitch::thumbTintColor() const { return thumbTintColor_ ? thumbTintColor_ : UIColor::whiteColor(); }

void UISwitch::setThumbTintColor(Ref<UIColor> color) {
  requireMainThread("UISwitch::setThumbTintColor");
  noteAppearancePropertySet("thumbTintColor");
  thumbTintColor_ = std::move(color);
  setNeedsDisplay();
}

void UISwitch::endTrackingWithTouch(UITouch* touch, UIEvent* event) {
  requireMainThread("UISwitch::endTrackingWithTouch");
  UIControl::endTrackingWithTouch(touch, event);
  if (!isTouchInside()) return;
  setOn(!on_, true);
  // Sent after setOn, so a handler that asks isOn reads the new state.
  sendActionsForControlEvents(UIControlEventValueChanged);
}

void UISwitch::drawRect(CGRect) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (!context) return;
  CGRect track = {{0, 0}, kSize};
  double radius = kSize.height / 2;
  CGColor trackColor = on_ ? onTintColor()->CGColor() : CGColor{0.9, 0.9, 0.92, 1};
  if (!isEnabled()) trackColor.alpha *= 0.5;
  fillRoundedRect(*context, track, radius, trackColor);
  // When off, a white shape inset by 1.5 leaves the grey as a thin ring; the radius shrinks from
  // 15.5 to 14 to keep the corners parallel.
  if (!on_) fillRoundedRect(*context, CGRectInset(track, 1.5, 1.5), radius - 1.5, {1, 1, 1, 1});
  // The knob is 27 across with a margin of 2: it starts at x = 2 when off and at 22 when on,
  // ending at 49 of 51.
  CGRect knob = {{on_ ? kSize.width - kSize.height + 2 : 2, 2}, {kSize.height - 4, kSize.height - 4}};
  drawKnob(*context, knob, thumbTintColor()->CGColor());
}
