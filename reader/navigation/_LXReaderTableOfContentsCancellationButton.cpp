/*
 * Draws a round button whose size depends on the device class and whose colours depend on the
 * theme. Layout derives the corner radius and border width from the current height and screen
 * scale, while a theme change rebuilds the images and border colour. Both write to the same layer,
 * but to different properties, so neither depends on the other having run first.
 */
#include "reader/navigation/_LXReaderTableOfContentsCancellationButton.h"

#include <cmath>

#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIScreen.h"
#include "ui/ZKActionsInhibitor.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

double buttonSide() { return zk_deviceClassValue(35, 37); }
constexpr double kFillAlpha = 0.95;

}  // namespace

Ref<_LXReaderTableOfContentsCancellationButton> _LXReaderTableOfContentsCancellationButton::create(CGRect frame) {
  return std::make_shared<_LXReaderTableOfContentsCancellationButton>(frame);
}

_LXReaderTableOfContentsCancellationButton::_LXReaderTableOfContentsCancellationButton(CGRect frame)
    : UIButton(frame) {
  // The background image is a plain filled rectangle, so without clipping its corners would show
  // outside the rounded layer.
  setClipsToBounds(true);
}

CGSize _LXReaderTableOfContentsCancellationButton::intrinsicContentSize() const { return {buttonSide(), buttonSide()}; }

void _LXReaderTableOfContentsCancellationButton::layoutSubviews() {
  UIButton::layoutSubviews();
  // At scale 3 a height of 35 gives 52.5 pixels, rounded to 53, so the radius is about 17.67
  // points.
  double scale = UIScreen::mainScreen()->scale();
  double height = frame().size.height;
  // std::round takes halves away from zero, so the circle lands on device pixels.
  double radius = std::round(height * scale / 2) / scale;
  zk_actionsInhibitor(*layer())->perform([radius, scale](CALayer& layer) {
    layer.setCornerRadius(radius);
    layer.setBorderWidth(1 / scale);
  });
}

void _LXReaderTableOfContentsCancellationButton::zk_themeStyleDidChange() {
  ZKThemeStyleObserving::zk_themeStyleDidChange();
  bool dark = zk_themeStyle(*this) == ZKThemeStyleDark;
  Ref<UIColor> fill = dark ? UIColor::colorWithRed(52 / 255.0, 53 / 255.0, 53 / 255.0, kFillAlpha)
                           : zk_whiteColor()->colorWithAlphaComponent(kFillAlpha);
  Ref<UIImage> background = zk_solidColorImageWithColor(fill);
  // Both states share one fill, so a press changes only the tint of the image.
  setBackgroundImage(background, UIControlStateNormal);
  setBackgroundImage(background, UIControlStateHighlighted);
  Ref<UIImage> close = UIImage::imageNamed("ic_close");
  setImage(zk_tintedImageUsingColor(close, zk_blueColor()), UIControlStateNormal);
  setImage(zk_tintedImageUsingColor(close, zk_highlightedColor(zk_blueColor())), UIControlStateHighlighted);
  ::CGColor border = dark ? UIColor::colorWithRed(34 / 255.0, 34 / 255.0, 34 / 255.0, 1)->CGColor()
                          : zk_lightGrayColor()->CGColor();
  // A layer keeps the fixed colour it was given, so each theme change must set it again.
  zk_actionsInhibitor(*layer())->perform([border](CALayer& layer) { layer.setBorderColor(border); });
}
