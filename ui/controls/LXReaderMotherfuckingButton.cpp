/*
 * Builds a pill button whose layer adds a separator line to the inherited image and title layout.
 * The button picks its colours by style and pushes them to the layer, where a single border colour
 * also paints the separator. The layer recomputes the pill's radius, border width and separator
 * frame on each layout pass, so they follow the bounds and the screen scale.
 */
#include "ui/controls/LXReaderMotherfuckingButton.h"

#include <cmath>

#include "foundation/ZKFatal.h"
#include "platform/uikit/CATransaction.h"
#include "ui/look/LXColor.h"
#include "ui/look/ZKUIInterface.h"

_LXReaderMotherfuckingButtonLayer::_LXReaderMotherfuckingButtonLayer() : separatorLayer_(CALayer::layer()) {
  addSublayer(separatorLayer_);
}

void _LXReaderMotherfuckingButtonLayer::setBorderColor(const CGColor& color) {
  CALayer::setBorderColor(color);
  separatorLayer_->setBackgroundColor(color);
}

void _LXReaderMotherfuckingButtonLayer::layoutSublayers() {
  setCornerRadius(std::round(bounds().size.height * 0.5));
  LXReaderButtonLayer::layoutSublayers();
  // Comes after the base layout, which takes the contents scale from the main screen; a scale of 2
  // gives a 0.5 point border.
  setBorderWidth(1 / contentsScale());
  LXReaderButton* owner = button();
  if (!owner) return;
  // From the title area, not the title layer: the line stays put whatever the title's length.
  const CGRect title = owner->titleRectForContentRect(owner->contentRectForBounds(owner->bounds()));
  // A title area ending at x 100, starting at y 4 and 36 high puts the line at x 108, y 8, 28
  // high.
  separatorLayer_->setFrame(CGRectMake(CGRectGetMaxX(title) + 8, CGRectGetMinY(title) + 4, 1 / contentsScale(),
                                       title.size.height - 8));
}

Ref<LXReaderMotherfuckingButton> LXReaderMotherfuckingButton::create(CGRect frame) {
  auto button = std::make_shared<LXReaderMotherfuckingButton>(frame);
  button->installGuideView();
  return button;
}

LXReaderMotherfuckingButton::LXReaderMotherfuckingButton(CGRect frame)
    : LXReaderButton(frame, std::make_shared<_LXReaderMotherfuckingButtonLayer>()) {
  setUpVariant({4, 4, 4, 4}, {}, {0, 8, 0, 8}, LXReaderButtonContentsLayoutStrategyLeading);
  // Needed here because setStyle returns early for the light style the button starts with.
  applyColors();
}

_LXReaderMotherfuckingButtonLayer& LXReaderMotherfuckingButton::separatorOwningLayer() const {
  // The unchecked cast holds because the constructor hands the base class a layer of this type.
  return static_cast<_LXReaderMotherfuckingButtonLayer&>(*layer());
}

void LXReaderMotherfuckingButton::setStyle(LXReaderStyleThemeStyleType style) {
  if (style == style_) return;
  style_ = style;
  applyColors();
}

bool LXReaderMotherfuckingButton::showsSeparator() const { return !separatorOwningLayer().separatorLayer()->isHidden(); }

void LXReaderMotherfuckingButton::setShowsSeparator(bool shows) {
  // Hiding a layer fades it by default; the transaction makes the change immediate.
  CATransaction::begin();
  CATransaction::setDisableActions(true);
  separatorOwningLayer().separatorLayer()->setHidden(!shows);
  CATransaction::commit();
}

void LXReaderMotherfuckingButton::setTitleEdgeInsets(UIEdgeInsets insets) {
  LXReaderButton::setTitleEdgeInsets(insets);
  layer()->setNeedsLayout();
}

void LXReaderMotherfuckingButton::applyColors() {
  Ref<UIColor> background, border;
  switch (style_) {
    case LXReaderStyleThemeStyleTypeLight:
      background = zk_whiteColor();
      border = zk_lightGrayColor();
      break;
    case LXReaderStyleThemeStyleTypeDark:
      background = lx_defaultButtonBackgroundColorForTheme(LXColorThemeDark);
      border = lx_defaultButtonBorderColorForTheme(LXColorThemeDark);
      break;
    default:
      ZKFatal("Unrecognized style %lu.", static_cast<unsigned long>(style_));
  }
  setForegroundColor(zk_greenColor(), UIControlStateNormal);
  setBackgroundColor(background, UIControlStateNormal);
  separatorOwningLayer().setBorderColor(border->CGColor());
}
