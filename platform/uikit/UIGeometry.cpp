#include "platform/uikit/UIGeometry.h"
#include "platform/foundation/CompilerWorkarounds.h"

// String concatenations here trip GCC 12's bogus -Wrestrict (GCC bug 105651).
QOR_BEGIN_IGNORING_GCC_BUG_105651

std::string NSStringFromUIEdgeInsets(UIEdgeInsets insets) {
  return "{" + CGFloatDescription(insets.top) + ", " + CGFloatDescription(insets.left) + ", " +
         CGFloatDescription(insets.bottom) + ", " + CGFloatDescription(insets.right) + "}";
}

UIEdgeInsets UIEdgeInsetsFromString(const std::string& text) {
  // The rectangle reader takes the same four numbers in the same order.
  CGRect numbers = CGRectFromString(text);
  return {numbers.origin.x, numbers.origin.y, numbers.size.width, numbers.size.height};
}

QOR_END_IGNORING_GCC_BUG_105651
