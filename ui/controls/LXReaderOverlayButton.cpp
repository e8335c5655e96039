/*
 * Builds a pill button whose background carries an alpha given at construction. The alpha is
 * applied to the background colour alone, so image, title and border keep their own opacity.
 * Construction and a change of style both go through applyColors, while the layer derives the
 * corner radius from its height on each layout pass.
 */
#include "ui/controls/LXReaderOverlayButton.h"

#include <cmath>
#include <limits>

#include "foundation/ZKFatal.h"
#include "platform/uikit/CATransaction.h"
#include "platform/uikit/UIScreen.h"
#include "ui/look/LXColor.h"
#include "ui/look/ZKUIInterface.h"

void _LXReaderOverlayButtonLayer::layoutSublayers() {
  // Half the height rounds the ends fully: 44 points give a radius of 22.
  setCornerRadius(std::round(bounds().size.height * 0.5));
  LXReaderButtonLayer::layoutSublayers();
}

Ref<LXReaderOverlayButton> LXReaderOverlayButton::create(CGRect frame, double translucentAlphaValue) {
  auto button = std::make_shared<LXReaderOverlayButton>(frame, translucentAlphaValue);
  button->installGuideView();
  return button;
}

Ref<LXReaderOverlayButton> LXReaderOverlayButton::create(CGRect frame, bool translucent) {
  return create(frame, translucent ? 0.95 : 1.0);
}

LXReaderOverlayButton::LXReaderOverlayButton(CGRect frame, double translucentAlphaValue)
    : LXReaderButton(frame, std::make_shared<_LXReaderOverlayButtonLayer>()), translucentAlphaValue_(translucentAlphaValue) {
  setUpVariant({8, 8, 8, 8}, {0, 4, 0, 4}, {0, 8, 0, 8}, LXReaderButtonContentsLayoutStrategyDefault);
  // setStyle skips the initial light style, so the first colours have to be set here.
  applyColors();
}

bool LXReaderOverlayButton::isTranslucent() const {
  // An alpha of 1.0 gives false and 0.95 gives true.
  return translucentAlphaValue_ <= 1 - std::numeric_limits<double>::epsilon();
}

void LXReaderOverlayButton::setStyle(LXReaderStyleThemeStyleType style) {
  if (style == style_) return;
  style_ = style;
  applyColors();
}

void LXReaderOverlayButton::applyColors() {
  CATransaction::begin();
  // Makes the background and border switch at once instead of fading to the new style.
  CATransaction::setDisableActions(true);
  Ref<UIColor> background, border;
  switch (style_) {
    case LXReaderStyleThemeStyleTypeLight:
      background = zk_whiteColor()->colorWithAlphaComponent(translucentAlphaValue_);
      border = zk_lightGrayColor();
      break;
    case LXReaderStyleThemeStyleTypeDark:
      background = lx_defaultButtonBackgroundColorForTheme(LXColorThemeDark)->colorWithAlphaComponent(translucentAlphaValue_);
      border = lx_defaultButtonBorderColorForTheme(LXColorThemeDark);
      break;
    default:
      // The misspelling is the message's own; logs are searched for it.
      ZKFatal("Unrecgonized style %lu.", static_cast<unsigned long>(style_));
  }
  setForegroundColor(zk_blueColor(), UIControlStateNormal);
  setBackgroundColor(background, UIControlStateNormal);
  layer()->setBorderColor(border->CGColor());
  // One device pixel: 0.5 points at scale 2.
  layer()->setBorderWidth(1 / UIScreen::mainScreen()->scale());
  CATransaction::commit();
}
