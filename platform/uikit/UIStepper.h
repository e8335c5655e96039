#pragma once

#include "platform/uikit/UIControl.h"

// A minus and a plus button that move a value by a step within a range;
// each tap that changes the value sends value-changed.
class UIStepper : public UIControl {
 public:
  static constexpr CGSize kSize{94, 29};

  static Ref<UIStepper> create(CGRect frame = CGRectZero) { return std::make_shared<UIStepper>(frame); }
  explicit UIStepper(CGRect frame = CGRectZero);

  double value() const { return value_; }
  // Clamped to the range; programmatic changes send no event.
  void setValue(double value);
  double minimumValue() const { return minimum_; }
  void setMinimumValue(double minimum);
  double maximumValue() const { return maximum_; }
  void setMaximumValue(double maximum);
  // Must be above zero; other values are ignored.
  double stepValue() const { return step_; }
  void setStepValue(double step);
  // Past the maximum to the minimum and back, instead of stopping.
  bool wraps() const { return wraps_; }
  void setWraps(bool wraps) { wraps_ = wraps; }

  void setFrame(CGRect frame) override;
  CGSize intrinsicContentSize() const override { return kSize; }
  CGSize sizeThatFits(CGSize) const override { return kSize; }
  void endTrackingWithTouch(UITouch* touch, UIEvent* event) override;
  void tintColorDidChange() override { setNeedsDisplay(); }
  void drawRect(CGRect rect) override;
  std::string className() const override { return "UIStepper"; }

 private:
  void stepBy(double delta);

  double value_ = 0;
  double minimum_ = 0;
  double maximum_ = 100;
  double step_ = 1;
  bool wraps_ = false;
};
