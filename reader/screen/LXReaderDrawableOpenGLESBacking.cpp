/*
 * Renders a page into a texture-backed bitmap, then composites that bitmap with the text
 * selections into a framebuffer texture for a presentation target to show. One root context, made
 * on first use, supplies the share group in which each backing makes its own context. displayPage
 * fills the bitmap and ends in displayTextSelectionsAtPoint, which can also be called alone to
 * redraw the selections over the page last rendered. Both hold the same recursive lock and make
 * the backing's context current only for the GL work, so the target is called after that context
 * scope has closed.
 */
#include "reader/screen/LXReaderDrawableOpenGLESBacking.h"

#include <GLES/gl.h>
#include <GLES/glext.h>

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "foundation/HVKLogger.h"
#include "foundation/ZKFatal.h"
#include "platform/gles/GLDisplay.h"
#include "vxkit/VXCommonCAEAGLLayer.h"
#include "vxkit/VXSelectionDrawing.h"

namespace {

constexpr const char* kIdentifierPrefix = "com.halvik";

const Ref<EAGLContext>& root() {
  // Made once, even when several threads ask first. A null result is kept too, so a failed
  // creation is not tried again in this process.
  static const Ref<EAGLContext> made =
      EAGLContext::initRootWithLabels(std::string(kIdentifierPrefix) + ".LXReaderCore.root-EAGLContext",
                                      std::string(kIdentifierPrefix) + ".LXReaderCore.shared-EAGLSharegroup");
  return made;
}

}  // namespace

Ref<EAGLContext> lx_reader_rootEAGLContext() { return root(); }
Ref<EAGLSharegroup> lx_reader_sharedEAGLSharegroup() { return root() ? root()->sharegroup() : nullptr; }

// --- Buffer ------------------------------------------------------------------

Ref<_LXReaderDrawableOpenGLESBuffer> _LXReaderDrawableOpenGLESBuffer::initWithEAGLContext(
    const Ref<EAGLContext>& context, CGRect bounds, double scale) {
  // Checked before any GL call: a zero-sized texture could not hold the picture or complete the
  // framebuffer.
  if (!context || scale < DBL_EPSILON || CGRectIsEmpty(bounds)) return nullptr;
  // Rounded up so that a partly covered last pixel still has storage: 33.3 points at scale 2 are
  // 66.6 pixels, which gives 67.
  const double width = std::ceil(bounds.size.width * scale), height = std::ceil(bounds.size.height * scale);
  GLint largest = 0;
  VXCurrentContextScope current(context);
  if (!current.ok()) return nullptr;
  // The limit can be asked for only with a context current. It starts at 0, so a query that writes
  // nothing makes every size too large and ends in nullptr.
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largest);
  if (width > largest || height > largest) return nullptr;

  auto buffer = std::make_shared<_LXReaderDrawableOpenGLESBuffer>();
  // The buffer keeps the context alive, because its destructor needs it to delete the GL names
  // made below.
  buffer->context_ = context;
  buffer->textureTarget_ = GL_TEXTURE_2D;
  buffer->textureWidth_ = static_cast<int32_t>(width);
  buffer->textureHeight_ = static_cast<int32_t>(height);
  const GLDisplay& gl = GLDisplay::shared();
  gl.glGenFramebuffersOES(1, &buffer->framebuffer_);
  glGenTextures(1, &buffer->textureName_);
  glGenBuffers(1, &buffer->textureCoordBuffer_);
  glGenBuffers(1, &buffer->vertexBuffer_);

  glEnable(GL_TEXTURE_2D);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, buffer->textureName_);
  // The texture has a single level, while GL's default minifying filter expects mipmaps and would
  // leave the texture incomplete. Clamping keeps an edge pixel from blending with the opposite
  // edge.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  // No pixels are given, so the pixel format only has to agree with the
  // storage: OpenGL ES takes no RGBA storage from BGRA pixels.
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, buffer->textureWidth_, buffer->textureHeight_, 0, GL_RGBA,
               GL_UNSIGNED_BYTE, nullptr);
  gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, buffer->framebuffer_);
  gl.glFramebufferTexture2DOES(GL_FRAMEBUFFER_OES, GL_COLOR_ATTACHMENT0_OES, GL_TEXTURE_2D, buffer->textureName_, 0);
  if (gl.glCheckFramebufferStatusOES(GL_FRAMEBUFFER_OES) != GL_FRAMEBUFFER_COMPLETE_OES)
    ZKFatal("Framebuffer is not complete.");
  // The bindings are undone so that later GL calls in this context do not change this framebuffer
  // or texture by accident.
  gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
  glBindTexture(GL_TEXTURE_2D, 0);
  glDisable(GL_TEXTURE_2D);

  // The corners go (0,0), (0,1), (1,0), (1,1), an order that covers the square when drawn as a
  // triangle strip.
  const GLfloat coordinates[8] = {0, 0, 0, 1, 1, 0, 1, 1};
  glBindBuffer(GL_ARRAY_BUFFER, buffer->textureCoordBuffer_);
  glBufferData(GL_ARRAY_BUFFER, sizeof coordinates, coordinates, GL_STATIC_DRAW);
  glBindBuffer(GL_ARRAY_BUFFER, 0);
  VXFillQuadBuffer(buffer->vertexBuffer_, bounds);

  // Viewport and matrices belong to the context and are set here once;
  // displayTextSelectionsAtPoint does not set them again. The viewport counts pixels and the
  // projection points: at scale 2, a width of 320 points spans 640 pixels.
  glViewport(0, 0, buffer->textureWidth_, buffer->textureHeight_);
  glMatrixMode(GL_PROJECTION);
  glLoadIdentity();
  glOrthof(0, static_cast<GLfloat>(bounds.size.width), 0, static_cast<GLfloat>(bounds.size.height), -100, 100);
  glMatrixMode(GL_MODELVIEW);
  glLoadIdentity();
  return buffer;
}

_LXReaderDrawableOpenGLESBuffer::~_LXReaderDrawableOpenGLESBuffer() {
  // Without a context no GL name was ever made, as in a buffer that was only default-constructed.
  if (!context_) return;
  // GL names mean something only within their own share group, so deletion must happen with this
  // context current, whichever thread drops the last reference.
  VXCurrentContextScope current(context_);
  if (!current.ok()) return;
  if (textureName_ != 0) glDeleteTextures(1, &textureName_);
  if (framebuffer_ != 0) GLDisplay::shared().glDeleteFramebuffersOES(1, &framebuffer_);
  if (textureCoordBuffer_ != 0) glDeleteBuffers(1, &textureCoordBuffer_);
  if (vertexBuffer_ != 0) glDeleteBuffers(1, &vertexBuffer_);
}

// --- Backing -----------------------------------------------------------------

Ref<LXReaderDrawableOpenGLESBacking> LXReaderDrawableOpenGLESBacking::initWithPresentationTarget(
    const Ref<LXReaderDrawableOpenGLESPresentationTarget>& target) {
  auto backing = std::make_shared<LXReaderDrawableOpenGLESBacking>();
  // Without a target the bounds stay zero, so neither bitmap nor buffer is made and the check at
  // the end returns nullptr.
  if (target) {
    backing->bounds_ = target->presentationTargetBounds();
    backing->scale_ = target->presentationTargetScale();
  }
  if (Ref<EAGLSharegroup> sharegroup = lx_reader_sharedEAGLSharegroup())
    backing->context_ = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1, sharegroup);
  if (backing->context_) {
    char label[128];
    std::snprintf(label, sizeof label, "%s.LXReaderCore.%s-%p-EAGLContext", kIdentifierPrefix,
                  "LXReaderDrawableOpenGLESBacking", static_cast<const void*>(backing.get()));
    // The label holds the backing's address, which tells the contexts of several backings apart in
    // a debugger.
    backing->context_->setDebugLabel(label);
    const CGSize pixels{backing->bounds_.size.width * backing->scale_, backing->bounds_.size.height * backing->scale_};
    VXCurrentContextScope current(backing->context_);
    if (current.ok() && pixels.width > 0 && pixels.height > 0)
      backing->pageBitmap_ = VXBitmap::openGLBackedBitmapWithSize(
          pixels, VTBitmapFormatBGRA, backing->context_.get(),
          VXBitmapOptionsBackingType(VTBitmapOpenGLBacking) | VXBitmapOptionsUseOptimizedBackingAlignment);
  }
  backing->buffer_ = _LXReaderDrawableOpenGLESBuffer::initWithEAGLContext(backing->context_, backing->bounds_,
                                                                           backing->scale_);
  backing->target_ = target;
  // This one check answers for every earlier failure: no share group, no context, empty bounds or
  // a size over the texture limit. The half-made backing is then destroyed, and its destructor
  // accepts a missing context or bitmap.
  if (!backing->pageBitmap_ || !backing->buffer_) {
    HVKLogger::sharedLogger()->logWithLevel(4, "Failed to allocate underlying buffers.");
    return nullptr;
  }
  return backing;
}

LXReaderDrawableOpenGLESBacking::~LXReaderDrawableOpenGLESBacking() {
  // The bitmap's texture lives in this backing's context: let it go there.
  if (!context_ || !pageBitmap_) return;
  VXCurrentContextScope current(context_);
  // Members are destroyed in reverse order of declaration, so without this reset the bitmap,
  // declared first, would go last, after the context reference and outside this scope.
  pageBitmap_ = nullptr;
}

CGRect LXReaderDrawableOpenGLESBacking::frameInScrollable() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return frameInScrollable_;
}

void LXReaderDrawableOpenGLESBacking::setFrameInScrollable(CGRect frame) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  frameInScrollable_ = frame;
}

// The weak target is turned into a strong reference once, so a caller that keeps the result also
// keeps the target alive until its drawing is done.
Ref<LXReaderDrawableOpenGLESPresentationTarget> LXReaderDrawableOpenGLESBacking::liveTarget(const char* request) const {
  Ref<LXReaderDrawableOpenGLESPresentationTarget> target = target_.lock();
  if (!target)
    HVKLogger::sharedLogger()->logWithLevel(4, "%s: the presentation target is gone; nothing is drawn.", request);
  return target;
}

void LXReaderDrawableOpenGLESBacking::displayPage(const Ref<VXPage>& page, CGPoint point,
                                                  VXImageAttachmentManager* imageAttachmentManager) {
  // The lock is recursive because displayTextSelectionsAtPoint, called below, takes it again on
  // the same thread; a plain mutex would deadlock.
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  // Asked early only to spare the rendering. The reference is not kept, so the target may still go
  // meanwhile, and displayTextSelectionsAtPoint asks again.
  if (!liveTarget("displayPage")) return;
  // The bitmap is reused between pages: without the wipe the previous page would show through, and
  // a null page would not clear it.
  pageBitmap_->wipeout();
  if (page) page->renderInBitmap(*pageBitmap_, point, imageAttachmentManager);
  {
    VXCurrentContextScope current(context_);
    if (!current.ok()) return;
    pageBitmap_->flushOpenGLBacked();
  }
  displayTextSelectionsAtPoint(point, nullptr);
}

void LXReaderDrawableOpenGLESBacking::displayTextSelectionsAtPoint(CGPoint point,
                                                                   VXTextSelectionMnemonicProvider* provider) {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  Ref<LXReaderDrawableOpenGLESPresentationTarget> target = liveTarget("displayTextSelectionsAtPoint");
  if (!target) return;
  {
    // The block ends the context scope before the target is told, since the target expects no
    // context current and may make one current itself.
    VXCurrentContextScope current(context_);
    if (!current.ok()) return;
    const GLDisplay& gl = GLDisplay::shared();
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, buffer_->framebuffer());
    // Clearing to transparent removes the selections of the previous pass and leaves the area
    // around the text see-through.
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT);
    VXDrawPageWithSelections(*pageBitmap_, buffer_->drawableBufferTextureVertexBuffer(), point, provider);
    glFlush();
    gl.glBindFramebufferOES(GL_FRAMEBUFFER_OES, 0);
  }
  // The lock is still held here, so no other display request can change the framebuffer while the
  // target reads it.
  target->setPresentationTargetNeedsDisplay();
}
