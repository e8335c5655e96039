// The introduction overlay: shown once, three sections of 30/40/30 %, the
// theme's colours, and a tap that fades it away for good.
#include "reader/screen/LXExtendedReaderIntroductionView.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// Puts a plain view in a 375 × 667 window to play the reader and lets each test present the
// overlay on it. Two things decide whether an overlay appears: the stored default, which outlives
// a view, and the weak reference, which holds only while an overlay is alive.
class IntroductionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The default is shared by the whole process, so a value left by an earlier test would keep
    // the overlay from appearing.
    NSUserDefaults::standardUserDefaults()->removeObjectForKey(LXExtendedReaderIntroductionView::kPresentedDefaultsKey);
    window->makeKeyAndVisible();
    reader->setFrame(window->bounds());
    window->addSubview(reader);
  }
  void TearDown() override {
    NSUserDefaults::standardUserDefaults()->removeObjectForKey(LXExtendedReaderIntroductionView::kPresentedDefaultsKey);
    // Work still queued on the main queue runs here, while the window and the views exist, instead
    // of in the next test.
    pumpMainUntilIdle();
  }
  size_t overlays() const {
    size_t n = 0;
    // Looks at direct subviews only; a view of another class casts to null and adds 0.
    for (const Ref<UIView>& v : reader->subviews()) n += dynamic_cast<LXExtendedReaderIntroductionView*>(v.get()) != nullptr;
    return n;
  }
  bool presented() const {
    return NSUserDefaults::standardUserDefaults()->boolForKey(LXExtendedReaderIntroductionView::kPresentedDefaultsKey);
  }

  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 375, 667));
  Ref<UIView> reader = UIView::create();
  // Weak, so it doesn't keep the overlay alive: once the view tree and the test let go, it
  // expires.
  Weak<LXExtendedReaderIntroductionView> introduction;
  // Built from the window and the clock, so it has to be declared after both; members are
  // initialised in order of declaration, before SetUp runs.
  UITouchDriver driver{window, clock.clock()};
};

TEST_F(IntroductionTest, ShownOnceOverTheWholeViewInSectionsOfThirtyFortyThirty) {
  // With another subview already there, being last in the list shows that the overlay goes on top.
  reader->addSubview(UIView::create());
  Ref<LXExtendedReaderIntroductionView> overlay = LXExtendedReaderIntroductionView::presentIfNeeded(*reader, 0, introduction);
  ASSERT_TRUE(overlay);
  EXPECT_EQ(reader->subviews().back(), overlay);
  // A second session while it is on screen adds none.
  EXPECT_FALSE(LXExtendedReaderIntroductionView::presentIfNeeded(*reader, 0, introduction));
  EXPECT_EQ(overlays(), 1u);
  window->layoutIfNeeded();
  EXPECT_EQ(overlay->frame(), reader->bounds());
  // 375 × 0.3 = 112.5 and 375 × 0.4 = 150, so the right section starts at 112.5 + 150 = 262.5. The
  // halves are kept, not rounded.
  EXPECT_DOUBLE_EQ(overlay->leftSection()->frame().size.width, 112.5);
  EXPECT_DOUBLE_EQ(overlay->centerSection()->frame().size.width, 150);
  EXPECT_DOUBLE_EQ(overlay->rightSection()->frame().size.width, 112.5);
  EXPECT_DOUBLE_EQ(overlay->rightSection()->frame().origin.x, 262.5);
  EXPECT_EQ(overlay->centerSection()->frame().size.height, 667);

  // Title over summary, 4 pt apart, the pair centred.
  const auto& center = *overlay->centerSection();
  const CGRect title = center.titleLabel()->frame(), summary = center.summaryLabel()->frame();
  EXPECT_EQ(center.titleLabel()->text(), "Tap here");
  EXPECT_EQ(center.summaryLabel()->text(), "Show menu");
  EXPECT_EQ(overlay->leftSection()->summaryLabel()->text(), "Page back");
  EXPECT_EQ(overlay->rightSection()->summaryLabel()->text(), "Next page");
  EXPECT_EQ(center.titleLabel()->font()->fontName(), zk_systemFontOfSize(15)->fontName());
  EXPECT_EQ(center.titleLabel()->font()->pointSize(), 15);
  EXPECT_EQ(center.summaryLabel()->font()->fontName(), zk_boldSystemFontOfSize(16)->fontName());
  EXPECT_EQ(center.summaryLabel()->font()->pointSize(), 16);
  EXPECT_DOUBLE_EQ(CGRectGetMinY(summary) - CGRectGetMaxY(title), 4);
  // The space above the title has to match the space below the summary in the 667-point section.
  // Label frames are relative to their section, hence 75, half of 150, as the middle below.
  EXPECT_NEAR(CGRectGetMinY(title), 667 - CGRectGetMaxY(summary), 0.5);
  EXPECT_NEAR(CGRectGetMidX(title), 75, 0.5);  // label widths are whole pixels

  // Gone once released by the view: the next session would present again.
  overlay->removeFromSuperview();
  // The test's own strong reference has to go as well, or the weak one wouldn't expire.
  overlay.reset();
  EXPECT_TRUE(introduction.expired());
}

TEST_F(IntroductionTest, NothingOnceShown) {
  NSUserDefaults::standardUserDefaults()->setBool(true, LXExtendedReaderIntroductionView::kPresentedDefaultsKey);
  EXPECT_FALSE(LXExtendedReaderIntroductionView::shouldPresentIntroductionView());
  EXPECT_FALSE(LXExtendedReaderIntroductionView::presentIfNeeded(*reader, 0, introduction));
  EXPECT_EQ(overlays(), 0u);
}

TEST_F(IntroductionTest, ColouredByTheTheme) {
  struct Case {
    uint64_t theme;
    double sideWhite, sideAlpha, centerWhite, centerAlpha;
  } cases[] = {{0, 17 / 255.0, 0.95, 17 / 255.0, 0.92}, {1, 0, 0.7, 0, 0.5}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.theme);
    // A fresh weak reference for each theme, so that no overlay from the round before counts as
    // being on screen.
    Weak<LXExtendedReaderIntroductionView> held;
    Ref<LXExtendedReaderIntroductionView> overlay = LXExtendedReaderIntroductionView::presentIfNeeded(*reader, c.theme, held);
    ASSERT_TRUE(overlay);
    const CGColor side = overlay->leftSection()->backgroundColor()->CGColor();
    EXPECT_NEAR(side.red, c.sideWhite, 1e-9);
    EXPECT_NEAR(side.alpha, c.sideAlpha, 1e-9);
    // Compares the references, so both side sections must hold the same colour object.
    EXPECT_EQ(overlay->rightSection()->backgroundColor(), overlay->leftSection()->backgroundColor());
    const CGColor center = overlay->centerSection()->backgroundColor()->CGColor();
    EXPECT_NEAR(center.blue, c.centerWhite, 1e-9);
    EXPECT_NEAR(center.alpha, c.centerAlpha, 1e-9);
    EXPECT_NEAR(overlay->rightSection()->titleLabel()->textColor()->CGColor().green, 149 / 255.0, 1e-9);
    EXPECT_NEAR(overlay->centerSection()->summaryLabel()->textColor()->CGColor().red, 149 / 255.0, 1e-9);
    overlay->removeFromSuperview();
  }
}

TEST_F(IntroductionTest, TheSameColourIsNotAppliedAgain) {
  Ref<LXExtendedReaderIntroductionView> overlay = LXExtendedReaderIntroductionView::initWithFrame(CGRectZero);
  Ref<UIColor> red = UIColor::redColor(), blue = UIColor::blueColor();
  overlay->setLeftAndRightSectionBackgroundColor(red);
  // Blue is set behind the overlay's back as a marker. If it survives the second red call, the
  // setter compared red with the colour it was last given, not with the section's present one, and
  // skipped the work.
  overlay->leftSection()->setBackgroundColor(blue);
  overlay->setLeftAndRightSectionBackgroundColor(red);
  EXPECT_EQ(overlay->leftSection()->backgroundColor(), blue);
  Ref<UIColor> green = UIColor::greenColor();
  overlay->setLeftAndRightSectionBackgroundColor(green);
  EXPECT_EQ(overlay->leftSection()->backgroundColor(), green);
  EXPECT_EQ(overlay->rightSection()->backgroundColor(), green);

  overlay->setCenterSectionTextColor(red);
  // Only the title is marked, so afterwards it stays blue while the summary keeps the red of the
  // first call.
  overlay->centerSection()->titleLabel()->setTextColor(blue);
  overlay->setCenterSectionTextColor(red);
  EXPECT_EQ(overlay->centerSection()->titleLabel()->textColor(), blue);
  EXPECT_EQ(overlay->centerSection()->summaryLabel()->textColor(), red);
}

TEST_F(IntroductionTest, ATapFadesItOutThenRemovesItForGood) {
  Ref<LXExtendedReaderIntroductionView> overlay = LXExtendedReaderIntroductionView::presentIfNeeded(*reader, 0, introduction);
  ASSERT_TRUE(overlay);
  window->layoutIfNeeded();
  // x = 300 lies in the right section, which starts at 262.5; the interrupted fade below is
  // started from the left one.
  driver.tap({300, 300});
  driver.wait(0.2);
  EXPECT_EQ(overlay->superview().get(), reader.get());
  // The default is written when the fade ends, not at the tap: after 0.2 s the overlay is still
  // attached and nothing is stored, after 0.4 s it is gone and recorded.
  EXPECT_FALSE(presented());
  driver.wait(0.2);
  EXPECT_FALSE(overlay->superview());
  EXPECT_TRUE(presented());
  overlay.reset();
  EXPECT_TRUE(introduction.expired());
  // The weak reference has expired by now, so only the stored default can refuse this one.
  EXPECT_FALSE(LXExtendedReaderIntroductionView::presentIfNeeded(*reader, 0, introduction));
}

TEST_F(IntroductionTest, AnInterruptedFadeLeavesItAndTheDefault) {
  Ref<LXExtendedReaderIntroductionView> overlay = LXExtendedReaderIntroductionView::presentIfNeeded(*reader, 0, introduction);
  ASSERT_TRUE(overlay);
  window->layoutIfNeeded();
  driver.tap({100, 100});
  driver.wait(0.1);
  // Removing the animations ends the fade unfinished, and an unfinished fade must neither remove
  // the overlay nor store the default. The one-second wait that follows is well past the 0.4 s by
  // which a full fade is over.
  overlay->layer()->removeAllAnimations();
  driver.wait(1);
  EXPECT_EQ(overlay->superview().get(), reader.get());
  EXPECT_FALSE(presented());
}

}  // namespace
