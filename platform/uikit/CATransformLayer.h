#pragma once

#include "platform/uikit/CALayer.h"

// A layer that only groups and transforms its sublayers: it draws no
// background, border, contents or shadow of its own, and is never hit itself.
class CATransformLayer : public CALayer {
 public:
  static Ref<CATransformLayer> layer();
  bool containsPoint(CGPoint) const override { return false; }

 protected:
  Ref<CALayer> makePresentationCopy() const override;
  bool drawsOwnAppearance() const override { return false; }
};
