/*
 * Keeps two state bits, enabled and selected, and turns them into one centred image on a themed
 * disc. A setter that changes a bit runs stateDidChange(), which picks the image; layoutSubviews()
 * shapes the disc from the bounds and zk_themeStyleDidChange() colours it. The image view is added
 * after construction, in create() or at the latest when the indicator moves to a superview.
 */
#include "ui/controls/ZKSelectionIndicatorView.h"

#include <cmath>

#include "platform/uikit/UIScreen.h"
#include "ui/ZKActionsInhibitor.h"
#include "ui/layout/ZKLayoutAnchor.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/ZKUIInterface.h"

Ref<ZKSelectionIndicatorView> ZKSelectionIndicatorView::create(CGRect frame) {
  auto view = std::make_shared<ZKSelectionIndicatorView>(frame);
  view->installImageView();
  return view;
}

ZKSelectionIndicatorView::ZKSelectionIndicatorView(CGRect frame) : UIView(frame), imageView_(UIImageView::create()) {
  setUserInteractionEnabled(false);
  for (UILayoutConstraintAxis axis : {UILayoutConstraintAxisHorizontal, UILayoutConstraintAxisVertical}) {
    setContentHuggingPriority(UILayoutPriorityRequired, axis);
    setContentCompressionResistancePriority(UILayoutPriorityRequired, axis);
  }
  // A layer's shadow opacity is 0 by default, so no shadow would show without this; the zero
  // offset spreads it evenly round the disc.
  layer()->setShadowOpacity(1);
  layer()->setShadowOffset({0, 0});
  imageView_->setTranslatesAutoresizingMaskIntoConstraints(false);
  stateDidChange();
}

// Runs from create() and again on a move to a superview; the guard keeps a second run from adding
// the centring constraints twice.
void ZKSelectionIndicatorView::installImageView() {
  if (imageView_->superview()) return;
  addSubview(imageView_);
  zk_setActive(zk_centerXAnchor(*imageView_)->constraintEqualToAnchor(zk_centerXAnchor(*this)), true);
  zk_setActive(zk_centerYAnchor(*imageView_)->constraintEqualToAnchor(zk_centerYAnchor(*this)), true);
}

void ZKSelectionIndicatorView::willMoveToSuperview(UIView* newSuperview) {
  UIView::willMoveToSuperview(newSuperview);
  installImageView();
}

void ZKSelectionIndicatorView::setEnabled(bool enabled) {
  if (enabled == isEnabled()) return;
  flags_ = enabled ? (flags_ | kEnabled) : (flags_ & ~kEnabled);
  stateDidChange();
}

void ZKSelectionIndicatorView::setSelected(bool selected) {
  if (selected == isSelected()) return;
  flags_ = selected ? (flags_ | kSelected) : (flags_ & ~kSelected);
  stateDidChange();
}

// Disabling clears the image and its size but leaves the selected bit alone, so a selected
// indicator that is disabled and enabled again shows "ic_checked" once more.
void ZKSelectionIndicatorView::stateDidChange() {
  Ref<UIImage> image;
  if (isEnabled()) image = UIImage::imageNamed(isSelected() ? "ic_checked" : "ic_unchecked");
  imageView_->setImage(image);
  CGRect frame = imageView_->frame();
  frame.size = image ? image->size() : CGSizeZero;
  imageView_->setFrame(frame);
}

CGSize ZKSelectionIndicatorView::intrinsicContentSize() const { return {25, 25}; }

void ZKSelectionIndicatorView::layoutSubviews() {
  UIView::layoutSubviews();
  const double scale = UIScreen::mainScreen()->scale();
  const CGRect b = bounds();
  // Rounds half the height to device pixels: 25 points at scale 3 give 37.5 pixels, rounded to 38,
  // which is about 12.67 points.
  const double radius = std::round(b.size.height / 2 * scale) / scale;
  zk_actionsInhibitor(*layer())->perform([&](CALayer& layer) {
    layer.setCornerRadius(radius);
    layer.setShadowRadius(3 / scale);
    CGPath path;
    path.addRoundedRect(b, radius, radius);
    layer.setShadowPath(std::move(path));
  });
}

void ZKSelectionIndicatorView::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  const bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
  setBackgroundColor(dark ? zk_darkBackgroundColor() : zk_lightBackgroundColor());
  // A CGColor does not adapt by itself, so the layer's shadow colour has to be set again on a
  // theme change.
  const CGColor shadow = dark ? CGColor::gray(0.4, 1) : zk_grayColor()->CGColor();
  zk_actionsInhibitor(*layer())->perform([&](CALayer& layer) { layer.setShadowColor(shadow); });
}
