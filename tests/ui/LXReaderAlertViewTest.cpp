/*
 * Tests the alert bar's view by itself, placed in a window by constraints like those its presenter
 * uses. Style and options are checked through the colours and visibility of the subviews, touches
 * through a driver that presses, moves, lifts and cancels, and layout through the frames that
 * follow from the title. The window must be laid out before a frame is read or a touch is aimed,
 * because the bar's height comes from its text.
 */
#include "ui/alerts/LXReaderAlertView.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "ui/controls/LXReaderButton.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

class RecordingAlertViewDelegate : public LXReaderAlertViewDelegate {
 public:
  void readerAlertViewDidClickDismissButton(LXReaderAlertView&) override { ++dismissClicks; }
  void readerAlertViewDidClick(LXReaderAlertView&) override { ++clicks; }
  int clicks = 0;
  int dismissClicks = 0;
};

class LXReaderAlertViewTest : public ::testing::Test {
 public:
  void SetUp() override {
    window = UIWindow::create();
    window->makeKeyAndVisible();
    bar = LXReaderAlertView::create();
    // The constraints below place the bar; left on, the translated autoresizing mask would add
    // constraints of its own that compete with them.
    bar->setTranslatesAutoresizingMaskIntoConstraints(false);
    window->addSubview(bar);
    // As the presenter places it: 13 in from the sides, below the top.
    zk_activateConstraints({
        zk_leadingAnchor(*bar)->constraintEqualToAnchor(zk_leadingAnchor(*window), 13),
        zk_trailingAnchor(*bar)->constraintEqualToAnchor(zk_trailingAnchor(*window), -13),
        zk_topAnchor(*bar)->constraintEqualToAnchor(zk_topAnchor(*window), 74),
    });
    delegate = std::make_shared<RecordingAlertViewDelegate>();
    bar->setDelegate(delegate);
  }
  // Runs what is still queued on the main queue while the window, bar and clock exist; the members
  // are destroyed after TearDown.
  void TearDown() override { pumpMainUntilIdle(); }

  ScopedDeviceProfile profile{"iphone-4.7"};
  ScopedManualClock clock;
  Ref<UIWindow> window;
  Ref<LXReaderAlertView> bar;
  Ref<RecordingAlertViewDelegate> delegate;
};

TEST_F(LXReaderAlertViewTest, NewBarIsGreenWithItsDismissButton) {
  bar->setTitle("Saved");
  window->layoutIfNeeded();
  EXPECT_EQ(bar->style(), 0u);
  EXPECT_EQ(bar->options(), 3u);
  EXPECT_TRUE(UIColorsEqual(bar->backgroundColor(), zk_greenColor()->colorWithAlphaComponent(0.95)));
  EXPECT_TRUE(UIColorsEqual(bar->titleLabel()->textColor(), zk_whiteColor()));
  EXPECT_FALSE(bar->dismissButton()->isHidden());
  EXPECT_FALSE(bar->verticalSeparator()->isHidden());
  EXPECT_EQ(bar->dismissButton()->frame().size.width, 10);  // the width of "ic_close_s"
  // 15 from the right on the 4.7-inch phone.
  EXPECT_NEAR(CGRectGetMaxX(bar->dismissButton()->frame()), bar->bounds().size.width - 15, 0.5);
  // A radius of half the height turns the ends into semicircles, so it has to follow the height
  // when the title wraps.
  EXPECT_EQ(bar->layer()->cornerRadius(), bar->bounds().size.height / 2);
  Ref<UIColor> before = bar->backgroundColor();
  bar->setStyle(0);
  // Compares the colour objects themselves, unlike the UIColorsEqual checks: setting the current
  // style again must not build a new colour.
  EXPECT_EQ(bar->backgroundColor(), before);  // nothing re-applied
  struct Case {
    uint64_t style;
    Ref<UIColor> background, foreground;
  } cases[] = {{1, zk_whiteColor(), zk_blackColor()}, {2, zk_blackColor(), zk_lightGrayColor()}};
  for (const Case& c : cases) {
    // The title and the button's glyph share the foreground colour, and the background keeps an
    // alpha of 0.95 in these styles too.
    bar->setStyle(c.style);
    EXPECT_TRUE(UIColorsEqual(bar->backgroundColor(), c.background->colorWithAlphaComponent(0.95)));
    EXPECT_TRUE(UIColorsEqual(bar->titleLabel()->textColor(), c.foreground));
    EXPECT_TRUE(UIColorsEqual(bar->dismissButton()->foregroundColorForState(UIControlStateNormal), c.foreground));
  }
  // Bit 1 is gone while bit 2 stays. The separator goes with the button it sets apart.
  bar->setOptions(2);
  EXPECT_TRUE(bar->dismissButton()->isHidden());
  EXPECT_TRUE(bar->verticalSeparator()->isHidden());
}

TEST_F(LXReaderAlertViewTest, TouchDarkensAndLiftingInsideReportsOnce) {
  bar->setTitle("Tap me");
  window->layoutIfNeeded();
  Ref<UIColor> normal = bar->backgroundColor();
  CGRect frame = bar->frame();
  CGPoint inside{CGRectGetMinX(frame) + 40, CGRectGetMidY(frame)};
  UITouchDriver fingers(window, clock.clock());
  fingers.down({inside});
  EXPECT_TRUE(bar->isHighlighted());
  double h0, s0, b0, a0, h1, s1, b1, a1;
  normal->getHue(&h0, &s0, &b0, &a0);
  bar->backgroundColor()->getHue(&h1, &s1, &b1, &a1);
  // Highlighting multiplies the brightness by 0.85 and leaves the alpha at 0.95, so the bar gets
  // darker but no more opaque.
  EXPECT_NEAR(b1, b0 * 0.85, 1e-9);
  EXPECT_NEAR(a1, 0.95, 1e-9);
  fingers.lift();
  EXPECT_FALSE(bar->isHighlighted());
  EXPECT_TRUE(UIColorsEqual(bar->backgroundColor(), normal));
  EXPECT_EQ(delegate->clicks, 1);

  // Lifting outside, or a cancel, only restores the colour.
  fingers.down({inside});
  // Ends 100 points below the bar, so the lift falls outside and must not count as a click.
  fingers.move({{inside.x, CGRectGetMaxY(frame) + 100}});
  fingers.lift();
  fingers.down({inside});
  fingers.cancel();
  EXPECT_FALSE(bar->isHighlighted());
  EXPECT_EQ(delegate->clicks, 1);
  EXPECT_EQ(delegate->dismissClicks, 0);

  // The button's frame is in the bar's coordinates, so the bar's own x is added to get a point in
  // the window.
  fingers.tap({CGRectGetMidX(bar->dismissButton()->frame()) + frame.origin.x, CGRectGetMidY(frame)});
  EXPECT_EQ(delegate->dismissClicks, 1);
  EXPECT_EQ(delegate->clicks, 1);
}

TEST_F(LXReaderAlertViewTest, ADelegateThatAnswersNothingReceivesNothing) {
  // The base class can be used as it is, with methods that do nothing. The test has no
  // expectations: it passes if neither this delegate nor the null one below causes a crash.
  auto silent = std::make_shared<LXReaderAlertViewDelegate>();
  bar->setDelegate(silent);
  window->layoutIfNeeded();
  UITouchDriver fingers(window, clock.clock());
  fingers.tap({CGRectGetMinX(bar->frame()) + 40, CGRectGetMidY(bar->frame())});
  bar->dismissButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  bar->setDelegate(nullptr);
  bar->dismissButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
}

TEST_F(LXReaderAlertViewTest, WithoutImageAndButtonTheTitleSpansTheStraightPart) {
  bar->setTitle("Short");
  bar->setOptions(0);
  window->layoutIfNeeded();
  CGRect b = bar->bounds(), title = bar->titleLabel()->frame();
  // The ends curve over half the height on each side, so the title may use the width from half to
  // width - half.
  double half = b.size.height / 2;
  EXPECT_DOUBLE_EQ(title.origin.x, half);
  EXPECT_DOUBLE_EQ(CGRectGetMaxX(title), b.size.width - half);
}

TEST_F(LXReaderAlertViewTest, LongTitlesMakeTheBarTheirHeightPlusFourteen) {
  bar->setTitle("One line");
  window->layoutIfNeeded();
  double oneLine = bar->titleLabel()->frame().size.height;
  EXPECT_DOUBLE_EQ(bar->bounds().size.height, oneLine + 14);
  std::string long_;
  while (long_.size() < 100000) long_ += "synced ";
  // Covers a forced line break and a text of 100000 characters or more that has to wrap; in both
  // the bar grows with the label and doesn't cut it off.
  for (const std::string& title : {std::string("Your notes are saved.\nThey sync when you are back online."), long_}) {
    bar->setTitle(title);
    window->layoutIfNeeded();
    double height = bar->titleLabel()->frame().size.height;
    EXPECT_GT(height, oneLine * 1.5);
    EXPECT_DOUBLE_EQ(bar->bounds().size.height, height + 14);
    // The 14 extra points are split evenly, 7 above the title and 7 below.
    EXPECT_DOUBLE_EQ(bar->titleLabel()->frame().origin.y, 7);
  }
}

// googletest runs suites whose name ends in DeathTest before the others. This one needs no window,
// so it stays outside the fixture.
TEST(LXReaderAlertViewDeathTest, UnknownStylesStop) {
  auto bar = LXReaderAlertView::create();
  EXPECT_DEATH(bar->setStyle(3), "Unrecognized style 3\\.");
}

}  // namespace
