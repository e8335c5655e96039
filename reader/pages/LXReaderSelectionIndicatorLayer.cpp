/*
 * Draws a round badge with a centred white image and manages its presence on a button's layer.
 * LXReaderPlaceSelectionIndicator() creates, places or removes the badge, and layoutSublayers()
 * then derives the corner radius, shadow and image frame from the bounds it was given.
 */
#include "reader/pages/LXReaderSelectionIndicatorLayer.h"

#include <cmath>

#include "platform/uikit/CATransaction.h"
#include "ui/look/ZKUIInterface.h"

Ref<LXReaderSelectionIndicatorLayer> LXReaderSelectionIndicatorLayer::layer() {
  return std::make_shared<LXReaderSelectionIndicatorLayer>();
}

LXReaderSelectionIndicatorLayer::LXReaderSelectionIndicatorLayer()
    : indicatorImageLayer_(LXReaderMaskImageLayer::layer()) {
  setBackgroundColor(zk_greenColor()->CGColor());
  setBorderColor(zk_whiteColor()->CGColor());
  setBorderWidth(1);
  setShadowOpacity(1);
  setShadowColor({0, 0, 0, 0.4});
  setShadowOffset({0, 2});
  setShadowRadius(4);
  setShouldRasterize(true);
  indicatorImageLayer_->setImageColor(zk_whiteColor());
  addSublayer(indicatorImageLayer_);
}

void LXReaderSelectionIndicatorLayer::setIndicatorImage(const Ref<UIImage>& image) {
  indicatorImageLayer_->setMaskImage(image);
  setNeedsLayout();
}

void LXReaderSelectionIndicatorLayer::setScale(double scale) {
  setContentsScale(scale);
  // A rasterized layer is cached as a bitmap at this scale, which defaults to 1, so the badge
  // would look blurred on denser screens if it did not follow.
  setRasterizationScale(scale);
}

void LXReaderSelectionIndicatorLayer::layoutSublayers() {
  const CGRect bounds = this->bounds();
  // At the usual side of 30 the radius is 15, which makes the square a circle.
  const double radius = std::round(bounds.size.height * 0.5);
  setCornerRadius(radius);
  CGPath shadow;
  shadow.addRoundedRect(bounds, radius, radius);
  // An explicit path spares Core Animation from working out the shadow's shape from the layer's
  // contents.
  setShadowPath(shadow);
  if (const Ref<UIImage>& image = indicatorImage()) {
    const CGSize size = image->size();
    // Rounding keeps the offset in whole points: a 13-point image in a 30-point badge starts at 9,
    // not 8.5.
    indicatorImageLayer_->setFrame(CGRectMake(bounds.origin.x + std::round((bounds.size.width - size.width) * 0.5),
                                              bounds.origin.y + std::round((bounds.size.height - size.height) * 0.5),
                                              size.width, size.height));
    indicatorImageLayer_->setHidden(false);
  } else {
    indicatorImageLayer_->setFrame(CGRectZero);
    indicatorImageLayer_->setHidden(true);
  }
  CALayer::layoutSublayers();
}

void LXReaderPlaceSelectionIndicator(CALayer& buttonLayer, Ref<LXReaderSelectionIndicatorLayer>& badge, bool shows,
                                     const Ref<UIImage>& image) {
  // The caller's reference doubles as the state, null meaning no badge. Hiding clears it, and
  // repeated calls with shows set reuse the same layer.
  if (!shows) {
    if (badge) badge->removeFromSuperlayer();
    badge = nullptr;
    return;
  }
  if (!badge) {
    badge = LXReaderSelectionIndicatorLayer::layer();
    buttonLayer.addSublayer(badge);
  }
  const CGRect bounds = buttonLayer.bounds();
  const double side = LXReaderSelectionIndicatorLayer::kSide;
  // On a button 100 wide and 44 high with its origin at zero, the margin is 7 and the badge starts
  // at x = 63, y = 7.
  const double margin = std::round((bounds.size.height - side) * 0.5);
  CATransaction::begin();
  CATransaction::setDisableActions(true);
  badge->setScale(buttonLayer.contentsScale());
  badge->setFrame(CGRectMake(CGRectGetMaxX(bounds) - side - margin, bounds.origin.y + margin, side, side));
  badge->setIndicatorImage(image);
  CATransaction::commit();
}
