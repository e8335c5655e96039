/*
 * Draws a typeset page into a bitmap and shows it in a sublayer, with background marks beneath,
 * underlines above and a placeholder layer for each image attachment. A display request takes a
 * number from an atomic counter and gives up once that number is stale. In order, it clears old
 * image layers, fits the bitmap to the page, wipes it, renders, places the placeholders and
 * installs the contents. Pictures are then read on another queue and swapped in on main. The
 * bitmap is shared between requests and is changed only under its lock; layer changes run without
 * implicit animations.
 */
#include "reader/screen/LXReaderContentPageViewLayer.h"

#include <cmath>

#include "foundation/ZKFatal.h"
#include "platform/uikit/CATransaction.h"
#include "platform/uikit/UIGraphics.h"
#include "platform/uikit/UIScreen.h"
#include "reader/core/chapter/LXReaderQorWarning.h"
#include "reader/core/context/LXReaderContext.h"
#include "reader/core/context/LXReaderRenderingIntent.h"
#include "reader/core/styles/LXReaderStylePresets.h"
#include "reader/screen/LXReaderOnMainThread.h"
#include "ui/look/ZKUIInterface.h"
#include "vxkit/VXImageAttachment.h"

namespace {

// Bitmap format 0 (BGRA, premultiplied) with rows aligned for speed.
constexpr VXBitmapFormat kBitmapFormat = VTBitmapFormatBGRAPremultiplied;
constexpr VXBitmapOptions kBitmapOptions = VXBitmapOptionsUseOptimizedBackingAlignment;

CGSize screenSize() { return UIScreen::mainScreen()->bounds().size; }
double mainScreenScale() { return UIScreen::mainScreen()->scale(); }

// Takes points and allocates pixels: at scale 2, 400 by 800 points become 800 by 1600 pixels.
// backingSizeInPoints divides by the same scale to get back.
Ref<VXBitmap> makeBitmap(CGSize points) {
  const double s = mainScreenScale();
  return VXBitmap::bitmapWithSize({points.width * s, points.height * s}, kBitmapFormat, kBitmapOptions);
}

// The theme numbers accepted here are also the indexes into _defaultImages, so a new theme needs
// an entry in both places.
Ref<UIColor> placeholderBackground(uint64_t theme) {
  switch (theme) {
    case 0: return UIColor::colorWithRed(244 / 255.0, 244 / 255.0, 244 / 255.0, 1);
    case 1: return UIColor::colorWithRed(40 / 255.0, 40 / 255.0, 40 / 255.0, 1);
    default: ZKFatal("Unrecognized theme style type.");
  }
}

// A locked transaction without implicit animations, for layer trees that the
// rendering side also touches.
class LockedTransaction {
 public:
  // Actions are disabled after begin so that the setting belongs to this transaction and ends with
  // it, instead of leaking into an enclosing one.
  LockedTransaction() {
    CATransaction::begin();
    CATransaction::lock();
    CATransaction::setDisableActions(true);
  }
  // Undoes the constructor in reverse, and being a destructor it also does so on an early return
  // from the scope.
  ~LockedTransaction() {
    CATransaction::unlock();
    CATransaction::commit();
  }
  // A copy would unlock and commit a second time for a single begin.
  LockedTransaction(const LockedTransaction&) = delete;
  LockedTransaction& operator=(const LockedTransaction&) = delete;
};

}  // namespace

_LXReaderContentPageViewLayer::_LXReaderContentPageViewLayer() {
  // Starting at screen size means that a page which fits the content area needs no new bitmap on
  // its first display.
  backingBitmap_ = makeBitmap(screenSize());
  const double s = mainScreenScale();
  backingLayer_ = CALayer::layer();
  backingLayer_->setMasksToBounds(true);
  backingLayer_->setContentsScale(s);
  addSublayer(backingLayer_);
  backgroundSelectionsLayer_ = CAShapeLayer::layer();
  backgroundSelectionsLayer_->setMasksToBounds(true);
  backgroundSelectionsLayer_->setContentsScale(s);
  // Background marks lie under the page bitmap so that the text is drawn over their fill; the
  // underline layer is added last and lies on top.
  insertSublayerBelow(backgroundSelectionsLayer_, backingLayer_.get());
  underlineSelectionsLayer_ = CAShapeLayer::layer();
  underlineSelectionsLayer_->setMasksToBounds(true);
  underlineSelectionsLayer_->setContentsScale(s);
  addSublayer(underlineSelectionsLayer_);
}

_LXReaderContentPageViewLayer::~_LXReaderContentPageViewLayer() = default;

// The three layers share one frame, so a path in either selection layer uses the same coordinates
// as the page picture.
void _LXReaderContentPageViewLayer::layoutSublayers() {
  CALayer::layoutSublayers();
  backingLayer_->setFrame(bounds());
  backgroundSelectionsLayer_->setFrame(backingLayer_->frame());
  underlineSelectionsLayer_->setFrame(backingLayer_->frame());
}

// Takes the bitmap lock itself, just long enough to read the size, so displayPage calls it outside
// its own locked steps. Without a bitmap the result is zero.
CGSize _LXReaderContentPageViewLayer::backingSizeInPoints() const {
  CGSize pixels = CGSizeZero;
  {
    ZKHandoffLockGuard guard(backingBitmapLock_);
    if (backingBitmap_) pixels = backingBitmap_->size();
  }
  const double s = mainScreenScale();
  return {pixels.width / s, pixels.height / s};
}

// Built once and then shared; the static's initialization is thread-safe. If the asset is missing,
// both entries stay null and the placeholders show their plain background colour.
const std::array<Ref<UIImage>, 2>& _LXReaderContentPageViewLayer::_defaultImages() {
  static const std::array<Ref<UIImage>, 2> images = [] {
    std::array<Ref<UIImage>, 2> made;
    Ref<UIImage> base = UIImage::imageNamed("ic_image_default");
    if (!base) return made;
    const CGSize size = base->size();
    for (uint64_t theme : {0, 1}) {
      UIGraphicsBeginImageContextWithOptions(size, false, base->scale());
      CGContext* context = UIGraphicsGetCurrentContext();
      if (context) {
        // Turns the context's y axis upward, as Core Graphics expects for images; without it the
        // mask would be upside down. With a height of 20, y = 0 is moved to -20 and then mirrored
        // to 20, the bottom edge.
        context->scaleCTM(1, -1);
        context->translateCTM(0, -size.height);
        context->setFillColor((theme == 0 ? zk_lightGrayColor() : UIColor::colorWithRed(34 / 255.0, 34 / 255.0, 34 / 255.0, 1))
                                  ->CGColor());
        const CGRect all{0, 0, size.width, size.height};
        // The picture serves as a mask and the fill supplies the colour, so one asset yields a
        // tinted image for both themes.
        context->clipToMask(all, *base->CGImage());
        context->fillRect(all);
      }
      made[theme] = UIGraphicsGetImageFromCurrentImageContext();
      UIGraphicsEndImageContext();
    }
    return made;
  }();
  return images;
}

// Prepares the images ahead of the first page with pictures. A caller that needs them sooner
// builds them itself or waits for the initialization in progress.
void _LXReaderContentPageViewLayer::load() {
  static std::once_flag once;
  std::call_once(once, [] { DispatchQueue::global(QualityOfService::Background)->async([] { _defaultImages(); }); });
}

// Dropping these references also cancels work: once a placeholder is gone, its queued picture load
// sees the expired weak reference and stops.
void _LXReaderContentPageViewLayer::removeImageLayers() {
  LockedTransaction transaction;
  for (const Ref<CALayer>& layer : imageLayers_) layer->removeFromSuperlayer();
  imageLayers_.clear();
}

// fetch_add returns the old value, so a counter at 4 yields request 5. Being atomic, it never
// gives two threads the same number.
int64_t _LXReaderContentPageViewLayer::nextDisplayVersion() {
  return backingBitmapVersion_.fetch_add(1, std::memory_order_seq_cst) + 1;
}

void _LXReaderContentPageViewLayer::displayPage(const Ref<VXPage>& page, CGPoint point,
                                                VXImageAttachmentManager* imageAttachmentManager) {
  displayPage(page, point, imageAttachmentManager, nextDisplayVersion());
}

void _LXReaderContentPageViewLayer::displayPage(const Ref<VXPage>& page, CGPoint point,
                                                VXImageAttachmentManager* imageAttachmentManager, int64_t version) {
  LXReaderPerformOnMainThread([this] { removeImageLayers(); });
  if (isStale(version)) return;

  Ref<LXReaderContext> context = page ? lx_reader_context(*page) : nullptr;
  // With no page or no context, content style 1 and theme 0 stand in, so a blank page still gets
  // insets and a size.
  contentStyleType_ = context ? context->contentStyleType() : 1;
  themeStyleType_ = context ? context->themeStyleType() : 0;

  const CGSize screen = screenSize();
  std::shared_ptr<const LXReaderStyleContentStyle> style =
      LXReaderStylePresets::sharedPresets().contentStyleWithType(contentStyleType_);
  const UIEdgeInsets insets = style ? style->contentInsets : UIEdgeInsets{};
  const double pageHeight = page ? page->size().height : 0;
  // With a screen of 800 and insets of 50 and 50 the content area is 700. A page of 400 gives 50 +
  // 50 + 700 = 800, the screen height; a page of 1000 gives 1100, and the extra 300 also raises
  // renderPoint below.
  const double needed =
      insets.top + insets.bottom + std::max(screen.height - insets.top - insets.bottom, pageHeight);

  // Every change of the shared bitmap checks the request's number under the
  // lock, so an overtaken request can never touch it after a newer one began.
  auto withCurrentBitmap = [&](const std::function<void()>& change) {
    ZKHandoffLockGuard guard(backingBitmapLock_);
    if (isStale(version)) return false;
    change();
    return true;
  };
  const CGSize backing = backingSizeInPoints();
  // The bitmap shrinks as well as grows: after a page that needed 1100 points, one that needs 800
  // gets a new bitmap too, and the size callback runs in both cases.
  if (backing.width != screen.width || backing.height != needed) {
    // Allocated before the lock is taken, so the lock covers just the exchange of the reference.
    Ref<VXBitmap> replacement = makeBitmap({screen.width, needed});
    if (!withCurrentBitmap([&] { backingBitmap_ = std::move(replacement); })) return;
    LXReaderPerformOnMainThread([this] {
      CATransaction::begin();
      CATransaction::setDisableActions(true);
      if (backingSizeDidChange_) backingSizeDidChange_();
      CATransaction::commit();
    });
  }
  // A page taller than the content area is raised by the bitmap's extra height,
  // so that its top stays under the top inset.
  const CGPoint renderPoint{point.x, point.y + needed - screen.height};
  if (isStale(version)) return;
  // The bitmap is reused from page to page, so the old pixels have to go before rendering. For a
  // null page this is the only drawing step, and the result is an empty page.
  if (!withCurrentBitmap([&] {
        if (backingBitmap_) backingBitmap_->wipeout();
      }))
    return;
  if (page) {
    // Filled only when there is a manager to load pictures from; otherwise the list stays empty
    // and no placeholders are made.
    std::vector<Ref<VXImageAttachment>> attachments;
    if (isStale(version)) return;
    if (!withCurrentBitmap([&] {
          if (backingBitmap_)
            page->renderInBitmap(*backingBitmap_, renderPoint, imageAttachmentManager ? &attachments : nullptr);
        }))
      return;
    // The block refers to locals of this call, so it has to finish before displayPage moves on.
    // The bitmap lock is not held here, so main can take it.
    LXReaderPerformOnMainThread([&] {
      placeImagePlaceholders(page, attachments, imageAttachmentManager, needed, version);
    });
  }
  if (isStale(version)) return;
  // Contents are set last, when the pixels are complete, and in a transaction without actions so
  // that the new page does not fade in over the old one.
  CATransaction::begin();
  CATransaction::setDisableActions(true);
  withCurrentBitmap([&] { backingLayer_->setContents(backingBitmap_ ? backingBitmap_->cgImage() : nullptr); });
  CATransaction::commit();
}

void _LXReaderContentPageViewLayer::placeImagePlaceholders(const Ref<VXPage>& page,
                                                           const std::vector<Ref<VXImageAttachment>>& attachments,
                                                           VXImageAttachmentManager* manager, double bitmapHeight,
                                                           int64_t version) {
  // Clears layers placed since displayPage's first removal. It comes before the empty check so
  // that a page without pictures loses them too.
  if (!imageLayers_.empty()) removeImageLayers();
  if (attachments.empty()) return;
  // Attachment frames are bitmap points with y upward; the layer's run down
  // from the top of the whole bitmap.
  const CGAffineTransform flip{1, 0, 0, -1, 0, bitmapHeight};
  if (isStale(version)) return;
  Ref<LXReaderContext> context = lx_reader_context(*page);
  const uint64_t theme = context ? context->themeStyleType() : 0;
  const double s = mainScreenScale();
  LockedTransaction transaction;
  for (const Ref<VXImageAttachment>& attachment : attachments) {
    Ref<CALayer> placeholder = CALayer::layer();
    placeholder->setMasksToBounds(true);
    placeholder->setContentsScale(s);
    // In a bitmap 800 points high, an attachment spanning y 100 to 300 from the bottom lands at
    // 500 to 700 from the top.
    placeholder->setFrame(CGRectApplyAffineTransform(attachment->frame(), flip));
    placeholder->setBackgroundColor(placeholderBackground(theme)->CGColor());
    if (const Ref<UIImage>& picture = _defaultImages()[theme]) placeholder->setContents(picture->CGImage());
    placeholder->setContentsGravity(kCAGravityCenter);
    addSublayer(placeholder);
    imageLayers_.push_back(placeholder);

    Weak<CALayer> weakPlaceholder = placeholder;
    // Both held weakly: layers belong to main and must not die on this queue.
    Weak<_LXReaderContentPageViewLayer> weakSelf = weakSelfAs<_LXReaderContentPageViewLayer>();
    // A manager that is an object of ours (the chapter cache) is held until its image is read.
    auto* object = dynamic_cast<NSObject*>(manager);
    Ref<NSObject> keepManager = object ? object->shared_from_this() : nullptr;
    // The job checks the placeholder before and after the load, since reading a picture may take
    // long enough for the page to change in between.
    LXReaderContext::miscellaneousQueue()->async([weakSelf, weakPlaceholder, attachment, manager, keepManager, version] {
      if (weakPlaceholder.expired()) return;
      VXImageObject object = attachment->imageWithManager(manager);
      const Ref<UIImage>* image = std::get_if<Ref<UIImage>>(&object);
      // A result that is not an image, or is a null one, is logged and the placeholder stays as it
      // is.
      if (image == nullptr || !*image) {
        LXReaderQorLogWarning("Failed to load image for attachment \"%s\".", attachment->key().c_str());
        return;
      }
      if (weakPlaceholder.expired()) return;
      Ref<UIImage> loaded = *image;
      DispatchQueue::main()->async([weakSelf, weakPlaceholder, loaded, version] {
        Ref<_LXReaderContentPageViewLayer> self = weakSelf.lock();
        Ref<CALayer> target = weakPlaceholder.lock();
        // Checked again on main, right before the change, because a newer request may have started
        // while this block waited.
        if (!self || !target || self->isStale(version)) return;
        LockedTransaction transaction;
        target->setContents(loaded->CGImage());
        // Aspect fill may overflow the frame, and the placeholder's masksToBounds crops it. The
        // background is cleared so that it does not show through transparent parts of the picture.
        target->setContentsGravity(kCAGravityResizeAspectFill);
        target->setBackgroundColor(std::nullopt);
      });
    });
  }
}

// Follows the layer's own fill rule so that the hit area matches the drawn shape: under even-odd,
// a point inside the inner of two nested loops is in a hole and does not count. Without a path
// nothing is hit.
bool _LXReaderContentPageView_ShapeLayer::containsPoint(CGPoint point) const {
  if (!path()) return false;
  return path()->containsPoint(point, fillRule() == kCAFillRuleEvenOdd);
}
