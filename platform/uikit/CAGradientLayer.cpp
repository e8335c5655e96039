/*
 * Paints a linear gradient as the layer's own content, clipped to the same bounds path that the
 * background fills. The two end points can be animated by key path, and the presentation copy
 * carries the gradient's fields so that an animated frame draws with them.
 */
#include "platform/uikit/CAGradientLayer.h"

#include "platform/graphics/CGGradient.h"

Ref<CALayer> CAGradientLayer::makePresentationCopy() const {
  auto copy = std::make_shared<CAGradientLayer>();
  copyPropertiesTo(*copy);
  copy->colors_ = colors_;
  copy->locations_ = locations_;
  copy->startPoint_ = startPoint_;
  copy->endPoint_ = endPoint_;
  copy->type_ = type_;
  return copy;
}

CAAnimationValue CAGradientLayer::valueForAnimationKeyPath(const std::string& k) const {
  if (k == "startPoint") return startPoint_;
  if (k == "endPoint") return endPoint_;
  return CALayer::valueForAnimationKeyPath(k);
}

bool CAGradientLayer::setValueForAnimationKeyPath(const std::string& k, const CAAnimationValue& v) {
  // One of our keys with a value of another type goes to the base as well, which knows neither key
  // and returns false.
  const CGPoint* point = std::get_if<CGPoint>(&v);
  if (k == "startPoint" && point) startPoint_ = *point;
  else if (k == "endPoint" && point) endPoint_ = *point;
  else return CALayer::setValueForAnimationKeyPath(k, v);
  return true;
}

void CAGradientLayer::drawOwnContent(CGContext& context) {
  if (colors_.empty() || type_ != kCAGradientLayerAxial) return;
  std::vector<CGColor> colors = colors_;
  // One colour fills evenly.
  if (colors.size() == 1) colors.push_back(colors.front());
  std::vector<double> locations = locations_.size() == colors.size() ? locations_ : std::vector<double>{};
  Ref<CGGradient> gradient = CGGradient::create(std::move(colors), std::move(locations));
  if (!gradient) return;
  CGRect b = bounds();
  // Maps the unit square to the bounds: {0.5, 1} in bounds {0, 0, 200, 100} is {100, 100}.
  auto place = [&](CGPoint unit) {
    return CGPoint{b.origin.x + unit.x * b.size.width, b.origin.y + unit.y * b.size.height};
  };
  context.saveGState();
  context.beginPath();
  context.addPath(boundsPath());
  context.clip();
  context.drawLinearGradient(*gradient, place(startPoint_), place(endPoint_),
                             kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation);
  context.restoreGState();
}
