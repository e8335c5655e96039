#include "ui/controls/LXDismissButton.h"

#include <limits>

#include "platform/uikit/UIScreen.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"

Ref<LXDismissButton> LXDismissButton::dismissButtonWithFrame(CGRect frame) {
  auto button = std::make_shared<LXDismissButton>(frame);
  button->installIconView();
  return button;
}

LXDismissButton::LXDismissButton(CGRect frame) : LXIconButton(frame) {
  Ref<UIImage> close = UIImage::imageNamed("ic_close");
  setIcon(close ? close->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate) : nullptr, UIControlStateNormal);
  setIconColor(zk_blueColor(), UIControlStateNormal);
  setButtonStyle(0);
}

void LXDismissButton::setButtonStyle(uint64_t style) {
  buttonStyle_ = style;
  setTheme(theme_);
}

void LXDismissButton::setTheme(LXColorTheme theme) {
  theme_ = theme;
  CALayer& layer = *this->layer();
  if (buttonStyle_ == 1) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    setIconMode(0);
    setIconInsets({nan, 3, nan, 0});
    layer.setCornerRadius(0);
    layer.setBorderWidth(0);
    setBackgroundImage(nullptr, UIControlStateNormal);
    setBackgroundImage(nullptr, UIControlStateHighlighted);
    return;
  }
  // The icon insets stay as they are, a NaN top from the plain style included.
  setIconMode(LXIconButtonIconModeCentered);
  layer.setCornerRadius(LXLayoutConstants::sharedConstants()->buttonLengthLarge() / 2);
  layer.setBorderWidth(1 / UIScreen::mainScreen()->scale());
  Ref<UIColor> background = lx_defaultButtonBackgroundColorForTheme(theme);
  setBackgroundImage(zk_solidColorImageWithColor(background->colorWithAlphaComponent(0.95)), UIControlStateNormal);
  setBackgroundImage(zk_solidColorImageWithColor(zk_highlightedColor(background)->colorWithAlphaComponent(0.95)),
                     UIControlStateHighlighted);
  layer.setBorderColor(lx_defaultButtonBorderColorForTheme(theme)->CGColor());
}
