#pragma once

#include "ui/controls/LXIconButton.h"
#include "ui/look/LXColor.h"

// The close button of every bar screen: the "ic_close" cross in kit blue,
// plain (style 1) or in a round frame coloured by the theme (any other style).
class LXDismissButton : public LXIconButton {
 public:
  static Ref<LXDismissButton> dismissButtonWithFrame(CGRect frame);
  explicit LXDismissButton(CGRect frame);

  // 0 light, any other value dark.
  LXColorTheme theme() const { return theme_; }
  void setTheme(LXColorTheme theme);
  // 1 plain, any other value round; applies the theme again.
  uint64_t buttonStyle() const { return buttonStyle_; }
  void setButtonStyle(uint64_t style);
  std::string className() const override { return "LXDismissButton"; }

 private:
  LXColorTheme theme_ = LXColorThemeLight;
  uint64_t buttonStyle_ = 0;
};
