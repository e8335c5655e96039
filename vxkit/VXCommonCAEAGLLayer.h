#pragma once

#include <mutex>

#include "platform/gles/EAGLContext.h"
#include "platform/gles/GLDisplay.h"
#include "platform/uikit/CAEAGLLayer.h"

// The kit's OpenGL ES layer: a context in the kit's share group, a framebuffer
// with one colour renderbuffer over the layer, a projection in points (origin
// bottom left, y up) and rendering brackets. It sets itself up only while it
// is visible and has a size. GL work is serialised by the layer's own lock, and
// each entry point makes the context current for its own span only, so the
// layer may be drawn from several threads.
class VXCommonCAEAGLLayer : public CAEAGLLayer {
 public:
  static Ref<VXCommonCAEAGLLayer> layer() { return std::make_shared<VXCommonCAEAGLLayer>(); }
  ~VXCommonCAEAGLLayer() override;

  // The process-wide root context ("VeltrixKit Root EAGLContext") and its
  // share group ("VeltrixKit Sharegroup"); nullptr without GL.
  static Ref<EAGLContext> rootContext();
  static Ref<EAGLSharegroup> kitSharegroup();
  static const char* eaglColorFormat() { return kEAGLColorFormatRGBA8; }

  // The share group new contexts of this class are made in.
  virtual Ref<EAGLSharegroup> eaglSharegroup() const { return kitSharegroup(); }
  // The layer's context, made (with its framebuffer) on the first call.
  Ref<EAGLContext> eaglContext();
  bool isVisible() const { return visible_; }
  virtual void setVisible(bool visible);
  // The bounds at contentsScale, in pixels.
  CGSize backingSize() const;
  bool isFramebufferComplete() const { return framebufferComplete_; }

  void setBounds(CGRect bounds) override;
  void layoutSublayers() override;
  void setBackgroundColor(std::optional<CGColor> color);

  // Makes the context current and binds the framebuffer, holding the layer's
  // lock until commitRendering; false (logged when there is no context, and
  // without the lock) when nothing may be drawn.
  bool beginRendering();
  // Presents the renderbuffer into the contents and lets go of the context.
  void commitRendering();

  virtual std::string className() const { return "VXCommonCAEAGLLayer"; }

 protected:
  // Called with the context current: once after the framebuffer is first made;
  // after every change of the drawable storage.
  virtual void prepare() {}
  virtual void reshape() {}

  std::recursive_mutex& lock() const { return mutex_; }
  // Fills the array buffer with the bounds' quad: (minX, minY), (minX, maxY),
  // (maxX, minY), (maxX, maxY), a triangle strip; the context is current.
  void fillQuadBuffer(GLuint buffer) const;
  // Deletes a buffer of this layer's context in that context (for destructors).
  void deleteBufferInContext(GLuint& buffer);

 private:
  bool makeContext();
  void checkFramebuffer();
  void applyClearColor();

  mutable std::recursive_mutex mutex_;
  Ref<EAGLContext> context_;
  GLuint framebuffer_ = 0;
  GLuint renderbufferColor_ = 0;
  bool visible_ = false;
  bool framebufferComplete_ = false;
  // The context that was current on the thread before beginRendering.
  Ref<EAGLContext> previousContext_;
};

// Makes a context current for a scope and puts back the one that was.
class VXCurrentContextScope {
 public:
  explicit VXCurrentContextScope(const Ref<EAGLContext>& context)
      : previous_(EAGLContext::currentContext()), ok_(context && EAGLContext::setCurrentContext(context)) {}
  ~VXCurrentContextScope() { EAGLContext::setCurrentContext(previous_); }
  VXCurrentContextScope(const VXCurrentContextScope&) = delete;
  VXCurrentContextScope& operator=(const VXCurrentContextScope&) = delete;
  bool ok() const { return ok_; }

 private:
  Ref<EAGLContext> previous_;
  bool ok_;
};
