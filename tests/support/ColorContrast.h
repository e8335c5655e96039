#pragma once

#include <algorithm>
#include <cmath>

#include "platform/graphics/CGColor.h"

// The contrast ratio of two opaque colours as the accessibility guidelines
// measure it: 1 for equal colours, 21 for black on white. Plain text wants 4.5.
inline double contrastRatio(const CGColor& a, const CGColor& b) {
  auto linear = [](double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
  auto luminance = [&](const CGColor& c) {
    return 0.2126 * linear(c.red) + 0.7152 * linear(c.green) + 0.0722 * linear(c.blue);
  };
  const double la = luminance(a), lb = luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}
