/*
 * Draws a backdrop either with the system's blur or with a nearly opaque tint. A colour set from
 * outside only selects the style, and a change of style makes styleDidChange rebuild the backdrop
 * and carry the content over to its new parent.
 */
#include "ui/bars/ZKBlurredBackgroundView.h"

#include "foundation/ZKDeviceModel.h"
#include "platform/uikit/UIVisualEffectView.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKUIInterface.h"

Ref<ZKBlurredBackgroundView> ZKBlurredBackgroundView::create(CGRect frame) {
  auto view = std::make_shared<ZKBlurredBackgroundView>(Token{}, frame);
  view->setOpaque(false);
  // setStyle rebuilds only on a change, so the first backdrop is built here.
  view->styleDidChange();
  return view;
}

ZKBlurredBackgroundView::ZKBlurredBackgroundView(Token, CGRect frame) : UIView(frame) {}

bool ZKBlurredBackgroundView::isNativeBlurEffectAvailable() {
  // The effect classes came with system 8.0; the profile says which system runs.
  return zk_isSystemVersionAtLeast("8.0");
}

void ZKBlurredBackgroundView::setStyle(uint64_t style) {
  if (style == style_) return;
  style_ = style;
  styleDidChange();
}

void ZKBlurredBackgroundView::setBackgroundColor(Ref<UIColor> color) {
  // The colour itself is not kept; null counts as light.
  setStyle(color && zk_isDarkColor(*color) ? 1 : 0);
}

// The answer changes when the backdrop is rebuilt, so ask again after a style change.
Ref<UIView> ZKBlurredBackgroundView::contentView() {
  if (visualEffectView_) return visualEffectView_->contentView();
  return selfAs<UIView>();
}

void ZKBlurredBackgroundView::styleDidChange() {
  // This reference keeps the old effect view and its content alive while the content moves.
  Ref<UIVisualEffectView> previous = visualEffectView_;
  if (shouldUseNativeBlurEffect()) {
    UIView::setBackgroundColor(UIColor::clearColor());
    Ref<UIVisualEffectView> effectView =
        UIVisualEffectView::create(UIBlurEffect::effectWithStyle(UIBlurEffectStyleExtraLight));
    effectView->setTranslatesAutoresizingMaskIntoConstraints(false);
    addSubview(effectView);
    zk_activateConstraints({
        zk_leadingAnchor(*effectView)->constraintEqualToAnchor(zk_leadingAnchor(*this)),
        zk_trailingAnchor(*effectView)->constraintEqualToAnchor(zk_trailingAnchor(*this)),
        zk_topAnchor(*effectView)->constraintEqualToAnchor(zk_topAnchor(*this)),
        zk_bottomAnchor(*effectView)->constraintEqualToAnchor(zk_bottomAnchor(*this)),
    });
    // The content moves into the new effect view, from the old one or, coming
    // back from the tint, from the view itself, where the blur would hide it.
    std::vector<Ref<UIView>> content;
    if (previous) {
      previous->removeFromSuperview();
      // A copy of the list, since moving a view takes it out of the old parent.
      content = previous->contentView()->subviews();
    } else {
      // The new effect view is already a subview here and must not be put into itself.
      for (const Ref<UIView>& subview : subviews())
        if (subview != effectView) content.push_back(subview);
    }
    for (const Ref<UIView>& subview : content) effectView->contentView()->addSubview(subview);
    visualEffectView_ = effectView;
    return;
  }
  Ref<UIColor> tint = style_ == 1 ? zk_darkBackgroundColor() : zk_lightBackgroundColor();
  // Goes to the base class, as this class's own setter would only choose a style.
  UIView::setBackgroundColor(tint->colorWithAlphaComponent(0.95));
  if (previous) {
    previous->removeFromSuperview();
    for (const Ref<UIView>& subview : std::vector(previous->contentView()->subviews())) addSubview(subview);
    // From here on contentView() answers this view itself, where the content now is.
    visualEffectView_ = nullptr;
  }
}
