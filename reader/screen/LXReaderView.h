#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ZKDelegateProxy.h"
#include "platform/uikit/NSIndexPath.h"
#include "platform/uikit/UIReusePool.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITapGestureRecognizer.h"
#include "reader/screen/LXReaderAssetPageNumberProvider.h"
#include "reader/screen/LXReaderLongPressGestureRecognizer.h"
#include "reader/screen/LXReaderPageView.h"

// A page of the paging view: its section is the chapter, its item the page in it.
inline NSIndexPath indexPathForPage(uint64_t page, uint64_t chapter) {
  return NSIndexPath{static_cast<int64_t>(chapter), static_cast<int64_t>(page)};
}
inline uint64_t indexPathChapter(const NSIndexPath& indexPath) { return static_cast<uint64_t>(indexPath.section); }
inline uint64_t indexPathPage(const NSIndexPath& indexPath) { return static_cast<uint64_t>(indexPath.item); }

class LXReaderView;

class LXReaderViewDataSource {
 public:
  virtual ~LXReaderViewDataSource() = default;
  virtual uint64_t numberOfPagesInChapter(LXReaderView& readerView, uint64_t chapter) = 0;
  // Obtained with the view's dequeue and configured.
  virtual Ref<LXReaderPageView> viewForPageAtIndexPath(LXReaderView& readerView, NSIndexPath indexPath) = 0;
  virtual uint64_t numberOfChaptersInReaderView(LXReaderView& /*readerView*/) { return 1; }
};

// Every method optional; the defaults are what a delegate without it means.
// Points are viewport points (relative to the visible area).
class LXReaderViewDelegate : public UIScrollViewDelegate {
 public:
  virtual void readerViewWillReloadData(LXReaderView& /*readerView*/) {}
  virtual void readerViewDidReloadData(LXReaderView& /*readerView*/) {}
  // The view already has its frame.
  virtual void willDisplayView(LXReaderView& /*readerView*/, LXReaderPageView& /*view*/, NSIndexPath /*indexPath*/) {}
  // Removed by layout and back in its pool.
  virtual void didEndDisplayingView(LXReaderView& /*readerView*/, LXReaderPageView& /*view*/,
                                    NSIndexPath /*indexPath*/) {}
  virtual bool shouldRecognizePageTurningTapAtPoint(LXReaderView& /*readerView*/, CGPoint /*point*/) { return true; }
  virtual void didRecognizePageTurningTapAtPoint(LXReaderView& /*readerView*/, CGPoint /*point*/) {}
  virtual void didRecognizeWildTapAtPoint(LXReaderView& /*readerView*/, CGPoint /*point*/) {}
  // The page where the ongoing content selection began.
  virtual std::optional<NSIndexPath> indexPathForPageBeganContentSelectionInReaderView(LXReaderView& /*readerView*/) {
    return std::nullopt;
  }
  virtual UIEdgeInsets hotCornerEdgeInsetsInReaderView(LXReaderView& /*readerView*/) { return UIEdgeInsets{}; }
};

// A chapter of the paging view: where it starts and how many pages of which width.
class LXReaderViewChapter : public LXReaderAssetPageable {
 public:
  LXReaderViewChapter(uint64_t chapterIndex, double chapterOffset, uint64_t numberOfPages, double pageWidth)
      : chapterIndex_(chapterIndex), chapterOffset_(chapterOffset), numberOfPages_(numberOfPages), pageWidth_(pageWidth) {}

  uint64_t chapterIndex() const { return chapterIndex_; }
  double chapterOffset() const { return chapterOffset_; }
  uint64_t numberOfPages() const override { return numberOfPages_; }
  double pageWidth() const { return pageWidth_; }
  double chapterWidth() const { return static_cast<double>(numberOfPages_) * pageWidth_; }

 private:
  uint64_t chapterIndex_;
  double chapterOffset_;
  uint64_t numberOfPages_;
  double pageWidth_;
};

// A horizontal paging view over an ordered run of chapters of pages, each page
// one view-width wide, side by side. Page views load lazily from the data
// source (the page in view, and its neighbours across chapter borders when
// adjacent caches are on) and are recycled through pools by reuse identifier.
// Main thread only.
class LXReaderView : public UIScrollView,
                     public UIScrollViewDelegate,
                     public LXReaderLongPressGestureRecognizerDelegate,
                     public LXReaderAssetPageNumberProviderDataSource {
 public:
  using PageViewFactory = std::function<Ref<LXReaderPageView>(const std::string& reuseIdentifier)>;

  static Ref<LXReaderView> create(CGRect frame = CGRectZero);
  // Use create(): the view wires its recognizers and delegate proxy to itself.
  explicit LXReaderView(CGRect frame);
  ~LXReaderView() override;

  LXReaderViewDataSource* dataSource() const { return dataSource_.lock().get(); }
  // Does not reload.
  void setDataSource(const Ref<LXReaderViewDataSource>& dataSource);
  LXReaderViewDelegate* delegate() const { return delegate_.lock().get(); }
  void setDelegate(const Ref<LXReaderViewDelegate>& delegate);

  // Taps no page view and no page-turning area claims reach the delegate.
  bool shouldRecognizeWildTap() const { return shouldRecognizeWildTap_; }
  void setShouldRecognizeWildTap(bool recognize) { shouldRecognizeWildTap_ = recognize; }
  // At rest on one page, its neighbours are loaded too.
  bool areAdjacentPageCachesEnabled() const { return adjacentPageCachesEnabled_; }
  void setAdjacentPageCachesEnabled(bool enabled) { adjacentPageCachesEnabled_ = enabled; }
  // Page-turning taps fade a loaded neighbour in instead of jumping.
  bool areImplicitCrossfadeAnimationsEnabled() const { return implicitCrossfadeAnimationsEnabled_; }
  void setImplicitCrossfadeAnimationsEnabled(bool enabled) { implicitCrossfadeAnimationsEnabled_ = enabled; }
  // The share of the width at each side where a tap turns the page; checked
  // when a touch arrives (at most 0.5).
  double pageTurningAreaWidthFactor() const { return pageTurningAreaWidthFactor_; }
  void setPageTurningAreaWidthFactor(double factor) { pageTurningAreaWidthFactor_ = factor; }

  // Both build the chapter table first if needed.
  uint64_t numberOfChapters();
  // 0 for a chapter index not below the count.
  uint64_t numberOfPagesInChapter(uint64_t chapter);

  LXReaderPageView* viewForPageAtIndexPath(const NSIndexPath& indexPath) const;
  // Loaded page views and their index paths, adjacent cached pages included.
  std::vector<Ref<LXReaderPageView>> visibleViews() const;
  std::vector<NSIndexPath> indexPathsForVisiblePages() const;

  // The chapter index must be below the chapter count.
  CGRect rectForChapter(uint64_t chapter);
  // CGRectZero for a chapter index not below the count; the page is not checked.
  CGRect rectForPageAtIndexPath(const NSIndexPath& indexPath);
  // In content coordinates.
  std::optional<NSIndexPath> indexPathForPageAtPoint(CGPoint point);
  std::optional<NSIndexPath> indexPathForView(const LXReaderPageView* view) const;
  // Every page whose frame intersects the rectangle (a shared edge does not), in order.
  std::vector<NSIndexPath> indexPathsForPagesInRect(CGRect rect);
  void scrollToPageAtIndexPath(const NSIndexPath& indexPath, bool animated);

  void reloadData();
  void reloadPageAtIndexPath(const NSIndexPath& indexPath) { reloadPagesAtIndexPaths({indexPath}); }
  void reloadPagesAtIndexPaths(const std::vector<NSIndexPath>& indexPaths);

  // The factory makes a view of the class with the identifier it is given;
  // registering again replaces the class and keeps the pool.
  void registerClass(PageViewFactory factory, const std::string& identifier);
  template <class T>
  void registerReusableViewClass() {
    registerClass([](const std::string& identifier) -> Ref<LXReaderPageView> { return std::make_shared<T>(identifier); },
                  T::kClassName);
  }
  // A pooled view (last in, first out, after prepareForReuse) or a new one,
  // framed for the index path; an identifier with neither stops the process.
  Ref<LXReaderPageView> dequeueReusableViewWithIdentifier(const std::string& identifier, const NSIndexPath& indexPath);
  template <class T>
  Ref<T> dequeueReusableViewWithClass(const NSIndexPath& indexPath) {
    return std::static_pointer_cast<T>(dequeueReusableViewWithIdentifier(T::kClassName, indexPath));
  }
  size_t numberOfPooledViews() const { return pool_.pooledCount(); }

  const Ref<UITapGestureRecognizer>& tapGestureRecognizer() const { return tap_; }
  const Ref<LXReaderLongPressGestureRecognizer>& longPressGestureRecognizer() const { return longPress_; }

  // --- Page turning ---
  std::optional<NSIndexPath> indexPathForCurrentPage() const;
  std::optional<NSIndexPath> indexPathForPreviousPage();
  std::optional<NSIndexPath> indexPathForNextPage();
  bool canScrollToPreviousPage() { return indexPathForPreviousPage().has_value(); }
  bool canScrollToNextPage() { return indexPathForNextPage().has_value(); }
  // NO when there is no such page. Not animated, with crossfades on and the
  // page loaded, the page fades in over the current one.
  bool scrollToPreviousPageAnimated(bool animated);
  bool scrollToNextPageAnimated(bool animated);
  // A selection dragged into a held corner (UIRectCornerBottomRight: next
  // page, UIRectCornerTopLeft: previous) scrolls there, animated, when that
  // page lies next to the page where the selection began, in its chapter. Any
  // other corner stops the process.
  void hopFromHotCorner(uint64_t corner);

  // --- Progress and page numbers over the whole run of chapters ---
  float progressForIndexPath(const NSIndexPath& indexPath);
  // Slider input: NaN answers nil, other values count as clamped to [0, 1].
  std::optional<NSIndexPath> indexPathForProgress(float progress);
  uint64_t numberOfPages();
  uint64_t pageNumberForIndexPath(const NSIndexPath& indexPath);
  // A page number outside the run stops the process.
  NSIndexPath indexPathForPageNumber(uint64_t pageNumber);

  void setFrame(CGRect frame) override;
  void setContentInset(UIEdgeInsets insets);
  void layoutSubviews() override;
  std::string className() const override { return "LXReaderView"; }

  // UIScrollViewDelegate, reached through the delegate proxy before the outside delegate.
  void scrollViewDidEndScrollingAnimation(UIScrollView& scrollView) override;
  // UIGestureRecognizerDelegate
  bool shouldReceiveTouch(UIGestureRecognizer& recognizer, UITouch& touch) override;
  bool gestureRecognizerShouldBegin(UIGestureRecognizer& recognizer) override;
  // LXReaderGestureRecognizerHoldingSupportDelegate: the delegate's insets, else zero (the minimum then applies).
  std::optional<UIEdgeInsets> hotCornerEdgeInsetsInGestureRecognizer(UIGestureRecognizer& recognizer) override;
  // LXReaderAssetPageNumberProviderDataSource
  uint64_t numberOfPageablesInPageNumberProvider(LXReaderAssetPageNumberProvider& provider) override;
  Ref<LXReaderAssetPageable> pageableAtIndex(LXReaderAssetPageNumberProvider& provider, uint64_t index) override;

 protected:
  void contentOffsetDidChange() override;

 private:
  class ScrollDelegateProxy;

  void finishCreation();
  const std::vector<Ref<LXReaderViewChapter>>& chapters();
  void updateChaptersAndContentSizeIfNeeded();
  void layoutPageViews();
  std::vector<NSIndexPath> indexPathsForIntendedVisiblePages();
  std::optional<NSIndexPath> pageBefore(const NSIndexPath& indexPath);
  std::optional<NSIndexPath> pageAfter(const NSIndexPath& indexPath);
  void enqueue(const Ref<LXReaderPageView>& view);
  bool turnToPage(const std::optional<NSIndexPath>& target, bool animated);
  LXReaderPageView* interactiveViewAtPoint(CGPoint contentPoint) const;
  bool tapShouldReceiveTouch(UITouch& touch);
  void handleTap();
  bool longPressShouldBegin();
  void handleLongPress();
  CGPoint viewportPoint(CGPoint contentPoint) const;

  // The chapter table; empty optional: rebuild before use.
  std::optional<std::vector<Ref<LXReaderViewChapter>>> chapters_;
  UIReusePool<LXReaderPageView> pool_;
  std::map<NSIndexPath, Ref<LXReaderPageView>> visibleViews_;
  Ref<ScrollDelegateProxy> delegateProxy_;
  LXReaderAssetPageNumberProvider pageNumberProvider_;
  Weak<LXReaderViewDataSource> dataSource_;
  Weak<LXReaderViewDelegate> delegate_;
  double pageTurningAreaWidthFactor_ = 0.3;
  Ref<UITapGestureRecognizer> tap_;
  Ref<LXReaderLongPressGestureRecognizer> longPress_;

  // Settings.
  bool shouldRecognizeWildTap_ = true;
  bool adjacentPageCachesEnabled_ = true;
  bool implicitCrossfadeAnimationsEnabled_ = true;
  // Layout reached from the offset while layout runs must not re-enter.
  bool layingOut_ = false;
};

template <class T>
Ref<T> LXReaderPageView::dequeueReusableViewInReaderView(LXReaderView& readerView, const NSIndexPath& indexPath) {
  return readerView.dequeueReusableViewWithClass<T>(indexPath);
}
