/*
 * Draws the same sublayers repeatedly through the base class, carrying a transform and an alpha
 * from one copy to the next.
 */
#include "platform/uikit/CAReplicatorLayer.h"

#include <algorithm>

Ref<CALayer> CAReplicatorLayer::makePresentationCopy() const {
  auto copy = std::make_shared<CAReplicatorLayer>();
  copyPropertiesTo(*copy);
  // A field added to this class needs its own line here, or the copy keeps that field's default.
  copy->instanceCount_ = instanceCount_;
  copy->instanceTransform_ = instanceTransform_;
  copy->instanceDelay_ = instanceDelay_;
  copy->instanceColor_ = instanceColor_;
  copy->alphaOffset_ = alphaOffset_;
  copy->redOffset_ = redOffset_;
  copy->greenOffset_ = greenOffset_;
  copy->blueOffset_ = blueOffset_;
  return copy;
}

void CAReplicatorLayer::renderSublayers(CGContext& context, const std::vector<CALayer*>& ordered) {
  CGRect b = bounds();
  double ax = b.origin.x + anchorPoint().x * b.size.width, ay = b.origin.y + anchorPoint().y * b.size.height;
  CGAffineTransform step = CATransform3DGetAffineTransform(instanceTransform_);
  // Shifting the anchor point to the origin and back makes a rotation or scale turn about the
  // anchor instead of the coordinate origin.
  CGAffineTransform about = CGAffineTransformConcat(CGAffineTransformConcat(CGAffineTransformMakeTranslation(-ax, -ay), step),
                                                    CGAffineTransformMakeTranslation(ax, ay));
  CGAffineTransform current = CGAffineTransformIdentity;
  double alpha = instanceColor_.alpha;
  // The count is a property anyone may set: copies past this many are not drawn.
  int64_t count = std::min<int64_t>(instanceCount_, 10000);
  for (int64_t i = 0; i < count; ++i) {
    // An invisible copy is skipped without ending the loop, since a positive alpha offset can make
    // later ones visible.
    if (alpha > 0) {
      context.saveGState();
      context.concatCTM(current);
      bool faded = alpha < 1;
      // The transparency layer fades the copy as one picture, so overlapping sublayers do not show
      // through each other.
      if (faded) {
        context.setAlpha(alpha);
        context.beginTransparencyLayer();
      }
      CALayer::renderSublayers(context, ordered);
      if (faded) context.endTransparencyLayer();
      context.restoreGState();
    }
    current = CGAffineTransformConcat(about, current);
    // From 1 with an offset of -0.25, the copies get 1, 0.75, 0.5, 0.25 and then 0.
    alpha = std::clamp(alpha + alphaOffset_, 0.0, 1.0);
  }
}
