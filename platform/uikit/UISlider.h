#pragma once

#include "platform/uikit/UIControl.h"

// A value between a minimum and a maximum picked by dragging a knob along a
// track. A touch anywhere on the track moves the knob there.
class UISlider : public UIControl {
 public:
  static constexpr double kHeight = 31;
  static constexpr double kKnobDiameter = 28;

  static Ref<UISlider> create(CGRect frame = CGRectZero) { return std::make_shared<UISlider>(frame); }
  explicit UISlider(CGRect frame = CGRectZero);

  double value() const { return value_; }
  // Clamped to the range; programmatic changes send no event.
  void setValue(double value, bool animated = false);
  double minimumValue() const { return minimum_; }
  void setMinimumValue(double minimum);
  double maximumValue() const { return maximum_; }
  void setMaximumValue(double maximum);
  // Value-changed while dragging (true, the default) or only when the finger lifts.
  bool isContinuous() const { return continuous_; }
  void setContinuous(bool continuous) { continuous_ = continuous; }
  // The track left of the knob (the tint unless set) and right of it.
  Ref<UIColor> minimumTrackTintColor() const;
  void setMinimumTrackTintColor(Ref<UIColor> color);
  Ref<UIColor> maximumTrackTintColor() const;
  void setMaximumTrackTintColor(Ref<UIColor> color);

  // Where the knob is drawn for the value, in bounds coordinates.
  CGRect thumbRectForValue(double value) const;

  CGSize intrinsicContentSize() const override { return {UIViewNoIntrinsicMetric, kHeight}; }
  CGSize sizeThatFits(CGSize size) const override { return {size.width, kHeight}; }
  bool beginTrackingWithTouch(UITouch& touch, UIEvent* event) override;
  bool continueTrackingWithTouch(UITouch& touch, UIEvent* event) override;
  void endTrackingWithTouch(UITouch* touch, UIEvent* event) override;
  void tintColorDidChange() override { setNeedsDisplay(); }
  void drawRect(CGRect rect) override;
  std::string className() const override { return "UISlider"; }

 private:
  void track(UITouch& touch);

  double value_ = 0;
  double minimum_ = 0;
  double maximum_ = 1;
  bool continuous_ = true;
  bool movedWhileTracking_ = false;
  Ref<UIColor> minimumTrackTint_;
  Ref<UIColor> maximumTrackTint_;
};
