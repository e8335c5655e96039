/*
 * Shows chapters of equally wide pages side by side in a horizontally paging scroll view, and
 * keeps views only for the pages in sight and, at rest, their neighbours. The data source's counts
 * become a chapter table, which gives the content size and every page rectangle. Each scroll step
 * runs a layout that compares the wanted pages with the loaded ones, sends surplus views to the
 * reuse pool and asks the data source for the missing ones. The table is built on first need and
 * stays until reloadData() drops it. Instances must come from create(), which finishes the wiring
 * that the constructor can't do.
 */
#include "reader/screen/LXReaderView.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <set>

#include "foundation/HVKLogger.h"
#include "foundation/ZKFatal.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/MainThreadGuard.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIControl.h"

// Sends each scroll-view message to the paging view, then to the outside delegate.
class LXReaderView::ScrollDelegateProxy : public ZKDelegateProxy<UIScrollViewDelegate> {
 public:
  using ZKDelegateProxy::ZKDelegateProxy;
  using D = UIScrollViewDelegate;

  void scrollViewDidScroll(UIScrollView& s) override { forward("scrollViewDidScroll:", &D::scrollViewDidScroll, s); }
  void scrollViewDidZoom(UIScrollView& s) override { forward("scrollViewDidZoom:", &D::scrollViewDidZoom, s); }
  void scrollViewWillBeginDragging(UIScrollView& s) override {
    forward("scrollViewWillBeginDragging:", &D::scrollViewWillBeginDragging, s);
  }
  void scrollViewWillEndDragging(UIScrollView& s, CGPoint velocity, CGPoint& target) override {
    forward("scrollViewWillEndDragging:withVelocity:targetContentOffset:", &D::scrollViewWillEndDragging, s, velocity,
            target);
  }
  void scrollViewDidEndDragging(UIScrollView& s, bool decelerate) override {
    forward("scrollViewDidEndDragging:willDecelerate:", &D::scrollViewDidEndDragging, s, decelerate);
  }
  void scrollViewWillBeginDecelerating(UIScrollView& s) override {
    forward("scrollViewWillBeginDecelerating:", &D::scrollViewWillBeginDecelerating, s);
  }
  void scrollViewDidEndDecelerating(UIScrollView& s) override {
    forward("scrollViewDidEndDecelerating:", &D::scrollViewDidEndDecelerating, s);
  }
  void scrollViewDidEndScrollingAnimation(UIScrollView& s) override {
    forward("scrollViewDidEndScrollingAnimation:", &D::scrollViewDidEndScrollingAnimation, s);
  }
  UIView* viewForZoomingInScrollView(UIScrollView& s) override {
    return forward("viewForZoomingInScrollView:", &D::viewForZoomingInScrollView, s);
  }
  void scrollViewWillBeginZooming(UIScrollView& s, UIView* view) override {
    forward("scrollViewWillBeginZooming:withView:", &D::scrollViewWillBeginZooming, s, view);
  }
  void scrollViewDidEndZooming(UIScrollView& s, UIView* view, double scale) override {
    forward("scrollViewDidEndZooming:withView:atScale:", &D::scrollViewDidEndZooming, s, view, scale);
  }
  bool scrollViewShouldScrollToTop(UIScrollView& s) override {
    return forward("scrollViewShouldScrollToTop:", &D::scrollViewShouldScrollToTop, s);
  }
  void scrollViewDidScrollToTop(UIScrollView& s) override {
    forward("scrollViewDidScrollToTop:", &D::scrollViewDidScrollToTop, s);
  }
};

// --- Creation ---

Ref<LXReaderView> LXReaderView::create(CGRect frame) {
  // The recognizers, the proxy and the observer need a shared reference to the view, and none
  // exists while the constructor is still running. A view made without finishCreation() has no
  // delegate proxy, which setDelegate() dereferences.
  auto view = std::make_shared<LXReaderView>(frame);
  view->finishCreation();
  return view;
}

LXReaderView::LXReaderView(CGRect frame) : UIScrollView(frame) {
  setDirectionalLockEnabled(true);
  setBounces(true);
  setAlwaysBounceVertical(false);
  setAlwaysBounceHorizontal(true);
  // Paging stops at multiples of the bounds width, and the chapter table takes its page width from
  // the same bounds, so a stop falls on a page edge.
  setPagingEnabled(true);
  setScrollEnabled(true);
  setShowsHorizontalScrollIndicator(false);
  setShowsVerticalScrollIndicator(false);
  setScrollsToTop(false);
}

void LXReaderView::finishCreation() {
  Ref<LXReaderView> self = selfAs<LXReaderView>();
  // The view owns its recognizers, so a strong reference in their handlers would form a cycle and
  // the view would never be freed.
  Weak<LXReaderView> weakSelf = self;

  tap_ = std::make_shared<UITapGestureRecognizer>();
  tap_->addTarget(self, "_handleTapGestureRecognizer:", [weakSelf](UIGestureRecognizer&) {
    if (Ref<LXReaderView> view = weakSelf.lock()) view->handleTap();
  });
  tap_->setDelegate(self);
  // Touches still reach the page views after the tap is recognized; the long press below is set
  // the same way.
  tap_->setCancelsTouchesInView(false);
  addGestureRecognizer(tap_);

  longPress_ = std::make_shared<LXReaderLongPressGestureRecognizer>();
  longPress_->addTarget(self, "_handleLongPressGestureRecognizer:", [weakSelf](UIGestureRecognizer&) {
    if (Ref<LXReaderView> view = weakSelf.lock()) view->handleLongPress();
  });
  longPress_->setDelegate(self);
  longPress_->setCancelsTouchesInView(false);
  addGestureRecognizer(longPress_);
  // A press that turns into a selection must not scroll the pages under it.
  panGestureRecognizer()->requireGestureRecognizerToFail(longPress_);
  panGestureRecognizer()->setDelegate(self);

  // The proxy holds the view weakly because the view owns the proxy. The call names UIScrollView
  // explicitly, since setDelegate() of this class takes the outside reader delegate instead.
  delegateProxy_ = std::make_shared<ScrollDelegateProxy>(Weak<UIScrollViewDelegate>(self));
  UIScrollView::setDelegate(delegateProxy_);

  // The provider gets its chapters back from this view, through the two methods at the end.
  pageNumberProvider_.setDataSource(self);

  // A memory warning empties only the pool. Views on loaded pages stay, and the registered
  // factories can make new ones later.
  NSNotificationCenter::defaultCenter()->addObserver(
      this,
      [weakSelf](const Ref<NSNotification>&) {
        if (Ref<LXReaderView> view = weakSelf.lock()) view->pool_.removeAllPooled();
      },
      UIApplicationDidReceiveMemoryWarningNotification, UIApplication::sharedApplication().get());
}

// The observer was added under the raw pointer, so it has to be withdrawn before that address
// becomes invalid.
LXReaderView::~LXReaderView() { NSNotificationCenter::defaultCenter()->removeObserver(this); }

// --- Settings and wiring ---

void LXReaderView::setDataSource(const Ref<LXReaderViewDataSource>& dataSource) {
  // A new source isn't asked for anything here. The table and the loaded views of the old one
  // remain until reloadData().
  if (dataSource_.lock() == dataSource) return;
  dataSource_ = dataSource;
}

void LXReaderView::setDelegate(const Ref<LXReaderViewDelegate>& delegate) {
  if (delegate_.lock() == delegate) return;
  delegate_ = delegate;
  // Installed afresh so that the scroll view asks again what is answered.
  UIScrollView::setDelegate(nullptr);
  delegateProxy_->setDelegate(delegate);
  UIScrollView::setDelegate(delegateProxy_);
}

// A change of size is logged but still applied. The first size, set while the frame is 0 by 0, and
// a mere move pass silently. The chapter table isn't rebuilt: built at 320 points wide, it keeps
// pages of 320 until reloadData().
void LXReaderView::setFrame(CGRect frame) {
  CGSize current = this->frame().size;
  if (!(current.width == 0 && current.height == 0) && !(current == frame.size)) {
    HVKLogger::sharedLogger()->logWithLevel(7, "Currently, altering an already-set frame size is not allowed.");
  }
  UIScrollView::setFrame(frame);
}

// Nonzero insets are logged and applied all the same. Page rectangles are computed without regard
// to them.
void LXReaderView::setContentInset(UIEdgeInsets insets) {
  if (!(insets == UIEdgeInsets{})) HVKLogger::sharedLogger()->logWithLevel(7, "Setting content inset is not allowed.");
  UIScrollView::setContentInset(insets);
}

// --- The chapter table ---

void LXReaderView::updateChaptersAndContentSizeIfNeeded() {
  // An existing table is taken as current, so changed counts in the data source go unseen until
  // reloadData() resets it.
  if (chapters_) return;
  Ref<LXReaderViewDataSource> source = dataSource_.lock();
  // Without a data source the table holds one chapter with no pages.
  uint64_t count = source ? source->numberOfChaptersInReaderView(*this) : 1;
  double width = bounds().size.width;
  std::vector<Ref<LXReaderViewChapter>> table;
  // Caps only the memory reserved up front, at 1,048,576 entries; the table can still grow past
  // that.
  table.reserve(static_cast<size_t>(std::min<uint64_t>(count, 1u << 20)));
  double running = 0;
  for (uint64_t c = 0; c < count; ++c) {
    uint64_t pages = source ? source->numberOfPagesInChapter(*this, c) : 0;
    auto chapter = std::make_shared<LXReaderViewChapter>(c, running, pages, width);
    // Each chapter starts where the previous one ends. With widths of 960 and 640 the offsets are
    // 0 and 960, and the content is 1600 wide.
    running += chapter->chapterWidth();
    table.push_back(std::move(chapter));
  }
  // The table is stored before the provider and the scroll view are told, so a call from either
  // that leads back to chapters() finds it built instead of starting another build.
  chapters_ = std::move(table);
  pageNumberProvider_.setNeedsReload();
  // The content is exactly as high as the bounds, which leaves nothing to scroll vertically.
  setContentSize({running, bounds().size.height});
}

const std::vector<Ref<LXReaderViewChapter>>& LXReaderView::chapters() {
  updateChaptersAndContentSizeIfNeeded();
  return *chapters_;
}

uint64_t LXReaderView::numberOfChapters() { return chapters().size(); }

uint64_t LXReaderView::numberOfPagesInChapter(uint64_t chapter) {
  const auto& table = chapters();
  return chapter < table.size() ? table[chapter]->numberOfPages() : 0;
}

// An index outside the table is fatal here, whereas rectForPageAtIndexPath() answers CGRectZero.
// The height is that of the content size, set when the table was built, while page rectangles use
// the current bounds.
CGRect LXReaderView::rectForChapter(uint64_t chapter) {
  const auto& table = chapters();
  if (chapter >= table.size()) ZKFatal("Invalid chapter index %llu.", static_cast<unsigned long long>(chapter));
  const LXReaderViewChapter& record = *table[chapter];
  return CGRectMake(record.chapterOffset(), 0, record.chapterWidth(), contentSize().height);
}

CGRect LXReaderView::rectForPageAtIndexPath(const NSIndexPath& indexPath) {
  const auto& table = chapters();
  uint64_t chapter = indexPathChapter(indexPath);
  if (chapter >= table.size()) return CGRectZero;
  const LXReaderViewChapter& record = *table[chapter];
  // The page number isn't checked against the chapter. With an offset of 960 and a width of 320,
  // page 2 starts at 1600, whether or not the chapter has a third page.
  return CGRectMake(record.chapterOffset() + static_cast<double>(indexPathPage(indexPath)) * record.pageWidth(), 0,
                    record.pageWidth(), bounds().size.height);
}

std::optional<NSIndexPath> LXReaderView::indexPathForPageAtPoint(CGPoint point) {
  for (const Ref<LXReaderViewChapter>& chapter : chapters()) {
    if (!CGRectContainsPoint(rectForChapter(chapter->chapterIndex()), point)) continue;
    double width = chapter->pageWidth();
    if (width <= 0 || chapter->numberOfPages() == 0) return std::nullopt;
    // For a chapter at 960 with pages of 320, x = 1700 gives 740 / 320 = 2.3, hence page 2.
    double page = std::floor((point.x - chapter->chapterOffset()) / width);
    if (page < 0 || page >= static_cast<double>(chapter->numberOfPages())) return std::nullopt;
    NSIndexPath path = indexPathForPage(static_cast<uint64_t>(page), chapter->chapterIndex());
    // The chapter and page rectangles can differ in height, so a point inside the chapter may
    // still lie below the page.
    return CGRectContainsPoint(rectForPageAtIndexPath(path), point) ? std::optional(path) : std::nullopt;
  }
  return std::nullopt;
}

// Returns the pages in reading order. It computes a narrow range per chapter instead of testing
// every page, which matters because it runs on each scroll step.
std::vector<NSIndexPath> LXReaderView::indexPathsForPagesInRect(CGRect rect) {
  std::vector<NSIndexPath> result;
  const auto& table = chapters();
  CGRect r = CGRectStandardize(rect);
  // The null rectangle has an infinite origin, and the casts to integers below need finite
  // numbers.
  if (CGRectIsNull(rect) || !std::isfinite(r.origin.x) || !std::isfinite(r.size.width)) return result;
  // Chapters lie in order along x: start at the first one reaching the rectangle
  // (touching counts here; the rectangle test below decides).
  auto begin = std::lower_bound(table.begin(), table.end(), CGRectGetMinX(r), [](const Ref<LXReaderViewChapter>& c, double x) {
    return c->chapterOffset() + c->chapterWidth() < x;
  });
  // Stops at the first chapter that starts beyond the right edge, as all later ones do too.
  for (auto it = begin; it != table.end() && (*it)->chapterOffset() <= CGRectGetMaxX(r); ++it) {
    const Ref<LXReaderViewChapter>& chapter = *it;
    uint64_t count = chapter->numberOfPages();
    double width = chapter->pageWidth();
    // A page of no width shows nothing, so it never counts as in the rectangle.
    if (count == 0 || width <= 0) continue;
    uint64_t c = chapter->chapterIndex();
    if (!CGRectIntersectsRect(rectForChapter(c), rect)) continue;
    // The pages that can meet the rectangle follow from the offset and the width;
    // the one or two pages at each end are then put to the rectangle test itself,
    // so edges that only touch count exactly as a test of every page would.
    double from = std::floor((CGRectGetMinX(r) - chapter->chapterOffset()) / width) - 1;
    double to = std::ceil((CGRectGetMaxX(r) - chapter->chapterOffset()) / width);
    double last = static_cast<double>(count - 1);
    // Clamping comes before the cast because a negative double has no defined conversion to
    // uint64_t. `last` can't underflow, as chapters without pages were skipped above.
    uint64_t first = static_cast<uint64_t>(std::clamp(from, 0.0, last));
    uint64_t end = static_cast<uint64_t>(std::clamp(to, 0.0, last));
    auto meets = [&](uint64_t page) { return CGRectIntersectsRect(rectForPageAtIndexPath(indexPathForPage(page, c)), rect); };
    // Both trims stop when the ends meet, so at least one page is left and the check after them
    // decides about it.
    for (int step = 0; step < 3 && first < end && !meets(first); ++step) ++first;
    for (int step = 0; step < 3 && end > first && !meets(end); ++step) --end;
    // Pages shorter than the chapter (the height changed since the table was built).
    if (!meets(first)) continue;
    for (uint64_t page = first; page <= end; ++page) result.push_back(indexPathForPage(page, c));
  }
  return result;
}

// --- Loaded views ---

LXReaderPageView* LXReaderView::viewForPageAtIndexPath(const NSIndexPath& indexPath) const {
  // The pointer is borrowed from the loaded views, so it may dangle once a layout or reload drops
  // the page. nullptr means the page isn't loaded, not that it doesn't exist.
  auto it = visibleViews_.find(indexPath);
  return it == visibleViews_.end() ? nullptr : it->second.get();
}

std::vector<Ref<LXReaderPageView>> LXReaderView::visibleViews() const {
  std::vector<Ref<LXReaderPageView>> views;
  for (const auto& [path, view] : visibleViews_) views.push_back(view);
  return views;
}

// Lists every loaded page, which at rest includes the neighbours outside the bounds.
std::vector<NSIndexPath> LXReaderView::indexPathsForVisiblePages() const {
  std::vector<NSIndexPath> paths;
  for (const auto& [path, view] : visibleViews_) paths.push_back(path);
  return paths;
}

// Compares addresses, so a view that has gone to the pool gives nullopt.
std::optional<NSIndexPath> LXReaderView::indexPathForView(const LXReaderPageView* view) const {
  for (const auto& [path, loaded] : visibleViews_) {
    if (loaded.get() == view) return path;
  }
  return std::nullopt;
}

void LXReaderView::scrollToPageAtIndexPath(const NSIndexPath& indexPath, bool animated) {
  scrollRectToVisible(rectForPageAtIndexPath(indexPath), animated);
}

// --- Layout ---

void LXReaderView::contentOffsetDidChange() {
  // Pages come and go on every scroll step.
  layoutSubviews();
}

void LXReaderView::layoutSubviews() {
  // The loaded views and the layingOut_ flag have no lock; they rely on staying on the main
  // thread.
  requireMainThread("LXReaderView::layoutSubviews");
  UIScrollView::layoutSubviews();
  updateChaptersAndContentSizeIfNeeded();
  layoutPageViews();
}

// Skips chapters without pages. With 3, 0 and 4 pages, the page before chapter 2, page 0 is
// chapter 0, page 2.
std::optional<NSIndexPath> LXReaderView::pageBefore(const NSIndexPath& indexPath) {
  uint64_t c = indexPathChapter(indexPath), p = indexPathPage(indexPath);
  if (p > 0) return indexPathForPage(p - 1, c);
  const auto& table = chapters();
  // k is tested before it is decremented, so the unsigned index ends at 0 without wrapping. The
  // min() lets a chapter index past the table start at the last chapter.
  for (uint64_t k = std::min<uint64_t>(c, table.size()); k-- > 0;) {
    if (uint64_t n = table[k]->numberOfPages()) return indexPathForPage(n - 1, k);
  }
  return std::nullopt;
}

std::optional<NSIndexPath> LXReaderView::pageAfter(const NSIndexPath& indexPath) {
  uint64_t c = indexPathChapter(indexPath), p = indexPathPage(indexPath);
  // A chapter outside the table counts 0 pages, so it falls through to the search, which then ends
  // with nullopt.
  if (p + 1 < numberOfPagesInChapter(c)) return indexPathForPage(p + 1, c);
  const auto& table = chapters();
  for (uint64_t k = c + 1; k < table.size(); ++k) {
    if (table[k]->numberOfPages()) return indexPathForPage(0, k);
  }
  return std::nullopt;
}

std::vector<NSIndexPath> LXReaderView::indexPathsForIntendedVisiblePages() {
  std::vector<NSIndexPath> pages = indexPathsForPagesInRect(bounds());
  // Neighbours are added only when a single page is in sight. Resting on page 4 wants 3, 4 and 5;
  // a drag showing 4 and 5 wants just those two, so 3 goes to the pool until the view settles
  // again.
  if (pages.size() != 1 || !adjacentPageCachesEnabled_) return pages;
  NSIndexPath page = pages.front();
  if (std::optional<NSIndexPath> next = pageAfter(page)) pages.push_back(*next);
  // The previous page goes in front, which keeps the list in reading order.
  if (std::optional<NSIndexPath> previous = pageBefore(page)) pages.insert(pages.begin(), *previous);
  return pages;
}

void LXReaderView::layoutPageViews() {
  // Adding subviews or calling the delegate and the data source can trigger another layout. That
  // nested pass returns here, so it can't change visibleViews_ under the loops below.
  if (layingOut_) return;
  layingOut_ = true;
  // Keeps the view alive if a callback releases the last outside reference to it.
  Ref<LXReaderView> keep = selfAs<LXReaderView>();
  std::vector<NSIndexPath> wanted = indexPathsForIntendedVisiblePages();
  std::set<NSIndexPath> wantedSet(wanted.begin(), wanted.end());
  Ref<LXReaderViewDelegate> delegate = delegate_.lock();

  // Surplus pages leave the map first and are reported afterwards, so no callback runs during the
  // iteration, and a delegate looking up such a page no longer finds it.
  std::vector<std::pair<NSIndexPath, Ref<LXReaderPageView>>> dropped;
  for (auto it = visibleViews_.begin(); it != visibleViews_.end();) {
    if (wantedSet.count(it->first)) {
      ++it;
      continue;
    }
    dropped.emplace_back(it->first, it->second);
    it = visibleViews_.erase(it);
  }
  for (const auto& [path, view] : dropped) {
    view->removeFromSuperview();
    // Pooling happens before new pages are loaded, so the data source can dequeue these very views
    // for them.
    enqueue(view);
    if (delegate) delegate->didEndDisplayingView(*this, *view, path);
  }

  Ref<LXReaderViewDataSource> source = dataSource_.lock();
  for (const NSIndexPath& path : wanted) {
    // Pages already loaded keep their view and also their frame; neither is refreshed here.
    if (!source || visibleViews_.count(path)) continue;
    Ref<LXReaderPageView> view = source->viewForPageAtIndexPath(*this, path);
    // A page without a view isn't recorded, so the next layout asks for it again.
    if (!view) continue;
    view->setFrame(rectForPageAtIndexPath(path));
    // The delegate gets the view with its final frame but before it is in the hierarchy or in
    // visibleViews_.
    if (delegate) delegate->willDisplayView(*this, *view, path);
    addSubview(view);
    visibleViews_[path] = view;
  }
  layingOut_ = false;
}

// --- Reuse ---

void LXReaderView::registerClass(PageViewFactory factory, const std::string& identifier) {
  // The pool calls its factories without arguments, so the identifier is bound in. An empty
  // factory answers nullptr, where calling it would throw std::bad_function_call.
  pool_.registerFactory(identifier, [factory = std::move(factory), identifier]() -> Ref<LXReaderPageView> {
    return factory ? factory(identifier) : nullptr;
  });
}

// Meant for the data source while it answers viewForPageAtIndexPath(). The identifier must have
// been registered; getting no view is fatal.
Ref<LXReaderPageView> LXReaderView::dequeueReusableViewWithIdentifier(const std::string& identifier,
                                                                      const NSIndexPath& indexPath) {
  Ref<LXReaderPageView> view = pool_.dequeue(identifier);
  if (!view) {
    ZKFatal("Failed to dequeue reusable view with identifier \"%s\". You should register the reusable view class first.",
            identifier.c_str());
  }
  // A reused view may still have the frame of its earlier page.
  view->setFrame(rectForPageAtIndexPath(indexPath));
  return view;
}

void LXReaderView::enqueue(const Ref<LXReaderPageView>& view) { pool_.enqueue(view); }

// --- Reloading ---

void LXReaderView::reloadData() {
  Ref<LXReaderView> keep = selfAs<LXReaderView>();
  if (Ref<LXReaderViewDelegate> d = delegate_.lock()) d->readerViewWillReloadData(*this);
  for (const auto& [path, view] : visibleViews_) {
    view->removeFromSuperview();
    enqueue(view);
  }
  chapters_.reset();
  visibleViews_.clear();
  layoutSubviews();
  if (Ref<LXReaderViewDelegate> d = delegate_.lock()) d->readerViewDidReloadData(*this);
}

// Replaces the views of the given pages but keeps the chapter table, so it suits changed content,
// not changed page counts. Paths that aren't loaded are skipped, as their views will be requested
// when needed.
void LXReaderView::reloadPagesAtIndexPaths(const std::vector<NSIndexPath>& indexPaths) {
  if (indexPaths.empty()) return;
  for (const NSIndexPath& path : indexPaths) {
    auto it = visibleViews_.find(path);
    if (it == visibleViews_.end()) continue;
    // This copy keeps the view alive, since erasing the entry releases the map's reference.
    Ref<LXReaderPageView> view = it->second;
    visibleViews_.erase(it);
    view->removeFromSuperview();
    enqueue(view);
  }
  layoutSubviews();
}

// --- Page-number provider's data source ---

uint64_t LXReaderView::numberOfPageablesInPageNumberProvider(LXReaderAssetPageNumberProvider&) {
  return numberOfChapters();
}

// The chapter records themselves serve as the pageables. An index past the table gives nullptr.
Ref<LXReaderAssetPageable> LXReaderView::pageableAtIndex(LXReaderAssetPageNumberProvider&, uint64_t index) {
  const auto& table = chapters();
  return index < table.size() ? table[index] : nullptr;
}
