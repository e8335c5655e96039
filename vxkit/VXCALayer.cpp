/*
 * Renders pages into a bitmap and shows each result as an image in the layer's contents. A change
 * of bounds or a layout pass sizes the bitmap through updateBitmap; renderPage then draws the
 * page, adds the shadow and hands over the image. One recursive mutex guards the bitmap and the
 * shadow. Bounds must be set before the first page, or renderPage logs a message and draws
 * nothing.
 */
#include "vxkit/VXCALayer.h"

#include <cmath>

#include "platform/graphics/CGImage.h"
#include "platform/uikit/CATransaction.h"
#include "vxkit/VXFont.h"
#include "vxkit/VXLog.h"

namespace {

// Core Animation would otherwise animate the change of contents, and one page would fade into the
// next.
void setContentsWithoutActions(CALayer& layer, Ref<CGImage> contents) {
  CATransaction::begin();
  CATransaction::setDisableActions(true);
  layer.setContents(std::move(contents));
  CATransaction::commit();
}

}  // namespace

void VXCALayer::setBounds(CGRect bounds) {
  if (bounds == this->bounds()) return;
  CALayer::setBounds(bounds);
  // The bitmap follows at once, so a page may be rendered before the next
  // layout pass; the rest of the layout waits for that pass (the bounds may
  // change while the owning view is still being made).
  updateBitmap();
  setNeedsLayout();
}

void VXCALayer::layoutSublayers() {
  updateBitmap();
  CALayer::layoutSublayers();
}

void VXCALayer::updateBitmap() {
  if (bounds().size.width > 0 && bounds().size.height > 0) {
    std::lock_guard<std::recursive_mutex> lock(mutex_);
    const double scale = VXFont::currentBackingScale();
    setContentsScale(scale);
    // Rounded up so that a partial pixel is still covered: 33.3 points at scale 2 is 66.6, so 67
    // pixels. A bitmap already of that size is kept, along with its drawing.
    const uint64_t width = static_cast<uint64_t>(std::ceil(bounds().size.width * scale));
    const uint64_t height = static_cast<uint64_t>(std::ceil(bounds().size.height * scale));
    if (!bitmap_ || bitmap_->width() != width || bitmap_->height() != height) {
      bitmap_ = VXBitmap::bitmapWithSize({bounds().size.width * scale, bounds().size.height * scale},
                                         VTBitmapFormatBGRAPremultiplied,
                                         VXBitmapOptionsUseOptimizedBackingAlignment);
    }
  }
}

void VXCALayer::renderPage(const VXDrawablePage& page, CGPoint point, VXImageAttachmentManager* imageAttachmentManager,
                           VXTextSelectionMnemonicProvider* textSelectionMnemonicProvider) {
  if (textSelectionMnemonicProvider != nullptr) {
    VXLog("\"%s\" does not support \"textSelectionMnemonicProvider\".", "VXCALayer");
    std::abort();
  }
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  if (!bitmap_) {
    VXLog("Intended to render onto a zero-sized %s.", "VXCALayer");
    return;
  }
  if (page.isNone()) {
    // Only the contents go; the bitmap keeps its pixels, so a later redraw shows the last page
    // again.
    setContentsWithoutActions(*this, nullptr);
    return;
  }
  if (!page.isRedraw()) {
    bitmap_->wipeout();
    page.page()->renderInBitmap(*bitmap_, point, imageAttachmentManager);
    if (textShadow_) bitmap_->applyContentsShadow(*textShadow_, contentsScale());
  }
  // An image is a snapshot of the pixels, so later drawing leaves the contents be.
  if (Ref<CGImage> image = bitmap_->cgImage()) setContentsWithoutActions(*this, std::move(image));
}

Ref<NSShadow> VXCALayer::textShadow() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return textShadow_;
}

void VXCALayer::setTextShadow(const Ref<NSShadow>& shadow) {
  // The layer holds its own copy of the shadow. It takes effect with the next page rendered, not
  // on a redraw, which leaves the pixels alone.
  Ref<NSShadow> copy = shadow ? shadow->copy() : nullptr;
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  textShadow_ = std::move(copy);
}

Ref<VXBitmap> VXCALayer::bitmap() const {
  std::lock_guard<std::recursive_mutex> lock(mutex_);
  return bitmap_;
}
