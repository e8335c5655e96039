#pragma once

#include <mutex>

#include "platform/uikit/CAEAGLLayer.h"
#include "reader/screen/LXReaderDrawableOpenGLESBacking.h"

// A layer that shows a page backing's framebuffer: each time the backing
// drew, the framebuffer is read back into the layer's contents, so the
// compositor and PNG renders show it.
class LXReaderDrawableOpenGLESLayer : public CAEAGLLayer, public LXReaderDrawableOpenGLESPresentationTarget {
 public:
  static Ref<LXReaderDrawableOpenGLESLayer> layer() { return std::make_shared<LXReaderDrawableOpenGLESLayer>(); }

  // The backing of the layer's present bounds and scale, made on first request
  // and again after either changed; nullptr without GL or with empty bounds.
  Ref<LXReaderDrawableOpenGLESBacking> backing();
  // This layer as a backing's target; valid while a Ref owns the layer.
  Ref<LXReaderDrawableOpenGLESPresentationTarget> presentationTarget() {
    return Ref<LXReaderDrawableOpenGLESPresentationTarget>(
        selfAs<LXReaderDrawableOpenGLESLayer>(), static_cast<LXReaderDrawableOpenGLESPresentationTarget*>(this));
  }

  CGRect presentationTargetBounds() override { return bounds(); }
  double presentationTargetScale() override { return contentsScale(); }
  void setPresentationTargetNeedsDisplay() override;

 private:
  std::mutex mutex_;
  Ref<LXReaderDrawableOpenGLESBacking> backing_;
};
