/*
 * Drives the functions that give a UIScrollView a pull-to-refresh control, by direct calls and by
 * simulated drags under a manual clock. The functions take the scroll view itself, so control and
 * handler are found again through it. A control has to be added before a trigger or a rebuild has
 * any effect; after that, a trigger and a long enough pull reach the same handler. The last two
 * tests cover how a changed content inset shifts the translation of a pan in progress.
 */
#include "shell/root/LXRefreshControl.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIPanGestureRecognizer.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"

namespace {

class LXRefreshControlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    window->makeKeyAndVisible();
    scroll->setContentSize({320, 2000});
    scroll->setAlwaysBounceVertical(true);
    window->addSubview(scroll);
  }
  // Runs what is still queued on the main queue while the window and the scroll view exist, since
  // the members are destroyed only after this.
  void TearDown() override { pumpMainUntilIdle(); }

  // Declared ahead of the driver, which takes the clock and the window when it is built; members
  // are built in the order of declaration.
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 320, 480));
  Ref<UIScrollView> scroll = UIScrollView::create(CGRectMake(0, 0, 320, 480));
  UITouchDriver driver{window, clock.clock()};
};

TEST_F(LXRefreshControlTest, WithoutAControlNothingHappens) {
  EXPECT_EQ(lx_refreshControl(*scroll), nullptr);
  EXPECT_FALSE(lx_isRefreshing(*scroll));
  // With no control added, neither the trigger nor the rebuild may create one on the side.
  lx_triggerPullToRefresh(*scroll);
  lx_fuckUIRefreshControl(*scroll);
  EXPECT_EQ(lx_refreshControl(*scroll), nullptr);
  EXPECT_TRUE(scroll->subviews().empty());
}

TEST_F(LXRefreshControlTest, ASecondAddKeepsOneControlWithTheSecondHandler) {
  std::vector<int> calls;
  lx_addPullToRefreshWithActionHandler(*scroll, [&] { calls.push_back(1); });
  Ref<UIRefreshControl> first = lx_refreshControl(*scroll);
  lx_addPullToRefreshWithActionHandler(*scroll, [&] { calls.push_back(2); });
  EXPECT_EQ(lx_refreshControl(*scroll), first);
  size_t controls = 0;
  for (const auto& subview : scroll->subviews()) controls += dynamic_cast<UIRefreshControl*>(subview.get()) ? 1 : 0;
  EXPECT_EQ(controls, 1u);
  lx_triggerPullToRefresh(*scroll);
  // One entry, and it is 2: the second handler replaces the first instead of joining it.
  EXPECT_EQ(calls, std::vector<int>{2});
  EXPECT_TRUE(lx_isRefreshing(*scroll));
}

TEST_F(LXRefreshControlTest, AHandlerlessTriggerOnlySpins) {
  lx_addPullToRefreshWithActionHandler(*scroll, nullptr);
  lx_triggerPullToRefresh(*scroll);
  EXPECT_TRUE(lx_isRefreshing(*scroll));
}

TEST_F(LXRefreshControlTest, TheRebuiltControlIsNewIdleAndKeepsTheHandler) {
  int calls = 0;
  lx_addPullToRefreshWithActionHandler(*scroll, [&] { ++calls; });
  // Holding a reference keeps the old control alive, so the new one cannot get the same address
  // and the comparison below means something.
  Ref<UIRefreshControl> old = lx_refreshControl(*scroll);
  lx_triggerPullToRefresh(*scroll);
  ASSERT_EQ(calls, 1);
  lx_fuckUIRefreshControl(*scroll);
  Ref<UIRefreshControl> rebuilt = lx_refreshControl(*scroll);
  ASSERT_NE(rebuilt, nullptr);
  EXPECT_NE(rebuilt, old);
  EXPECT_FALSE(rebuilt->isRefreshing());
  EXPECT_EQ(old->superview(), nullptr);
  EXPECT_EQ(rebuilt->superview().get(), scroll.get());
  // The old control gave its inset back when it left.
  EXPECT_DOUBLE_EQ(scroll->contentInset().top, 0);
  lx_triggerPullToRefresh(*scroll);
  EXPECT_EQ(calls, 2);
}

TEST_F(LXRefreshControlTest, APullRunsTheHandlerOncePerPull) {
  int calls = 0;
  lx_addPullToRefreshWithActionHandler(*scroll, [&] { ++calls; });
  // The finger goes three thresholds down in many small moves, yet the handler may run just once.
  driver.drag({160, 100}, {160, 100 + UIRefreshControl::kPullThreshold * 3}, 0.3, 20, true);
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(lx_isRefreshing(*scroll));
  // The refresh lasts until it is ended here. The clock and the queue then run on, so that the
  // second pull starts from rest.
  lx_refreshControl(*scroll)->endRefreshing();
  clock.advance(2);
  pumpMainUntilIdle();
  driver.drag({160, 100}, {160, 100 + UIRefreshControl::kPullThreshold * 2}, 0.3, 20, true);
  EXPECT_EQ(calls, 2);
}

TEST_F(LXRefreshControlTest, AnInsetChangeDuringADragMovesThePan) {
  lx_addPullToRefreshWithActionHandler(*scroll, nullptr);
  driver.down({{160, 100}});
  driver.move({{160, 120}});
  driver.move({{160, 140}});
  ASSERT_TRUE(scroll->isTracking());
  UIPanGestureRecognizer& pan = *scroll->panGestureRecognizer();
  const CGPoint before = pan.translationInView(scroll.get());
  scroll->setContentInset({20, 0, 0, 0});
  const CGPoint after = pan.translationInView(scroll.get());
  EXPECT_DOUBLE_EQ(after.x, before.x);
  // Raising the top inset by 20 under the finger takes 20 * 1.5 = 30 off the vertical translation:
  // a pan that read 40 now reads 10. The horizontal part stays.
  EXPECT_DOUBLE_EQ(after.y, before.y - 20 * 1.5);
  driver.lift();
}

TEST_F(LXRefreshControlTest, AnInsetChangeLeavesThePanAloneWhenNotDraggingOrWithoutAControl) {
  // Each case lacks one of the two conditions, so together they show that the shift needs both a
  // control and a finger down.
  struct Case {
    const char* sentence;
    bool control;
    bool dragging;
  } cases[] = {
      {"a control but no finger", true, false},
      {"a finger but no control", false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    // A new view for each case, added last and so in front of the fixture's scroll view, which has
    // the same frame; the touches land on this one.
    auto view = UIScrollView::create(CGRectMake(0, 0, 320, 480));
    view->setContentSize({320, 2000});
    window->addSubview(view);
    if (c.control) lx_addPullToRefreshWithActionHandler(*view, nullptr);
    if (c.dragging) {
      driver.down({{160, 100}});
      driver.move({{160, 130}});
    }
    UIPanGestureRecognizer& pan = *view->panGestureRecognizer();
    const CGPoint before = pan.translationInView(view.get());
    view->setContentInset({40, 0, 0, 0});
    const CGPoint after = pan.translationInView(view.get());
    EXPECT_DOUBLE_EQ(after.y, before.y);
    if (c.dragging) driver.lift();
    view->removeFromSuperview();
  }
}

}  // namespace
