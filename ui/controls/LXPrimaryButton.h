#pragma once

#include <optional>
#include <string>

#include "platform/uikit/UIButton.h"

// The filled call-to-action button: white title on its primary colour, light
// grey while disabled.
class LXPrimaryButton : public UIButton {
 public:
  static Ref<LXPrimaryButton> create(CGRect frame = CGRectZero);
  explicit LXPrimaryButton(CGRect frame);

  const Ref<UIColor>& primaryColor() const { return primaryColor_; }
  void setPrimaryColor(const Ref<UIColor>& color);
  void setCornerRadius(double radius);
  // The kit system font of the size.
  void setFontWithSize(double size);
  // The named image as a template for the normal, highlighted and disabled
  // states with a 10-point gap after it; nullopt only resets the title insets.
  void setImageWithName(const std::optional<std::string>& name);

  void setEnabled(bool enabled) override;
  void setHighlighted(bool highlighted) override;
  std::string className() const override { return "LXPrimaryButton"; }

 private:
  Ref<UIColor> primaryColor_;
};
