#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <vector>

#include "foundation/ZKHandoffLock.h"
#include "platform/uikit/CAShapeLayer.h"
#include "platform/uikit/UIImage.h"
#include "vxkit/VXBitmap.h"
#include "vxkit/VXPage.h"

class LXReaderTextSelectionMnemonicProvider;
class VXImageAttachmentManager;
class VXTextSelectionMnemonicInfo;
class LXReaderAnnotation;

// The layer of a content page: one page bitmap as wide as the screen and at
// least as high, rendered on the caller's thread (normally the reader's
// rendering queue) and presented through a backing sublayer; a placeholder
// over each image of the page, filled late from the miscellaneous queue; and
// the layers of selections, underlines, badges, highlights and pins.
//
// Every display request takes a number from a 64-bit generation; each stage
// of a request checks it, so the last request wins and an overtaken one stops
// silently. The bitmap is guarded by a handoff lock that is never held while
// waiting for the main thread. Layer-tree changes happen on the main thread:
// a request off main waits for it (so the main thread must never wait for a
// render, only pump its run loop).
class _LXReaderContentPageViewLayer : public CALayer {
 public:
  _LXReaderContentPageViewLayer();
  ~_LXReaderContentPageViewLayer() override;

  void layoutSublayers() override;
  // The bitmap's size in points; zero without a bitmap.
  CGSize backingSizeInPoints() const;

  // Renders and presents the page (nullptr clears the display) with its origin
  // at the point: bitmap points, y upward, as for a bitmap exactly as high as
  // the screen. Without a manager no placeholders are made or images loaded.
  // Any thread; returns once the image is presented or the request dropped.
  void displayPage(const Ref<VXPage>& page, CGPoint point, VXImageAttachmentManager* imageAttachmentManager);
  // The same for a request numbered beforehand with nextDisplayVersion(), so
  // that the caller can order its own state by the same numbers.
  void displayPage(const Ref<VXPage>& page, CGPoint point, VXImageAttachmentManager* imageAttachmentManager,
                   int64_t version);
  // Takes the number of a new display request; every earlier one is overtaken.
  int64_t nextDisplayVersion();
  // Rebuilds every mark from the provider (nullptr removes them all); the point
  // as given to displayPage. Any thread; the last to apply wins.
  void displayTextSelectionsAtPoint(CGPoint point, LXReaderTextSelectionMnemonicProvider* provider);

  // Called on the main thread after the bitmap changed size.
  void setBackingSizeDidChange(std::function<void()> callback) { backingSizeDidChange_ = std::move(callback); }

  // The themed placeholder pictures, index = theme style type (0 light, 1 dark).
  static const std::array<Ref<UIImage>, 2>& _defaultImages();
  // Prepares the default pictures at background priority, once.
  static void load();

  // --- What is shown; main thread.
  const Ref<CALayer>& backingLayer() const { return backingLayer_; }
  const Ref<CAShapeLayer>& backgroundSelectionsLayer() const { return backgroundSelectionsLayer_; }
  const Ref<CAShapeLayer>& underlineSelectionsLayer() const { return underlineSelectionsLayer_; }
  const std::vector<Ref<CALayer>>& imageLayers() const { return imageLayers_; }
  const std::vector<Ref<CALayer>>& annotationLayers() const { return annotationLayers_; }
  const std::vector<Ref<CALayer>>& highlightedAnnotationLayers() const { return highlightedAnnotationLayers_; }
  const std::vector<Ref<CALayer>>& pinLayers() const { return pinLayers_; }
  // Of the page last displayed (1 and 0 without one).
  uint64_t contentStyleType() const { return contentStyleType_.load(); }
  uint64_t themeStyleType() const { return themeStyleType_.load(); }

 private:
  struct Marks;
  bool isStale(int64_t version) const { return backingBitmapVersion_.load(std::memory_order_seq_cst) != version; }
  void removeImageLayers();
  void placeImagePlaceholders(const Ref<VXPage>& page, const std::vector<Ref<VXImageAttachment>>& attachments,
                              VXImageAttachmentManager* manager, double bitmapHeight, int64_t version);
  Marks collectMarks(CGPoint point, LXReaderTextSelectionMnemonicProvider* provider);
  void applyMarks(const Marks& marks);
  void addHighlight(const Ref<LXReaderAnnotation>& annotation, const Ref<VXTextSelectionMnemonicInfo>& mnemonic,
                    const CGAffineTransform& t);
  void addTaggedLayer(const Ref<CALayer>& layer, const Ref<LXReaderAnnotation>& annotation,
                      std::vector<Ref<CALayer>>& list);

  Ref<VXBitmap> backingBitmap_;
  mutable ZKHandoffLock backingBitmapLock_{0};
  std::atomic<int64_t> backingBitmapVersion_{0};

  Ref<CALayer> backingLayer_;
  Ref<CAShapeLayer> backgroundSelectionsLayer_;
  Ref<CAShapeLayer> underlineSelectionsLayer_;
  std::vector<Ref<CALayer>> annotationLayers_;
  std::vector<Ref<CALayer>> highlightedAnnotationLayers_;
  std::vector<Ref<CALayer>> pinLayers_;
  std::vector<Ref<CALayer>> imageLayers_;
  std::atomic<uint64_t> contentStyleType_{1};
  std::atomic<uint64_t> themeStyleType_{0};
  std::function<void()> backingSizeDidChange_;
};

// A shape layer hit only where its path is, by its fill rule.
class _LXReaderContentPageView_ShapeLayer : public CAShapeLayer {
 public:
  bool containsPoint(CGPoint point) const override;
};
