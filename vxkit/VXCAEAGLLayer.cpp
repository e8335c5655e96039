/*
 * Draws a page into a texture-backed bitmap and then puts that bitmap on screen as a textured
 * quad. reshape, run during layout, makes the bitmap and fills the quad that renderPage needs, so
 * pages can be drawn only after a layout of the visible layer. Requests that come while it is
 * hidden wait in pending_ until setVisible replays them. The layer's recursive lock guards the
 * bitmap, the queue and the shadow.
 */
#include "vxkit/VXCAEAGLLayer.h"

#include <cmath>

#include "vxkit/VXLog.h"
#include "vxkit/VXSelectionDrawing.h"

// The base's context is still there: its destructor runs after this one.
VXCAEAGLLayer::~VXCAEAGLLayer() { deleteBufferInContext(vertexBuffer_); }

void VXCAEAGLLayer::prepare() { glGenBuffers(1, &vertexBuffer_); }

void VXCAEAGLLayer::reshape() {
  const CGSize size = backingSize();
  // A bitmap of the right pixel size is kept, so a layout that changes nothing preserves the page
  // already drawn.
  if (!bitmap_ || bitmap_->width() != static_cast<uint64_t>(std::ceil(size.width)) ||
      bitmap_->height() != static_cast<uint64_t>(std::ceil(size.height))) {
    bitmap_ = VXBitmap::openGLBackedBitmapWithSize(
        size, VTBitmapFormatBGRA, EAGLContext::currentContext().get(),
        VXBitmapOptionsBackingType(VTBitmapOpenGLBacking) | VXBitmapOptionsUseOptimizedBackingAlignment);
  }
  fillQuadBuffer(vertexBuffer_);
}

void VXCAEAGLLayer::renderPage(const VXDrawablePage& page, CGPoint point,
                               VXImageAttachmentManager* imageAttachmentManager,
                               VXTextSelectionMnemonicProvider* provider) {
  std::lock_guard<std::recursive_mutex> lock(this->lock());
  if (!isVisible()) {
    // The queue stores the two raw pointers, so the objects behind them must live until the
    // request is replayed.
    pending_.push_back({page, point, imageAttachmentManager, provider});
    return;
  }
  if (!bitmap_) {
    VXLog("Intended to render onto a zero-sized %s.", className().c_str());
    return;
  }
  if (page.isNone()) {
    if (!beginRendering()) return;
    glClear(GL_COLOR_BUFFER_BIT);
    commitRendering();
    return;
  }
  // A redraw skips this block and reuses the pixels and texture of the last page; only the drawing
  // on screen is repeated.
  if (!page.isRedraw()) {
    bitmap_->wipeout();
    page.page()->renderInBitmap(*bitmap_, point, imageAttachmentManager);
    if (textShadow_) bitmap_->applyContentsShadow(*textShadow_, contentsScale());
    // The texture belongs to this layer's context.
    VXCurrentContextScope current(eaglContext());
    if (current.ok()) bitmap_->flushOpenGLBacked();
  }
  if (!beginRendering()) return;
  glClear(GL_COLOR_BUFFER_BIT);
  VXDrawPageWithSelections(*bitmap_, vertexBuffer_, point, provider);
  commitRendering();
}

void VXCAEAGLLayer::setVisible(bool visible) {
  // The base call lays out a layer that has just become visible, so the bitmap can exist before
  // the replay.
  VXCommonCAEAGLLayer::setVisible(visible);
  if (!isVisible()) return;
  std::lock_guard<std::recursive_mutex> lock(this->lock());
  std::vector<Request> pending;
  // The queue is emptied first because renderPage appends to pending_ if the layer is hidden
  // again, which would invalidate the loop's iterators.
  pending.swap(pending_);
  for (const Request& request : pending) {
    renderPage(request.page, request.point, request.imageAttachmentManager, request.provider);
  }
}

Ref<NSShadow> VXCAEAGLLayer::textShadow() const {
  std::lock_guard<std::recursive_mutex> lock(this->lock());
  return textShadow_;
}

void VXCAEAGLLayer::setTextShadow(const Ref<NSShadow>& shadow) {
  Ref<NSShadow> copy = shadow ? shadow->copy() : nullptr;
  std::lock_guard<std::recursive_mutex> lock(this->lock());
  textShadow_ = std::move(copy);
}

Ref<VXBitmap> VXCAEAGLLayer::pageBitmap() const {
  std::lock_guard<std::recursive_mutex> lock(this->lock());
  return bitmap_;
}

size_t VXCAEAGLLayer::numberOfPendingRequests() const {
  std::lock_guard<std::recursive_mutex> lock(this->lock());
  return pending_.size();
}

GLuint VXCAEAGLLayer::magnifiableTexture() {
  std::lock_guard<std::recursive_mutex> lock(this->lock());
  return bitmap_ ? bitmap_->textureNameOpenGLBacked() : 0;
}
