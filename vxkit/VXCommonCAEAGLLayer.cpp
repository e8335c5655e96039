/*
 * Gives an OpenGL ES layer its context, framebuffer and colour renderbuffer, and brackets the
 * drawing into them. makeContext builds these on demand, at the first visible layout or a call to
 * eaglContext; later layouts resize the renderbuffer and reset viewport and projection. Derived
 * classes create their own objects in prepare, which runs once with the new context current, and
 * size them in reshape during layout. Drawing goes between beginRendering and commitRendering,
 * with the recursive mutex held throughout.
 */
#include "vxkit/VXCommonCAEAGLLayer.h"

#include <cmath>

#include "vxkit/VXFont.h"
#include "vxkit/VXLog.h"
#include "vxkit/VXSelectionDrawing.h"
#include "vxkit/VXStyleSheet.h"

namespace {

const Ref<EAGLContext>& root() {
  // Made on first use and kept for the life of the process. A null result is kept too, and
  // kitSharegroup then stays null.
  static const Ref<EAGLContext> made =
      EAGLContext::initRootWithLabels("VeltrixKit Root EAGLContext", "VeltrixKit Sharegroup");
  return made;
}

}  // namespace

Ref<EAGLContext> VXCommonCAEAGLLayer::rootContext() { return root(); }
Ref<EAGLSharegroup> VXCommonCAEAGLLayer::kitSharegroup() { return root() ? root()->sharegroup() : nullptr; }

VXCommonCAEAGLLayer::~VXCommonCAEAGLLayer() {
  if (!context_) return;
  // GL deletes names in whichever context is current, so this layer's own has to be made current
  // first.
  VXCurrentContextScope current(context_);
  if (!current.ok()) return;
  const GLDisplay& gl = GLDisplay::shared();
  if (framebuffer_ != 0) gl.glDeleteFramebuffersOES(1, &framebuffer_);
  if (renderbufferColor_ != 0) gl.glDeleteRenderbuffersOES(1, &renderbufferColor_);
}

Ref<EAGLContext> VXCommonCAEAGLLayer::eaglContext() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!context_ && !makeContext()) return nullptr;
  return context_;
}

bool VXCommonCAEAGLLayer::makeContext() {
  Ref<EAGLSharegroup> sharegroup = eaglSharegroup();
  if (!sharegroup) return false;
  Ref<EAGLContext> context = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1, sharegroup);
  if (!context) return false;
  VXCurrentContextScope current(context);
  if (!current.ok()) return false;
  // Stored only once it could be made current, so a failure leaves context_ null and the next call
  // tries again.
  context_ = context;
  glColor4f(1, 1, 1, 1);
  applyClearColor();
  setContentsScale(VXFont::currentBackingScale());
  // The drawable properties have to be in place before renderbufferStorage, which allocates
  // according to them.
  setDrawableProperties(Value::dictionary({{kEAGLDrawablePropertyRetainedBacking, false},
                                           {kEAGLDrawablePropertyColorFormat, eaglColorFormat()}}));
  const GLDisplay& gl = GLDisplay::shared();
  gl.glGenFramebuffersOES(1, &framebuffer_);
  gl.glGenRenderbuffersOES(1, &renderbufferColor_);
  gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer_);
  gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderbufferColor_);
  context_->renderbufferStorage(GL_RENDERBUFFER_OES, drawable());
  gl.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES,
                                  renderbufferColor_);
  checkFramebuffer();
  gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
  gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, 0);
  prepare();
  return true;
}

// Examines whichever framebuffer is bound, so callers bind framebuffer_ first. The result decides
// whether beginRendering lets drawing start.
void VXCommonCAEAGLLayer::checkFramebuffer() {
  framebufferComplete_ =
      GLDisplay::shared().glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) == GL_FRAMEBUFFER_COMPLETE_OES;
  if (!framebufferComplete_) VXLog("Framebuffer is not complete.");
}

void VXCommonCAEAGLLayer::setVisible(bool visible) {
  if (visible == visible_) return;
  visible_ = visible;
  if (visible_) layoutSublayers();
}

CGSize VXCommonCAEAGLLayer::backingSize() const {
  return {bounds().size.width * contentsScale(), bounds().size.height * contentsScale()};
}

void VXCommonCAEAGLLayer::setBounds(CGRect bounds) {
  if (bounds == this->bounds()) return;
  CAEAGLLayer::setBounds(bounds);
  layoutSublayers();
}

void VXCommonCAEAGLLayer::layoutSublayers() {
  if (bounds() != CGRectZero && visible_) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    setContentsScale(VXFont::currentBackingScale());
    if (context_ || makeContext()) {
      VXCurrentContextScope current(context_);
      if (current.ok()) {
        const GLDisplay& gl = GLDisplay::shared();
        gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderbufferColor_);
        // The storage takes its size from the layer's bounds and scale, so it is allocated anew
        // after the scale is set.
        context_->renderbufferStorage(GL_RENDERBUFFER_OES, drawable());
        gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer_);
        // An incomplete framebuffer is never drawn into; the next layout tries again.
        checkFramebuffer();
        // The viewport uses the size the storage really got. Bounds of 100 x 50 at scale 2 would
        // give a viewport of 200 x 100 pixels while the projection stays 100 x 50, so drawing code
        // works in points, with y upwards.
        GLint width = 0, height = 0;
        gl.glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_WIDTH_OES, &width);
        gl.glGetRenderbufferParameterivOES(GL_RENDERBUFFER_OES, GL_RENDERBUFFER_HEIGHT_OES, &height);
        gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
        gl.glBindRenderbufferOES(GL_RENDERBUFFER_OES, 0);
        reshape();
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrthof(0, static_cast<GLfloat>(bounds().size.width), 0, static_cast<GLfloat>(bounds().size.height), -100,
                 100);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
      }
    }
  }
  CAEAGLLayer::layoutSublayers();
}

void VXCommonCAEAGLLayer::setBackgroundColor(std::optional<CGColor> color) {
  CAEAGLLayer::setBackgroundColor(color);
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!context_) return;
  VXCurrentContextScope current(context_);
  if (current.ok()) applyClearColor();
}

void VXCommonCAEAGLLayer::applyClearColor() {
  if (std::optional<CGColor> color = backgroundColor()) {
    // The packed word holds alpha, red, green and blue from the top byte down: 0xFF0000FF clears
    // to opaque blue.
    const uint32_t packed = VXPackCGColor(*color);
    constexpr float k = 1.0f / 255;
    glClearColor(((packed >> 16) & 0xFF) * k, ((packed >> 8) & 0xFF) * k, (packed & 0xFF) * k, (packed >> 24) * k);
  } else {
    glClearColor(1, 1, 1, isOpaque() ? 1 : 0);
  }
}

bool VXCommonCAEAGLLayer::beginRendering() {
  // On success the method returns with the mutex locked and this context current, so
  // commitRendering must follow on the same thread; each failure unlocks first. Pairs cannot nest,
  // as previousContext_ has room for one context.
  mutex_.lock();
  if (!context_) {
    VXLog("Intended to render onto a zero-sized %s.", className().c_str());
    mutex_.unlock();
    return false;
  }
  if (!framebufferComplete_) {
    mutex_.unlock();
    return false;
  }
  Ref<EAGLContext> previous = EAGLContext::currentContext();
  if (!EAGLContext::setCurrentContext(context_)) {
    mutex_.unlock();
    return false;
  }
  previousContext_ = std::move(previous);
  GLDisplay::shared().glBindFramebufferOES(GL_FRAMEBUFFER_OES, framebuffer_);
  // The lock stays held until commitRendering.
  return true;
}

void VXCommonCAEAGLLayer::commitRendering() {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!context_) {
    VXLog("Intended to render onto a zero-sized %s.", className().c_str());
    return;
  }
  if (EAGLContext::currentContext() != context_) return;
  GLDisplay::shared().glBindRenderbufferOES(GL_RENDERBUFFER_OES, renderbufferColor_);
  context_->presentRenderbuffer(GL_RENDERBUFFER_OES);
  // Gives the thread back the context it had before beginRendering, then drops the reference so
  // that the layer does not keep that context alive.
  EAGLContext::setCurrentContext(previousContext_);
  previousContext_ = nullptr;
  // Ends the hold beginRendering took.
  mutex_.unlock();
}

void VXCommonCAEAGLLayer::fillQuadBuffer(GLuint buffer) const { VXFillQuadBuffer(buffer, bounds()); }

void VXCommonCAEAGLLayer::deleteBufferInContext(GLuint& buffer) {
  if (buffer == 0 || !context_) return;
  VXCurrentContextScope current(context_);
  if (current.ok()) glDeleteBuffers(1, &buffer);
  // Zeroed through the reference, so a second call does nothing.
  buffer = 0;
}
