#include "ui/controls/LXDismissButton.h"

#include <limits>

#include "platform/uikit/UIAccessibility.h"
#include "ui/look/ZKUIInterface.h"

Ref<LXDismissButton> LXDismissButton::dismissButtonWithFrame(CGRect frame) {
  auto button = std::make_shared<LXDismissButton>(frame);
  button->installIconView();
  return button;
}

LXDismissButton::LXDismissButton(CGRect frame) : LXIconButton(frame) {
  setNormalTemplateIcon("ic_close", zk_blueColor());
  // The cross says nothing to a listener.
  UIAccessibilitySetLabel(*this, "Close");
  setButtonStyle(0);
}

void LXDismissButton::setButtonStyle(uint64_t style) {
  buttonStyle_ = style;
  setTheme(theme_);
}

void LXDismissButton::setTheme(LXColorTheme theme) {
  theme_ = theme;
  if (buttonStyle_ == 1) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    setIconMode(0);
    setIconInsets({nan, 3, nan, 0});
    removeRoundFrame();
    return;
  }
  // The icon insets stay as they are, a NaN top from the plain style included.
  setIconMode(LXIconButtonIconModeCentered);
  applyRoundFrame(lx_defaultButtonBackgroundColorForTheme(theme), lx_defaultButtonBorderColorForTheme(theme));
}
