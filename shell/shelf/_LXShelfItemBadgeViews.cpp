/*
 * Draws two small marks for a shelf entry: a red dot and a round check box. Both let touches pass
 * through and work out their corner radius in layoutSubviews, because it depends on the current
 * bounds. The check box keeps two flags, and a change to either goes through applyState, which
 * picks the image from both.
 */
#include "shell/shelf/_LXShelfItemBadgeViews.h"

#include <cmath>

#include "platform/uikit/CATransaction.h"
#include "platform/uikit/NSLayoutConstraint.h"
#include "shell/shelf/_LXShelfHoldFirm.h"
#include "platform/uikit/UIScreen.h"
#include "ui/ZKActionsInhibitor.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Divided by the screen scale before use: 1.5 points at scale 2, 1 point at scale 3.
constexpr double kAccessoryShadowRadiusInPixels = 3;

}  // namespace

Ref<_LXShelfItemUnreadBadgeView> _LXShelfItemUnreadBadgeView::create() {
  return std::make_shared<_LXShelfItemUnreadBadgeView>();
}

_LXShelfItemUnreadBadgeView::_LXShelfItemUnreadBadgeView() : UIView(CGRectZero) {
  setUserInteractionEnabled(false);
  setBackgroundColor(zk_redColor());
  lx_holdIntrinsicSizeFirmly(*this);
}

void _LXShelfItemUnreadBadgeView::layoutSubviews() {
  UIView::layoutSubviews();
  const double scale = UIScreen::mainScreen()->scale();
  // Half the height, rounded to device pixels: a height of 7 gives 3.5 at scale 2, and 11 / 3
  // (about 3.67) at scale 3.
  const double radius = std::round(bounds().size.height / 2 * scale) / scale;
  zk_actionsInhibitor(*layer())->perform([radius](CALayer& layer) { layer.setCornerRadius(radius); });
}

// The subviews wait until make_shared has returned, because buildSubviews calls selfAs and no
// shared owner exists while the constructor runs.
Ref<_LXShelfItemEditingAccessoryView> _LXShelfItemEditingAccessoryView::create(CGRect frame) {
  auto view = std::make_shared<_LXShelfItemEditingAccessoryView>(frame);
  view->buildSubviews();
  return view;
}

_LXShelfItemEditingAccessoryView::_LXShelfItemEditingAccessoryView(CGRect frame) : UIView(frame) {
  setUserInteractionEnabled(false);
  // The shadow falls outside the bounds, so clipping would cut it off.
  setClipsToBounds(false);
  setBackgroundColor(zk_lightBackgroundColor());
  setOpaque(false);
  lx_holdIntrinsicSizeFirmly(*this);
  CALayer& shadow = *layer();
  shadow.setShadowColor(zk_grayColor()->CGColor());
  shadow.setShadowOpacity(1);
  shadow.setShadowOffset({0, 0});
  shadow.setShadowRadius(kAccessoryShadowRadiusInPixels / UIScreen::mainScreen()->scale());
}

void _LXShelfItemEditingAccessoryView::buildSubviews() {
  imageView_ = UIImageView::create();
  imageView_->setContentMode(UIViewContentModeScaleAspectFit);
  lx_holdIntrinsicSizeFirmly(*imageView_);
  imageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  addSubview(imageView_);
  const Ref<UIView> box = selfAs<UIView>();
  NSLayoutConstraint::activateConstraints(
      {NSLayoutConstraint::constraintWithItem(imageView_, NSLayoutAttributeCenterX, NSLayoutRelationEqual, box,
                                              NSLayoutAttributeCenterX, 1, 0),
       NSLayoutConstraint::constraintWithItem(imageView_, NSLayoutAttributeCenterY, NSLayoutRelationEqual, box,
                                              NSLayoutAttributeCenterY, 1, 0)});
  // The setters return early on an unchanged value, so the initial image has to be set here.
  applyState();
}

void _LXShelfItemEditingAccessoryView::setEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  applyState();
}

void _LXShelfItemEditingAccessoryView::setSelected(bool selected) {
  if (selected == selected_) return;
  selected_ = selected;
  applyState();
}

// Disabling removes the image but keeps selected_, so enabling again brings back the same mark.
void _LXShelfItemEditingAccessoryView::applyState() {
  imageView_->setImage(enabled_ ? UIImage::imageNamed(selected_ ? "ic_checked" : "ic_unchecked") : nullptr);
  imageView_->invalidateIntrinsicContentSize();
}

void _LXShelfItemEditingAccessoryView::layoutSubviews() {
  UIView::layoutSubviews();
  CATransaction::begin();
  CATransaction::setDisableActions(true);
  // Corner and shadow path share this radius: 25 by 25 gives 12.5, a full circle.
  const double radius = std::min(bounds().size.width, bounds().size.height) / 2;
  layer()->setCornerRadius(radius);
  CGPath path;
  path.addRoundedRect(bounds(), radius, radius);
  layer()->setShadowPath(path);
  CATransaction::commit();
}
