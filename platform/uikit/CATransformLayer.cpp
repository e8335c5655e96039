/*
 * Makes transform layers and their presentation copies, which need just the shared layer
 * properties copied.
 */
#include "platform/uikit/CATransformLayer.h"

Ref<CATransformLayer> CATransformLayer::layer() { return std::make_shared<CATransformLayer>(); }

Ref<CALayer> CATransformLayer::makePresentationCopy() const {
  auto copy = std::make_shared<CATransformLayer>();
  copyPropertiesTo(*copy);
  return copy;
}
