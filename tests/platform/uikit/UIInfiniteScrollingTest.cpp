/*
 * Drives the loading view at the bottom of a scroll view and checks when its handler runs, how its
 * state moves and who owns the bottom inset. The fixture puts one scroll view into a window and
 * counts handler runs in `calls`. The tests then move the offset, either by setting it or with a
 * finger on a manual clock, and compare the count with the state of the view.
 */
#include "platform/uikit/UIInfiniteScrolling.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"

namespace {

class UIInfiniteScrollingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window->makeKeyAndVisible();
    scroll->setContentSize({320, 2000});
    window->addSubview(scroll);
    addInfiniteScrollingWithActionHandler(*scroll, [this] { ++calls; });
  }
  // The handler captures `this`, so whatever is still queued runs here, while the members exist.
  void TearDown() override { pumpMainUntilIdle(); }
  UIInfiniteScrollingView& bottom() { return *infiniteScrollingView(*scroll); }

  // Comes before `driver`, whose initializer reads both the clock and the window; members are
  // built in the order they are declared.
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 320, 480));
  Ref<UIScrollView> scroll = UIScrollView::create(CGRectMake(0, 0, 320, 480));
  UITouchDriver driver{window, clock.clock()};
  int calls = 0;
};

TEST_F(UIInfiniteScrollingTest, ReachingTheEndLoadsOnceUntilStopped) {
  EXPECT_DOUBLE_EQ(scroll->contentInset().bottom, UIInfiniteScrollingView::kHeight);
  // At 500 the visible part ends at 500 + 480 = 980 of 2000, well short of the end, so nothing may
  // load.
  scroll->setContentOffset({0, 500});
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(bottom().state(), UIInfiniteScrollingStateStopped);
  scroll->setContentOffset(scroll->maximumContentOffset());
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(bottom().state(), UIInfiniteScrollingStateLoading);
  EXPECT_TRUE(bottom().activityIndicatorView()->isAnimating());
  // Moving about while loading asks nothing more.
  scroll->setContentOffset({0, scroll->maximumContentOffset().y - 10});
  EXPECT_EQ(calls, 1);
  bottom().stopAnimating();
  EXPECT_FALSE(bottom().activityIndicatorView()->isAnimating());
  scroll->setContentOffset(scroll->maximumContentOffset());
  EXPECT_EQ(calls, 2);
}

TEST_F(UIInfiniteScrollingTest, ADragTriggersAndLoadsOnLettingGo) {
  // Starts 200 points short of the end, which is the distance the finger then travels, from y 400
  // to y 200.
  scroll->setContentOffset({0, scroll->maximumContentOffset().y - 200});
  ASSERT_EQ(calls, 0);
  driver.down({{160, 400}});
  driver.move({{160, 300}});
  driver.move({{160, 200}});
  EXPECT_EQ(bottom().state(), UIInfiniteScrollingStateTriggered);
  EXPECT_EQ(calls, 0);
  driver.lift();
  // The count is read after a second of manual time and a pumped queue, so the test does not
  // depend on the exact moment the load starts after the lift.
  clock.advance(1);
  pumpMainUntilIdle();
  EXPECT_EQ(calls, 1);
}

TEST_F(UIInfiniteScrollingTest, OffGivesTheInsetBackAndNeverTriggers) {
  setShowsInfiniteScrolling(*scroll, false);
  EXPECT_FALSE(showsInfiniteScrolling(*scroll));
  EXPECT_DOUBLE_EQ(scroll->contentInset().bottom, 0);
  EXPECT_TRUE(bottom().isHidden());
  scroll->setContentOffset(scroll->maximumContentOffset());
  EXPECT_EQ(calls, 0);
  setShowsInfiniteScrolling(*scroll, true);
  EXPECT_DOUBLE_EQ(scroll->contentInset().bottom, UIInfiniteScrollingView::kHeight);
  // A second add keeps the one view and replaces the handler.
  int second = 0;
  addInfiniteScrollingWithActionHandler(*scroll, [&] { ++second; });
  size_t views = 0;
  for (const auto& subview : scroll->subviews()) views += dynamic_cast<UIInfiniteScrollingView*>(subview.get()) ? 1 : 0;
  EXPECT_EQ(views, 1u);
  // Leaves the end first: the offset was set there while the view was off, and a fresh arrival is
  // what should call the new handler.
  scroll->setContentOffset({0, 0});
  scroll->setContentOffset(scroll->maximumContentOffset());
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(second, 1);
}

}  // namespace
