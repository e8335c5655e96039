#pragma once

#include "platform/uikit/CALayer.h"

// A layer whose sublayers are drawn instanceCount times, each copy moved by
// one more instanceTransform (about the layer's anchor point) and faded by
// one more step of the alpha offset. The colour terms and instanceDelay are
// kept for callers but do not change the drawing.
class CAReplicatorLayer : public CALayer {
 public:
  static Ref<CAReplicatorLayer> layer() { return std::make_shared<CAReplicatorLayer>(); }

  int64_t instanceCount() const { return instanceCount_; }
  void setInstanceCount(int64_t count) { noteChange(); instanceCount_ = std::max<int64_t>(0, count); }
  const CATransform3D& instanceTransform() const { return instanceTransform_; }
  void setInstanceTransform(const CATransform3D& t) { noteChange(); instanceTransform_ = t; }
  double instanceDelay() const { return instanceDelay_; }
  void setInstanceDelay(double delay) { noteChange(); instanceDelay_ = delay; }
  // The first copy's alpha is instanceColor's; the alpha offset adds per copy (clamped to 0...1).
  CGColor instanceColor() const { return instanceColor_; }
  void setInstanceColor(const CGColor& color) { noteChange(); instanceColor_ = color; }
  double instanceAlphaOffset() const { return alphaOffset_; }
  void setInstanceAlphaOffset(double offset) { noteChange(); alphaOffset_ = offset; }
  double instanceRedOffset() const { return redOffset_; }
  void setInstanceRedOffset(double offset) { noteChange(); redOffset_ = offset; }
  double instanceGreenOffset() const { return greenOffset_; }
  void setInstanceGreenOffset(double offset) { noteChange(); greenOffset_ = offset; }
  double instanceBlueOffset() const { return blueOffset_; }
  void setInstanceBlueOffset(double offset) { noteChange(); blueOffset_ = offset; }

 protected:
  Ref<CALayer> makePresentationCopy() const override;
  bool rendersSublayersItself() const override { return true; }
  void renderSublayers(CGContext& context, const std::vector<CALayer*>& ordered) override;

 private:
  int64_t instanceCount_ = 1;
  CATransform3D instanceTransform_;
  double instanceDelay_ = 0;
  CGColor instanceColor_{1, 1, 1, 1};
  double alphaOffset_ = 0, redOffset_ = 0, greenOffset_ = 0, blueOffset_ = 0;
};
