#include "ui/controls/LXGoBackButton.h"

#include <limits>

#include "platform/uikit/UIAccessibility.h"
#include "ui/look/ZKUIInterface.h"

Ref<LXGoBackButton> LXGoBackButton::goBackButtonWithFrame(CGRect frame) {
  auto button = std::make_shared<LXGoBackButton>(frame);
  button->installIconView();
  return button;
}

LXGoBackButton::LXGoBackButton(CGRect frame) : LXIconButton(frame) {
  setNormalTemplateIcon("ic_back", zk_blueColor());
  // The chevron says nothing to a listener.
  UIAccessibilitySetLabel(*this, "Back");
  setButtonStyle(0);
}

void LXGoBackButton::setButtonStyle(uint64_t style) {
  buttonStyle_ = style;
  if (style == 1) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    setIconMode(0);
    setIconInsets({nan, 0, nan, 0});
    removeRoundFrame();
    return;
  }
  setIconMode(LXIconButtonIconModeCentered);
  // Two points left of centre: the chevron's weight sits on its left.
  setIconInsets({0, -2, 0, 0});
  applyRoundFrame(zk_whiteColor(), zk_lightGrayColor());
}
