/*
 * Drives the alert controller through whole presentations in a window and checks where the bar
 * lands, when it leaves and who is told. Time is a manual clock, so springs, fades and the
 * dismissal timer move on when a test advances it and pumps the main queue. The fixture puts a bar
 * screen inside a navigation controller, which makes the controller search for the front screen.
 * The one-shot tests at the end add the question of lifetime: a static list keeps such a bar alive
 * until its fade is over.
 */
#include "ui/alerts/LXReaderAlertController.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UINavigationController.h"
#include "ui/ZKKitInstall.h"
#include "ui/alerts/LXAlertBarPlacement.h"
#include "ui/alerts/LXReaderOneShotAlertController.h"
#include "ui/bars/LXBarViewController.h"
#include "ui/controllers/LXStatusBar.h"
#include "ui/controls/LXReaderButton.h"

namespace {

// Counts the two callbacks separately, so that a test can tell a tap on the bar from a dismissal
// and can notice a callback that arrives twice.
class Delegate : public LXReaderAlertControllerDelegate {
 public:
  void readerAlertControllerDidClick(LXReaderAlertController&) override { ++clicks; }
  void readerAlertControllerDidDismiss(LXReaderAlertController&) override { ++dismissals; }
  int clicks = 0;
  int dismissals = 0;
};

// A sheet the bars pass through, as the share sheet is.
class PassThroughSheet : public UIViewController, public LXAlertBarPassThrough {};

class LXReaderAlertControllerTest : public ::testing::Test {
 public:
  void SetUp() override {
    ZKKitInstall();
    // The height is global state that outlives the fixture; TearDown sets it back to 0 so that
    // later tests don't inherit the 20 points.
    lx_setStatusBarHeight(20);
    window = UIWindow::create();
    screen = LXBarViewController::create();
    // The app's screens sit in containers: the front screen is a descendant of the root.
    navigation = UINavigationController::createWithRootViewController(screen);
    navigation->setNavigationBarHidden(true);
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    alert = LXReaderAlertController::create();
    alert->setTitle("Saved to your notes");
    delegate = std::make_shared<Delegate>();
    alert->setDelegate(delegate);
  }
  void TearDown() override {
    // Takes down a bar that a test left on screen. When the bar is already hidden this does
    // nothing, so tests needn't dismiss it themselves.
    alert->dismissAnimated(false, nullptr);
    advance(1);
    lx_setStatusBarHeight(0);
  }
  // Both steps are needed: moving the clock makes timers and animations due, and pumping the main
  // queue runs their callbacks.
  void advance(double seconds) {
    clock.advance(seconds);
    pumpMainUntilIdle();
  }
  // The constraint that holds the bar's top in its superview.
  Ref<NSLayoutConstraint> topConstraint() {
    // Looks through the superview's constraints, so the bar must have been presented before this
    // is called. Null means that no top constraint starts from the bar.
    for (const Ref<NSLayoutConstraint>& c : alert->alertView()->superview()->constraints())
      if (c->firstItem().view() == alert->alertView() && c->firstAttribute() == NSLayoutAttributeTop) return c;
    return nullptr;
  }

  // Members are built in this order and destroyed in reverse, so the device profile and the clock
  // are in place before the window and controllers exist and go away after them.
  ScopedDeviceProfile profile{"iphone-4.7"};
  ScopedManualClock clock;
  Ref<UIWindow> window;
  Ref<LXBarViewController> screen;
  Ref<UINavigationController> navigation;
  Ref<LXReaderAlertController> alert;
  Ref<Delegate> delegate;
};

TEST_F(LXReaderAlertControllerTest, HangsTenPointsBelowTheFrontScreensBar) {
  // A zero offset asks the controller to look up the front screen's bar and take its height as the
  // offset.
  ASSERT_TRUE(alert->presentInWindow(window, CGSizeZero, true, nullptr));
  EXPECT_EQ(screen->topLayoutGuide()->length(), 20);
  EXPECT_EQ(alert->alertView()->superview(), screen->view());
  EXPECT_EQ(alert->offset().height, 44);
  ASSERT_TRUE(topConstraint());
  // The constant is the offset, a gap of 10 and the status bar: 44 + 10 + 20 = 74.
  EXPECT_EQ(topConstraint()->constant(), 74);
  EXPECT_EQ(alert->alertView()->alpha(), 1);
  advance(0.5);
  window->layoutIfNeeded();
  CGRect frame = alert->alertView()->frame();
  EXPECT_EQ(frame.origin.x, 13);
  EXPECT_EQ(CGRectGetMaxX(frame), 375 - 13);
  EXPECT_EQ(frame.origin.y, 74);
  EXPECT_TRUE(alert->isVisible());
  // A given offset skips the look-up.
  alert->presentInWindow(window, {0, 5}, true, nullptr);
  EXPECT_EQ(topConstraint()->constant(), 5 + 10 + 20);
}

TEST_F(LXReaderAlertControllerTest, AShareSheetInFrontPutsTheBarBeneathIt) {
  auto sheet = std::make_shared<PassThroughSheet>();
  screen->presentViewController(sheet, false);
  advance(1);
  ASSERT_EQ(screen->presentedViewController(), sheet);
  alert->presentInWindow(window, CGSizeZero, true, nullptr);
  // The sheet is in front, but its pass-through marker makes the search skip it, so the bar goes
  // into the view of the screen that presented it.
  EXPECT_EQ(alert->alertView()->superview(), screen->view());
}

TEST_F(LXReaderAlertControllerTest, TimerFiresAfterTheSpringWithOneDismissal) {
  alert->setAutomaticDismissalTimerEnabled(true);
  bool presented = false;
  alert->presentInWindow(window, CGSizeZero, true, [&] { presented = true; });
  // The timer isn't created until the entry spring has completed, so the time spent moving in
  // doesn't shorten the time the bar can be read.
  EXPECT_FALSE(alert->automaticDismissalTimer());
  advance(0.5);
  EXPECT_TRUE(presented);
  ASSERT_TRUE(alert->automaticDismissalTimer());
  // Brackets the interval: 1.49 seconds after the spring the bar still stands, and at 1.49 + 0.02
  // = 1.51 the timer has fired.
  advance(1.49);
  EXPECT_EQ(alert->alertView()->alpha(), 1);
  advance(0.02);  // the fade starts
  // Alpha takes its final value as soon as the fade begins, while isVisible and the delegate wait
  // for the fade to end.
  EXPECT_EQ(alert->alertView()->alpha(), 0);
  EXPECT_TRUE(alert->isVisible());
  EXPECT_EQ(delegate->dismissals, 0);
  advance(0.5);
  EXPECT_FALSE(alert->isVisible());
  // Alpha is back at 1 once the bar is gone, which leaves the view ready to be presented again.
  EXPECT_EQ(alert->alertView()->alpha(), 1);
  EXPECT_EQ(delegate->dismissals, 1);
  advance(5);
  EXPECT_EQ(delegate->dismissals, 1);
}

TEST_F(LXReaderAlertControllerTest, TheDismissButtonFirstInformsOnceAndKillsTheTimer) {
  alert->setAutomaticDismissalTimerEnabled(true);
  alert->presentInWindow(window, CGSizeZero, true, nullptr);
  advance(0.5);
  // Holding the timer here allows its validity to be checked after the controller has dealt with
  // it.
  Ref<NSTimer> timer = alert->automaticDismissalTimer();
  ASSERT_TRUE(timer);
  alert->alertView()->dismissButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_FALSE(timer->isValid());
  advance(0.5);
  // Goes well past the 1.5 seconds at which the timer would have fired; a timer left running could
  // report a second dismissal.
  advance(3);
  EXPECT_EQ(delegate->dismissals, 1);
  EXPECT_FALSE(alert->isVisible());
}

TEST_F(LXReaderAlertControllerTest, HidingAHiddenBarCallsNothingAndAPlainDismissalInformsNoOne) {
  bool called = false;
  // With nothing on screen the completion is dropped, not called at once, so callers can't count
  // on it to run.
  alert->dismissAnimated(true, [&] { called = true; });
  advance(1);
  EXPECT_FALSE(called);
  alert->presentInWindow(window, CGSizeZero, true, nullptr);
  advance(0.5);
  alert->dismissAnimated(true, [&] { called = true; });
  advance(0.5);
  EXPECT_TRUE(called);
  // The delegate hears of dismissals by the timer or the dismiss button, not of one that the
  // caller asked for and can follow by its completion.
  EXPECT_EQ(delegate->dismissals, 0);
}

TEST_F(LXReaderAlertControllerTest, OffsetChangesMoveAVisibleBarAtOnce) {
  alert->setOffset({0, 7});  // hidden: only stored
  EXPECT_EQ(alert->offset().height, 7);
  alert->presentInWindow(window, CGSizeZero, true, nullptr);
  advance(0.5);
  window->layoutIfNeeded();
  double y = alert->alertView()->frame().origin.y;
  alert->setOffset({0, 64});
  window->layoutIfNeeded();
  // The look-up on presenting replaced the stored 7 with 44, so a change to 64 moves the bar by 64
  // - 44 = 20.
  EXPECT_EQ(alert->alertView()->frame().origin.y, y + 20);
  EXPECT_TRUE(alert->alertView()->layer()->animationKeys().empty());
}

TEST_F(LXReaderAlertControllerTest, TapsReachTheDelegateAndStylesMapToTheView) {
  alert->presentInWindow(window, CGSizeZero, true, nullptr);
  advance(0.5);
  window->layoutIfNeeded();
  UITouchDriver fingers(window, clock.clock());
  CGRect frame = alert->alertView()->frame();
  // 30 points in from the left edge is on the bar but well away from the dismiss button on the
  // right.
  fingers.tap({frame.origin.x + 30, CGRectGetMidY(frame)});
  EXPECT_EQ(delegate->clicks, 1);
  EXPECT_EQ(alert->style(), 0u);
  for (uint64_t style : {0, 1, 2}) {
    alert->setStyle(style);
    // Controller and view number their styles in opposite order: 0, 1, 2 here are 2, 1, 0 in the
    // view. Both directions of the mapping are checked, since the getter must undo the setter.
    EXPECT_EQ(alert->alertView()->style(), 2 - style);
    EXPECT_EQ(alert->style(), style);
  }
  alert->setShowsDismissButton(false);
  // The options are bits: 1 shows the dismiss button and 2 makes the bar clickable. Taking them
  // away in turn leaves 2 and then 0.
  EXPECT_EQ(alert->alertView()->options(), 2u);
  alert->setClickable(false);
  EXPECT_EQ(alert->alertView()->options(), 0u);
  EXPECT_DEATH(alert->setStyle(3), "Unrecognized style 3\\.");
}

TEST_F(LXReaderAlertControllerTest, ALoneRootIsTheTargetWithoutLookUp) {
  Ref<UIWindow> other = UIWindow::create();
  auto lone = LXBarViewController::create();
  other->setRootViewController(lone);
  other->makeKeyAndVisible();
  alert->presentInWindow(other, CGSizeZero, true, nullptr);
  EXPECT_EQ(alert->alertView()->superview(), lone->view());
  // No look-up ran, so the zero offset that was passed in stays as it is.
  EXPECT_EQ(alert->offset().height, 0);
}

TEST_F(LXReaderAlertControllerTest, AWindowWithoutRootControllerPresentsNothing) {
  Ref<UIWindow> bare = UIWindow::create();
  EXPECT_FALSE(alert->presentInWindow(bare, CGSizeZero, true, nullptr));
  EXPECT_FALSE(alert->isVisible());
}

// --- One-shot bars ----------------------------------------------------------

bool listed(const LXReaderOneShotAlertController* controller) {
  // Compares by address, so the pointer is never dereferenced.
  for (const auto& c : LXReaderOneShotAlertController::oneShotAlertControllers())
    if (c.get() == controller) return true;
  return false;
}

TEST_F(LXReaderAlertControllerTest, AnUnreferencedInformationalBarLivesUntilItsTimer) {
  Weak<LXReaderOneShotAlertController> weak;
  {
    // The scope drops the test's strong reference at its end; from then on the static list has to
    // keep the bar alive.
    Ref<LXReaderOneShotAlertController> info = LXReaderOneShotAlertController::informationalOneShotAlertController();
    EXPECT_EQ(info->style(), 0u);
    EXPECT_FALSE(info->showsDismissButton());
    EXPECT_TRUE(info->isAutomaticDismissalTimerEnabled());
    EXPECT_EQ(info->titleTextAlignment(), NSTextAlignmentCenter);
    info->setTitle("Copied");
    info->presentInWindow(window, CGSizeZero, true, nullptr);
    info->presentInWindow(window, CGSizeZero, true, nullptr);  // two presentations, one entry
    EXPECT_EQ(LXReaderOneShotAlertController::oneShotAlertControllers().size(), 1u);
    weak = info;
  }
  advance(0.5);
  ASSERT_FALSE(weak.expired());
  EXPECT_TRUE(listed(weak.lock().get()));
  advance(1.5);  // the timer fires, the fade begins
  EXPECT_FALSE(weak.expired());
  // Moves the clock without the fixture's pump, so that the loop below can run one turn at a time.
  // It stops when the bar is released or when a turn finds nothing to do, so a leaked bar fails
  // the check and doesn't hang.
  clock.advance(0.5);
  // The fade's completion runs on one turn, the release on the next.
  while (!weak.expired() && RunLoop::main()->runOnce(kRunLoopDefaultMode)) {
  }
  EXPECT_TRUE(weak.expired());
  EXPECT_TRUE(LXReaderOneShotAlertController::oneShotAlertControllers().empty());
}

TEST_F(LXReaderAlertControllerTest, AnActivityTapRunsTheBlockBeforeTheFadeEnds) {
  int runs = 0;
  Ref<LXReaderOneShotAlertController> activity =
      LXReaderOneShotAlertController::activityOneShotAlertControllerWithBlock([&] { ++runs; });
  EXPECT_EQ(activity->style(), 2u);
  EXPECT_TRUE(activity->showsDismissButton());
  EXPECT_FALSE(activity->isAutomaticDismissalTimerEnabled());
  activity->setTitle("Added to the shelf: open it");
  activity->presentInWindow(window, CGSizeZero, true, nullptr);
  advance(0.5);
  window->layoutIfNeeded();
  UITouchDriver fingers(window, clock.clock());
  CGRect frame = activity->alertView()->frame();
  fingers.tap({frame.origin.x + 30, CGRectGetMidY(frame)});
  // The block runs at the tap and doesn't wait for the fade, so it may find the bar still visible
  // and still listed.
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(activity->isVisible());  // still fading
  advance(0.6);
  EXPECT_FALSE(activity->isVisible());
  EXPECT_FALSE(listed(activity.get()));

  // Closed with its dismiss button: no block.
  activity->presentInWindow(window, CGSizeZero, true, nullptr);
  advance(0.5);
  activity->alertView()->dismissButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  advance(0.6);
  EXPECT_EQ(runs, 1);
  EXPECT_FALSE(activity->isVisible());
}

}  // namespace
