/*
 * Drives the paging reader view through a real window, simulated touches and a manually advanced
 * clock, and checks which pages it loads, where they lie and what it reports. A fake book supplies
 * page counts and page views, and also acts as the delegate, logging calls in the order they
 * arrive. The fixture connects book, reader and window; a test then moves the offset or the
 * finger, advances the clock and compares the loaded paths, the log or the page's own records.
 * Pages are numbered pages that record touches and reuse, so a test can tell which view object got
 * which event. Time passes through the driver, so animations and long presses need an explicit
 * wait before their results can be checked.
 */
#include "reader/screen/LXReaderView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIControl.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"

namespace {

constexpr double kPhoneWidth = 375;  // the 4.7-inch phone
constexpr double kPhoneHeight = 667;

// Prints chapter first, then page, whereas indexPathForPage takes the page first:
// indexPathForPage(1, 2) prints as "2,1".
std::string str(const NSIndexPath& p) { return std::to_string(p.section) + "," + std::to_string(p.item); }
std::string str(const std::optional<NSIndexPath>& p) { return p ? str(*p) : "nil"; }
// Takes its argument by value and sorts the copy, so expected lists are written in reading order
// whatever order the reader returns.
std::vector<std::string> str(std::vector<NSIndexPath> paths) {
  std::sort(paths.begin(), paths.end());
  std::vector<std::string> out;
  for (const NSIndexPath& p : paths) out.push_back(str(p));
  return out;
}
using Paths = std::vector<std::string>;

// Stands in for real page content: switches decide what the page accepts, and the vectors record
// what the reader sent it. The selection points are dropped, so tests compare only the sequence of
// begin, continue and end.
class NumberedPage : public LXReaderPageView {
 public:
  static constexpr const char* kClassName = "NumberedPage";
  using LXReaderPageView::LXReaderPageView;
  // Counts instead of resetting, so flags and recorded touches survive a trip through the pool.
  void prepareForReuse() override { ++reuses; }
  bool isPageInteractionEnabled() const override { return interactive; }
  bool isContentSelectionEnabled() const override { return selectable; }
  bool canHandleTapAtPoint(CGPoint point) override { return handlesTapsLeftOf > point.x; }
  void handleTapAtPoint(CGPoint point) override { handledTaps.push_back(point); }
  void beginContentSelectionAtPoint(CGPoint) override { selection.push_back("begin"); }
  void continueContentSelectionAtPoint(CGPoint) override { selection.push_back("continue"); }
  void endContentSelectionAtPoint(CGPoint) override { selection.push_back("end"); }

  int reuses = 0;
  bool interactive = false;
  bool selectable = false;
  // The comparison is strict: with 50, a tap at x = 30 is claimed and one at x = 50 is not. The
  // default -1 claims no tap on the page, where x is zero or more.
  double handlesTapsLeftOf = -1;
  std::vector<CGPoint> handledTaps;
  std::vector<std::string> selection;
};

// Chapters of numbered pages; logs what the paging view asks and tells.
class Book : public LXReaderViewDataSource, public LXReaderViewDelegate {
 public:
  // The parameter hides the member of the same name, so the move takes from the parameter and
  // fills the member.
  explicit Book(std::vector<uint64_t> counts) : counts(std::move(counts)) {}

  uint64_t numberOfChaptersInReaderView(LXReaderView&) override {
    log.push_back("chapters");
    return counts.size();
  }
  uint64_t numberOfPagesInChapter(LXReaderView&, uint64_t chapter) override {
    log.push_back("pages " + std::to_string(chapter));
    // at() throws for a chapter beyond the counts, so a request for a chapter that does not exist
    // fails the test instead of reading past the vector.
    return counts.at(chapter);
  }
  Ref<LXReaderPageView> viewForPageAtIndexPath(LXReaderView& view, NSIndexPath indexPath) override {
    log.push_back("view " + str(indexPath));
    // The view may come from the pool with its old state, which is why the tag and both flags are
    // set again on each request. A change to interactivePages therefore reaches pages only when
    // they are asked for anew, usually through reloadData.
    Ref<NumberedPage> page = LXReaderPageView::dequeueReusableViewInReaderView<NumberedPage>(view, indexPath);
    page->setTag(static_cast<int64_t>(indexPath.section * 1000 + indexPath.item));
    page->interactive = interactivePages;
    page->selectable = interactivePages;
    return page;
  }
  void readerViewWillReloadData(LXReaderView&) override { log.push_back("will reload"); }
  void readerViewDidReloadData(LXReaderView&) override { log.push_back("did reload"); }
  void willDisplayView(LXReaderView&, LXReaderPageView&, NSIndexPath p) override { log.push_back("will display " + str(p)); }
  void didEndDisplayingView(LXReaderView&, LXReaderPageView& view, NSIndexPath p) override {
    log.push_back("did end " + str(p));
    // A bare pointer that does not keep the view alive; use it to compare identity, not to reach
    // into the view.
    lastEnded = &view;
  }
  bool shouldRecognizePageTurningTapAtPoint(LXReaderView&, CGPoint) override { return !vetoTurns; }
  // The reader asks here where the current selection started. The book does not work it out from
  // the touches: a test has to set selectionBegan itself, and nil means no selection is under way.
  std::optional<NSIndexPath> indexPathForPageBeganContentSelectionInReaderView(LXReaderView&) override {
    return selectionBegan;
  }
  void didRecognizePageTurningTapAtPoint(LXReaderView&, CGPoint p) override { taps.push_back("turn " + std::to_string(p.x)); }
  void scrollViewDidEndScrollingAnimation(UIScrollView&) override { log.push_back("did end scrolling animation"); }
  void didRecognizeWildTapAtPoint(LXReaderView&, CGPoint p) override { taps.push_back("wild " + std::to_string(p.x)); }

  std::vector<uint64_t> counts;
  std::vector<std::string> log;
  std::vector<std::string> taps;
  bool vetoTurns = false;
  std::optional<NSIndexPath> selectionBegan;
  bool interactivePages = false;
  const LXReaderPageView* lastEnded = nullptr;
};

// Members are built in the order they are declared and destroyed in reverse. The driver takes the
// window and the clock in its initializer, so both must stay above it.
class LXReaderViewTest : public ::testing::Test {
 public:
  // Replaces book and reader but keeps the window, so a test that calls this in a loop and drives
  // touches removes the old reader first. The page class is registered before the first layout
  // because dequeuing an unknown identifier aborts. The final layoutSubviews loads the first pages
  // at once, so tests can check them without pumping the main queue.
  void show(std::vector<uint64_t> counts, CGRect frame = CGRectMake(0, 0, kPhoneWidth, kPhoneHeight)) {
    book = std::make_shared<Book>(std::move(counts));
    reader = LXReaderView::create(frame);
    reader->registerReusableViewClass<NumberedPage>();
    reader->setDataSource(book);
    reader->setDelegate(book);
    window->makeKeyAndVisible();
    window->addSubview(reader);
    reader->layoutSubviews();
  }
  // Jumps without animation to the exact left edge of a page, so one page fills the view and its
  // neighbours count as adjacent.
  void restOn(NSIndexPath page) {
    reader->setContentOffset(reader->rectForPageAtIndexPath(page).origin);
  }
  Paths loaded() const { return str(reader->indexPathsForVisiblePages()); }
  // Page first, then chapter, as in indexPathForPage. The cast holds because Book creates no other
  // page type; call it for pages that are loaded.
  NumberedPage* page(uint64_t p, uint64_t c) const {
    return static_cast<NumberedPage*>(reader->viewForPageAtIndexPath(indexPathForPage(p, c)));
  }
  // Runs pending main-queue work while the reader, book and window still exist, since the members
  // are destroyed only after TearDown.
  void TearDown() override { pumpMainUntilIdle(); }

  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, kPhoneWidth, kPhoneHeight));
  UITouchDriver driver{window, clock.clock()};
  Ref<Book> book;
  Ref<LXReaderView> reader;
};

TEST_F(LXReaderViewTest, CreationSettings) {
  show({1});
  EXPECT_TRUE(reader->isDirectionalLockEnabled());
  EXPECT_TRUE(reader->bounces());
  EXPECT_FALSE(reader->alwaysBounceVertical());
  EXPECT_TRUE(reader->alwaysBounceHorizontal());
  EXPECT_TRUE(reader->isPagingEnabled());
  EXPECT_FALSE(reader->showsHorizontalScrollIndicator());
  EXPECT_FALSE(reader->showsVerticalScrollIndicator());
  EXPECT_FALSE(reader->scrollsToTop());
  EXPECT_EQ(reader->pageTurningAreaWidthFactor(), 0.3);
  EXPECT_TRUE(reader->shouldRecognizeWildTap());
  EXPECT_TRUE(reader->areAdjacentPageCachesEnabled());
  EXPECT_TRUE(reader->areImplicitCrossfadeAnimationsEnabled());
  EXPECT_FALSE(reader->tapGestureRecognizer()->cancelsTouchesInView());
  EXPECT_FALSE(reader->longPressGestureRecognizer()->cancelsTouchesInView());
  EXPECT_EQ(reader->delegate(), book.get());
  EXPECT_NE(static_cast<UIScrollView&>(*reader).delegate(), book.get());  // the proxy stands between
}

TEST_F(LXReaderViewTest, ChaptersOfThreeNoneAndFivePagesSideBySide) {
  show({3, 0, 5});
  // Eight pages of 375 points make 3000; the empty chapter adds no width.
  EXPECT_EQ(reader->contentSize(), (CGSize{3000, kPhoneHeight}));
  EXPECT_EQ(reader->numberOfChapters(), 3u);
  EXPECT_EQ(reader->numberOfPagesInChapter(1), 0u);
  // A chapter past the end counts zero pages, just like an empty one, so the two cannot be told
  // apart by this call.
  EXPECT_EQ(reader->numberOfPagesInChapter(7), 0u);
  // The empty chapter still has a place: zero width at 3 * 375 = 1125, the same x where chapter 2
  // starts.
  EXPECT_EQ(reader->rectForChapter(1), CGRectMake(1125, 0, 0, kPhoneHeight));
  EXPECT_EQ(reader->rectForPageAtIndexPath(indexPathForPage(1, 2)), CGRectMake(1500, 0, kPhoneWidth, kPhoneHeight));
  // A page index equal to the chapter's count is out of range and yields the zero rect rather than
  // an abort.
  EXPECT_EQ(reader->rectForPageAtIndexPath(indexPathForPage(0, 3)), CGRectZero);
  // A page owns its left edge but not its right one. So 1125 belongs to chapter 2, skipping the
  // zero-width chapter 1, and 3000, the right edge of the last page, belongs to none.
  EXPECT_EQ(str(reader->indexPathForPageAtPoint({1124.9, 10})), "0,2");
  EXPECT_EQ(str(reader->indexPathForPageAtPoint({1125, 10})), "2,0");
  EXPECT_EQ(str(reader->indexPathForPageAtPoint({3000, 10})), "nil");

  struct Case {
    const char* sentence;
    CGRect rect;
    Paths pages;
  } cases[] = {
      {"one page exactly: the shared edges do not count", CGRectMake(375, 0, kPhoneWidth, kPhoneHeight), {"0,1"}},
      {"half-way across a chapter border", CGRectMake(937.5, 0, kPhoneWidth, kPhoneHeight), {"0,2", "2,0"}},
      {"the whole run", CGRectMake(-10, 0, 4000, 10), {"0,0", "0,1", "0,2", "2,0", "2,1", "2,2", "2,3", "2,4"}},
      {"a sliver inside one page", CGRectMake(2000, 5, 1, 1), {"2,2"}},
      {"past the end", CGRectMake(3000, 0, kPhoneWidth, kPhoneHeight), {}},
      {"below the pages", CGRectMake(0, kPhoneHeight, kPhoneWidth, 10), {}},
  };
  // For the sliver, 2000 / 375 is 5.33, so it falls in page number 5 of the run; three of the
  // pages before it are in chapter 0, which makes it "2,2".
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentence);
    EXPECT_EQ(str(reader->indexPathsForPagesInRect(c.rect)), c.pages);
  }
}

TEST_F(LXReaderViewTest, LoadsThePageInViewAndItsNeighbours) {
  show({3, 0, 5});
  // The first page has no page before it, so two views are loaded instead of three.
  EXPECT_EQ(loaded(), (Paths{"0,0", "0,1"}));
  restOn(indexPathForPage(1, 0));
  EXPECT_EQ(loaded(), (Paths{"0,0", "0,1", "0,2"}));
  EXPECT_EQ(page(1, 0)->frame(), CGRectMake(375, 0, kPhoneWidth, kPhoneHeight));
  EXPECT_EQ(page(1, 0)->superview().get(), reader.get());
  restOn(indexPathForPage(2, 0));
  EXPECT_EQ(loaded(), (Paths{"0,1", "0,2", "2,0"}));  // across the empty chapter
  restOn(indexPathForPage(4, 2));
  EXPECT_EQ(loaded(), (Paths{"2,3", "2,4"}));

  // With adjacent caches off, only the page in view stays loaded.
  reader->setAdjacentPageCachesEnabled(false);
  restOn(indexPathForPage(1, 0));
  EXPECT_EQ(loaded(), (Paths{"0,1"}));
  EXPECT_EQ(str(reader->indexPathForCurrentPage()), "0,1");
}

TEST_F(LXReaderViewTest, AScrollKeepsOnlyTheTwoPagesItShowsAndPoolsTheThird) {
  show({3, 0, 5});
  restOn(indexPathForPage(2, 0));
  const LXReaderPageView* leaving = page(1, 0);
  book->log.clear();
  // 937.5 is two and a half pages, so two pages share the view. Both were loaded already, hence
  // the log holds no new view request, only the end of the page that left.
  reader->setContentOffset({937.5, 0});
  EXPECT_EQ(loaded(), (Paths{"0,2", "2,0"}));
  EXPECT_EQ(book->log, (std::vector<std::string>{"did end 0,1"}));
  EXPECT_EQ(book->lastEnded, leaving);
  EXPECT_EQ(leaving->superview(), nullptr);
  EXPECT_EQ(reader->numberOfPooledViews(), 1u);

  // Settling on (2, 0) loads its other neighbour from the pool, last in first out.
  restOn(indexPathForPage(0, 2));
  EXPECT_EQ(loaded(), (Paths{"0,2", "2,0", "2,1"}));
  // The same object comes back for another chapter, with prepareForReuse run once and its frame
  // moved to page number 4 of the run, 4 * 375 = 1500.
  EXPECT_EQ(page(1, 2), leaving);
  EXPECT_EQ(page(1, 2)->reuses, 1);
  EXPECT_EQ(page(1, 2)->frame(), CGRectMake(1500, 0, kPhoneWidth, kPhoneHeight));
  EXPECT_EQ(reader->numberOfPooledViews(), 0u);
}

TEST_F(LXReaderViewTest, ReloadDataAsksEveryCountAgainWithoutEndDisplaying) {
  show({3, 0, 5});
  restOn(indexPathForPage(1, 0));
  book->log.clear();
  // The offset stays at 375, which is still page "0,1" in the new book. Its neighbours are now
  // "0,0" and "1,0", so all three pages are requested again.
  book->counts = {2, 1};
  reader->reloadData();
  // The order is part of the contract: all counts are read before any view is requested, and "did
  // reload" comes after the last page is displayed. No "did end" appears for the dropped views.
  EXPECT_EQ(book->log, (std::vector<std::string>{"will reload", "chapters", "pages 0", "pages 1", "view 0,0", "will display 0,0",
                                                 "view 0,1", "will display 0,1", "view 1,0", "will display 1,0",
                                                 "did reload"}));
  EXPECT_EQ(reader->contentSize().width, 3 * kPhoneWidth);
  EXPECT_EQ(reader->numberOfPooledViews(), 0u);  // the three dropped views were dequeued again

  book->log.clear();
  reader->reloadPagesAtIndexPaths({});
  EXPECT_TRUE(book->log.empty());
  // The path for chapter 9 does not exist and is skipped without a word; the valid one is replaced
  // without the reload messages or new counts.
  reader->reloadPagesAtIndexPaths({indexPathForPage(0, 1), indexPathForPage(9, 9)});
  EXPECT_EQ(book->log, (std::vector<std::string>{"view 1,0", "will display 1,0"}));
}

TEST_F(LXReaderViewTest, ScrollMessagesReachTheOutsideDelegateThroughTheProxy) {
  show({3, 0, 5});
  book->log.clear();
  // The target is page number 5 of the run, 5 * 375 = 1875. The book receives the end message
  // although it is not the scroll view's direct delegate.
  reader->scrollToPageAtIndexPath(indexPathForPage(2, 2), true);
  driver.wait(1);
  EXPECT_EQ(reader->contentOffset().x, 1875);
  EXPECT_EQ(book->log.back(), "did end scrolling animation");
  EXPECT_EQ(loaded(), (Paths{"2,1", "2,2", "2,3"}));
}

TEST_F(LXReaderViewTest, ADragPagesToTheNextPageAcrossAnEmptyChapter) {
  show({3, 0, 5});
  restOn(indexPathForPage(2, 0));
  // The finger moves 200 points left, and paging completes the turn from 750 to 1125. The wait
  // lets the deceleration finish before the offset is read.
  driver.drag({300, 300}, {100, 300}, 0.2, 12);
  driver.wait(2);
  EXPECT_EQ(reader->contentOffset().x, 1125);
  EXPECT_EQ(str(reader->indexPathForCurrentPage()), "2,0");
  EXPECT_EQ(loaded(), (Paths{"0,2", "2,0", "2,1"}));
}

TEST_F(LXReaderViewTest, ReloadingNoChaptersLaysNothingOut) {
  show({2});
  book->counts = {};
  book->log.clear();
  reader->reloadData();
  // With zero chapters, no page count or view is requested.
  EXPECT_EQ(book->log, (std::vector<std::string>{"will reload", "chapters", "did reload"}));
  EXPECT_TRUE(loaded().empty());
  EXPECT_EQ(reader->contentSize().width, 0);
  EXPECT_EQ(reader->numberOfPages(), 0u);
  // An empty book has no page for any progress, so the result is nil instead of a path to page
  // zero.
  EXPECT_EQ(str(reader->indexPathForProgress(0.5f)), "nil");
}

TEST_F(LXReaderViewTest, ATableBuiltAtWidthZeroShowsNothingUntilReloaded) {
  show({3, 0, 5}, CGRectZero);
  EXPECT_TRUE(loaded().empty());
  // Page rects are computed from the width at reload time. Growing the frame and laying out again
  // does not rebuild them; only reloadData does.
  reader->setFrame(CGRectMake(0, 0, kPhoneWidth, kPhoneHeight));
  reader->layoutSubviews();
  EXPECT_TRUE(loaded().empty());
  reader->reloadData();
  EXPECT_EQ(loaded(), (Paths{"0,0", "0,1"}));
}

TEST_F(LXReaderViewTest, AMemoryWarningEmptiesThePools) {
  show({3, 0, 5});
  restOn(indexPathForPage(1, 0));
  reader->setAdjacentPageCachesEnabled(false);
  // Layout moves the two neighbours into the pool, leaving "0,1" on screen. The warning must then
  // drop the pooled views without touching the one displayed.
  reader->layoutSubviews();
  EXPECT_EQ(reader->numberOfPooledViews(), 2u);
  NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidReceiveMemoryWarningNotification,
                                                              UIApplication::sharedApplication());
  EXPECT_EQ(reader->numberOfPooledViews(), 0u);
  EXPECT_EQ(loaded(), (Paths{"0,1"}));
}

TEST_F(LXReaderViewTest, PageViewBackgroundLetsTouchesThrough) {
  Ref<LXReaderPageView> view = std::make_shared<LXReaderPageView>("page");
  view->setFrame(CGRectMake(0, 0, 100, 100));
  Ref<UIView> child = UIView::create(CGRectMake(10, 10, 20, 20));
  view->addSubview(child);
  // A point on the page's own background hits nothing, so the touch can go to whatever lies
  // behind; a subview inside the page is still found.
  EXPECT_EQ(view->hitTest({50, 50}, nullptr), nullptr);
  EXPECT_EQ(view->hitTest({15, 15}, nullptr), child.get());
}

TEST_F(LXReaderViewTest, DiscouragedFrameAndInsetChangesAreLoggedAndCarriedOut) {
  show({3});
  testing::internal::CaptureStderr();
  reader->setFrame(CGRectMake(0, 0, kPhoneWidth, kPhoneHeight));  // same size: quiet
  reader->setContentInset(UIEdgeInsets{});
  std::string quiet = testing::internal::GetCapturedStderr();
  EXPECT_EQ(quiet.find("not allowed"), std::string::npos);

  // Captured separately from the quiet case above, so each capture holds only the messages of its
  // own two calls.
  testing::internal::CaptureStderr();
  reader->setFrame(CGRectMake(0, 0, 320, 480));
  reader->setContentInset(UIEdgeInsets{0, 10, 0, 0});
  std::string logged = testing::internal::GetCapturedStderr();
  EXPECT_NE(logged.find("Currently, altering an already-set frame size is not allowed."), std::string::npos);
  EXPECT_NE(logged.find("Setting content inset is not allowed."), std::string::npos);
  EXPECT_EQ(reader->frame().size, (CGSize{320, 480}));
  EXPECT_EQ(reader->contentInset().left, 10);
  EXPECT_EQ(reader->rectForPageAtIndexPath(indexPathForPage(1, 0)).size.width, kPhoneWidth);  // until reloadData
}

TEST_F(LXReaderViewTest, LongRunsLoadOnlyThePagesAroundTheOffset) {
  struct Case {
    const char* sentence;
    std::vector<uint64_t> counts;
    NSIndexPath middle;
    Paths around;
  } cases[] = {
      {"one chapter of 100,000 pages", {100'000}, indexPathForPage(50'000, 0), {"0,49999", "0,50000", "0,50001"}},
      {"100,000 chapters of one page", std::vector<uint64_t>(100'000, 1), indexPathForPage(0, 50'000),
       {"49999,0", "50000,0", "50001,0"}},
  };
  // Both layouts place the middle page at number 50,000, so the same checks cover one very long
  // chapter and very many short ones.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentence);
    show(c.counts);
    restOn(c.middle);
    EXPECT_EQ(loaded(), c.around);
    // Fifty steps of 3.75 add up to 187.5, half a page, so the view ends up showing exactly two
    // pages and the neighbours are dropped.
    for (int step = 1; step <= 50; ++step) reader->setContentOffset({reader->contentOffset().x + 3.75, 0});
    EXPECT_EQ(loaded().size(), 2u);
    EXPECT_EQ(reader->pageNumberForIndexPath(c.middle), 50'000u);
    EXPECT_EQ(str(reader->indexPathForProgress(1.0f)), c.counts.size() == 1 ? "0,99999" : "99999,0");
    reader->removeFromSuperview();
  }
}

TEST_F(LXReaderViewTest, ALongPressBeginsOnlyWhereContentSelectionIsEnabled) {
  show({3});
  driver.hold({100, 100}, 1.0);  // pages not interactive
  book->interactivePages = true;
  reader->reloadData();
  // The page remains interactive while its selection is switched off, which shows that selectable
  // alone can keep a long press from beginning.
  page(0, 0)->selectable = false;
  driver.hold({100, 100}, 1.0);
  EXPECT_TRUE(page(0, 0)->selection.empty());
  page(0, 0)->selectable = true;
  // Holding for 0.6 seconds starts the selection, the move continues it and the lift ends it, one
  // record for each.
  driver.down({{100, 100}});
  driver.wait(0.6);
  driver.move({{140, 100}});
  driver.lift();
  EXPECT_EQ(page(0, 0)->selection, (std::vector<std::string>{"begin", "continue", "end"}));
}

TEST_F(LXReaderViewTest, ASelectionFollowsTheFingerOntoThePageThatSlidIn) {
  show({3});
  book->interactivePages = true;
  reader->reloadData();
  restOn(indexPathForPage(1, 0));
  driver.down({{100, 100}});
  driver.wait(0.6);
  EXPECT_EQ(page(1, 0)->selection, (std::vector<std::string>{"begin"}));
  // Set only after the press has begun, as a real delegate would report it. The reader consults it
  // when the scroll ends, to decide whether the selection goes on.
  book->selectionBegan = indexPathForPage(1, 0);
  reader->scrollToNextPageAnimated(true);
  driver.wait(1);
  // The finger never moved; the end of the scroll itself sends "continue" to the page now under
  // it. That page gets no "begin", because the selection started elsewhere.
  EXPECT_EQ(page(2, 0)->selection, (std::vector<std::string>{"continue"}));
  EXPECT_EQ(book->log.back(), "did end scrolling animation");  // after the paging view's own handling
  driver.lift();  // over the page that slid in
  EXPECT_EQ(page(2, 0)->selection, (std::vector<std::string>{"continue", "end"}));

  book->selectionBegan.reset();  // no selection under way: nothing continues
  reader->scrollToPreviousPageAnimated(true);
  driver.wait(1);
  // Page "0,1" stayed loaded as a neighbour, so this is the same object with its old record, and
  // scrolling back added nothing to it.
  EXPECT_EQ(page(1, 0)->selection, (std::vector<std::string>{"begin"}));
}

TEST_F(LXReaderViewTest, AFingerRestingInAHotCornerHopsOnePageFromWhereTheSelectionBegan) {
  using Lines = std::vector<std::string>;
  struct Case {
    const char* name;
    CGPoint corner;
    // What the delegate reports as the start of the selection; it can differ from page 4, where
    // the finger actually went down, to test the distance rule.
    std::optional<NSIndexPath> began;
    uint64_t restsOn;  // page of chapter 0
  };
  const Case cases[] = {
      {"bottom right turns to the next page", {kPhoneWidth - 20, kPhoneHeight - 20}, indexPathForPage(4, 0), 5},
      {"top left turns to the previous page", {20, 20}, indexPathForPage(4, 0), 3},
      {"a page two away from where the selection began is too far", {kPhoneWidth - 20, kPhoneHeight - 20},
       indexPathForPage(3, 0), 4},
      {"the selection began in another chapter", {kPhoneWidth - 20, kPhoneHeight - 20}, indexPathForPage(4, 1), 4},
      {"no selection under way", {kPhoneWidth - 20, kPhoneHeight - 20}, std::nullopt, 4},
  };
  // A held corner turns the page only if the target lies in the chapter where the selection began
  // and at most one page from it. Starting at 4, the turn to 5 is allowed, but 6 is two away, so
  // three seconds of holding still end on 5. With a start reported at 3, even 5 is too far and
  // page 4 stays.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    show({10, 10});
    book->interactivePages = true;
    reader->reloadData();
    restOn(indexPathForPage(4, 0));
    driver.down({{150, 300}});
    driver.wait(0.6);
    ASSERT_EQ(page(4, 0)->selection, Lines{"begin"});
    book->selectionBegan = c.began;
    driver.move({{170, 320}});
    driver.move({c.corner});
    // Resting long enough for the hold to repeat several times.
    for (int i = 0; i < 30; ++i) driver.wait(0.1);
    EXPECT_EQ(str(reader->indexPathForCurrentPage()), str(indexPathForPage(c.restsOn, 0)));
    // Comparing the whole offset, and not just the current page, proves the view came to rest on a
    // page edge rather than part of the way through a turn.
    EXPECT_EQ(reader->contentOffset(), reader->rectForPageAtIndexPath(indexPathForPage(c.restsOn, 0)).origin);
    driver.lift();
    if (c.restsOn != 4) {
      // The selection went on over the page that slid in and ended there.
      EXPECT_EQ(page(c.restsOn, 0)->selection, (Lines{"continue", "end"}));
      // The two continues come from the two moves below the begin. After the turn, page 4 receives
      // nothing more, not even the end.
      EXPECT_EQ(page(4, 0)->selection, (Lines{"begin", "continue", "continue"}));
    } else {
      EXPECT_EQ(page(4, 0)->selection, (Lines{"begin", "continue", "continue", "end"}));
    }
    window->setRootViewController(nullptr);
    reader->removeFromSuperview();
  }
}

TEST_F(LXReaderViewTest, AHeldCornerOtherThanTopLeftOrBottomRightStops) {
  show({10});
  book->interactivePages = true;
  reader->reloadData();
  reader->longPressGestureRecognizer()->holdingSupport()->setHotCorners(UIRectCornerTopRight);
  // The statement runs in a child process, so the abort and the finger left down there do not
  // affect this process.
  EXPECT_DEATH(
      {
        driver.down({{150, 300}});
        driver.wait(0.6);
        driver.move({{kPhoneWidth - 20, 20}});
        driver.wait(0.5);
      },
      "WTF");
}

// Needs no fixture: the identifier is looked up before any window or data source matters. The
// expected text is a regular expression, so its full stops are escaped.
TEST(LXReaderViewDeathTest, DequeuingAnUnregisteredIdentifierStops) {
  Ref<LXReaderView> reader = LXReaderView::create(CGRectMake(0, 0, kPhoneWidth, kPhoneHeight));
  EXPECT_DEATH(reader->dequeueReusableViewWithIdentifier("Missing", indexPathForPage(0, 0)),
               "Failed to dequeue reusable view with identifier \"Missing\"\\. You should register the reusable view "
               "class first\\.");
}

// --- Page arithmetic ---

TEST_F(LXReaderViewTest, PreviousAndNextPagesSkipEmptyChapters) {
  show({2, 7, 0, 4});
  restOn(indexPathForPage(0, 3));
  EXPECT_EQ(str(reader->indexPathForCurrentPage()), "3,0");
  // Going back from chapter 3 passes the empty chapter 2 and lands on the last of chapter 1's
  // seven pages, index 6.
  EXPECT_EQ(str(reader->indexPathForPreviousPage()), "1,6");
  EXPECT_EQ(str(reader->indexPathForNextPage()), "3,1");
  restOn(indexPathForPage(3, 3));
  EXPECT_EQ(str(reader->indexPathForNextPage()), "nil");
  EXPECT_FALSE(reader->canScrollToNextPage());
  // On the last page the scroll call reports false instead of moving.
  EXPECT_FALSE(reader->scrollToNextPageAnimated(false));
  restOn(indexPathForPage(0, 0));
  EXPECT_EQ(str(reader->indexPathForPreviousPage()), "nil");
}

TEST_F(LXReaderViewTest, ProgressMovesInWholePercents) {
  // 60 + 41 pages give numbers 0 to 100, so each page is exactly one percent.
  show({60, 0, 41});
  struct Case {
    uint64_t pageNumber;
    // Expected values are written as n * 0.01f because the comparison is exact, and a literal such
    // as 0.99f may differ from the product in its last bit.
    float progress;
  } cases[] = {{0, 0.0f}, {1, 1 * 0.01f}, {50, 50 * 0.01f}, {99, 99 * 0.01f}, {100, 1.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pageNumber);
    NSIndexPath path = reader->indexPathForPageNumber(c.pageNumber);
    EXPECT_EQ(reader->pageNumberForIndexPath(path), c.pageNumber);
    EXPECT_EQ(reader->progressForIndexPath(path), c.progress);
  }
  EXPECT_EQ(str(reader->indexPathForPageNumber(60)), "2,0");
}

TEST_F(LXReaderViewTest, ProgressOfOnePageAndPagesOfProgress) {
  show({1});
  // Page number over last page number would be 0 / 0 here, so a single page counts as fully read.
  EXPECT_EQ(reader->progressForIndexPath(indexPathForPage(0, 0)), 1.0f);
  EXPECT_EQ(str(reader->indexPathForProgress(0.7f)), "0,0");

  // Four pages, numbered 0 to 3, so progress is multiplied by 3. Values outside 0 to 1 are held to
  // the first or last page; 1e30 checks that this also works for a value no integer page number
  // could hold. NaN has no page and gives nil.
  show({1, 0, 3});
  struct Case {
    float progress;
    const char* page;
  } cases[] = {{0.5f, "2,1"},  // 1.5 rounds away from zero to page number 2
               {0.0f, "0,0"},  {1.0f, "2,2"}, {-3.0f, "0,0"}, {7.0f, "2,2"}, {1e30f, "2,2"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.progress);
    EXPECT_EQ(str(reader->indexPathForProgress(c.progress)), c.page);
  }
  EXPECT_EQ(str(reader->indexPathForProgress(std::nanf(""))), "nil");
}

TEST_F(LXReaderViewTest, PageNumbersOutsideTheRunStop) {
  show({3, 0, 5});
  // Eight pages are numbered 0 to 7, so 8 is the first number that aborts. Chapter 2 holds items 0
  // to 4, so item 5 aborts too, unlike rectForPageAtIndexPath, which returns an empty rect for
  // such a path.
  EXPECT_DEATH(reader->indexPathForPageNumber(8), "\"chapter\" is nil\\.");
  EXPECT_DEATH(reader->progressForIndexPath(indexPathForPage(5, 2)), "This is unreachable\\.\\.");
}

// --- Taps ---

TEST_F(LXReaderViewTest, TapsTurnPagesAtTheEdgesAndAreWildElsewhere) {
  // Each area is factor * 375 wide and includes its inner edge: at 0.3, the left one ends at 112.5
  // and the right one starts at 375 - 112.5 = 262.5. At 0.5 they meet at 187.5, and the left one
  // wins.
  struct Case {
    const char* sentence;
    double factor;
    double x;
    bool veto;
    std::string report;
    const char* current;
  } cases[] = {
      {"a tap in the left area turns back", 0.3, 112.5, false, "turn 112.500000", "0,0"},
      {"a tap in the right area turns forward", 0.3, 262.5, false, "turn 262.500000", "0,2"},
      {"a tap in the middle is wild", 0.3, 187.5, false, "wild 187.500000", "0,1"},
      {"a vetoed turn is a wild tap", 0.3, 262.5, true, "wild 262.500000", "0,1"},
      {"factor 0 makes every tap wild", 0, 10, false, "wild 10.000000", "0,1"},
      {"factor 0.5 sends the middle back", 0.5, 187.5, false, "turn 187.500000", "0,0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sentence);
    show({3, 0, 5});
    // Without the crossfade the offset changes during the tap, so the current page can be checked
    // without a wait.
    reader->setImplicitCrossfadeAnimationsEnabled(false);
    restOn(indexPathForPage(1, 0));
    reader->setPageTurningAreaWidthFactor(c.factor);
    book->vetoTurns = c.veto;
    driver.tap({c.x, 300});
    // Exactly one report per tap, turn or wild, never both. std::to_string prints six decimals,
    // which is why the expected text ends in zeros.
    EXPECT_EQ(book->taps, (std::vector<std::string>{c.report}));
    EXPECT_EQ(str(reader->indexPathForCurrentPage()), c.current);
    reader->removeFromSuperview();
  }
}

TEST_F(LXReaderViewTest, AFactorAboveOneHalfStopsOnTheFirstTouch) {
  show({3});
  // The setter accepts the value; the range check runs when a touch arrives, so the abort is
  // expected from the tap.
  reader->setPageTurningAreaWidthFactor(0.51);
  EXPECT_DEATH(driver.tap({187.5, 300}), "Invalid page turning area width factor 0\\.51\\.");
}

TEST_F(LXReaderViewTest, WithoutWildTapsOnlyTurningTapsReachTheRecognizer) {
  show({3, 0, 5});
  reader->setShouldRecognizeWildTap(false);
  int recognized = 0;
  // The extra target counts how often the recognizer itself fires, which the book's reports alone
  // would not show. It captures a local by reference, so no tap may be driven after the test body
  // ends.
  reader->tapGestureRecognizer()->addTarget("count", [&](UIGestureRecognizer&) { ++recognized; });
  driver.tap({187.5, 300});  // the middle band
  driver.tap({20, 300});     // the left area of the first page: nothing to turn to
  EXPECT_EQ(recognized, 0);
  EXPECT_TRUE(book->taps.empty());
  driver.tap({355, 300});
  EXPECT_EQ(recognized, 1);
}

TEST_F(LXReaderViewTest, AControlsTouchReachesNoneOfTheRecognizers) {
  show({3});
  book->interactivePages = true;
  reader->reloadData();
  int taps = 0, presses = 0;
  reader->tapGestureRecognizer()->addTarget("count", [&](UIGestureRecognizer&) { ++taps; });
  reader->longPressGestureRecognizer()->addTarget("count", [&](UIGestureRecognizer&) { ++presses; });
  // Covers x 150 to 230 and y 250 to 330, so the tap and the hold at (187.5, 300) both land on it.
  Ref<UIControl> control = std::make_shared<UIControl>(CGRectMake(150, 250, 80, 80));
  page(0, 0)->addSubview(control);
  driver.tap({187.5, 300});
  driver.hold({187.5, 300}, 1.0);
  EXPECT_EQ(taps, 0);
  EXPECT_EQ(presses, 0);
  EXPECT_TRUE(page(0, 0)->selection.empty());
  // The same hold beside the control does begin a selection, proving that the control blocked the
  // earlier one. Without a move there is no "continue".
  driver.hold({100, 100}, 1.0);
  EXPECT_EQ(page(0, 0)->selection, (std::vector<std::string>{"begin", "end"}));
}

TEST_F(LXReaderViewTest, APageViewClaimsTheTapsItHandles) {
  show({3});
  book->interactivePages = true;
  reader->reloadData();
  // The tap at x = 30 lies in the page's claimed strip and also in the reader's left turning area.
  // The page is asked first, so the book hears of neither a turn nor a wild tap.
  page(0, 0)->handlesTapsLeftOf = 50;
  driver.tap({30, 300});
  ASSERT_EQ(page(0, 0)->handledTaps.size(), 1u);
  EXPECT_EQ(page(0, 0)->handledTaps[0].x, 30);
  EXPECT_TRUE(book->taps.empty());
}

// --- The crossfade ---

TEST_F(LXReaderViewTest, ATurningTapFadesTheNeighbourInThenMovesTheOffset) {
  show({3, 0, 5});
  restOn(indexPathForPage(1, 0));
  // Kept before the tap, so the later checks follow this one view object through the fade.
  NumberedPage* next = page(2, 0);
  driver.tap({355, 300});
  // During the fade, the next page is laid over the current one at 375 while the offset stands
  // still. When it finishes, the offset jumps to 750 and the view returns to its own slot there,
  // so the picture does not shift.
  EXPECT_EQ(next->frame(), CGRectMake(375, 0, kPhoneWidth, kPhoneHeight));  // over the current page
  EXPECT_EQ(reader->contentOffset().x, 375);
  driver.wait(0.1);
  EXPECT_EQ(reader->contentOffset().x, 750);
  EXPECT_EQ(next->frame(), CGRectMake(750, 0, kPhoneWidth, kPhoneHeight));
  EXPECT_EQ(next->alpha(), 1);
  EXPECT_EQ(loaded(), (Paths{"0,1", "0,2", "2,0"}));

  reader->setImplicitCrossfadeAnimationsEnabled(false);
  driver.tap({355, 300});
  EXPECT_EQ(reader->contentOffset().x, 1125);  // at once
}

TEST_F(LXReaderViewTest, AnInterruptedCrossfadeLeavesNoViewOutOfPlace) {
  show({3, 0, 5});
  restOn(indexPathForPage(1, 0));
  driver.tap({355, 300});
  // Comes with no wait after the first tap, while the page is out of its slot. Together the two
  // taps turn one page, from 375 to 750.
  driver.tap({355, 300});
  driver.wait(0.5);
  // Checks every loaded view, since an interrupted fade could leave any of them displaced or
  // partly transparent.
  for (const NSIndexPath& path : reader->indexPathsForVisiblePages()) {
    SCOPED_TRACE(str(path));
    LXReaderPageView* view = reader->viewForPageAtIndexPath(path);
    EXPECT_EQ(view->frame(), reader->rectForPageAtIndexPath(path));
    EXPECT_EQ(view->alpha(), 1);
  }
  EXPECT_EQ(reader->contentOffset().x, 750);
}

TEST_F(LXReaderViewTest, AFadeStoppedHalfWayPutsThePageBackAndLeavesTheOffset) {
  show({3, 0, 5});
  restOn(indexPathForPage(1, 0));
  NumberedPage* next = page(2, 0);
  driver.tap({355, 300});
  // Ends the fade before it finishes. The cleanup must still restore frame and alpha, or the next
  // page would go on covering the current one, but the offset must not move because the turn was
  // not completed.
  next->layer()->removeAllAnimations();
  driver.wait(0.5);
  EXPECT_EQ(reader->contentOffset().x, 375);
  EXPECT_EQ(next->frame(), CGRectMake(750, 0, kPhoneWidth, kPhoneHeight));
  EXPECT_EQ(next->alpha(), 1);
}

}  // namespace
