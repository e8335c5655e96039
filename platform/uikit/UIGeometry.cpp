#include "platform/uikit/UIGeometry.h"

std::string NSStringFromUIEdgeInsets(UIEdgeInsets insets) {
  return "{" + CGFloatDescription(insets.top) + ", " + CGFloatDescription(insets.left) + ", " +
         CGFloatDescription(insets.bottom) + ", " + CGFloatDescription(insets.right) + "}";
}
