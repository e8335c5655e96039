#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/uikit/UIImageView.h"
#include "reader/core/context/LXReaderContext.h"
#include "reader/core/context/LXReaderTextSelectionMnemonicProvider.h"
#include "reader/screen/LXReaderContentPageViewScrollView.h"
#include "reader/screen/LXReaderImmediatePanGestureRecognizer.h"
#include "reader/screen/LXReaderPageFooterView.h"
#include "reader/screen/LXReaderPageHeaderView.h"
#include "reader/screen/LXReaderPageView.h"

class LXReaderContentPageView;
class LXReaderView;

// What a content page asks of and tells the reader screen. Page points are in
// the page's own system (origin lower left, y up), view points in the page
// view's. The mark methods are asked on the thread that draws the page (the
// reader's rendering queue, or main for a redraw of the marks); everything else
// on main. A method left alone does what "not implemented" means: no marks, no
// claim, no change.
class LXReaderContentPageViewDelegate {
 public:
  virtual ~LXReaderContentPageViewDelegate() = default;

  // --- Marks.
  virtual uint64_t numberOfUnderlineSelectionsInReaderContentPageView(LXReaderContentPageView&) { return 0; }
  virtual Ref<VXTextSelectionMnemonicInfo> readerContentPageViewUnderlineSelectionMnemonicAtIndex(
      LXReaderContentPageView&, uint64_t /*index*/) {
    return nullptr;
  }
  virtual uint64_t numberOfBackgroundSelectionsInReaderContentPageView(LXReaderContentPageView&) { return 0; }
  virtual Ref<VXTextSelectionMnemonicInfo> readerContentPageViewBackgroundSelectionMnemonicAtIndex(
      LXReaderContentPageView&, uint64_t /*index*/) {
    return nullptr;
  }
  virtual std::vector<Ref<LXReaderAnnotation>> annotationsInReaderContentPageView(LXReaderContentPageView&) {
    return {};
  }
  virtual std::vector<Ref<LXReaderAnnotation>> highlightedAnnotationsInReaderContentPageView(LXReaderContentPageView&) {
    return {};
  }
  virtual Ref<VXTextSelectionMnemonicInfo> readerContentPageViewMnemonicOfHighlightedAnnotation(
      LXReaderContentPageView&, const Ref<LXReaderAnnotation>& /*annotation*/) {
    return nullptr;
  }

  // --- Taps. Badges and the delegate's own taps get page points; footnotes,
  // images and links view points, with rectangles in view coordinates.
  virtual void readerContentPageViewDidTapAnnotation(LXReaderContentPageView&, const Ref<LXReaderAnnotation>&,
                                                     CGPoint /*pagePoint*/) {}
  virtual bool readerContentPageViewCanHandleTapAtPoint(LXReaderContentPageView&, CGPoint /*pagePoint*/) {
    return false;
  }
  virtual void readerContentPageViewHandleTapAtPoint(LXReaderContentPageView&, CGPoint /*pagePoint*/) {}
  virtual void readerContentPageViewDidTapFootnoteAtPoint(LXReaderContentPageView&, CGPoint /*viewPoint*/,
                                                          uint64_t /*footnoteID*/, CGRect /*footnoteImageRect*/,
                                                          uint64_t /*page*/, uint64_t /*chapter*/) {}
  virtual void readerContentPageViewDidTapExpandableImageAtPoint(LXReaderContentPageView&, CGPoint /*viewPoint*/,
                                                                 uint64_t /*imageBlockID*/, CGRect /*imageRect*/,
                                                                 uint64_t /*page*/, uint64_t /*chapter*/) {}
  virtual void readerContentPageViewDidTapLinkAtPoint(LXReaderContentPageView&, CGPoint /*viewPoint*/,
                                                      bool /*isEmail*/, NSRange /*linkRange*/,
                                                      uint64_t /*paragraphIndex*/, uint64_t /*page*/,
                                                      uint64_t /*chapter*/) {}

  // --- Selection. The drag recognizer takes a touch only when this answers YES.
  virtual bool readerContentPageViewShouldBeginModifyingContentSelectionAtPoint(LXReaderContentPageView&,
                                                                                CGPoint /*pagePoint*/) {
    return false;
  }
  // Each answers whether the selection changed; YES is followed by an update.
  virtual bool readerContentPageViewDidBeginContentSelectionAtPoint(LXReaderContentPageView&, CGPoint /*pagePoint*/) {
    return false;
  }
  virtual bool readerContentPageViewDidContinueContentSelectionAtPoint(LXReaderContentPageView&,
                                                                       CGPoint /*pagePoint*/) {
    return false;
  }
  virtual bool readerContentPageViewDidEndContentSelectionAtPoint(LXReaderContentPageView&, CGPoint /*pagePoint*/) {
    return false;
  }
  virtual void readerContentPageViewDidCancelContentSelectionAtPoint(LXReaderContentPageView&) {}
  virtual void readerContentPageViewDidUpdateContentSelection(LXReaderContentPageView&) {}

  // --- Pull to bookmark.
  virtual void readerContentPageViewDidAddBookmark(LXReaderContentPageView&) {}
  virtual void readerContentPageViewDidRemoveBookmark(LXReaderContentPageView&) {}
  virtual void readerContentPageViewWillBeginDraggingBookmark(LXReaderContentPageView&) {}
};

// A page view of the paging view that shows one typeset page: the reader
// context renders the page into it on its rendering queue (the view is an
// LXReaderDrawable), and it draws the marks its delegate reports over the
// page, scrolls a page taller than the screen, carries a header with
// pull-to-bookmark and a footer, and hands taps and selection gestures to its
// delegate.
//
// The page, its rectangle and the two transforms are one value, written by
// the rendering side and read on main under a lock, so a tap always sees one
// page with its own rectangle. The rendering identifier changes only by
// compare-and-swap.
class LXReaderContentPageView : public LXReaderPageView,
                                public LXReaderDrawable,
                                public LXReaderTextSelectionMnemonicProvider {
 public:
  static constexpr const char* kClassName = "LXReaderContentPageView";
  static Ref<LXReaderContentPageView> initWithReuseIdentifier(const std::string& reuseIdentifier);
  explicit LXReaderContentPageView(std::string reuseIdentifier);
  ~LXReaderContentPageView() override;

  // --- Views.
  const Ref<_LXReaderContentPageViewScrollView>& scrollView() const { return scrollView_; }
  const Ref<_LXReaderContentPageViewScrollViewOverlayView>& scrollViewTopOverlayView() const { return topOverlay_; }
  const Ref<_LXReaderContentPageViewScrollViewOverlayView>& scrollViewBottomOverlayView() const {
    return bottomOverlay_;
  }
  const Ref<LXReaderImmediatePanGestureRecognizer>& panGestureRecognizer() const { return panGestureRecognizer_; }
  const Ref<UIImageView>& easterEggImageView() const { return easterEggImageView_; }
  const Ref<LXReaderPageHeaderView>& headerView() const { return headerView_; }
  const Ref<LXReaderPageFooterView>& footerView() const { return footerView_; }
  // How far header and footer stand from the view's sides: one inset per
  // device, whatever the page's content style.
  static double sideInset();
  _LXReaderContentPageViewLayer& renderingLayer() const { return scrollView_->layerView()->pageLayer(); }

  Ref<LXReaderContentPageViewDelegate> delegate() const;
  void setDelegate(const Ref<LXReaderContentPageViewDelegate>& delegate);

  // --- The page shown; any thread.
  Ref<VXPage> page() const;
  // The page's frame in view coordinates; zero without a page.
  CGRect pageRect() const;

  // The colour under the rendered page (the layer view's), not the view's own.
  const Ref<UIColor>& backgroundColor() const { return scrollView_->layerView()->backgroundColor(); }
  void setBackgroundColor(Ref<UIColor> color) override;

  // --- LXReaderDrawable. renderPage and the identifier: any thread; the
  // others: main.
  std::string renderingIdentifier() override;
  void invalidateRendering() override;
  void redisplayTextSelections() override;
  void renderPage(const Ref<VXPage>& page, CGPoint point, VXImageAttachmentManager* imageAttachmentManager,
                  LXReaderTextSelectionMnemonicProvider* textSelectionMnemonicProvider) override;

  // --- Coordinates.
  CGPoint convertPointToPage(CGPoint point) const;
  CGPoint convertPointFromPage(CGPoint point) const;
  CGRect convertRectToPage(CGRect rect) const;
  CGRect convertRectFromPage(CGRect rect) const;

  // --- The marks provider, answered from the delegate.
  Ref<UIColor> underlineSelectionColor() override;
  Ref<UIColor> backgroundSelectionColor() override;
  Ref<UIColor> backgroundSelectionPinColor() override;
  Ref<UIImage> backgroundSelectionPinHeadImage() override;
  uint64_t numberOfUnderlineSelections() override;
  Ref<VXTextSelectionMnemonicInfo> underlineSelectionMnemonicAtIndex(uint64_t index) override;
  uint64_t numberOfBackgroundSelections() override;
  Ref<VXTextSelectionMnemonicInfo> backgroundSelectionMnemonicAtIndex(uint64_t index) override;
  std::vector<Ref<LXReaderAnnotation>> annotations() override;
  std::vector<Ref<LXReaderAnnotation>> highlightedAnnotations() override;
  Ref<VXTextSelectionMnemonicInfo> mnemonicOfHighlightedAnnotation(const Ref<LXReaderAnnotation>& annotation) override;
  // The 26-point pin head shared by every page view.
  static const Ref<UIImage>& sharedPinHeadImage();

  // --- Page interaction (view points).
  bool isPageInteractionEnabled() const override { return true; }
  bool isContentSelectionEnabled() const override;
  bool canHandleTapAtPoint(CGPoint point) override;
  void handleTapAtPoint(CGPoint point) override;
  bool shouldBeginContentSelectionAtPoint(CGPoint point) override;
  void beginContentSelectionAtPoint(CGPoint point) override;
  void continueContentSelectionAtPoint(CGPoint point) override;
  void endContentSelectionAtPoint(CGPoint point) override;
  void cancelContentSelection() override;
  UIView* hitTest(CGPoint point, UIEvent* event) override;

  // --- The drag recognizer that moves the ends of a selection; a finger
  // resting in one of its hot corners turns the paging view one page.
  // Whether a touch of the recognizer goes to it: the delegate decides.
  bool panGestureRecognizerShouldReceiveTouch(UITouch& touch);
  // The recognizer's action.
  void handlePanGestureRecognizer(LXReaderPanGestureRecognizer& recognizer);

  // --- Pull to bookmark (the scroll view's delegate).
  void scrollViewDidScroll(UIScrollView& scrollView);
  void scrollViewWillBeginDragging(UIScrollView& scrollView);
  void scrollViewDidEndDragging(UIScrollView& scrollView, bool willDecelerate);
  void scrollViewDidEndDecelerating(UIScrollView& scrollView);

  void prepareForReuse() override;
  void setFrame(CGRect frame) override;
  void setBounds(CGRect bounds) override;
  void layoutSubviews() override;
  void updateConstraints() override;
  void didMoveToSuperview() override;
  std::string className() const override { return kClassName; }

 private:
  struct PageState {
    Ref<VXPage> page;
    CGRect pageRect = CGRectZero;
    CGAffineTransform toPage = CGAffineTransformIdentity;
    CGAffineTransform fromPage = CGAffineTransformIdentity;
  };
  class Forwarder;

  PageState pageState() const;
  // The paging view the page lies in, or nullptr.
  LXReaderView* readerView() const;
  // Installs the page of a display request unless a later request installed its own.
  void updatePageRectAtPoint(const Ref<VXPage>& page, CGPoint point, int64_t version);
  // Indicator style, page colour and overlays, on main.
  void finishRendering(const Ref<VXPage>& page, bool keepsPage);
  void updateScrollViewOverlays();
  void updateAppearanceForStyle(uint64_t style);
  // The annotation of the mark under a view point, or nullptr.
  Ref<LXReaderAnnotation> annotationAtPoint(CGPoint point);
  template <class Call>
  void sendSelectionPhase(Call call);

  std::atomic<std::shared_ptr<const std::string>> renderingIdentifier_;
  mutable std::mutex pageMutex_;
  PageState pageState_;
  int64_t pageStateVersion_ = 0;
  std::atomic<double> boundsHeight_{0};

  Ref<Forwarder> forwarder_;
  std::vector<Ref<NSLayoutConstraint>> constraints_;
  Ref<_LXReaderContentPageViewScrollView> scrollView_;
  Ref<_LXReaderContentPageViewScrollViewOverlayView> topOverlay_;
  Ref<_LXReaderContentPageViewScrollViewOverlayView> bottomOverlay_;
  Ref<LXReaderImmediatePanGestureRecognizer> panGestureRecognizer_;
  Ref<UIImageView> easterEggImageView_;
  Ref<LXReaderPageHeaderView> headerView_;
  Ref<LXReaderPageFooterView> footerView_;
  mutable std::mutex delegateMutex_;
  Weak<LXReaderContentPageViewDelegate> delegate_;
};
