#pragma once

#include "platform/uikit/UIColor.h"

// The kit palette's colours that the content page draws with, until the kit's
// own palette is on this branch; same values, one place to swap.
namespace LXReaderScreenColor {
inline Ref<UIColor> rgb(int r, int g, int b, double a = 1) {
  return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, a);
}
inline Ref<UIColor> blue() { return rgb(0x77, 0xA4, 0xB3); }
inline Ref<UIColor> darkGreen() { return rgb(0x66, 0xB3, 0x9C); }
inline Ref<UIColor> green() { return rgb(0x71, 0xCE, 0xB5); }
inline Ref<UIColor> gray() { return rgb(0xA6, 0xA6, 0xA6); }
inline Ref<UIColor> lightGray() { return rgb(0xDD, 0xDD, 0xDD); }
inline Ref<UIColor> white() { return rgb(0xFF, 0xFF, 0xFF); }
inline Ref<UIColor> lightUnderline() { return rgb(0x77, 0xA4, 0xB3); }
inline Ref<UIColor> darkUnderline() { return rgb(0x77, 0xA4, 0xB3, 0.6); }
}  // namespace LXReaderScreenColor
