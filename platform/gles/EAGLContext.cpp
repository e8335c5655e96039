/*
 * Provides OpenGL ES 1 contexts on EGL without any window surface: drawing goes to renderbuffers,
 * and presenting reads the pixels back and hands them to a drawable. A context is created within a
 * share group, made current on a thread, given storage for its bound renderbuffer from a drawable,
 * and then asked to present that renderbuffer. The storage and present calls act on whatever the
 * calling thread has current, so this context must be current there first. A per-thread slot owns
 * the current context, and a process-wide set records which contexts exist.
 */
#include "platform/gles/EAGLContext.h"

#include <EGL/eglext.h>

#include <algorithm>
#include <cstring>
#include <unordered_set>

#include "platform/foundation/NSLog.h"
#include "platform/gles/GLDisplay.h"

namespace {

std::mutex gLiveMutex;
// Plain pointers that own nothing, guarded by gLiveMutex; the constructor adds an entry and the
// destructor removes it.
std::unordered_set<const EAGLContext*> gLiveContexts;

// The calling thread's current context; a thread that ends with one current
// lets go of it, so the context can be current elsewhere afterwards.
struct CurrentContextSlot {
  Ref<EAGLContext> context;
  // Runs before the context member is released, so EGL has let go of the context by the time its
  // last reference may disappear.
  ~CurrentContextSlot() {
    if (!context) return;
    eglMakeCurrent(GLDisplay::shared().display, EGL_NO_SURFACE, EGL_NO_SURFACE, EGL_NO_CONTEXT);
    eglReleaseThread();
  }
};

CurrentContextSlot& currentSlot() {
  thread_local CurrentContextSlot slot;
  return slot;
}

}  // namespace

Ref<EAGLContext> EAGLContext::initWithAPI(EAGLRenderingAPI api) { return initWithAPI(api, nullptr); }

Ref<EAGLContext> EAGLContext::initWithAPI(EAGLRenderingAPI api, Ref<EAGLSharegroup> sharegroup) {
  const GLDisplay& display = GLDisplay::shared();
  if (!display.isAvailable()) return nullptr;
  if (api != kEAGLRenderingAPIOpenGLES1) {
    NSLog("EAGLContext: only OpenGL ES 1 is available.");
    return nullptr;
  }
  // Without a group from the caller the context gets a new one, which others can join later
  // through sharegroup().
  if (!sharegroup) sharegroup = EAGLSharegroup::create();
  EGLContext share = sharegroup->shareContext();
  if (share == EGL_NO_CONTEXT) {
    NSLog("EAGLContext: failed to create an EGL context (error 0x%04X).", static_cast<unsigned>(eglGetError()));
    return nullptr;
  }
  const EGLint attributes[] = {EGL_CONTEXT_CLIENT_VERSION, 1, EGL_NONE};
  // No config is tied to the context, as it is never bound to an EGL surface; the color format is
  // chosen by the renderbuffer storage.
  EGLContext context = eglCreateContext(display.display, EGL_NO_CONFIG_KHR, share, attributes);
  if (context == EGL_NO_CONTEXT) {
    NSLog("EAGLContext: failed to create an EGL context (error 0x%04X).", static_cast<unsigned>(eglGetError()));
    return nullptr;
  }
  // The new context is not yet current; setCurrentContext must come before any GL call meant for
  // it. Shared ownership is also what lets contextWithOpaquePointer get a reference from a bare
  // pointer.
  return std::make_shared<EAGLContext>(api, std::move(sharegroup), context);
}

Ref<EAGLContext> EAGLContext::initRootWithLabels(std::string contextLabel, std::string sharegroupLabel) {
  Ref<EAGLContext> context = initWithAPI(kEAGLRenderingAPIOpenGLES1);
  if (!context) return nullptr;
  context->setDebugLabel(std::move(contextLabel));
  context->sharegroup()->setDebugLabel(std::move(sharegroupLabel));
  return context;
}

EAGLContext::EAGLContext(EAGLRenderingAPI api, Ref<EAGLSharegroup> sharegroup, EGLContext context)
    : api_(api), sharegroup_(std::move(sharegroup)), context_(context) {
  std::lock_guard<std::mutex> lock(gLiveMutex);
  gLiveContexts.insert(this);
}

EAGLContext::~EAGLContext() {
  {
    // Waits for a lookup in progress, so the object cannot vanish while contextWithOpaquePointer
    // is reading it. The lock is dropped before the EGL call.
    std::lock_guard<std::mutex> lock(gLiveMutex);
    gLiveContexts.erase(this);
  }
  // The read-back framebuffer belongs to this context alone; it goes with the
  // context, as do the objects its share group does not share.
  eglDestroyContext(GLDisplay::shared().display, context_);
}

bool EAGLContext::setCurrentContext(const Ref<EAGLContext>& context) {
  CurrentContextSlot& slot = currentSlot();
  if (slot.context == context) return true;
  const GLDisplay& display = GLDisplay::shared();
  // With no display nothing can be made current, so only a request to clear the context succeeds.
  if (!display.isAvailable()) return context == nullptr;
  EGLContext egl = context ? context->context_ : EGL_NO_CONTEXT;
  if (!eglMakeCurrent(display.display, EGL_NO_SURFACE, EGL_NO_SURFACE, egl)) {
    NSLog("EAGLContext: cannot make the context current on this thread (error 0x%04X).",
          static_cast<unsigned>(eglGetError()));
    return false;
  }
  // Updated only after EGL has switched, so a failure leaves the slot in step with EGL. The
  // assignment may drop the last reference to the previous context, which by now is no longer
  // current here.
  slot.context = context;
  return true;
}

Ref<EAGLContext> EAGLContext::currentContext() { return currentSlot().context; }

Ref<EAGLContext> EAGLContext::contextWithOpaquePointer(const void* pointer) {
  if (pointer == nullptr) return nullptr;
  std::lock_guard<std::mutex> lock(gLiveMutex);
  // The pointer is only looked up, not dereferenced, until it is found in the set, so a stale
  // address gives null.
  auto found = gLiveContexts.find(static_cast<const EAGLContext*>(pointer));
  if (found == gLiveContexts.end()) return nullptr;
  // A context whose last owner is letting go is no longer to be had.
  return std::static_pointer_cast<EAGLContext>(const_cast<EAGLContext*>(*found)->weak_from_this().lock());
}

std::string EAGLContext::debugLabel() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return debugLabel_;
}

void EAGLContext::setDebugLabel(std::string label) {
  std::lock_guard<std::mutex> lock(mutex_);
  debugLabel_ = std::move(label);
}

// Gives the renderbuffer bound at this moment a size and format taken from the drawable, and
// remembers the pair under the renderbuffer's name for presentRenderbuffer. After the drawable
// changes size this must be called again.
bool EAGLContext::renderbufferStorage(uint32_t target, const Ref<EAGLDrawable>& drawable) {
  const GLDisplay& display = GLDisplay::shared();
  if (!display.isAvailable() || !drawable || target != GL_RENDERBUFFER_OES) return false;
  GLint name = 0;
  glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &name);
  if (name == 0) return false;
  int32_t width = 0, height = 0;
  drawable->drawablePixelSize(width, height);
  GLint maximum = 0;
  glGetIntegerv(GL_MAX_RENDERBUFFER_SIZE_OES, &maximum);
  if (width <= 0 || height <= 0 || width > maximum || height > maximum) {
    // For an unusable size, such as a drawable of width 0, the old storage and the old pairing are
    // both dropped, so a later present returns false and shows no outdated picture.
    display.glRenderbufferStorageOES(target, GL_RGBA8_OES, 0, 0);
    std::lock_guard<std::mutex> lock(mutex_);
    drawables_.erase(static_cast<uint32_t>(name));
    return false;
  }
  const GLenum format = drawable->drawableColorFormat() == kEAGLColorFormatRGB565 ? GL_RGB565_OES : GL_RGBA8_OES;
  display.glRenderbufferStorageOES(target, format, width, height);
  std::lock_guard<std::mutex> lock(mutex_);
  drawables_[static_cast<uint32_t>(name)] = drawable;
  return true;
}

bool EAGLContext::presentRenderbuffer(uint32_t target) {
  const GLDisplay& display = GLDisplay::shared();
  if (!display.isAvailable() || target != GL_RENDERBUFFER_OES) return false;
  GLint name = 0;
  glGetIntegerv(GL_RENDERBUFFER_BINDING_OES, &name);
  Ref<EAGLDrawable> drawable;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = drawables_.find(static_cast<uint32_t>(name));
    // Takes a strong reference, so the drawable lives until its pixels are delivered. The mutex is
    // released before the GL work and before the drawable is called, so the drawable may call back
    // into this context.
    if (found != drawables_.end()) drawable = found->second.lock();
  }
  if (!drawable) return false;
  GLint width = 0, height = 0;
  // The size comes from the renderbuffer, since the drawable may have been resized after the
  // storage was made.
  display.glGetRenderbufferParameterivOES(target, GL_RENDERBUFFER_WIDTH_OES, &width);
  display.glGetRenderbufferParameterivOES(target, GL_RENDERBUFFER_HEIGHT_OES, &height);
  if (width <= 0 || height <= 0) return false;

  // The renderbuffer is read through a framebuffer of our own, so the caller's
  // attachments and bindings stay as they were.
  GLint previousFramebuffer = 0;
  glGetIntegerv(GL_FRAMEBUFFER_BINDING_OES, &previousFramebuffer);
  // Created at the first present and reused by the later ones.
  if (readFramebuffer_ == 0) display.glGenFramebuffersOES(1, &readFramebuffer_);
  display.glBindFramebufferOES(GL_FRAMEBUFFER_OES, readFramebuffer_);
  display.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, name);
  std::vector<uint8_t> pixels = readFramebufferPixels(width, height);
  // Detached again, so that the private framebuffer keeps no hold on the caller's renderbuffer
  // between presents.
  display.glFramebufferRenderbufferOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_RENDERBUFFER_OES, 0);
  display.glBindFramebufferOES(GL_FRAMEBUFFER_OES, static_cast<GLuint>(previousFramebuffer));
  drawable->presentDrawablePixels(width, height, std::move(pixels));
  return true;
}

// Reads the framebuffer bound at the time as tightly packed RGBA, four bytes a pixel with the top
// row first, also when the storage is RGB565.
std::vector<uint8_t> EAGLContext::readFramebufferPixels(int32_t width, int32_t height) {
  if (width <= 0 || height <= 0) return {};
  std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4);
  GLint packAlignment = 4;
  glGetIntegerv(GL_PACK_ALIGNMENT, &packAlignment);
  // Rows of four-byte pixels need no padding at this alignment. Had the caller left 8, a width of
  // 3 would pad each row from 12 to 16 bytes and overrun the buffer. The caller's setting is put
  // back afterwards.
  glPixelStorei(GL_PACK_ALIGNMENT, 4);
  glReadPixels(0, 0, width, height, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
  glPixelStorei(GL_PACK_ALIGNMENT, packAlignment);

  // GL's row 0 is the bottom one.
  const size_t rowBytes = static_cast<size_t>(width) * 4;
  std::vector<uint8_t> row(rowBytes);
  // Swaps rows from the outside in, through one spare row; with height 5 it swaps 0 with 4 and 1
  // with 3, and row 2 stays.
  for (int32_t top = 0, bottom = height - 1; top < bottom; ++top, --bottom) {
    std::memcpy(row.data(), &pixels[top * rowBytes], rowBytes);
    std::memcpy(&pixels[top * rowBytes], &pixels[bottom * rowBytes], rowBytes);
    std::memcpy(&pixels[bottom * rowBytes], row.data(), rowBytes);
  }
  return pixels;
}
