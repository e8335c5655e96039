/*
 * Pulls a scroll view down with a driven finger and checks when its refresh control starts, what
 * it sends and how it changes the top inset. Crossing the threshold in a drag starts refreshing
 * and sends one event, while starting it from code sends none. The added inset stays until
 * refreshing ends or the control leaves the scroll view. All motion runs on a manual clock.
 */
#include "platform/uikit/UIRefreshControl.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIScrollView.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"

namespace {

class UIRefreshControlTest : public ::testing::Test {
 public:
  void SetUp() override {
    window->makeKeyAndVisible();
    scroll->setContentSize({320, 2000});
    scroll->setAlwaysBounceVertical(true);
    window->addSubview(scroll);
    scroll->addSubview(refresh);
    refresh->addTarget(receiver, "refresh", UIControlEventValueChanged,
                       [this](UIResponder&, NSObject*, UIEvent*) { ++events; });
  }
  void TearDown() override { pumpMainUntilIdle(); }

  // A finger drags the content down by `pull` points (the scroll view's own
  // rubber band halves nothing here: the offset follows the finger).
  void pullBy(double pull, bool lift) {
    // The finger travels ten points more than `pull`. A pull of the threshold less 20 therefore
    // still ends ten points short of it.
    driver.drag({160, 100}, {160, 100 + pull + 10}, 0.3, 20, lift);
  }

  // The driver takes the window and this clock when it is built, so both have to be declared
  // before it.
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 320, 480));
  Ref<UIScrollView> scroll = UIScrollView::create(CGRectMake(0, 0, 320, 480));
  Ref<UIRefreshControl> refresh = UIRefreshControl::create();
  UITouchDriver driver{window, clock.clock()};
  int events = 0;
  Ref<UIResponder> receiver = std::make_shared<UIResponder>();
};

TEST_F(UIRefreshControlTest, PullsAroundTheThreshold) {
  struct Case {
    const char* sentence;
    double pull;
    bool refreshing;
    int events;
  } cases[] = {
      {"a short pull does nothing", UIRefreshControl::kPullThreshold - 20, false, 0},
      {"a pull to the threshold begins refreshing once", UIRefreshControl::kPullThreshold + 2, true, 1},
      {"a long pull still sends one event", UIRefreshControl::kPullThreshold * 3, true, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    // The cases share one control. Ending the last refresh, returning to the top and zeroing the
    // counter keep one case from leaking into the next.
    refresh->endRefreshing();
    scroll->setContentOffset({0, 0});
    events = 0;
    clock.advance(1);
    pullBy(c.pull, true);
    EXPECT_EQ(refresh->isRefreshing(), c.refreshing);
    EXPECT_EQ(events, c.events);
    EXPECT_DOUBLE_EQ(scroll->contentInset().top, c.refreshing ? UIRefreshControl::kHeight : 0);
    clock.advance(2);
    pumpMainUntilIdle();
  }
}

TEST_F(UIRefreshControlTest, EndingGivesBackTheInsetAndRests) {
  pullBy(UIRefreshControl::kPullThreshold + 5, false);
  ASSERT_TRUE(refresh->isRefreshing());
  // A second pass over the threshold while refreshing sends nothing more.
  driver.move({{160, 100}});
  // The finger is still down from the first pull, so this is the same drag.
  driver.move({{160, 200}});
  EXPECT_EQ(events, 1);
  driver.lift();
  clock.advance(2);
  pumpMainUntilIdle();
  refresh->endRefreshing();
  EXPECT_FALSE(refresh->isRefreshing());
  EXPECT_DOUBLE_EQ(scroll->contentInset().top, 0);
  EXPECT_GE(scroll->contentOffset().y, 0);
}

TEST_F(UIRefreshControlTest, ProgrammaticBeginSendsNothingAndMovingOutTakesTheInset) {
  scroll->setContentOffset({0, -100});  // not a drag: no refresh
  EXPECT_FALSE(refresh->isRefreshing());
  refresh->beginRefreshing();
  refresh->beginRefreshing();
  EXPECT_EQ(events, 0);
  // Two begins add the height only once.
  EXPECT_DOUBLE_EQ(scroll->contentInset().top, UIRefreshControl::kHeight);
  refresh->removeFromSuperview();
  EXPECT_DOUBLE_EQ(scroll->contentInset().top, 0);
  EXPECT_FALSE(refresh->isRefreshing());
  scroll->setContentOffset({0, -200});  // no longer observed
}

}  // namespace
