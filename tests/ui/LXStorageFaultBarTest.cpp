/*
 * Checks the bar that tells the user something could not be stored. Unlike the one-shot bars it
 * stays until its dismiss button is used, and it moves to whichever screen is in front when its
 * own goes away. One shared controller carries it, together with the text still owed to the user,
 * so the fixture dismisses it before taking the root screen down.
 */
#include "ui/alerts/LXStorageFaultBar.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIViewController.h"
#include "tests/support/ScopedMainBundleLanguage.h"
#include "ui/ZKKitInstall.h"
#include "ui/alerts/LXSimpleProgressHUD.h"

namespace {

class LXStorageFaultBarTest : public ::testing::Test {
 public:
  void SetUp() override {
    ZKKitInstall();
    window = UIWindow::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
  }
  void TearDown() override {
    LXStorageFaultBar::dismiss();
    LXSimpleProgressHUD::dismiss();
    advance(2);
    window->setRootViewController(nullptr);
  }
  // Walks the clock in steps of 0.05 and drains the main queue after each, so timers and fades
  // that start one another run in turn within a single call. advance(0.25), for example, takes
  // about five steps.
  void advance(double seconds) {
    for (double t = 0; t < seconds; t += 0.05) {
      clock.advance(0.05);
      pumpMainUntilIdle();
    }
  }
  static const Ref<LXReaderAlertController>& bar() { return LXStorageFaultBar::controller(); }
  // All three conditions are needed: the bar can hang in a screen's view that has left the window,
  // or still be attached while its alpha is already 0.
  bool shownOver(const Ref<UIViewController>& screen) const {
    return bar()->alertView()->superview() == screen->view() && bar()->alertView()->window() == window.get() &&
           bar()->alertView()->alpha() > 0;
  }

  ScopedDeviceProfile profile{"iphone-4.7"};
  ScopedManualClock clock;
  Ref<UIViewController> root = std::make_shared<UIViewController>();
  Ref<UIWindow> window;
};

TEST_F(LXStorageFaultBarTest, StaysUntilTheUserDismissesItAndShowsAgainAtTheNextRefusal) {
  LXStorageFaultBar::tell("the disk is full: the note could not be saved");
  advance(1);
  EXPECT_TRUE(shownOver(root));
  EXPECT_TRUE(bar()->showsDismissButton());
  // Longer than any bar that leaves by itself, and through the HUD's own bars.
  LXSimpleProgressHUD::showErrorWithStatus("another thing failed", ZKThemeStyleLight);
  // This dismiss fades the HUD's own bars and must leave the storage bar and its owed text alone.
  LXSimpleProgressHUD::dismiss();
  advance(10);
  EXPECT_TRUE(shownOver(root));
  EXPECT_EQ(LXStorageFaultBar::owedText(), "the disk is full: the note could not be saved");

  bar()->readerAlertViewDidClickDismissButton(*bar()->alertView());
  advance(1);
  // Only the user's dismissal clears the owed text; a later tell then starts over with its own
  // title.
  EXPECT_FALSE(bar()->isVisible());
  EXPECT_EQ(LXStorageFaultBar::owedText(), "");

  LXStorageFaultBar::tell("the disk is full: the underline could not be saved");
  advance(1);
  EXPECT_TRUE(shownOver(root));
  EXPECT_EQ(bar()->title(), "the disk is full: the underline could not be saved");
}

TEST_F(LXStorageFaultBarTest, FollowsTheScreenInFrontWhenTheScreenItWasOnGoes) {
  Ref<UIViewController> sheet = std::make_shared<UIViewController>();
  root->presentViewController(sheet, false);
  advance(1);
  LXStorageFaultBar::tell("the storage cannot be written: the note could not be saved");
  advance(1);
  EXPECT_TRUE(shownOver(sheet));
  sheet->dismissViewControllerAnimated(true, nullptr);
  advance(2);
  EXPECT_TRUE(shownOver(root));

  // With no screen at all it waits, and comes back over the next one.
  window->setRootViewController(nullptr);
  advance(1);
  EXPECT_FALSE(bar()->alertView()->window());
  Ref<UIViewController> next = std::make_shared<UIViewController>();
  window->setRootViewController(next);
  // Within the time the bar keeps trying for a screen in front.
  for (int step = 0; step < 40 && !shownOver(next); ++step) advance(0.25);
  // The loop gives up after 40 rounds of 0.25, ten seconds in all, and stops early once the bar is
  // up.
  EXPECT_TRUE(shownOver(next));
}

// The text is the cause, a colon and what was not kept. With no fault the cause and the colon both
// drop out and the second part stands alone.
TEST_F(LXStorageFaultBarTest, NamesTheCauseInTheStoragesWordsThenWhatWasNotKept) {
  struct Case {
    StorageFault fault;
    const char* english;
    const char* chinese;
  } cases[] = {
      {StorageFault::diskFull, "the disk is full: the bookmark could not be added", "存储空间已满：书签未能添加"},
      {StorageFault::notWritable, "the storage cannot be written: the bookmark could not be added",
       "存储无法写入：书签未能添加"},
      {StorageFault::busy, "another process holds the storage: the bookmark could not be added",
       "存储正被其他程序占用：书签未能添加"},
      {StorageFault::none, "the bookmark could not be added", "书签未能添加"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.english);
    EXPECT_EQ(LXStorageFaultBar::unsavedText(c.fault, "the bookmark could not be added"), c.english);
  }
  // Stays in force until the end of the test, so the English cases have to run before it. The
  // argument remains English and comes back translated.
  ScopedMainBundleLanguage chinese("zh_CN.UTF-8");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.chinese);
    EXPECT_EQ(LXStorageFaultBar::unsavedText(c.fault, "the bookmark could not be added"), c.chinese);
  }
}

}  // namespace
