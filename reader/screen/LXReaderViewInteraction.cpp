// The paging view under the user's fingers: the current page and its
// neighbours, page turning, taps, the long press, page numbers and progress.
#include <cfloat>
#include <cmath>

#include "foundation/ZKFatal.h"
#include "platform/uikit/UIControl.h"
#include "reader/screen/LXReaderView.h"

namespace {

// Seconds. Applies to page turns asked for without animation, when the target page is already
// loaded.
constexpr double kCrossfadeDuration = 0.1;

// Length of the horizontal overlap of the two rectangles, 0 when they are apart. A frame from 100
// to 420 in bounds from 0 to 320 gives 220.
double visibleWidth(CGRect frame, CGRect bounds) {
  return std::max(0.0, std::min(CGRectGetMaxX(frame), CGRectGetMaxX(bounds)) -
                           std::max(CGRectGetMinX(frame), CGRectGetMinX(bounds)));
}

}  // namespace

// --- Current, previous and next page ---

std::optional<NSIndexPath> LXReaderView::indexPathForCurrentPage() const {
  if (visibleViews_.empty()) return std::nullopt;
  // A lone loaded page is current without being measured.
  if (visibleViews_.size() == 1) return visibleViews_.begin()->first;
  // Equal widths: the first in index-path order stays current.
  CGRect visible = bounds();
  std::optional<NSIndexPath> best;
  // Below any real width, so even a page with no visible part beats having no answer. With bounds
  // from 200 to 520 and pages 320 wide, the first shows 120 and the second 200, so the second is
  // current.
  double bestWidth = -1;
  for (const auto& [path, view] : visibleViews_) {
    double width = visibleWidth(view->frame(), visible);
    if (width > bestWidth) {
      bestWidth = width;
      best = path;
    }
  }
  return best;
}

std::optional<NSIndexPath> LXReaderView::indexPathForPreviousPage() {
  std::optional<NSIndexPath> current = indexPathForCurrentPage();
  return current ? pageBefore(*current) : std::nullopt;
}

std::optional<NSIndexPath> LXReaderView::indexPathForNextPage() {
  std::optional<NSIndexPath> current = indexPathForCurrentPage();
  return current ? pageAfter(*current) : std::nullopt;
}

bool LXReaderView::scrollToPreviousPageAnimated(bool animated) { return turnToPage(indexPathForPreviousPage(), animated); }

bool LXReaderView::scrollToNextPageAnimated(bool animated) { return turnToPage(indexPathForNextPage(), animated); }

// Returns whether a turn was started, and handleTap depends on it: false lets the tap count as a
// wild one. A loaded target may be crossfaded when no animation is asked for; otherwise the view
// scrolls to the page.
bool LXReaderView::turnToPage(const std::optional<NSIndexPath>& target, bool animated) {
  if (!target) return false;
  std::optional<NSIndexPath> current = indexPathForCurrentPage();
  auto targetEntry = visibleViews_.find(*target);
  if (!animated && implicitCrossfadeAnimationsEnabled_ && current && targetEntry != visibleViews_.end()) {
    Ref<LXReaderPageView> targetView = targetEntry->second;
    // The current path was taken from the keys of visibleViews_, so this lookup cannot miss.
    Ref<LXReaderPageView> currentView = visibleViews_.at(*current);
    // The page's own place, not the view's frame: a fade still running may have
    // moved the view over the current page.
    CGRect home = rectForPageAtIndexPath(*target);
    // The target is laid transparent over the current page and fades in there, while the content
    // offset stays as it was.
    targetView->setAlpha(0);
    targetView->setFrame(currentView->frame());
    insertSubviewAboveSubview(targetView, currentView.get());
    Weak<LXReaderView> weakSelf = selfAs<LXReaderView>();
    UIView::animateWithDuration(
        kCrossfadeDuration, [targetView] { targetView->setAlpha(1); },
        [weakSelf, targetView, home](bool finished) {
          Ref<LXReaderView> self = weakSelf.lock();
          if (!self) return;
          // Layout never resets a view that stays loaded, so an interrupted fade
          // must not leave the page over its neighbour or half transparent.
          targetView->setFrame(home);
          targetView->setAlpha(1);
          // The offset moves to the page's home right after the frame does, so the page seems to
          // stand still. An interrupted fade leaves the offset alone.
          if (finished) self->setContentOffset(home.origin, false);
        });
    return true;
  }
  scrollToPageAtIndexPath(*target, animated);
  return true;
}

// --- Hit test and points ---

CGPoint LXReaderView::viewportPoint(CGPoint contentPoint) const {
  // A scroll view's bounds origin is its content offset. Content x 1000 at offset 960 is 40 in the
  // viewport.
  return {contentPoint.x - bounds().origin.x, contentPoint.y - bounds().origin.y};
}

// The first page containing the point decides: if its interaction is disabled the answer is null,
// and no other page is tried. The pointer is borrowed from visibleViews_.
LXReaderPageView* LXReaderView::interactiveViewAtPoint(CGPoint contentPoint) const {
  for (const auto& [path, view] : visibleViews_) {
    if (!CGRectContainsPoint(view->frame(), contentPoint)) continue;
    return view->isPageInteractionEnabled() ? view.get() : nullptr;
  }
  return nullptr;
}

// --- Gesture-recognizer delegate ---

bool LXReaderView::shouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) {
  // Touches on controls such as buttons go to neither the tap nor the long press.
  if (dynamic_cast<UIControl*>(touch.view())) return false;
  if (&recognizer == tap_.get()) return tapShouldReceiveTouch(touch);
  return true;
}

bool LXReaderView::gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) {
  if (&recognizer == longPress_.get()) return longPressShouldBegin();
  return true;
}

// Asks in the same order as handleTap acts: the page, the side strips, then the wild tap. The two
// must stay in step, or touches would be taken that nothing handles.
bool LXReaderView::tapShouldReceiveTouch(UITouch& touch) {
  CGPoint content = touch.locationInView(this);
  if (LXReaderPageView* page = interactiveViewAtPoint(content)) {
    if (page->canHandleTapAtPoint(convertPointToView(content, page))) return true;
  }
  double factor = pageTurningAreaWidthFactor_;
  // A factor near zero turns the side strips off. Above one half they would overlap, which is
  // fatal; exactly one half is allowed.
  if (factor >= DBL_EPSILON) {
    if (factor - 0.5 >= DBL_EPSILON) {
      ZKFatal("Invalid page turning area width factor %.2f.", static_cast<double>(static_cast<float>(factor)));
    }
    double width = bounds().size.width;
    double x = viewportPoint(content).x;
    // With width 320 and factor 0.25 the strips are x up to 80 and x from 240. A strip with no
    // page to turn to falls through to the wild tap.
    if (x <= factor * width && canScrollToPreviousPage()) return true;
    if (x >= width - factor * width && canScrollToNextPage()) return true;
  }
  return shouldRecognizeWildTap_;
}

void LXReaderView::handleTap() {
  if (!indexPathForCurrentPage()) return;
  // Keeps the view alive to the end of the call, in case a page or delegate callback drops the
  // last other reference.
  Ref<LXReaderView> keep = selfAs<LXReaderView>();
  CGPoint content = tap_->locationInView(this);
  if (LXReaderPageView* page = interactiveViewAtPoint(content)) {
    CGPoint pagePoint = convertPointToView(content, page);
    if (page->canHandleTapAtPoint(pagePoint)) {
      page->handleTapAtPoint(pagePoint);
      return;
    }
  }
  CGPoint v = viewportPoint(content);
  double factor = pageTurningAreaWidthFactor_;
  double width = bounds().size.width;
  Ref<LXReaderViewDelegate> delegate = delegate_.lock();
  if (factor >= DBL_EPSILON) {
    bool left = v.x <= factor * width;
    // With a factor of one half the exact middle lies in both strips, and the left one wins.
    bool right = !left && v.x >= width - factor * width;
    if (left || right) {
      bool allowed = !delegate || delegate->shouldRecognizePageTurningTapAtPoint(*this, v);
      // The screen refuses a turn while a selection, menu, footnote, control center or highlighted
      // annotation is open. The tap then goes on as a wild one, which closes something instead. A
      // missing next or previous page takes the same path.
      if (allowed && (left ? scrollToPreviousPageAnimated(false) : scrollToNextPageAnimated(false))) {
        if (delegate) delegate->didRecognizePageTurningTapAtPoint(*this, v);
        return;
      }
    }
  }
  if (shouldRecognizeWildTap_ && delegate) delegate->didRecognizeWildTapAtPoint(*this, v);
}

// --- Long press ---

bool LXReaderView::longPressShouldBegin() {
  if (!indexPathForCurrentPage()) return false;
  CGPoint content = longPress_->locationInView(this);
  LXReaderPageView* page = interactiveViewAtPoint(content);
  // The page must allow interaction and selection before it is asked about the point itself.
  if (!page || !page->isContentSelectionEnabled()) return false;
  return page->shouldBeginContentSelectionAtPoint(convertPointToView(content, page));
}

// The page is looked up again on every report, so after a hop to a neighbour the selection goes on
// with the page now under the finger.
void LXReaderView::handleLongPress() {
  CGPoint content = longPress_->locationInView(this);
  LXReaderPageView* page = interactiveViewAtPoint(content);
  if (!page) return;
  Ref<LXReaderView> keep = selfAs<LXReaderView>();
  CGPoint p = convertPointToView(content, page);
  switch (longPress_->state()) {
    case UIGestureRecognizerStateBegan:
      page->beginContentSelectionAtPoint(p);
      break;
    case UIGestureRecognizerStateChanged:
      // Asking for the support starts the corner watch with the first move.
      if (longPress_->holdingSupport()->isHotCornerActivated()) {
        // While a corner is active the move turns the page and does not extend the selection.
        hopFromHotCorner(longPress_->holdingSupport()->currentHotCorner());
      } else {
        page->continueContentSelectionAtPoint(p);
      }
      break;
    case UIGestureRecognizerStateEnded:
      page->endContentSelectionAtPoint(p);
      break;
    case UIGestureRecognizerStateCancelled:
      page->cancelContentSelection();
      break;
    default:
      break;
  }
}

// A selection may grow onto the page before or after the one it began on,
// never further: a repeated report finds its target two pages away.
void LXReaderView::hopFromHotCorner(uint64_t corner) {
  // The target is relative to the page now current, while the limit below is measured from the
  // page where the selection began.
  std::optional<NSIndexPath> target;
  switch (corner) {
    case UIRectCornerBottomRight:
      target = indexPathForNextPage();
      break;
    case UIRectCornerTopLeft:
      target = indexPathForPreviousPage();
      break;
    default:
      ZKFatal("WTF");
  }
  Ref<LXReaderViewDelegate> delegate = delegate_.lock();
  if (!delegate) return;
  std::optional<NSIndexPath> began = delegate->indexPathForPageBeganContentSelectionInReaderView(*this);
  // Both pages must be in the same chapter, so a selection never hops across a chapter boundary.
  if (!target || !began || indexPathChapter(*target) != indexPathChapter(*began)) return;
  uint64_t from = indexPathPage(*began), to = indexPathPage(*target);
  // The numbers are unsigned, so the smaller is taken from the larger to avoid wrapping. Begun on
  // page 4, a hop to 5 passes; from 5 the next target is 6, two away, and is refused, while going
  // back to 4 is allowed.
  if ((from > to ? from - to : to - from) > 1) return;
  // It has to be animated: UIKit reports the end of the scroll only then, and
  // scrollViewDidEndScrollingAnimation finishes the hop.
  scrollToPageAtIndexPath(*target, true);
}

std::optional<UIEdgeInsets> LXReaderView::hotCornerEdgeInsetsInGestureRecognizer(UIGestureRecognizer&) {
  Ref<LXReaderViewDelegate> delegate = delegate_.lock();
  return delegate ? delegate->hotCornerEdgeInsetsInReaderView(*this) : UIEdgeInsetsZero;
}

void LXReaderView::scrollViewDidEndScrollingAnimation(UIScrollView&) {
  Ref<LXReaderViewDelegate> delegate = delegate_.lock();
  // After a hop the finger may be resting, with no move to report. Extending the selection here
  // brings it onto the new page, and scrolls with no selection under way are ignored.
  if (!delegate || !delegate->indexPathForPageBeganContentSelectionInReaderView(*this)) return;
  CGPoint content = longPress_->locationInView(this);
  if (LXReaderPageView* page = interactiveViewAtPoint(content)) {
    page->continueContentSelectionAtPoint(convertPointToView(content, page));
  }
}

// --- Page numbers and progress ---

uint64_t LXReaderView::numberOfPages() { return pageNumberProvider_.numberOfPages(); }

uint64_t LXReaderView::pageNumberForIndexPath(const NSIndexPath& indexPath) {
  const auto& table = chapters();
  uint64_t chapter = indexPathChapter(indexPath);
  if (chapter >= table.size()) ZKFatal("Invalid chapter index %llu.", static_cast<unsigned long long>(chapter));
  // The chapter's first number plus the page within it: a chapter starting at 12 puts its page 3
  // at 15.
  return pageNumberProvider_.pageNumberForPageable(*table[chapter]) + indexPathPage(indexPath);
}

NSIndexPath LXReaderView::indexPathForPageNumber(uint64_t pageNumber) {
  Ref<LXReaderAssetPageable> pageable = pageNumberProvider_.pageableForPageNumber(pageNumber);
  if (!pageable) ZKFatal("\"chapter\" is nil.");
  // The cast is unchecked, so the provider must hold nothing but LXReaderViewChapter objects.
  const auto& chapter = static_cast<const LXReaderViewChapter&>(*pageable);
  return indexPathForPage(pageNumber - chapter.lx_readerAssetPageable_pageNumber(), chapter.chapterIndex());
}

// Divides by the last page's number, so progress runs from 0 on the first page to 1 on the last.
// Page number 3 of 8 pages gives 300 / 7, or 42.86, which becomes 0.43.
float LXReaderView::progressForIndexPath(const NSIndexPath& indexPath) {
  uint64_t n = pageNumberForIndexPath(indexPath);
  uint64_t total = numberOfPages();
  if (n >= total) ZKFatal("This is unreachable..");
  // Tested before the zero case: a single page counts as fully read, and the division by total - 1
  // is never reached with 0.
  if (n == total - 1) return 1.0f;
  if (n == 0) return 0.0f;
  // Whole percents; std::round takes halves away from zero.
  return std::round(static_cast<float>(n) * 100.0f / static_cast<float>(total - 1)) * 0.01f;
}

// Undoes progressForIndexPath to the nearest page: 0.43 of 8 pages is 3.01, so page 3. In long
// runs pages share a percent: of 201 pages, 1 and 2 both give 0.01, which leads back to 2.
std::optional<NSIndexPath> LXReaderView::indexPathForProgress(float progress) {
  // Tested first, since std::clamp lets NaN through and converting it to an integer is undefined.
  if (std::isnan(progress)) return std::nullopt;
  progress = std::clamp(progress, 0.0f, 1.0f);
  uint64_t total = numberOfPages();
  if (total == 0) return std::nullopt;
  if (total == 1) return indexPathForPageNumber(0);
  float rounded = std::round(static_cast<float>(total - 1) * progress);
  // In single precision a long run's last number may round past the end.
  uint64_t pageNumber = std::min<uint64_t>(rounded < 0 ? 0 : static_cast<uint64_t>(rounded), total - 1);
  return indexPathForPageNumber(pageNumber);
}
