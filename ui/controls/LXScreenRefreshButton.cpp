/*
 * Builds a capsule button of fixed size with an icon and a localised title. The constructor sets
 * what does not depend on the theme: border width, priorities, inset, title and font. Backgrounds,
 * border colour, icon and tints are set in zk_themeStyleDidChange, while the corner radius follows
 * the height at each layout.
 */
#include "ui/controls/LXScreenRefreshButton.h"

#include <cmath>

#include "platform/foundation/NSBundle.h"
#include "platform/uikit/UIScreen.h"
#include "ui/ZKActionsInhibitor.h"
#include "ui/controls/LXScreenButtonMetrics.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"

Ref<LXScreenRefreshButton> LXScreenRefreshButton::create(const std::string& titleKey, CGRect frame,
                                                         std::string imageName) {
  return std::make_shared<LXScreenRefreshButton>(titleKey, frame, std::move(imageName));
}

LXScreenRefreshButton::LXScreenRefreshButton(const std::string& titleKey, CGRect frame, std::string imageName)
    : UIButton(frame), titleKey_(titleKey), imageName_(std::move(imageName)) {
  const LXScreenButtonMetrics& metrics = LXScreenButtonMetrics::current();
  setClipsToBounds(true);
  // One device pixel in points: 0.5 at scale 2.
  layer()->setBorderWidth(1.0 / UIScreen::mainScreen()->scale());
  for (UILayoutConstraintAxis axis : {UILayoutConstraintAxisHorizontal, UILayoutConstraintAxisVertical}) {
    setContentHuggingPriority(UILayoutPriorityRequired, axis);
    setContentCompressionResistancePriority(UILayoutPriorityRequired, axis);
  }
  setImageEdgeInsets({0, 0, 0, metrics.refreshImageRightInset});
  // Set for the normal state alone; UIKit buttons fall back to that title in states that have none
  // of their own.
  setTitle(NSBundle::mainBundle()->localizedStringForKey(titleKey_, ""), UIControlStateNormal);
  titleLabel()->setFont(zk_systemFontOfSize(metrics.refreshTitleFontSize));
}

CGSize LXScreenRefreshButton::intrinsicContentSize() const {
  const LXScreenButtonMetrics& metrics = LXScreenButtonMetrics::current();
  // Neither title nor icon is measured, so a long translation does not widen the button.
  return {metrics.refreshButtonWidth, metrics.refreshButtonHeight};
}

void LXScreenRefreshButton::layoutSubviews() {
  UIButton::layoutSubviews();
  // std::round takes halves away from zero: a height of 37 gives 18.5 and so 19, a height of 39
  // gives 19.5 and so 20.
  const double radius = std::round(bounds().size.height / 2);
  zk_actionsInhibitor(*layer())->perform([radius](CALayer& layer) { layer.setCornerRadius(radius); });
}

// The icon is first set here, so the button shows none until this has run once.
void LXScreenRefreshButton::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  const ZKThemeStyle style = zk_themeStyle(*this);
  // Backgrounds are one-colour images because a button keeps background images per state, whereas
  // its background colour is the same in every state.
  setBackgroundImage(zk_solidColorImageWithColor(LXScreenButtonColors::refreshBackground(style)), UIControlStateNormal);
  setBackgroundImage(zk_solidColorImageWithColor(LXScreenButtonColors::refreshHighlightedBackground(style)),
                     UIControlStateHighlighted);
  // A CGColor is a fixed value that does not follow the theme, so it has to be fetched again on
  // each change.
  const ::CGColor border = LXScreenButtonColors::refreshBorder(style)->CGColor();
  zk_actionsInhibitor(*layer())->perform([&](CALayer& layer) { layer.setBorderColor(border); });

  Ref<UIImage> image = UIImage::imageNamed(imageName_);
  // Only the disabled tint depends on the style; the other two are the same in light and dark.
  const std::pair<uint64_t, Ref<UIColor>> tints[] = {
      {UIControlStateNormal, LXScreenButtonColors::normalTint()},
      {UIControlStateHighlighted, LXScreenButtonColors::highlightedTint()},
      {UIControlStateDisabled, LXScreenButtonColors::disabledTint(style)},
  };
  for (const auto& [state, tint] : tints) {
    // Icon and title take the same tint in each state, so they change together.
    setImage(zk_tintedImageUsingColor(image, tint), state);
    setTitleColor(tint, state);
  }
}
