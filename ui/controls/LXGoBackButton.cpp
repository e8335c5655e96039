#include "ui/controls/LXGoBackButton.h"

#include <limits>

#include "platform/uikit/UIScreen.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"

Ref<LXGoBackButton> LXGoBackButton::goBackButtonWithFrame(CGRect frame) {
  auto button = std::make_shared<LXGoBackButton>(frame);
  button->installIconView();
  return button;
}

LXGoBackButton::LXGoBackButton(CGRect frame) : LXIconButton(frame) {
  Ref<UIImage> back = UIImage::imageNamed("ic_back");
  setIcon(back ? back->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate) : nullptr, UIControlStateNormal);
  setIconColor(zk_blueColor(), UIControlStateNormal);
  setButtonStyle(0);
}

void LXGoBackButton::setButtonStyle(uint64_t style) {
  buttonStyle_ = style;
  CALayer& layer = *this->layer();
  if (style == 1) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    setIconMode(0);
    setIconInsets({nan, 0, nan, 0});
    layer.setCornerRadius(0);
    setBackgroundImage(nullptr, UIControlStateNormal);
    setBackgroundImage(nullptr, UIControlStateHighlighted);
    layer.setBorderWidth(0);
    return;
  }
  setIconMode(LXIconButtonIconModeCentered);
  setIconInsets({0, -2, 0, 0});
  layer.setCornerRadius(LXLayoutConstants::sharedConstants()->buttonLengthLarge() / 2);
  setBackgroundImage(zk_solidColorImageWithColor(zk_whiteColor()->colorWithAlphaComponent(0.95)), UIControlStateNormal);
  setBackgroundImage(zk_solidColorImageWithColor(zk_highlightedColor(zk_whiteColor())->colorWithAlphaComponent(0.95)),
                     UIControlStateHighlighted);
  layer.setBorderColor(zk_lightGrayColor()->CGColor());
  layer.setBorderWidth(1 / UIScreen::mainScreen()->scale());
}
