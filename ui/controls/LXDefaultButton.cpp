#include "ui/controls/LXDefaultButton.h"

#include "platform/uikit/UIScreen.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKUIInterface.h"

Ref<LXDefaultButton> LXDefaultButton::create(CGRect frame) { return std::make_shared<LXDefaultButton>(frame); }

LXDefaultButton::LXDefaultButton(CGRect frame) : UIButton(frame) {
  setTitleColor(zk_blueColor(), UIControlStateNormal);
  setThemeStyle(LXColorThemeLight);
  setTextIconInset(8);
}

void LXDefaultButton::setThemeStyle(LXColorTheme theme) {
  themeStyle_ = theme;
  layer()->setBorderColor(lx_defaultButtonBorderColorForTheme(theme)->CGColor());
  layer()->setBackgroundColor(lx_defaultButtonBackgroundColorForTheme(theme)->CGColor());
}

void LXDefaultButton::setTextIconInset(double inset) {
  textIconInset_ = inset;
  if (imageView()->image()) applyIconInsets();
}

void LXDefaultButton::applyIconInsets() {
  setImageEdgeInsets({0, 0, 0, textIconInset_});
  setTitleEdgeInsets({0, textIconInset_, 0, 0});
}

void LXDefaultButton::setCornerRadius(double radius) {
  layer()->setCornerRadius(radius);
  layer()->setBorderWidth(1 / UIScreen::mainScreen()->scale());
}

void LXDefaultButton::setFontWithSize(double size) { titleLabel()->setFont(zk_systemFontOfSize(size)); }

void LXDefaultButton::setImageWithName(const std::optional<std::string>& name) {
  if (!name) {
    setTitleEdgeInsets({});
    setImage(nullptr, UIControlStateNormal);
    setImage(nullptr, UIControlStateHighlighted);
    return;
  }
  Ref<UIImage> image = UIImage::imageNamed(*name);
  if (image) image = image->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate);
  setImage(image, UIControlStateNormal);
  setImage(image, UIControlStateHighlighted);
  imageView()->setTintColor(zk_blueColor());
  applyIconInsets();
}

void LXDefaultButton::setTintColor(const Ref<UIColor>& color) {
  UIView::setTintColor(color);
  imageView()->setTintColor(color);
}

void LXDefaultButton::setHighlighted(bool highlighted) {
  UIButton::setHighlighted(highlighted);
  Ref<UIColor> background = lx_defaultButtonBackgroundColorForTheme(themeStyle_);
  layer()->setBackgroundColor((highlighted ? zk_highlightedColor(background) : background)->CGColor());
}
