#pragma once

#include "platform/uikit/UIControl.h"

// An on/off toggle of a fixed size; a tap flips it and sends value-changed.
class UISwitch : public UIControl {
 public:
  static constexpr CGSize kSize{51, 31};

  static Ref<UISwitch> create(CGRect frame = CGRectZero) { return std::make_shared<UISwitch>(frame); }
  explicit UISwitch(CGRect frame = CGRectZero);

  bool isOn() const { return on_; }
  // Programmatic: sends no event.
  void setOn(bool on, bool animated = false);
  // The track when on (green unless set), the knob (white unless set).
  Ref<UIColor> onTintColor() const;
  void setOnTintColor(Ref<UIColor> color);
  Ref<UIColor> thumbTintColor() const;
  void setThumbTintColor(Ref<UIColor> color);

  void setFrame(CGRect frame) override;
  CGSize sizeThatFits(CGSize) const override { return kSize; }
  CGSize intrinsicContentSize() const override { return kSize; }
  void endTrackingWithTouch(UITouch* touch, UIEvent* event) override;
  void drawRect(CGRect rect) override;
  std::string className() const override { return "UISwitch"; }

 private:
  bool on_ = false;
  Ref<UIColor> onTintColor_;
  Ref<UIColor> thumbTintColor_;
};
