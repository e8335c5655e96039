#pragma once

#include <mutex>

#include "platform/foundation/Value.h"
#include "platform/gles/EAGLContext.h"
#include "platform/uikit/CALayer.h"

// A layer whose pixels come from OpenGL ES: a renderbuffer takes its storage
// from the layer (EAGLContext::renderbufferStorage), and presenting it reads
// the pixels back into the layer's contents, so the compositor and PNG
// renders show them.
class CAEAGLLayer : public CALayer, public EAGLDrawable {
 public:
  static Ref<CAEAGLLayer> layer() { return std::make_shared<CAEAGLLayer>(); }

  // kEAGLDrawablePropertyRetainedBacking (bool) and
  // kEAGLDrawablePropertyColorFormat (kEAGLColorFormatRGBA8 by default).
  Value drawableProperties() const;
  void setDrawableProperties(Value properties);
  bool isOpaque() const { return opaque_; }
  void setOpaque(bool opaque) { opaque_ = opaque; }

  // This layer as the drawable a context gives storage from; valid while a
  // Ref owns the layer.
  Ref<EAGLDrawable> drawable() { return Ref<EAGLDrawable>(selfAs<CAEAGLLayer>(), static_cast<EAGLDrawable*>(this)); }

  // EAGLDrawable: the bounds at contentsScale, rounded.
  void drawablePixelSize(int32_t& width, int32_t& height) const override;
  std::string drawableColorFormat() const override;
  void presentDrawablePixels(int32_t width, int32_t height, std::vector<uint8_t> rgba) override;

 private:
  mutable std::mutex mutex_;
  Value drawableProperties_;
  bool opaque_ = false;
};
