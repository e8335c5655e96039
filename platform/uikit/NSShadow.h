#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIColor.h"

// The attribute of a run's shadow; the value is an NSShadow.
inline constexpr const char* NSShadowAttributeName = "NSShadow";

// A text shadow: a colour (none when null), a blur radius and an offset, in points.
class NSShadow : public NSObject {
 public:
  static Ref<NSShadow> shadow() { return std::make_shared<NSShadow>(); }
  // A new shadow with this one's values.
  Ref<NSShadow> copy() const {
    Ref<NSShadow> other = shadow();
    other->shadowColor = shadowColor;
    other->shadowBlurRadius = shadowBlurRadius;
    other->shadowOffset = shadowOffset;
    return other;
  }

  Ref<UIColor> shadowColor;
  double shadowBlurRadius = 0;
  CGSize shadowOffset = {0, 0};
};
