#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/graphics/CGGeometry.h"
#include "platform/uikit/UIColor.h"

// A text shadow: a colour (none when null), a blur radius and an offset, in points.
class NSShadow : public NSObject {
 public:
  static Ref<NSShadow> shadow() { return std::make_shared<NSShadow>(); }

  Ref<UIColor> shadowColor;
  double shadowBlurRadius = 0;
  CGSize shadowOffset = {0, 0};
};
