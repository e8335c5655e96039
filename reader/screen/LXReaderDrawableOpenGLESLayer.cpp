/*
 * Keeps one backing that fits the layer's bounds and scale, and copies its framebuffer into the
 * layer's contents. The backing calls setPresentationTargetNeedsDisplay after each drawing, and
 * the pixels are read back, premultiplied and handed on in that same call.
 */
#include "reader/screen/LXReaderDrawableOpenGLESLayer.h"

#include "platform/gles/GLDisplay.h"
#include "vxkit/VXCommonCAEAGLLayer.h"

Ref<LXReaderDrawableOpenGLESBacking> LXReaderDrawableOpenGLESLayer::backing() {
  std::lock_guard<std::mutex> lock(mutex_);
  // A failed creation leaves backing_ null, so the next request tries again.
  if (backing_ && CGRectEqualToRect(backing_->bounds(), bounds()) && backing_->scale() == contentsScale())
    return backing_;
  backing_ = LXReaderDrawableOpenGLESBacking::initWithPresentationTarget(presentationTarget());
  return backing_;
}

void LXReaderDrawableOpenGLESLayer::setPresentationTargetNeedsDisplay() {
  Ref<LXReaderDrawableOpenGLESBacking> shown;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The copied reference keeps the backing alive through the readback, even if backing()
    // replaces it meanwhile, and the lock need not be held that long.
    shown = backing_;
  }
  if (!shown) return;
  const Ref<_LXReaderDrawableOpenGLESBuffer>& buffer = shown->drawableBuffer();
  std::vector<uint8_t> pixels;
  {
    VXCurrentContextScope current(buffer->eaglContext());
    if (!current.ok()) return;
    const GLDisplay& gl = GLDisplay::shared();
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, buffer->framebuffer());
    pixels = EAGLContext::readFramebufferPixels(buffer->drawableBufferTextureWidth(),
                                                buffer->drawableBufferTextureHeight());
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
  }
  // Highlights are written unblended in straight colour and the page is
  // blended over them, so the framebuffer holds straight colour: layer
  // contents are premultiplied.
  for (size_t i = 0; i + 3 < pixels.size(); i += 4) {
    // Adding 127 rounds to the nearest value: colour 200 at alpha 128 gives (25600 + 127) / 255 =
    // 100.
    const unsigned alpha = pixels[i + 3];
    for (size_t c = 0; c < 3; ++c) pixels[i + c] = static_cast<uint8_t>((pixels[i + c] * alpha + 127) / 255);
  }
  presentDrawablePixels(buffer->drawableBufferTextureWidth(), buffer->drawableBufferTextureHeight(),
                        std::move(pixels));
}
