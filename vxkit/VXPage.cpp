/*
 * Renders a retained engine page into bitmaps or graphics contexts and translates its hit tests
 * into kit types. The engine draws the page and reports image frames through a callback; a second
 * pass, under a new bitmap lock, draws the manager's images into those frames. Rendering into a
 * context goes through a temporary bitmap and so ends in the same bitmap code.
 */
#include "vxkit/VXPage.h"

#include <cstdlib>
#include <type_traits>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIImage.h"
#include "vxkit/VXBitmap.h"
#include "vxkit/VXLog.h"

namespace {

constexpr const char* kLockFailed = "Failed to lock bitmap prior to rendering.";

// The info pointer is the vector that renderInBitmap put into the callback record, so the vector
// must outlive the render call.
void collectImageAttachment(void* info, const char* key, const VTRect* rect) {
  static_cast<std::vector<Ref<VXImageAttachment>>*>(info)->push_back(
      VXImageAttachment::imageAttachmentWithKey(key, CGRectMake(rect->x, rect->y, rect->width, rect->height)));
}

// Unwraps whichever kind of image the variant holds; a null reference or any other alternative
// gives nullptr.
Ref<CGImage> cgImageOf(const VXImageObject& image) {
  if (const auto* cg = std::get_if<Ref<CGImage>>(&image)) return *cg;
  if (const auto* ui = std::get_if<Ref<UIImage>>(&image)) return *ui ? (*ui)->CGImage() : nullptr;
  if (const auto* kit = std::get_if<Ref<VXBitmap>>(&image)) return *kit ? (*kit)->cgImage() : nullptr;
  return nullptr;
}

}  // namespace

Ref<VXPage> VXPage::initWithInternalPage(VTPage* page) { return std::make_shared<VXPage>(page); }

// The reference taken here is given back in the destructor.
VXPage::VXPage(VTPage* page) : page_(static_cast<VTPage*>(VTRetain(page))) {}

VXPage::~VXPage() { VTRelease(page_); }

CGSize VXPage::size() const {
  const VTSize size = VTPageGetSize(page_);
  return CGSizeMake(size.width, size.height);
}

double VXPage::backingScale() const { return VTPageGetBackingScale(page_); }

uint64_t VXPage::pageIndex() const { return VTPageGetIndex(page_); }

void VXPage::renderInBitmap(VXBitmap& bitmap, CGPoint point, std::vector<Ref<VXImageAttachment>>* imageAttachments) {
  // When the lock fails nothing is drawn and no attachment is appended.
  if (!bitmap.lock()) {
    VXLog("%s", kLockFailed);
    return;
  }
  const VTPoint at{point.x, point.y};
  if (imageAttachments != nullptr) {
    // The vector is not counted, so the record carries no retain or release.
    const VTPageImageCallbacks callbacks{imageAttachments, nullptr, nullptr, collectImageAttachment};
    VTPageRenderInBitmapWithImageCallbacks(page_, bitmap.internalBitmap(), &at, &callbacks);
  } else {
    VTPageRenderInBitmap(page_, bitmap.internalBitmap(), &at);
  }
  bitmap.unlock();
}

void VXPage::renderInBitmap(VXBitmap& bitmap, CGPoint point, VXImageAttachmentManager* imageAttachmentManager) {
  if (imageAttachmentManager == nullptr) {
    // The cast picks the attachment array overload; a bare nullptr would fit both.
    renderInBitmap(bitmap, point, static_cast<std::vector<Ref<VXImageAttachment>>*>(nullptr));
    return;
  }
  std::vector<Ref<VXImageAttachment>> attachments;
  // This call takes and releases the bitmap lock itself, so the lock is taken again below for the
  // images. If that second lock fails, the page stays drawn without them.
  renderInBitmap(bitmap, point, &attachments);
  if (attachments.empty()) return;
  if (!bitmap.lock()) {
    VXLog("%s", kLockFailed);
    return;
  }
  Ref<CGContext> context = bitmap.cgContext();
  if (context) {
    const double scale = backingScale();
    // Frames are in the page's y-up points; the context's points run down
    // from the top row, unless the bitmap is flipped (row 0 at the bottom).
    const double height = double(bitmap.height()) / scale;
    context->saveGState();
    // From here one unit is one point, so the frames need no scaling of their own.
    context->scaleCTM(scale, scale);
    for (const Ref<VXImageAttachment>& attachment : attachments) {
      Ref<CGImage> image = cgImageOf(attachment->imageWithManager(imageAttachmentManager));
      // An attachment without an image is left out and the others are still drawn.
      if (!image) continue;
      CGRect frame = attachment->frame();
      // A bitmap 200 pixels high at scale 2 is 100 points high, so a frame at y 10 with height 30
      // moves to 100 - 10 - 30 = 60.
      if (!bitmap.isFlipped()) frame.origin.y = height - frame.origin.y - frame.size.height;
      context->drawImage(frame, *image);
    }
    context->restoreGState();
  }
  bitmap.unlock();
}

void VXPage::renderInContext(CGContext& context, CGPoint point, VXImageAttachmentManager* imageAttachmentManager) {
  const CGSize pageSize = size();
  const double scale = backingScale();
  // A page of 100 x 50 points at scale 2 gets a bitmap of 200 x 100 pixels, which is drawn back
  // below into 100 x 50 points. Zero filling leaves the parts the page does not paint transparent.
  Ref<VXBitmap> bitmap = VXBitmap::bitmapWithSize(
      CGSizeMake(pageSize.width * scale, pageSize.height * scale), VTBitmapFormatBGRAPremultiplied,
      VXBitmapOptionsZeroFilled | VXBitmapOptionsUseOptimizedBackingAlignment);
  if (!bitmap) return;
  renderInBitmap(*bitmap, CGPointMake(0, 0), imageAttachmentManager);
  Ref<CGImage> image = bitmap->cgImage();
  if (image) context.drawImage(CGRectMake(point.x, point.y, pageSize.width, pageSize.height), *image);
}

void VXPage::renderAtPoint(CGPoint point, VXImageAttachmentManager* imageAttachmentManager) {
  CGContext* context = UIGraphicsGetCurrentContext();
  if (context != nullptr) renderInContext(*context, point, imageAttachmentManager);
}

uint64_t VXPage::performLinkHitTestAtPoint(CGPoint point, NSRange* linkRange, uint64_t* paragraphIndex) {
  const VTPoint at{point.x, point.y};
  // All ones marks a location the engine has not written; it becomes NSNotFound below.
  VTCharacterRange range{~uint64_t{0}, 0};
  uint64_t paragraph = ~uint64_t{0};
  const uint32_t status = VTPagePerformLinkHitTest(page_, &at, &range, &paragraph);
  if (linkRange != nullptr) {
    *linkRange = range.location == ~uint64_t{0} ? NSMakeRange(NSNotFound, 0) : NSMakeRange(range.location, range.length);
  }
  if (paragraphIndex != nullptr) *paragraphIndex = paragraph;
  return status;
}

// Each output pointer may be null and is otherwise written whatever the status is. A value the
// engine leaves untouched comes out as all ones, no key or a zero rectangle.
uint64_t VXPage::performImageHitTestAtPoint(CGPoint point, uint64_t* blockID, std::optional<std::string>* imageKey,
                                            CGRect* imageRect) {
  const VTPoint at{point.x, point.y};
  uint64_t block = ~uint64_t{0};
  char* key = nullptr;
  VTRect rect{0, 0, 0, 0};
  const uint32_t status = VTPagePerformImageHitTest(page_, &at, &block, &key, &rect);
  if (blockID != nullptr) *blockID = block;
  if (imageKey != nullptr) *imageKey = key != nullptr ? std::optional<std::string>(key) : std::nullopt;
  // The key string belongs to this method after the call, so it is freed once the optional has its
  // copy; freeing a null key does nothing.
  std::free(key);
  if (imageRect != nullptr) *imageRect = CGRectMake(rect.x, rect.y, rect.width, rect.height);
  return status;
}
