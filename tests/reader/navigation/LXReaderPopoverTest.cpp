/*
 * Tests the popover that places itself next to a source rectangle, draws its outline with an arrow
 * and fades in and out. The fixture puts a popover over a page of 375 by 667 points and drives the
 * fades with a manual clock, so nothing depends on real time. A fade moves on only when the clock
 * is advanced, and its completion is seen after the main queue has been pumped; finishFades does
 * both.
 */
#include "reader/navigation/LXReaderPopover.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIAppearance.h"
#include "platform/uikit/UIWindow.h"

namespace {

constexpr uint64_t kUp = UIPopoverArrowDirectionUp;
constexpr uint64_t kDown = UIPopoverArrowDirectionDown;

class PopoverTest : public ::testing::Test {
 public:
  // The side margins of 13 are what keeps the popover off the page's edges in the placement cases,
  // and the size of 200 by 57 becomes 67 high with its arrow.
  void SetUp() override {
    window->makeKeyAndVisible();
    window->addSubview(page);
    popover->setContentSize({200, 57});
    popover->setLayoutMargins({0, 13, 0, 13});
  }
  // The popover is dismissed and the queue emptied while clock and window still exist, so no
  // completion is left to run after the test's locals are gone.
  void TearDown() override {
    popover->dismissAnimated(false);
    finishFades();
  }
  // One second is longer than a fade, which is over within 0.25 seconds.
  void finishFades() {
    clock.advance(1);
    pumpMainUntilIdle();
  }
  void present(CGRect source, std::function<void()> completion = nullptr) {
    popover->presentFromRect(source, page, true, std::move(completion));
  }

  ScopedDeviceProfile phone{"iphone-4.7"};
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 375, 667));
  Ref<UIView> page = UIView::create(CGRectMake(0, 0, 375, 667));
  Ref<LXReaderPopover> popover = LXReaderPopover::create();
};

// Presents one popover for each case in turn without dismissing it in between, so presenting again
// while visible has to place it anew.
TEST_F(PopoverTest, PlacesItselfAboveOrBelowTheSourceInsideTheUsableArea) {
  struct Case {
    const char* what;
    CGRect source;
    bool overlaps;
    UIEdgeInsets insets;
    CGRect frame;
    uint64_t arrow;
    double offset;
    double contentHeight;
  };
  // Above the source, y is 300 - 67 = 233, and x centres 200 points on 140, giving 40. At the left
  // edge the centre moves from 10 to 113, so the arrow offset is 10 - 113 = -103. The usable area
  // starts at y 20: a source from 60 to 627 leaves 40 points on both sides, a tie, and 40 less the
  // arrow's 10 leaves 30 for content.
  const Case cases[] = {
      {"room above: above, arrow down", {100, 300, 80, 20}, true, {}, {40, 233, 200, 67}, kDown, 0, 57},
      {"no room above: below, arrow up", {100, 40, 80, 20}, true, {}, {40, 60, 200, 67}, kUp, 0, 57},
      {"at the left edge: pushed right", {0, 300, 20, 20}, true, {}, {13, 233, 200, 67}, kDown, -103, 57},
      {"at the right edge: pushed left", {355, 300, 20, 20}, true, {}, {162, 233, 200, 67}, kDown, 103, 57},
      {"no room, overlapping: above, tip 40 over the bottom", {100, 60, 80, 560}, true, {}, {40, 513, 200, 67},
       kDown, 0, 57},
      {"no room, shrinking: the larger side below", {100, 60, 80, 560}, false, {}, {40, 620, 200, 47}, kUp, 0, 37},
      {"no room, shrinking: a tie goes above", {100, 60, 80, 567}, false, {}, {40, 20, 200, 40}, kDown, 0, 30},
      {"insets larger than the room: no content", {100, 60, 80, 567}, false, {20, 0, 20, 0}, {40, 10, 200, 50},
       kDown, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Shrinking writes the reduced height back to contentSize, so each case has to start again
    // from the full size.
    popover->setContentSize({200, 57});
    popover->setContentInsets(c.insets);
    popover->setLayoutOptions(c.overlaps ? LXReaderPopoverLayoutOptionOverlapsSourceRect : 0);
    present(c.source);
    EXPECT_EQ(popover->frame(), c.frame);
    EXPECT_EQ(popover->arrowDirection(), c.arrow);
    EXPECT_EQ(popover->arrowOffset(), c.offset);
    EXPECT_EQ(popover->contentSize().height, c.contentHeight);
    EXPECT_EQ(popover->sourceRect(), c.source);
    EXPECT_EQ(popover->superview().get(), window.get());
    finishFades();
  }
}

TEST_F(PopoverTest, ClassDefaultsArriveWithTheWindowAndASubclassOrAnInstanceSettingWins) {
  // The height is still 0 because class defaults are applied when the popover enters a window,
  // which present brings about.
  EXPECT_EQ(popover->arrowHeight(), 0);  // not in a window yet
  present({100, 300, 80, 20});
  EXPECT_EQ(popover->arrowBase(), 20);
  EXPECT_EQ(popover->arrowHeight(), 10);
  // The value 3 is the up and down directions combined.
  EXPECT_EQ(popover->permittedArrowDirections(), 3u);
  EXPECT_EQ(popover->layoutOptions(), LXReaderPopoverLayoutOptionOverlapsSourceRect);
  EXPECT_EQ(popover->backgroundColor(), nullptr);
  EXPECT_EQ(popover->shadowColor(), nullptr);

  // A class local to this test, so the appearance value registered for it reaches no other
  // popover.
  class Taller : public LXReaderPopover {
   public:
    static Ref<Taller> create() { return make<Taller>(); }
  };
  UIAppearance<Taller>::appearance().set("arrowHeight", &LXReaderPopover::setArrowHeight, 12.0);
  Ref<Taller> taller = Taller::create();
  Ref<Taller> own = Taller::create();
  own->setArrowHeight(5);
  window->addSubview(taller);
  window->addSubview(own);
  EXPECT_EQ(taller->arrowHeight(), 12);
  // The subclass replaces only the arrow height; the base of 20 still comes from the parent
  // class's defaults.
  EXPECT_EQ(taller->arrowBase(), 20);
  EXPECT_EQ(own->arrowHeight(), 5);
}

TEST_F(PopoverTest, TheOutlineLiesInsideTheBorderAndTheArrowKeepsClearOfRoundedCorners) {
  popover->setBorderWidth(2);
  present({100, 300, 80, 20});
  popover->layoutIfNeeded();
  CGRect box = popover->shapeLayer().path()->boundingBox();
  // A border of 2 is centred on the path, so the path is inset by 1 on each side: 200 becomes 198,
  // and 57 + 10 becomes 65.
  EXPECT_EQ(box, CGRectMake(1, 1, 198, 65));  // the body, then the arrow 10 below it
  EXPECT_EQ(popover->contentView()->frame(), CGRectMake(0, 0, 200, 57));
  EXPECT_EQ(popover->layer()->shadowPath(), popover->shapeLayer().path());

  // An offset far to the left: the arrow's tip stops where the corner's curve
  // ends, or at the very edge when the corner is square.
  auto tipX = [&] {
    popover->layoutIfNeeded();
    double lowest = -1, x = 0;
    for (const auto& element : popover->shapeLayer().path()->elements()) {
      for (int i = 0; i < 3; ++i) {
        if (element.points[i].y > lowest) {
          lowest = element.points[i].y;
          x = element.points[i].x;
        }
      }
    }
    return x;
  };
  popover->setBorderWidth(0);
  popover->setArrowOffset(-500);
  popover->setRoundedCorners(~uint64_t{0});
  popover->setCornerRadius(4);
  // The radius of 4 plus half the arrow's base of 20 keeps the arrow's near foot off the curve.
  EXPECT_DOUBLE_EQ(tipX(), 4 + 10);
  popover->setCornerRadius(0);
  // With square corners the offset is applied in full: the middle at 100 less 500 is -400.
  EXPECT_DOUBLE_EQ(tipX(), 100 - 10 - 500 + 10);
  popover->setCornerRadius(4);
  // Only the corners on the arrow's side hold it back, so a rounded top corner makes no difference
  // to an arrow at the bottom.
  popover->setRoundedCorners(UIRectCornerTopLeft);  // the bottom corners are square
  EXPECT_DOUBLE_EQ(tipX(), 100 - 10 - 500 + 10);
}

TEST_F(PopoverTest, FadesCallTheirCompletionOnlyWhenTheyFinish) {
  int presented = 0, dismissed = 0;
  present({100, 300, 80, 20}, [&] { ++presented; });
  // The alpha reads 1 as soon as the fade starts, so it says nothing about whether the fade has
  // finished.
  EXPECT_EQ(popover->alpha(), 1);
  clock.advance(0.2);
  pumpMainUntilIdle();
  // Checked at 0.2 and again at 0.25 seconds, which brackets the end of the fade.
  EXPECT_EQ(presented, 0);
  clock.advance(0.05);
  pumpMainUntilIdle();
  EXPECT_EQ(presented, 1);
  finishFades();
  EXPECT_EQ(presented, 1);

  // Presenting again in mid fade-in: moved, the first completion never runs.
  int first = 0, second = 0;
  present({100, 300, 80, 20}, [&] { ++first; });
  clock.advance(0.1);
  pumpMainUntilIdle();
  present({100, 40, 80, 20}, [&] { ++second; });
  finishFades();
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  EXPECT_EQ(popover->frame().origin.y, 60);

  // Presenting in mid fade-out: visible, the fade-out's completion never runs.
  popover->dismissAnimated(true, [&] { ++dismissed; });
  clock.advance(0.1);
  pumpMainUntilIdle();
  // During a fade-out the popover still counts as visible, until the fade finishes.
  EXPECT_TRUE(popover->isVisible());
  present({100, 300, 80, 20});
  finishFades();
  EXPECT_TRUE(popover->isVisible());
  EXPECT_EQ(popover->alpha(), 1);
  EXPECT_EQ(dismissed, 0);

  popover->dismissAnimated(true, [&] { ++dismissed; });
  finishFades();
  EXPECT_FALSE(popover->isVisible());
  // Alpha is back at 1 after hiding, so a hidden popover is told by isVisible and not by its
  // alpha.
  EXPECT_EQ(popover->alpha(), 1);
  EXPECT_EQ(dismissed, 1);

  // Dismissing a hidden popover does nothing at all.
  popover->dismissAnimated(true, [&] { ++dismissed; });
  finishFades();
  EXPECT_EQ(dismissed, 1);
}

TEST_F(PopoverTest, SettersIgnoreChangesBelowTheDoubleEpsilon) {
  popover->setContentSize({200, 57});
  popover->layoutIfNeeded();
  popover->setContentSize({200 + 1e-17, 57});
  EXPECT_EQ(popover->contentSize().width, 200);
  popover->setCornerRadius(4);
  popover->setCornerRadius(4 + 1e-17);
  EXPECT_EQ(popover->cornerRadius(), 4);
}

TEST(LXReaderPopoverDeathTest, UnknownArrowDirectionsAndMissingContentViewsStop) {
  // The statement runs in a child process, so the abort does not end the test run. The value 3 is
  // accepted as a set of permitted directions but not as the direction of one arrow.
  EXPECT_DEATH(
      {
        auto popover = LXReaderPopover::create();
        popover->setArrowDirection(3);
        popover->intrinsicContentSize();
      },
      "Invalid arrow direction 3\\.");
  class Empty : public LXReaderPopover {
   public:
    static Ref<Empty> create() { return make<Empty>(); }
    Ref<UIView> makeContentView() override { return nullptr; }
    // The message starts with this name, which is how the expected text below tells which class
    // was refused.
    std::string className() const override { return "Empty"; }
  };
  EXPECT_DEATH(Empty::create(), "Empty: Invalid content view class\\.");
}

}  // namespace
