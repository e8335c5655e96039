#include "ui/controls/LXIconButton.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "platform/uikit/CTFramesetter.h"
#include "platform/uikit/UIScreen.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"

Ref<LXIconButton> LXIconButton::create(CGRect frame) {
  auto button = std::make_shared<LXIconButton>(frame);
  button->installIconView();
  return button;
}

LXIconButton::LXIconButton(CGRect frame) : UIButton(frame), iconView_(std::make_shared<UIImageView>()) {
  layer()->setMasksToBounds(true);
  iconView_->setUserInteractionEnabled(false);
}

void LXIconButton::installIconView() {
  if (iconView_->superview().get() != this) addSubview(iconView_);
}

void LXIconButton::willMoveToSuperview(UIView* newSuperview) {
  UIButton::willMoveToSuperview(newSuperview);
  installIconView();
}

void LXIconButton::setNormalTemplateIcon(const std::string& name, const Ref<UIColor>& color) {
  Ref<UIImage> image = UIImage::imageNamed(name);
  setIcon(image ? image->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate) : nullptr, UIControlStateNormal);
  setIconColor(color, UIControlStateNormal);
}

void LXIconButton::applyRoundFrame(const Ref<UIColor>& background, const Ref<UIColor>& border) {
  CALayer& layer = *this->layer();
  layer.setCornerRadius(LXLayoutConstants::sharedConstants()->buttonLengthLarge() / 2);
  layer.setBorderWidth(1 / UIScreen::mainScreen()->scale());
  layer.setBorderColor(border->CGColor());
  setBackgroundImage(zk_solidColorImageWithColor(background->colorWithAlphaComponent(0.95)), UIControlStateNormal);
  setBackgroundImage(zk_solidColorImageWithColor(zk_highlightedColor(background)->colorWithAlphaComponent(0.95)),
                     UIControlStateHighlighted);
}

void LXIconButton::removeRoundFrame() {
  layer()->setCornerRadius(0);
  layer()->setBorderWidth(0);
  setBackgroundImage(nullptr, UIControlStateNormal);
  setBackgroundImage(nullptr, UIControlStateHighlighted);
}

void LXIconButton::setIcon(const Ref<UIImage>& icon) {
  iconView_->setImage(icon);
  setIcon(icon, UIControlStateNormal);
}

void LXIconButton::setIcon(const Ref<UIImage>& icon, uint64_t state) {
  if (icon) {
    iconMap_[state] = icon;
  } else {
    iconMap_.erase(state);
  }
  const uint64_t current = this->state();
  if (state == current || (state == UIControlStateNormal && !iconMap_.count(current))) {
    iconView_->setImage(icon);
    iconView_->setTintColor(iconColorForState(current));
    setNeedsLayout();
  }
}

Ref<UIImage> LXIconButton::iconForState(uint64_t state) const {
  if (auto it = iconMap_.find(state); it != iconMap_.end()) return it->second;
  auto normal = iconMap_.find(UIControlStateNormal);
  return normal == iconMap_.end() ? nullptr : normal->second;
}

void LXIconButton::setIconColor(const Ref<UIColor>& color, uint64_t state) {
  if (color) {
    iconColorMap_[state] = color;
  } else {
    iconColorMap_.erase(state);
  }
  const uint64_t current = this->state();
  if (state == current || (state == UIControlStateNormal && !iconColorMap_.count(current))) iconView_->setTintColor(color);
}

Ref<UIColor> LXIconButton::iconColorForState(uint64_t state) const {
  if (auto it = iconColorMap_.find(state); it != iconColorMap_.end()) return it->second;
  auto normal = iconColorMap_.find(UIControlStateNormal);
  return normal == iconColorMap_.end() ? nullptr : normal->second;
}

void LXIconButton::setIconInsets(UIEdgeInsets insets) {
  iconInsets_ = insets;
  setNeedsLayout();
}

void LXIconButton::controlStateDidChange() {
  Ref<UIImage> icon = iconForState(state());
  iconView_->setImage(icon);
  if (icon) iconView_->setTintColor(iconColorForState(state()));
  setNeedsLayout();
}

void LXIconButton::setEnabled(bool enabled) {
  const uint64_t before = state();
  UIButton::setEnabled(enabled);
  if (state() != before) controlStateDidChange();
}

void LXIconButton::setSelected(bool selected) {
  const uint64_t before = state();
  UIButton::setSelected(selected);
  if (state() != before) controlStateDidChange();
}

void LXIconButton::setHighlighted(bool highlighted) {
  const uint64_t before = state();
  UIButton::setHighlighted(highlighted);
  if (state() != before) controlStateDidChange();
}

UIView* LXIconButton::hitTest(CGPoint point, UIEvent* event) {
  if (!isEnabled() || isHidden()) return nullptr;
  return pointInside(point, event) ? this : nullptr;
}

bool LXIconButton::pointInside(CGPoint point, UIEvent*) const {
  return CGRectContainsPoint(UIEdgeInsetsInsetRect(bounds(), hitTestInsets_), point);
}

void LXIconButton::layoutSubviews() {
  UIButton::layoutSubviews();
  installIconView();
  Ref<UIImage> icon = this->icon();
  if (!icon) return;
  const CGRect b = bounds();
  const CGSize natural = icon->size();
  // An icon without area has no aspect to fit or centre by.
  if (natural.width <= 0 || natural.height <= 0) return;
  const double aspect = natural.width / natural.height;
  UIEdgeInsets insets = iconInsets_;
  if (std::isnan(insets.top)) insets.top = insets.bottom = (b.size.height - natural.height) / 2;
  // Insets larger than the button leave an empty box, never a negative one.
  const double boxWidth = std::max(0.0, b.size.width - insets.right - insets.left);
  const double boxHeight = std::max(0.0, b.size.height - insets.bottom - insets.top);
  CGRect frame{{b.origin.x + insets.left, b.origin.y + insets.top}, natural};
  if (iconMode_ & LXIconButtonIconModeFitted) {
    const double boxAspect = boxWidth / boxHeight;
    if (aspect > boxAspect) {
      frame.size = {boxWidth, std::ceil(boxWidth / aspect)};
    } else if (aspect < boxAspect) {
      frame.size = {std::ceil(boxHeight * aspect), boxHeight};
    } else {
      frame.size = {boxWidth, boxHeight};
    }
  }
  if (iconMode_ & LXIconButtonIconModeCentered) {
    // A NaN top (asking for vertical centring) counts as no offset here, so the
    // icon never lands at a NaN position.
    const double top = std::isnan(iconInsets_.top) ? 0 : iconInsets_.top;
    frame.origin.x = (b.size.width - frame.size.width) / 2 + iconInsets_.left;
    frame.origin.y = (b.size.height - frame.size.height) / 2 + top;
    const std::string title = currentTitle();
    if (titleMode_ == 0 && !title.empty()) {
      NSAttributes attributes;
      if (Ref<UIFont> font = titleFont()) attributes[NSFontAttributeName] = Ref<NSObject>(font);
      const double unbounded = std::numeric_limits<double>::max();
      const double titleWidth = boundingRectWithSize(title, {unbounded, unbounded}, 0, attributes).size.width;
      const double right = iconInsets_.right;
      frame.origin.x -= (right + titleWidth) / 2;
      const double shift = roundToScreenPixel((right + frame.size.width) / 2);
      UIEdgeInsets titleInsets = titleEdgeInsets();
      titleInsets.left = shift;
      titleInsets.right = -shift;
      if (!(titleInsets == titleEdgeInsets())) {
        setTitleEdgeInsets(titleInsets);
        titleLabel()->setFrame(titleRectForContentRect(contentRectForBounds(b)));
      }
    }
  }
  const double scale = UIScreen::mainScreen()->scale();
  frame.origin.x = std::floor(frame.origin.x * scale) / scale;
  frame.origin.y = std::floor(frame.origin.y * scale) / scale;
  iconView_->setFrame(frame);
}
