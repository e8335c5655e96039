// The drag recognizer that moves a selection's ends, driven by fingers: a
// finger resting in a hot corner hops to the neighbouring page, only next to
// the page where the selection began and within its chapter, and the drag
// goes on over the page that slid in.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "reader/screen/LXReaderContentPageView.h"
#include "reader/screen/LXReaderView.h"

namespace {

using Lines = std::vector<std::string>;

// Chapters of empty content pages whose delegate lets every drag move the
// selection and logs its phases per page.
class Pages : public LXReaderViewDataSource, public LXReaderViewDelegate, public LXReaderContentPageViewDelegate {
 public:
  std::vector<uint64_t> counts{3, 3};
  std::optional<NSIndexPath> began;
  UIEdgeInsets hotCornerInsets{};
  std::map<NSIndexPath, Lines> phases;
  // Page views are reused, so each dequeue overwrites the entry for its view; the phases are filed
  // under the page the view shows at that moment.
  std::map<const LXReaderContentPageView*, NSIndexPath> where;
  Weak<Pages> self;  // what the page views hold

  uint64_t numberOfChaptersInReaderView(LXReaderView&) override { return counts.size(); }
  uint64_t numberOfPagesInChapter(LXReaderView&, uint64_t chapter) override { return counts.at(chapter); }
  Ref<LXReaderPageView> viewForPageAtIndexPath(LXReaderView& view, NSIndexPath indexPath) override {
    auto page = LXReaderPageView::dequeueReusableViewInReaderView<LXReaderContentPageView>(view, indexPath);
    page->setDelegate(self.lock());
    where[page.get()] = indexPath;
    return page;
  }
  std::optional<NSIndexPath> indexPathForPageBeganContentSelectionInReaderView(LXReaderView&) override {
    return began;
  }
  UIEdgeInsets hotCornerEdgeInsetsInReaderView(LXReaderView&) override { return hotCornerInsets; }

  bool readerContentPageViewShouldBeginModifyingContentSelectionAtPoint(LXReaderContentPageView&, CGPoint) override {
    return true;
  }
  bool readerContentPageViewDidBeginContentSelectionAtPoint(LXReaderContentPageView& v, CGPoint) override {
    return note(v, "begin");
  }
  bool readerContentPageViewDidContinueContentSelectionAtPoint(LXReaderContentPageView& v, CGPoint) override {
    return note(v, "continue");
  }
  bool readerContentPageViewDidEndContentSelectionAtPoint(LXReaderContentPageView& v, CGPoint) override {
    return note(v, "end");
  }

 private:
  bool note(LXReaderContentPageView& view, const std::string& phase) {
    // Throws for a view that did not come from viewForPageAtIndexPath, so a stray view fails the
    // test instead of logging under a wrong page.
    Lines& lines = phases[where.at(&view)];
    // Runs of moves read as one line.
    if (phase != "continue" || lines.empty() || lines.back() != "continue") lines.push_back(phase);
    // Reports that the selection did not change. The phases are logged either way.
    return false;
  }
};

class HopTest : public ::testing::Test {
 protected:
  // Builds a fresh data source and reader. The self pointer, the view class and the data source
  // have to be in place before layoutSubviews, which is when the pages are needed. Anything a test
  // sets on pages has to come after this call, since the object is replaced.
  void show() {
    pages = std::make_shared<Pages>();
    pages->self = pages;
    reader = LXReaderView::create(window->bounds());
    reader->registerReusableViewClass<LXReaderContentPageView>();
    reader->setDataSource(pages);
    reader->setDelegate(pages);
    window->makeKeyAndVisible();
    window->addSubview(reader);
    reader->layoutSubviews();
  }
  // Takes the reader out of the window and then drains the main queue, so that work still queued
  // runs while the fixture's members are alive.
  void TearDown() override {
    if (reader) reader->removeFromSuperview();
    pumpMainUntilIdle();
  }
  // The layout pass after the offset change brings in the page that a finger is about to touch.
  void restOn(NSIndexPath page) {
    reader->setContentOffset(reader->rectForPageAtIndexPath(page).origin);
    reader->layoutSubviews();
  }
  // Needs a current page that is loaded, since both results are dereferenced unchecked. The cast
  // holds because the data source hands out content pages and no other kind.
  LXReaderContentPageView& current() {
    return static_cast<LXReaderContentPageView&>(*reader->viewForPageAtIndexPath(*reader->indexPathForCurrentPage()));
  }

  // Members are built in this order, and the driver takes the window and the clock, so both have
  // to stay above it.
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(UIScreen::mainScreen()->bounds());
  UITouchDriver driver{window, clock.clock()};
  Ref<Pages> pages;
  Ref<LXReaderView> reader;
};

TEST_F(HopTest, AFingerRestingInAHotCornerHopsOnlyNextToWhereTheSelectionBegan) {
  const double w = window->bounds().size.width, h = window->bounds().size.height;
  // Both points lie 20 points in from their edges, in view coordinates with y growing downwards.
  const CGPoint bottomRight{w - 20, h - 20}, topLeft{20, 20};
  const struct {
    const char* what;
    NSIndexPath from;
    std::optional<NSIndexPath> began;
    CGPoint corner;
    // Equal to the starting page where no hop is expected; the check of the phases below branches
    // on that.
    NSIndexPath to;
  } cases[] = {
      {"to the next page of the same chapter", {0, 0}, NSIndexPath{0, 0}, bottomRight, {0, 1}},
      {"back to the page where it began", {0, 1}, NSIndexPath{0, 1}, topLeft, {0, 0}},
      {"not two pages away from where it began", {0, 1}, NSIndexPath{0, 0}, bottomRight, {0, 1}},
      {"not into another chapter", {0, 2}, NSIndexPath{0, 2}, bottomRight, {0, 2}},
      {"not without a page where it began", {0, 0}, std::nullopt, bottomRight, {0, 0}},
      {"not from a corner that is not hot", {0, 0}, NSIndexPath{0, 0}, CGPoint{w - 20, 20}, {0, 0}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    show();
    restOn(c.from);
    pages->began = c.began;
    // The drag starts in the middle of the page and then travels to the corner, so the page it
    // starts on has logged its begin and a continue before any hop.
    driver.down({{150, 300}});
    driver.move({{160, 310}});
    driver.move({c.corner});
    // Resting long enough for the hold to repeat several times.
    for (int i = 0; i < 30; ++i) driver.wait(0.1);
    // Three seconds have passed by now, yet the first case must stop at page 1: page 2 would be
    // two away from page 0, where the selection began.
    EXPECT_EQ(*reader->indexPathForCurrentPage(), c.to);
    // The offset has to match the page's origin exactly, so the slide has finished and not stopped
    // between two pages.
    EXPECT_EQ(reader->contentOffset(), reader->rectForPageAtIndexPath(c.to).origin);
    driver.lift();
    if (c.to != c.from) {
      // The drag began and moved on one page, then went on and ended on the one that slid in.
      EXPECT_EQ(pages->phases[c.from], (Lines{"begin", "continue"}));
      EXPECT_EQ(pages->phases[c.to], (Lines{"continue", "end"}));
    } else {
      EXPECT_EQ(pages->phases[c.from], (Lines{"begin", "continue", "end"}));
    }
    // The next round's show() replaces the reader, so the old one has to leave the window first or
    // it would stay there with its pages.
    reader->removeFromSuperview();
  }
}

TEST_F(HopTest, TheCornersReachAsFarAsThePagingViewsDelegateAsks) {
  show();
  pages->began = NSIndexPath{0, 0};
  const double w = window->bounds().size.width, h = window->bounds().size.height;
  // 80 points in from the edges: outside the least corner, inside the asked one.
  const CGPoint inside{w - 80, h - 80};
  // The same drag runs twice on one reader. With insets of 0 the point 80 points in is not hot and
  // page 0 stays; with 100 it is, and page 1 slides in.
  for (double inset : {0.0, 100.0}) {
    SCOPED_TRACE(inset);
    pages->hotCornerInsets = UIEdgeInsetsMake(inset, inset, inset, inset);
    restOn({0, 0});
    driver.down({{150, 300}});
    driver.move({{160, 310}});
    driver.move({inside});
    driver.wait(1.2);
    driver.lift();
    // Lets a slide that has begun come to rest before the current page is read.
    driver.wait(1);
    EXPECT_EQ(*reader->indexPathForCurrentPage(), (inset > 0 ? NSIndexPath{0, 1} : NSIndexPath{0, 0}));
  }
}

TEST_F(HopTest, ALiftBeforeTheHoldEndsTheSelectionWhereItIs) {
  show();
  pages->began = NSIndexPath{0, 0};
  const double w = window->bounds().size.width, h = window->bounds().size.height;
  driver.down({{150, 300}});
  driver.move({{w - 20, h - 20}});
  // Shorter than the hold needs, while the 1.2 seconds in the test above are enough for a hop.
  driver.wait(0.4);
  driver.lift();
  // A hold that outlived the lift would fire during this second and turn the page.
  driver.wait(1);
  EXPECT_EQ(*reader->indexPathForCurrentPage(), (NSIndexPath{0, 0}));
  EXPECT_FALSE(current().panGestureRecognizer()->holdingSupport()->isHolding());
  EXPECT_EQ(pages->phases[(NSIndexPath{0, 0})], (Lines{"begin", "continue", "end"}));
}

}  // namespace
