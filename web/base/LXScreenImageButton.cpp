/*
 * Builds a picture-only button whose role fixes both the image and the spoken label. Each theme
 * change loads the picture again and tints it for the normal, highlighted and disabled states, and
 * create() runs that step once so that a new button already has its images.
 */
#include "web/base/LXScreenImageButton.h"

#include "platform/uikit/UIAccessibility.h"
#include "ui/controls/LXScreenButtonMetrics.h"
#include "ui/look/ZKImageUtilities.h"

Ref<LXScreenImageButton> LXScreenImageButton::create(LXScreenButtonRole role, CGRect frame) {
  auto button = std::make_shared<LXScreenImageButton>(role, frame);
  // Sized by its picture before an owner places it; adding it restyles it.
  button->zk_themeStyleDidChange();
  return button;
}

LXScreenImageButton::LXScreenImageButton(LXScreenButtonRole role, CGRect frame) : UIButton(frame), role_(role) {
  // The arrow says nothing to a listener; it reads as the kit's go-back button does.
  if (role == LXScreenButtonRole::Pop) UIAccessibilitySetLabel(*this, "Back");
  // Search and Category get no label here, so an owner using them has to set one if they are to be
  // read out.
  if (role == LXScreenButtonRole::Share) UIAccessibilitySetLabel(*this, "Share");
  if (role == LXScreenButtonRole::Cancellation) UIAccessibilitySetLabel(*this, "Close");
}

const char* LXScreenImageButton::imageNameForRole(LXScreenButtonRole role) {
  switch (role) {
    case LXScreenButtonRole::Pop: return "ic_back";
    case LXScreenButtonRole::Share: return "ic_share";
    case LXScreenButtonRole::Search: return "ic_search";
    case LXScreenButtonRole::Category: return "ic_category";
    case LXScreenButtonRole::Cancellation: return "ic_close";
  }
  // Reached only by a value outside the enumerators.
  return "ic_back";
}

void LXScreenImageButton::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  // Only the disabled tint depends on the style; the other two are the same in light and dark.
  const ZKThemeStyle style = zk_themeStyle(*this);
  Ref<UIImage> image = UIImage::imageNamed(imageNameForRole(role_));
  setImage(zk_tintedImageUsingColor(image, LXScreenButtonColors::normalTint()), UIControlStateNormal);
  setImage(zk_tintedImageUsingColor(image, LXScreenButtonColors::highlightedTint()), UIControlStateHighlighted);
  setImage(zk_tintedImageUsingColor(image, LXScreenButtonColors::disabledTint(style)), UIControlStateDisabled);
}
