/*
 * Builds colours from RGB, white or hue components, reads them back in those forms and applies
 * them to the current graphics context. The factories all end in colorWithRed, which clamps the
 * components. The named colours are each made on first use and then shared, which works because a
 * colour has no setters. The getters convert from the stored RGB and skip null output pointers.
 */
#include "platform/uikit/UIColor.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/uikit/UIGraphics.h"

namespace {

// Comparisons with NaN are false, so clamp alone would not catch it.
double unit(double v) { return std::isnan(v) ? 0 : std::clamp(v, 0.0, 1.0); }

Ref<UIColor> shared(double r, double g, double b, double a) { return UIColor::colorWithRed(r, g, b, a); }

}  // namespace

Ref<UIColor> UIColor::colorWithRed(double red, double green, double blue, double alpha) {
  return std::make_shared<UIColor>(::CGColor{unit(red), unit(green), unit(blue), unit(alpha)});
}

Ref<UIColor> UIColor::colorWithWhite(double white, double alpha) { return colorWithRed(white, white, white, alpha); }

Ref<UIColor> UIColor::colorWithHue(double hue, double saturation, double brightness, double alpha) {
  double h = unit(hue) * 6, s = unit(saturation), v = unit(brightness);
  // Hue 1 is the same red as hue 0. Without the wrap, sector 6 would reach the default case with f
  // = 0 and give magenta.
  if (h >= 6) h = 0;
  int sector = static_cast<int>(std::floor(h));
  // p is the lowest component, q the one falling across the sector and t the one rising. Hue 0.25
  // at full saturation and brightness gives h = 1.5, sector 1, f = 0.5, so the result is (0.5, 1,
  // 0).
  double f = h - sector, p = v * (1 - s), q = v * (1 - s * f), t = v * (1 - s * (1 - f));
  switch (sector) {
    case 0: return colorWithRed(v, t, p, alpha);
    case 1: return colorWithRed(q, v, p, alpha);
    case 2: return colorWithRed(p, v, t, alpha);
    case 3: return colorWithRed(p, q, v, alpha);
    case 4: return colorWithRed(t, p, v, alpha);
    default: return colorWithRed(v, p, q, alpha);
  }
}

// Out-of-range components are clamped on this path; the public constructor keeps them as they are.
Ref<UIColor> UIColor::colorWithCGColor(const ::CGColor& c) { return colorWithRed(c.red, c.green, c.blue, c.alpha); }

Ref<UIColor> UIColor::blackColor() { static Ref<UIColor> c = shared(0, 0, 0, 1); return c; }
Ref<UIColor> UIColor::darkGrayColor() { static Ref<UIColor> c = shared(1.0 / 3, 1.0 / 3, 1.0 / 3, 1); return c; }
Ref<UIColor> UIColor::lightGrayColor() { static Ref<UIColor> c = shared(2.0 / 3, 2.0 / 3, 2.0 / 3, 1); return c; }
Ref<UIColor> UIColor::whiteColor() { static Ref<UIColor> c = shared(1, 1, 1, 1); return c; }
Ref<UIColor> UIColor::grayColor() { static Ref<UIColor> c = shared(0.5, 0.5, 0.5, 1); return c; }
Ref<UIColor> UIColor::redColor() { static Ref<UIColor> c = shared(1, 0, 0, 1); return c; }
Ref<UIColor> UIColor::greenColor() { static Ref<UIColor> c = shared(0, 1, 0, 1); return c; }
Ref<UIColor> UIColor::blueColor() { static Ref<UIColor> c = shared(0, 0, 1, 1); return c; }
Ref<UIColor> UIColor::cyanColor() { static Ref<UIColor> c = shared(0, 1, 1, 1); return c; }
Ref<UIColor> UIColor::yellowColor() { static Ref<UIColor> c = shared(1, 1, 0, 1); return c; }
Ref<UIColor> UIColor::magentaColor() { static Ref<UIColor> c = shared(1, 0, 1, 1); return c; }
Ref<UIColor> UIColor::orangeColor() { static Ref<UIColor> c = shared(1, 0.5, 0, 1); return c; }
Ref<UIColor> UIColor::purpleColor() { static Ref<UIColor> c = shared(0.5, 0, 0.5, 1); return c; }
Ref<UIColor> UIColor::brownColor() { static Ref<UIColor> c = shared(0.6, 0.4, 0.2, 1); return c; }
Ref<UIColor> UIColor::clearColor() { static Ref<UIColor> c = shared(0, 0, 0, 0); return c; }

Ref<UIColor> UIColor::colorWithAlphaComponent(double alpha) const {
  return colorWithRed(color_.red, color_.green, color_.blue, alpha);
}

bool UIColor::getRed(double* red, double* green, double* blue, double* alpha) const {
  if (red) *red = color_.red;
  if (green) *green = color_.green;
  if (blue) *blue = color_.blue;
  if (alpha) *alpha = color_.alpha;
  return true;
}

bool UIColor::getWhite(double* white, double* alpha) const {
  // The weights add up to 1, so a grey returns its own level, while pure green gives 0.587.
  if (white) *white = 0.299 * color_.red + 0.587 * color_.green + 0.114 * color_.blue;
  if (alpha) *alpha = color_.alpha;
  return true;
}

bool UIColor::getHue(double* hue, double* saturation, double* brightness, double* alpha) const {
  double r = color_.red, g = color_.green, b = color_.blue;
  double max = std::max({r, g, b}), min = std::min({r, g, b}), delta = max - min;
  double h = 0;
  // Greys have no hue: they report 0, and the divisions by delta are skipped.
  if (delta > 0) {
    if (max == r) h = std::fmod((g - b) / delta, 6.0);
    else if (max == g) h = (b - r) / delta + 2;
    else h = (r - g) / delta + 4;
    h /= 6;
    // Reds leaning to blue come out negative, as fmod keeps the sign. For (1, 0, 0.5), -0.5 / 6 is
    // about -0.083, which becomes 0.917.
    if (h < 0) h += 1;
  }
  if (hue) *hue = h;
  // Black has max 0, so its saturation is set to 0 without dividing.
  if (saturation) *saturation = max > 0 ? delta / max : 0;
  if (brightness) *brightness = max;
  if (alpha) *alpha = color_.alpha;
  return true;
}

std::string UIColor::description() const {
  char buffer[96];
  // %g prints six significant digits, so 1/3 appears as 0.333333 and nearly equal colours can read
  // the same.
  std::snprintf(buffer, sizeof buffer, "UIColor RGBA %g %g %g %g", color_.red, color_.green, color_.blue, color_.alpha);
  return buffer;
}

void UIColor::set() const {
  setFill();
  setStroke();
}

void UIColor::setFill() const {
  if (CGContext* context = UIGraphicsGetCurrentContext()) context->setFillColor(color_);
}

void UIColor::setStroke() const {
  if (CGContext* context = UIGraphicsGetCurrentContext()) context->setStrokeColor(color_);
}

bool UIColorsEqual(const Ref<UIColor>& a, const Ref<UIColor>& b) {
  // Also makes sure that both pointers are set before the comparison below.
  if (!a || !b) return !a && !b;
  return a->isEqual(*b);
}
