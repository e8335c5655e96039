/*
 * Presents and dismisses controllers over a root container that owns a tab bar, and checks when
 * the bar fades, when it is left alone and how long a presented controller can reach it. The
 * fixture puts the bar and its guide into the root's view and runs on a manual clock, so a
 * transition ends only when a test advances the time. Most checks read the bar's model alpha,
 * which changes at the start of a fade; the layer's animation keys tell whether a fade is still
 * running.
 */
#include "ui/tabbar/ZKTabBarPresentation.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "tests/support/ScopedLogCapture.h"
#include "ui/ZKKitInstall.h"
#include "ui/layout/ZKViewLayoutAdditions.h"

namespace {

// The root container: it owns the bar and its guide.
class Root : public UIViewController, public ZKTabBarOwner {
 public:
  Ref<ZKTabBar> zk_tabBar() const override { return bar; }
  Ref<ZKLayoutGuide> zk_tabBarLayoutGuide() const override { return guide; }

  Ref<ZKTabBar> bar = ZKTabBar::create();
  Ref<ZKLayoutGuide> guide = ZKLayoutGuide::create();
};

class ZKTabBarPresentationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZKKitInstall();
    window_->setRootViewController(root_);
    window_->makeKeyAndVisible();
    root_->view()->addSubview(root_->bar);
    zk_addLayoutGuide(*root_->view(), root_->guide);
    settle();
  }
  void TearDown() override { window_->setRootViewController(nullptr); }

  // Pumps three times, so that work queued after one pump has gone idle is still picked up by the
  // next. The clock stands still meanwhile, so a running animation keeps running.
  void settle() {
    for (int turn = 0; turn < 3; ++turn) pumpMainUntilIdle();
  }
  // The time moves first, so that whatever falls due at the new time runs in the settling that
  // follows.
  void advance(double seconds) {
    clock_.advance(seconds);
    settle();
  }
  void present(bool animated) {
    root_->presentViewController(sheet_, animated);
    settle();
  }
  void dismiss(bool animated) {
    root_->dismissViewControllerAnimated(animated);
    settle();
  }

  // The profile and the clock are declared first, so they exist before the window and controllers
  // are made and outlive them at destruction.
  ScopedDeviceProfile phone_{"iphone-4.7"};
  ScopedManualClock clock_;
  Ref<UIWindow> window_ = UIWindow::create();
  Ref<Root> root_ = std::make_shared<Root>();
  Ref<UIViewController> sheet_ = std::make_shared<UIViewController>();
};

TEST_F(ZKTabBarPresentationTest, FadesOutWhilePresentedAndBackAfter) {
  present(true);
  // The sheet owns no bar; while presented it answers the one of the owner it was presented from.
  EXPECT_EQ(zk_tabBar(*sheet_), root_->bar);
  EXPECT_EQ(zk_tabBarLayoutGuide(*sheet_), root_->guide);
  EXPECT_EQ(root_->bar->alpha(), 0);  // the model at once
  EXPECT_FALSE(root_->bar->layer()->animationKeys().empty());  // shown over 0.3 s
  advance(UIViewController::kTransitionDuration);
  EXPECT_TRUE(root_->bar->layer()->animationKeys().empty());

  root_->dismissViewControllerAnimated(true);
  settle();
  EXPECT_EQ(root_->bar->alpha(), 1);
  advance(UIViewController::kTransitionDuration);
  // Forgotten once dismissed; the owner keeps its own.
  EXPECT_EQ(zk_tabBar(*sheet_), nullptr);
  EXPECT_EQ(zk_tabBarLayoutGuide(*sheet_), nullptr);
  EXPECT_EQ(zk_tabBar(*root_), root_->bar);
}

TEST_F(ZKTabBarPresentationTest, NotAnimatedChangesAtOnce) {
  present(false);
  EXPECT_EQ(root_->bar->alpha(), 0);
  EXPECT_TRUE(root_->bar->layer()->animationKeys().empty());
  dismiss(false);
  EXPECT_EQ(root_->bar->alpha(), 1);
}

TEST_F(ZKTabBarPresentationTest, WhoseBarStaysAsItWas) {
  // The second row shows that a dismissal does not simply set alpha to 1: a bar at 0 before the
  // presentation is at 0 after it.
  struct Row {
    const char* what;
    bool hides;
    bool hiddenBefore;
    double alphaWhilePresented, alphaAfter;
  } rows[] = {
      {"told not to hide it", false, false, 1, 1},
      {"a bar hidden before stays hidden", true, true, 0, 0},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    sheet_ = std::make_shared<UIViewController>();
    // The choice belongs to one controller and has to be made before presenting; a later change
    // logs a warning. Hence a new sheet for each row.
    zk_setHidesTabBarWhenPresented(*sheet_, row.hides);
    root_->bar->setAlpha(row.hiddenBefore ? 0 : 1);
    present(false);
    EXPECT_EQ(root_->bar->alpha(), row.alphaWhilePresented);
    dismiss(false);
    EXPECT_EQ(root_->bar->alpha(), row.alphaAfter);
  }
}

// A screen that keeps the bar says so as its view loads, as the store's
// pages do.
class KeepsTheBar : public UIViewController {
 public:
  // Nothing here loads the view earlier, so the choice is made while the push or presentation is
  // already under way, and it must still count.
  void viewDidLoad() override {
    UIViewController::viewDidLoad();
    zk_setHidesTabBarWhenPresented(*this, false);
  }
};

TEST_F(ZKTabBarPresentationTest, AScreenThatKeepsTheBarAsItsViewLoadsKeepsItPushedOrPresented) {
  // A tab's stack inside the owner, on screen.
  auto stack = UINavigationController::createWithRootViewController(std::make_shared<UIViewController>());
  root_->addChildViewController(stack);
  root_->view()->insertSubviewBelowSubview(stack->view(), root_->bar.get());
  stack->didMoveToParentViewController(root_.get());
  // The stack's view joined a window already on screen, outside any transition, so its appearance
  // calls are sent by hand.
  stack->beginAppearanceTransition(true, false);
  stack->endAppearanceTransition();
  settle();
  auto pushed = std::make_shared<KeepsTheBar>();
  stack->pushViewController(pushed, true);
  advance(UIViewController::kTransitionDuration);
  EXPECT_EQ(root_->bar->alpha(), 1) << "pushed";
  stack->popViewControllerAnimated(true);
  advance(UIViewController::kTransitionDuration);
  EXPECT_EQ(root_->bar->alpha(), 1) << "popped";
  sheet_ = std::make_shared<KeepsTheBar>();
  present(true);
  advance(UIViewController::kTransitionDuration);
  EXPECT_EQ(root_->bar->alpha(), 1) << "presented";
  dismiss(true);
  advance(UIViewController::kTransitionDuration);
  EXPECT_EQ(root_->bar->alpha(), 1) << "dismissed";
  // Undoes the containment in UIKit's order: announce the move to no parent, take the view out,
  // then drop the child.
  stack->willMoveToParentViewController(nullptr);
  stack->view()->removeFromSuperview();
  stack->removeFromParentViewController();
}

TEST_F(ZKTabBarPresentationTest, NoOwnerNothing) {
  // A second window whose root is no tab bar owner; the fixture's bar must not react to what is
  // presented there.
  Ref<UIWindow> window = UIWindow::create();
  Ref<UIViewController> plain = std::make_shared<UIViewController>();
  window->setRootViewController(plain);
  window->makeKeyAndVisible();
  settle();
  plain->presentViewController(sheet_, false);
  settle();
  EXPECT_EQ(zk_tabBar(*sheet_), nullptr);
  EXPECT_EQ(root_->bar->alpha(), 1);
  plain->dismissViewControllerAnimated(false);
  settle();
  window->setRootViewController(nullptr);
}

TEST_F(ZKTabBarPresentationTest, TheOwnerNeverFades) {
  // Calls the presentation hooks directly with the owner itself, which must neither fade its own
  // bar nor forget it afterwards.
  _zk_tabBar_viewControllerWillBePresentedAnimated(*root_, false);
  EXPECT_EQ(root_->bar->alpha(), 1);
  _zk_tabBar_viewControllerWasDismissedAnimated(*root_, false);
  EXPECT_EQ(zk_tabBar(*root_), root_->bar);
}

TEST_F(ZKTabBarPresentationTest, ChangingWhilePresentedWarns) {
  present(false);
  {
    // The capture ends with this block, so the later check for silence starts from a log of its
    // own.
    ScopedLogCapture log;
    zk_setHidesTabBarWhenPresented(*sheet_, false);
    EXPECT_TRUE(log.contains("Attempt to mutate \"zk_hidesTabBarWhenPresented\" of \"<UIViewController: "));
  }
  // The warning does not refuse the change. The presentation took alpha from 1 to 0, and with the
  // flag now false the dismissal leaves it at 0.
  EXPECT_FALSE(zk_hidesTabBarWhenPresented(*sheet_));
  // It takes effect at the dismissal: the bar hidden before stays hidden.
  dismiss(false);
  EXPECT_EQ(root_->bar->alpha(), 0);
  ScopedLogCapture quiet;
  zk_setHidesTabBarWhenPresented(*sheet_, true);
  EXPECT_FALSE(quiet.contains("Attempt to mutate"));
}

}  // namespace
