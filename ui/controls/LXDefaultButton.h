#pragma once

#include <optional>
#include <string>

#include "platform/uikit/UIButton.h"
#include "ui/look/LXColor.h"

// The bordered secondary button with an optional icon before its title,
// coloured by the theme (0 light, any other value dark).
class LXDefaultButton : public UIButton {
 public:
  static Ref<LXDefaultButton> create(CGRect frame = CGRectZero);
  explicit LXDefaultButton(CGRect frame);

  LXColorTheme themeStyle() const { return themeStyle_; }
  void setThemeStyle(LXColorTheme theme);
  // The gap between icon and title.
  double textIconInset() const { return textIconInset_; }
  void setTextIconInset(double inset);
  // The corner radius, with a one-pixel border.
  void setCornerRadius(double radius);
  void setFontWithSize(double size);
  // The named image as a template for the normal and highlighted states;
  // nullopt removes them and the title inset (the image inset stays).
  void setImageWithName(const std::optional<std::string>& name);
  // The tint for the button and its image view.
  void setTintColor(const Ref<UIColor>& color);

  void setHighlighted(bool highlighted) override;
  std::string className() const override { return "LXDefaultButton"; }

 private:
  void applyIconInsets();

  LXColorTheme themeStyle_ = LXColorThemeLight;
  double textIconInset_ = 8;
};
