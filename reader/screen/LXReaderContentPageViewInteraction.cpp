// What a content page does with touches: which taps it claims and where they
// go (badge, image, link, then the delegate), whether a selection may start,
// the selection phases, and the drag recognizer that moves a selection's ends.

#include "foundation/ZKFatal.h"
#include "reader/core/chapter/LXReaderQorImageKeyParser.h"
#include "reader/core/context/LXReaderRenderingIntent.h"
#include "reader/screen/LXReaderContentPageView.h"
#include "reader/screen/LXReaderView.h"

namespace {

// Block ids and paragraph indexes start from this all-ones value, so one that a hit test leaves
// unwritten is passed on as this value and not as 0, which could be a real index.
constexpr uint64_t kNotFound = ~uint64_t{0};

enum : uint64_t { kImageHitNone = 0, kImageHitWithBlockID = 1, kImageHitWithoutBlockID = 2 };
enum : uint64_t { kLinkHitNone = 0, kLinkHitLink = 1, kLinkHitEmail = 2 };

// Callers treat a status other than "none" as a hit, so a number above 2 has to end here before it
// can be taken for an image.
void checkImageHitStatus(uint64_t status) {
  if (status > kImageHitWithoutBlockID) ZKFatal("Unrecognized image hit test status.");
}
void checkLinkHitStatus(uint64_t status) {
  if (status > kLinkHitEmail) ZKFatal("Unrecognized link hit test status.");
}

}  // namespace

// The page is fetched once and the context is read from that same reference. Without a page, or
// with a page that has no context, the answer is false; otherwise the publication decides.
bool LXReaderContentPageView::isContentSelectionEnabled() const {
  Ref<VXPage> shown = page();
  Ref<LXReaderContext> context = shown ? lx_reader_context(*shown) : nullptr;
  return context && context->publication()->allowsPublicationTextSelection();
}

// Badges are layers and not views, so they are found by layer hit testing. The one layer returned
// by the test is asked for its annotation, and a point that hits no layer gives nullptr.
Ref<LXReaderAnnotation> LXReaderContentPageView::annotationAtPoint(CGPoint point) {
  // The layer view's layer hit-tests in its superlayer's space: the scroll view's bounds.
  const CGPoint inScrollView = convertPointToView(point, scrollView_.get());
  CALayer* hit = scrollView_->layerView()->layer()->hitTest(inScrollView);
  return hit ? lx_reader_annotation(*hit) : nullptr;
}

// Answers in the order handleTapAtPoint acts: badge, image, link, delegate. Keep the two in step,
// or a claimed tap may do nothing. An image hit settles the answer only if the context calls the
// image expandable; otherwise the link test and the delegate still get their turn.
bool LXReaderContentPageView::canHandleTapAtPoint(CGPoint point) {
  if (annotationAtPoint(point)) return true;
  const Ref<VXPage> shown = page();
  const CGPoint pagePoint = convertPointToPage(point);
  if (shown) {
    uint64_t blockID = kNotFound;
    std::optional<std::string> key;
    const uint64_t status = shown->performImageHitTestAtPoint(pagePoint, &blockID, &key, nullptr);
    checkImageHitStatus(status);
    if (status != kImageHitNone) {
      Ref<LXReaderContext> context = lx_reader_context(*shown);
      if (context && context->isExpandableImageForKey(key.value_or(""), blockID, lx_reader_chapterIndex(*shown)))
        return true;
    }
  }
  // The output pointers are null because a yes or no is enough here; handleTapAtPoint repeats the
  // test to get the range and paragraph.
  const uint64_t link = shown ? shown->performLinkHitTestAtPoint(pagePoint, nullptr, nullptr) : kLinkHitNone;
  checkLinkHitStatus(link);
  if (link != kLinkHitNone) return true;
  Ref<LXReaderContentPageViewDelegate> d = delegate();
  return d && d->readerContentPageViewCanHandleTapAtPoint(*this, pagePoint);
}

// The first match takes the tap and returns even when there is no delegate to tell, so a tap on a
// link never also reaches the delegate's own handler. The image and link tests and the reported
// indexes all use the page held in shown, even if rendering installs another meanwhile.
void LXReaderContentPageView::handleTapAtPoint(CGPoint point) {
  const Ref<VXPage> shown = page();
  if (!shown) return;
  Ref<LXReaderContentPageViewDelegate> d = delegate();
  const CGPoint pagePoint = convertPointToPage(point);
  if (Ref<LXReaderAnnotation> annotation = annotationAtPoint(point)) {
    if (d) d->readerContentPageViewDidTapAnnotation(*this, annotation, pagePoint);
    return;
  }
  const uint64_t pageIndex = lx_reader_pageIndex(*shown);
  const uint64_t chapterIndex = lx_reader_chapterIndex(*shown);

  uint64_t blockID = kNotFound;
  std::optional<std::string> key;
  CGRect imageRect = CGRectZero;
  const uint64_t image = shown->performImageHitTestAtPoint(pagePoint, &blockID, &key, &imageRect);
  checkImageHitStatus(image);
  if (image != kImageHitNone) {
    Ref<LXReaderQorImageKeyParser> parser = LXReaderQorImageKeyParser::initWithImageKey(key.value_or(""));
    // The footnote check works from the image key alone and comes before the expandable check, so
    // a footnote mark is never opened as a picture. The hit test gives the rectangle in page
    // coordinates, hence the conversion before it is reported next to the view point.
    if (parser->isFootnote()) {
      if (d)
        d->readerContentPageViewDidTapFootnoteAtPoint(*this, point, parser->footnoteID(), convertRectFromPage(imageRect),
                                                      pageIndex, chapterIndex);
      return;
    }
    // An image the tap test did not claim (an inline picture inside a link,
    // say) is passed over here too, so links and the delegate decide.
    Ref<LXReaderContext> context = lx_reader_context(*shown);
    if (context && context->isExpandableImageForKey(key.value_or(""), blockID, chapterIndex)) {
      if (d)
        d->readerContentPageViewDidTapExpandableImageAtPoint(*this, point, blockID, convertRectFromPage(imageRect),
                                                             pageIndex, chapterIndex);
      return;
    }
  }

  // A range located at NSNotFound with length 0 is what the delegate gets if the hit test reports
  // a link but fills in no range.
  NSRange linkRange{NSNotFound, 0};
  uint64_t paragraphIndex = kNotFound;
  const uint64_t link = shown->performLinkHitTestAtPoint(pagePoint, &linkRange, &paragraphIndex);
  checkLinkHitStatus(link);
  if (link != kLinkHitNone) {
    if (d)
      d->readerContentPageViewDidTapLinkAtPoint(*this, point, link == kLinkHitEmail, linkRange, paragraphIndex,
                                                pageIndex, chapterIndex);
    return;
  }
  // The delegate is asked again rather than relying on an earlier canHandleTapAtPoint, so its
  // handler runs just for points it claims now.
  if (d && d->readerContentPageViewCanHandleTapAtPoint(*this, pagePoint))
    d->readerContentPageViewHandleTapAtPoint(*this, pagePoint);
}

// Without a page nothing stands in the way and the answer is true. Status 1 refuses, while 0 (no
// image) and 2 (an image without a block id, such as an inline picture) let the selection start.
bool LXReaderContentPageView::shouldBeginContentSelectionAtPoint(CGPoint point) {
  const Ref<VXPage> shown = page();
  if (!shown) return true;
  const uint64_t status = shown->performImageHitTestAtPoint(convertPointToPage(point), nullptr, nullptr, nullptr);
  checkImageHitStatus(status);
  // A selection cannot start on an illustration (an image with a block id).
  return status != kImageHitWithBlockID;
}

template <class Call>
void LXReaderContentPageView::sendSelectionPhase(Call call) {
  // The strong reference keeps the weakly held delegate alive across both calls. The update goes
  // out after the phase call, and only if that call answered that the selection changed.
  Ref<LXReaderContentPageViewDelegate> d = delegate();
  if (d && call(*d)) d->readerContentPageViewDidUpdateContentSelection(*this);
}

// Begin, continue and end share one pattern: the view point becomes a page point first, then the
// phase goes through sendSelectionPhase, which sends the update.
void LXReaderContentPageView::beginContentSelectionAtPoint(CGPoint point) {
  const CGPoint pagePoint = convertPointToPage(point);
  sendSelectionPhase([&](LXReaderContentPageViewDelegate& d) {
    return d.readerContentPageViewDidBeginContentSelectionAtPoint(*this, pagePoint);
  });
}

void LXReaderContentPageView::continueContentSelectionAtPoint(CGPoint point) {
  const CGPoint pagePoint = convertPointToPage(point);
  sendSelectionPhase([&](LXReaderContentPageViewDelegate& d) {
    return d.readerContentPageViewDidContinueContentSelectionAtPoint(*this, pagePoint);
  });
}

void LXReaderContentPageView::endContentSelectionAtPoint(CGPoint point) {
  const CGPoint pagePoint = convertPointToPage(point);
  sendSelectionPhase([&](LXReaderContentPageViewDelegate& d) {
    return d.readerContentPageViewDidEndContentSelectionAtPoint(*this, pagePoint);
  });
}

// The delegate's cancel method returns nothing, so the lambda answers true itself and an update
// follows whenever there is a delegate.
void LXReaderContentPageView::cancelContentSelection() {
  sendSelectionPhase([&](LXReaderContentPageViewDelegate& d) {
    d.readerContentPageViewDidCancelContentSelectionAtPoint(*this);
    return true;
  });
}

// The inherited test goes first so that subviews keep their touches; the page steps in only when
// that finds nothing and the point is inside its bounds.
UIView* LXReaderContentPageView::hitTest(CGPoint point, UIEvent* event) {
  if (UIView* hit = LXReaderPageView::hitTest(point, event)) return hit;
  // A touch on the page's own background stays with the page.
  return pointInside(point, event) ? this : nullptr;
}

// Walks up from the superview and returns the nearest paging view. The result is a plain pointer
// that the view hierarchy owns, so look it up for each use instead of storing it.
LXReaderView* LXReaderContentPageView::readerView() const {
  for (Ref<UIView> v = superview(); v; v = v->superview())
    if (auto* reader = dynamic_cast<LXReaderView*>(v.get())) return reader;
  return nullptr;
}

// Without a delegate the touch is refused, so the recognizer stays out of the way of scrolling and
// taps.
bool LXReaderContentPageView::panGestureRecognizerShouldReceiveTouch(UITouch& touch) {
  Ref<LXReaderContentPageViewDelegate> d = delegate();
  return d && d->readerContentPageViewShouldBeginModifyingContentSelectionAtPoint(
                  *this, convertPointToPage(touch.locationInView(this)));
}

void LXReaderContentPageView::handlePanGestureRecognizer(LXReaderPanGestureRecognizer& recognizer) {
  // After a hop the recognizer still belongs to the page where the drag began. If it began on page
  // 3 and the paging view now shows page 4, the locations below are taken in page 4's view and its
  // delegate gets the phases. The target stays this page if there is no paging view, no current
  // index path, or a current view that is not a content page.
  LXReaderView* reader = readerView();
  // The selection moves on the page the paging view shows, even after a hop.
  LXReaderContentPageView* target = this;
  if (reader) {
    if (std::optional<NSIndexPath> current = reader->indexPathForCurrentPage())
      if (auto* shown = dynamic_cast<LXReaderContentPageView*>(reader->viewForPageAtIndexPath(*current)))
        target = shown;
  }
  switch (recognizer.state()) {
    case UIGestureRecognizerStateBegan:
      target->beginContentSelectionAtPoint(recognizer.locationInView(target));
      break;
    case UIGestureRecognizerStateChanged:
      // While a hot corner is active, a change asks for a page turn and leaves the selection
      // alone; extending it as well would move its end on the page being left.
      if (recognizer.holdingSupport()->isHotCornerActivated()) {
        if (reader) reader->hopFromHotCorner(recognizer.holdingSupport()->currentHotCorner());
      } else {
        target->continueContentSelectionAtPoint(recognizer.locationInView(target));
      }
      break;
    case UIGestureRecognizerStateEnded:
      target->endContentSelectionAtPoint(recognizer.locationInView(target));
      break;
    case UIGestureRecognizerStateCancelled:
      target->cancelContentSelection();
      break;
    // The remaining states, such as possible and failed, come without a running selection drag, so
    // nothing is sent.
    default:
      break;
  }
}
