/*
 * Reads and rewrites colours through their components. The two modifier functions unpack a colour,
 * let the callback edit the numbers in place and build a new colour; the pressed and grey forms
 * are thin uses of the HSBA one.
 */
#include "ui/look/ZKColorUtilities.h"

#include <limits>

namespace {

// About 2.2e-16, so an alpha of 0.01 already counts as not clear.
constexpr double kClearAlphaEpsilon = std::numeric_limits<double>::epsilon();

}  // namespace

double zk_alphaComponent(const UIColor& color) { return color.CGColor().alpha; }

bool zk_isClearColor(const UIColor& color) { return zk_alphaComponent(color) < kClearAlphaEpsilon; }

bool zk_isLightColor(const UIColor& color) {
  double brightness = 0;
  if (!color.getHue(nullptr, nullptr, &brightness, nullptr)) return true;
  return brightness >= 0.5;
}

// A colour without a brightness counts as light, so it is never dark.
bool zk_isDarkColor(const UIColor& color) { return !zk_isLightColor(color); }

Ref<UIColor> zk_colorByModifyingRGBA(const UIColor& color, const ZKColorComponentsModifier& modify) {
  double red = 0, green = 0, blue = 0, alpha = 0;
  if (!color.getRed(&red, &green, &blue, &alpha)) {
    double white = 0;
    if (!color.getWhite(&white, &alpha)) return nullptr;
    // Equal channels give the same grey, but the result is built as an RGB colour even if nothing
    // is modified.
    red = green = blue = white;
  }
  modify(&red, &green, &blue, &alpha);
  return UIColor::colorWithRed(red, green, blue, alpha);
}

Ref<UIColor> zk_colorByModifyingHSBA(const UIColor& color, const ZKColorComponentsModifier& modify) {
  double hue = 0, saturation = 0, brightness = 0, alpha = 0;
  if (!color.getHue(&hue, &saturation, &brightness, &alpha)) {
    double white = 0;
    if (!color.getWhite(&white, &alpha)) return nullptr;
    hue = saturation = 0;
    brightness = white;
  }
  modify(&hue, &saturation, &brightness, &alpha);
  return UIColor::colorWithHue(hue, saturation, brightness, alpha);
}

// A brightness of 0.8 becomes 0.68; black stays black, so its pressed form looks no different.
Ref<UIColor> zk_highlightedColor(const Ref<UIColor>& color) {
  if (!color) return nullptr;
  Ref<UIColor> pressed = zk_colorByModifyingHSBA(*color, [](double*, double*, double* brightness, double*) {
    *brightness *= 0.85;
  });
  return pressed ? pressed : color;
}

Ref<UIColor> zk_desaturatedColor(const Ref<UIColor>& color) {
  if (!color) return nullptr;
  Ref<UIColor> grey = zk_colorByModifyingHSBA(*color, [](double*, double* saturation, double*, double*) {
    *saturation = 0;
  });
  return grey ? grey : color;
}
