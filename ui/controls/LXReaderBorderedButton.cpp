/*
 * Gives the general reader button a pill shape and a colour set chosen by kind and style. The
 * layer derives radius and border width at layout, while applyColors writes the colours at
 * construction and after each style change. Only the normal state is filled in, so other states
 * rely on the base class's fallback.
 */
#include "ui/controls/LXReaderBorderedButton.h"

#include <cmath>

#include "foundation/ZKFatal.h"
#include "ui/look/LXColor.h"
#include "ui/look/ZKUIInterface.h"

void _LXReaderBorderedButtonLayer::layoutSublayers() {
  LXReaderButtonLayer::layoutSublayers();
  // A height of 36 gives a radius of 18. The width is in points, so at a scale of 2 the border is
  // 0.5.
  setCornerRadius(std::round(bounds().size.height * 0.5));
  setBorderWidth(1 / contentsScale());
}

Ref<LXReaderBorderedButton> LXReaderBorderedButton::create(CGRect frame, LXReaderBorderedButtonKind kind) {
  auto button = std::make_shared<LXReaderBorderedButton>(frame, kind);
  button->installGuideView();
  return button;
}

LXReaderBorderedButton::LXReaderBorderedButton(CGRect frame, LXReaderBorderedButtonKind kind)
    : LXReaderButton(frame, std::make_shared<_LXReaderBorderedButtonLayer>()), kind_(kind) {
  setUpVariant({8, 8, 8, 8}, {0, 4, 0, 4}, {0, 8, 0, 8}, LXReaderButtonContentsLayoutStrategyDefault);
  applyColors();
}

void LXReaderBorderedButton::setStyle(LXReaderStyleThemeStyleType style) {
  if (style == style_) return;
  changeValueForKey("style", [&] { style_ = style; });
  applyColors();
}

void LXReaderBorderedButton::setMaskImage(const Ref<UIImage>& image) {
  if (image == maskImage()) return;
  changeValueForKey("maskImage", [&] { LXReaderButton::setMaskImage(image, UIControlStateNormal); });
}

void LXReaderBorderedButton::setAttributedTitle(const Ref<NSAttributedString>& title) {
  // Compares with the stored title, because attributedTitleForState may build a new coloured copy
  // on each call, which would never be the same object.
  if (title == attributedTitle()) return;
  changeValueForKey("attributedTitle", [&] { LXReaderButton::setAttributedTitle(title, UIControlStateNormal); });
}

Value LXReaderBorderedButton::valueForKey(const std::string& key) const {
  if (key == "style") return Value(style_);
  if (key == "kind") return Value(kind_);
  return LXReaderButton::valueForKey(key);
}

// Either all three colours are set or the process stops, so the border can be dereferenced below.
// An unknown style stops only outlined buttons, as filled ones do not look at it.
void LXReaderBorderedButton::applyColors() {
  Ref<UIColor> foreground, background, border;
  switch (kind_) {
    case LXReaderBorderedButtonKindOutlined:
      switch (style_) {
        case LXReaderStyleThemeStyleTypeLight:
          foreground = zk_blueColor();
          background = zk_whiteColor();
          border = zk_lightGrayColor();
          break;
        case LXReaderStyleThemeStyleTypeDark:
          foreground = zk_blueColor();
          background = lx_defaultButtonBackgroundColorForTheme(LXColorThemeDark);
          border = lx_defaultButtonBorderColorForTheme(LXColorThemeDark);
          break;
        default:
          ZKFatal("Unrecognized style %lu.", static_cast<unsigned long>(style_));
      }
      break;
    case LXReaderBorderedButtonKindFilled:
      // Filled buttons look the same on both themes.
      foreground = zk_whiteColor();
      background = zk_blueColor();
      border = zk_blueColor();
      break;
    default:
      ZKFatal("Unrecognized kind %lu.", static_cast<unsigned long>(kind_));
  }
  setForegroundColor(foreground, UIControlStateNormal);
  setBackgroundColor(background, UIControlStateNormal);
  // The border colour sits on the layer and is not kept per state, so it stays the same when the
  // button is highlighted or disabled.
  layer()->setBorderColor(border->CGColor());
}
