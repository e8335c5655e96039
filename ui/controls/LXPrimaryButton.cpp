#include "ui/controls/LXPrimaryButton.h"

#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKUIInterface.h"

Ref<LXPrimaryButton> LXPrimaryButton::create(CGRect frame) { return std::make_shared<LXPrimaryButton>(frame); }

LXPrimaryButton::LXPrimaryButton(CGRect frame) : UIButton(frame) {
  setTitleColor(zk_whiteColor(), UIControlStateNormal);
  setTintColor(UIColor::whiteColor());
  primaryColor_ = zk_blueColor();
  setEnabled(true);
  setFontWithSize(UIFont::buttonFontSize());
}

void LXPrimaryButton::setPrimaryColor(const Ref<UIColor>& color) {
  primaryColor_ = color;
  setEnabled(isEnabled());
}

void LXPrimaryButton::setCornerRadius(double radius) { layer()->setCornerRadius(radius); }

void LXPrimaryButton::setFontWithSize(double size) { titleLabel()->setFont(zk_systemFontOfSize(size)); }

void LXPrimaryButton::setImageWithName(const std::optional<std::string>& name) {
  if (!name) {
    setTitleEdgeInsets({});
    return;
  }
  Ref<UIImage> image = UIImage::imageNamed(*name);
  if (image) image = image->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate);
  for (uint64_t state : {uint64_t{UIControlStateNormal}, uint64_t{UIControlStateHighlighted}, uint64_t{UIControlStateDisabled}})
    setImage(image, state);
  setTitleEdgeInsets({0, 10, 0, 0});
  setImageEdgeInsets({0, 0, 0, 10});
}

void LXPrimaryButton::setEnabled(bool enabled) {
  UIButton::setEnabled(enabled);
  Ref<UIColor> color = enabled ? primaryColor_ : zk_lightGrayColor();
  layer()->setBackgroundColor(color ? std::optional<CGColor>(color->CGColor()) : std::nullopt);
}

void LXPrimaryButton::setHighlighted(bool highlighted) {
  UIButton::setHighlighted(highlighted);
  Ref<UIColor> color = !isEnabled()   ? zk_lightGrayColor()
                       : highlighted ? zk_highlightedColor(primaryColor_)
                                     : primaryColor_;
  layer()->setBackgroundColor(color ? std::optional<CGColor>(color->CGColor()) : std::nullopt);
}
