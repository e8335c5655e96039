#include "platform/uikit/UIGeometry.h"

std::string NSStringFromUIEdgeInsets(UIEdgeInsets insets) {
  return "{" + CGFloatDescription(insets.top) + ", " + CGFloatDescription(insets.left) + ", " +
         CGFloatDescription(insets.bottom) + ", " + CGFloatDescription(insets.right) + "}";
}

UIEdgeInsets UIEdgeInsetsFromString(const std::string& text) {
  // The rectangle reader takes the same four numbers in the same order.
  CGRect numbers = CGRectFromString(text);
  return {numbers.origin.x, numbers.origin.y, numbers.size.width, numbers.size.height};
}
