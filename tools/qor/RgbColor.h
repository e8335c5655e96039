#pragma once

#include "platform/uikit/UIColor.h"

// An opaque (or `a`) colour of the demo windows from 0-255 components, as
// design tools give them.
inline Ref<UIColor> rgb(int r, int g, int b, double a = 1) {
  return UIColor::colorWithRed(r / 255.0, g / 255.0, b / 255.0, a);
}
