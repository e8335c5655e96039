#pragma once

#include <cstdint>
#include <mutex>

#include "platform/gles/EAGLContext.h"
#include "platform/graphics/CGGeometry.h"
#include "vxkit/VXBitmap.h"
#include "vxkit/VXPage.h"
#include "vxkit/VXTextSelectionMnemonicProvider.h"

class VXImageAttachmentManager;

// The reader's root OpenGL ES context, made once, and its share group, in
// which every page backing makes its own context; nullptr without GL.
Ref<EAGLContext> lx_reader_rootEAGLContext();
Ref<EAGLSharegroup> lx_reader_sharedEAGLSharegroup();

// What shows a backing's framebuffer.
class LXReaderDrawableOpenGLESPresentationTarget {
 public:
  virtual ~LXReaderDrawableOpenGLESPresentationTarget() = default;
  virtual CGRect presentationTargetBounds() = 0;
  virtual double presentationTargetScale() = 0;
  // The framebuffer holds a new picture; called on the drawing thread with no
  // context current.
  virtual void setPresentationTargetNeedsDisplay() = 0;
};

// A framebuffer whose colour is one texture, with the quad that covers it.
class LXReaderDrawableOpenGLESBuffer {
 public:
  virtual ~LXReaderDrawableOpenGLESBuffer() = default;
  virtual uint32_t drawableBufferTextureTarget() const = 0;
  virtual uint32_t drawableBufferTextureName() const = 0;
  virtual uint32_t drawableBufferTextureCoordBuffer() const = 0;
  virtual uint32_t drawableBufferTextureVertexBuffer() const = 0;
  virtual int32_t drawableBufferTextureWidth() const = 0;
  virtual int32_t drawableBufferTextureHeight() const = 0;
};

// The buffer of a backing: a texture of ceil(bounds × scale) pixels attached
// to a framebuffer, projected in points (origin lower left, y up).
class _LXReaderDrawableOpenGLESBuffer : public NSObject, public LXReaderDrawableOpenGLESBuffer {
 public:
  // nullptr for no context, a scale below DBL_EPSILON or empty bounds. An
  // incomplete framebuffer stops the process.
  static Ref<_LXReaderDrawableOpenGLESBuffer> initWithEAGLContext(const Ref<EAGLContext>& context, CGRect bounds,
                                                                  double scale);
  _LXReaderDrawableOpenGLESBuffer() = default;
  ~_LXReaderDrawableOpenGLESBuffer() override;

  uint32_t framebuffer() const { return framebuffer_; }
  const Ref<EAGLContext>& eaglContext() const { return context_; }

  uint32_t drawableBufferTextureTarget() const override { return textureTarget_; }
  uint32_t drawableBufferTextureName() const override { return textureName_; }
  uint32_t drawableBufferTextureCoordBuffer() const override { return textureCoordBuffer_; }
  uint32_t drawableBufferTextureVertexBuffer() const override { return vertexBuffer_; }
  int32_t drawableBufferTextureWidth() const override { return textureWidth_; }
  int32_t drawableBufferTextureHeight() const override { return textureHeight_; }

 private:
  uint32_t framebuffer_ = 0;
  uint32_t textureTarget_ = 0;
  uint32_t textureName_ = 0;
  uint32_t textureCoordBuffer_ = 0;
  uint32_t vertexBuffer_ = 0;
  int32_t textureWidth_ = 0;
  int32_t textureHeight_ = 0;
  Ref<EAGLContext> context_;
};

// A page drawn with OpenGL ES: the page is rendered into a texture-backed
// bitmap, then the highlights, the page and the underlines and handles are
// composited into the buffer's framebuffer, and the target is told. It takes
// the two display requests of the content page's rendering layer. Drawing may
// happen on any thread: each request holds the backing's lock and makes the
// backing's own context current for its span.
class LXReaderDrawableOpenGLESBacking : public NSObject {
 public:
  // nullptr, logged, when the bitmap or the buffer cannot be made (no GL, or
  // the target is empty). The target is held weakly.
  static Ref<LXReaderDrawableOpenGLESBacking> initWithPresentationTarget(
      const Ref<LXReaderDrawableOpenGLESPresentationTarget>& target);
  LXReaderDrawableOpenGLESBacking() = default;
  ~LXReaderDrawableOpenGLESBacking() override;

  // Renders the page (nullptr clears the bitmap) with its origin at the point,
  // then the page without selections.
  void displayPage(const Ref<VXPage>& page, CGPoint point, VXImageAttachmentManager* imageAttachmentManager);
  // Composites the page last rendered with the provider's selections.
  void displayTextSelectionsAtPoint(CGPoint point, VXTextSelectionMnemonicProvider* provider);

  double scale() const { return scale_; }
  CGRect bounds() const { return bounds_; }
  const Ref<EAGLContext>& eaglContext() const { return context_; }
  const Ref<_LXReaderDrawableOpenGLESBuffer>& drawableBuffer() const { return buffer_; }
  const Ref<VXBitmap>& pageBitmap() const { return pageBitmap_; }
  Ref<LXReaderDrawableOpenGLESPresentationTarget> presentationTarget() const { return target_.lock(); }
  // Stored for whoever places the backing; not read here.
  CGRect frameInScrollable() const;
  void setFrameInScrollable(CGRect frame);

 private:
  // The target, or nullptr after a log line: a render may finish after its view went.
  Ref<LXReaderDrawableOpenGLESPresentationTarget> liveTarget(const char* request) const;

  Ref<VXBitmap> pageBitmap_;
  mutable std::recursive_mutex mutex_;
  double scale_ = 1;
  Ref<EAGLContext> context_;
  Ref<_LXReaderDrawableOpenGLESBuffer> buffer_;
  Weak<LXReaderDrawableOpenGLESPresentationTarget> target_;
  CGRect bounds_ = CGRectZero;
  CGRect frameInScrollable_ = CGRectZero;
};
