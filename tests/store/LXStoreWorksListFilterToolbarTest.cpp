// The category, filter and sort strip over a works list.
#include "store/works_list/LXStoreWorksListFilterToolbar.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIWindow.h"
#include "ui/ZKKitInstall.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

using Button = _LXStoreWorksListFilterView_Toolbar_Button;
using Toolbar = _LXStoreWorksListFilterView_Toolbar;

// Gives the text colour at one character, so the title and the count inside the same label can be
// checked apart.
Ref<UIColor> colorAt(const NSAttributedString& text, uint64_t index) {
  return text.attributeAtIndexAs<UIColor>(NSForegroundColorAttributeName, index);
}

class LXStoreWorksListFilterToolbarTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ZKKitInstall();
    window->setRootViewController(std::make_shared<UIViewController>());
    window->makeKeyAndVisible();
    toolbar->setFrame(CGRectMake(0, 100, 375, Toolbar::height()));
    window->rootViewController()->view()->addSubview(toolbar);
    // The titles are set before the layout pass, so the frames the tests read already allow for
    // them.
    toolbar->categoryButton()->setTitle("Novels");
    toolbar->filterButton()->setTitle("Filter");
    toolbar->sortButton()->setTitle("Most popular");
    window->layoutIfNeeded();
  }
  // Moves the clock half a second on and runs what that releases on the main queue, so an animated
  // turn of the arrow has reached its end.
  void settle() {
    clock.advance(0.5);
    pumpMainUntilIdle();
  }

  ScopedDeviceProfile phone{"iphone-4.7"};
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create();
  Ref<Toolbar> toolbar = Toolbar::create();
};

TEST_F(LXStoreWorksListFilterToolbarTest, ThreeEqualButtonsBetweenHairlines) {
  EXPECT_EQ(Toolbar::height(), 42);
  {
    // The height is worked out from the current device on each call, so the smaller phone gives 40
    // inside this block. The profile ends with the block, and the checks below use 42 again.
    ScopedDeviceProfile small("iphone-4");
    EXPECT_EQ(Toolbar::height(), 40);
  }
  const double width = toolbar->categoryButton()->frame().size.width;
  // A third of 375 is 125, so a width over 120 leaves just a few points for what separates the
  // buttons.
  EXPECT_GT(width, 120);
  EXPECT_DOUBLE_EQ(toolbar->filterButton()->frame().size.width, width);
  EXPECT_DOUBLE_EQ(toolbar->sortButton()->frame().size.width, width);
  EXPECT_GT(toolbar->filterButton()->frame().origin.x, CGRectGetMaxX(toolbar->categoryButton()->frame()));
  // Strictly less, because the buttons must leave room at the bottom of the strip.
  EXPECT_LT(CGRectGetMaxY(toolbar->categoryButton()->frame()), Toolbar::height());
  EXPECT_NEAR(CGRectGetMaxX(toolbar->sortButton()->frame()), 375, 1e-9);
}

// The longest sort name shows whole in its third of the phone's width.
TEST_F(LXStoreWorksListFilterToolbarTest, TheSortNameShowsWholeOnThePhone) {
  auto& sort = *toolbar->sortButton();
  sort.setTitle("Most popular");
  toolbar->layoutIfNeeded();
  sort.layoutIfNeeded();
  // The label must be at least as wide as its text wants to be; the tiny allowance absorbs
  // rounding.
  EXPECT_LE(sort.titleLabel()->intrinsicContentSize().width, sort.titleLabel()->frame().size.width + 1e-9);
}

TEST_F(LXStoreWorksListFilterToolbarTest, TheCountFollowsTheTitleInBoldGreenRaised) {
  auto& filter = *toolbar->filterButton();
  EXPECT_EQ(filter.titleLabel()->text(), "Filter");
  filter.setNumberOfCriteria(2);
  auto text = filter.titleLabel()->attributedText();
  ASSERT_TRUE(text);
  EXPECT_EQ(text->string(), "Filter 2");
  EXPECT_TRUE(UIColorsEqual(colorAt(*text, 0), zk_blueColor()));
  // In "Filter 2" the letters take indexes 0 to 5 and the blank 6, so the count is at 7.
  EXPECT_TRUE(UIColorsEqual(colorAt(*text, 7), zk_greenColor()));
  const NSAttributeValue* raised = text->attributeAtIndex(NSBaselineOffsetAttributeName, 7);
  ASSERT_TRUE(raised);
  EXPECT_EQ(std::get<double>(*raised), 1.0);
  EXPECT_FALSE(text->attributeAtIndex(NSBaselineOffsetAttributeName, 0));
  // Zero and the largest 64-bit value both mean that there is no count to show, and either one
  // takes the earlier 2 away again.
  for (uint64_t none : {uint64_t{0}, UINT64_MAX}) {
    filter.setNumberOfCriteria(none);
    EXPECT_EQ(filter.titleLabel()->text(), "Filter");
  }
  filter.setTitle("");
  EXPECT_EQ(filter.titleLabel()->text(), "");
}

TEST_F(LXStoreWorksListFilterToolbarTest, ASelectedButtonTurnsItsArrowAndDimsItsSiblings) {
  auto& sort = *toolbar->sortButton();
  sort.setSelected(true, true);
  // Colours and dimming are checked before the clock moves, so they must change at once; the
  // arrow's turn is the part that waits for the animation.
  EXPECT_TRUE(UIColorsEqual(sort.imageView()->tintColor(), zk_greenColor()));
  EXPECT_TRUE(UIColorsEqual(colorAt(*sort.titleLabel()->attributedText(), 0), zk_greenColor()));
  EXPECT_TRUE(toolbar->categoryButton()->isDimmed());
  EXPECT_TRUE(toolbar->filterButton()->isDimmed());
  EXPECT_FALSE(sort.isDimmed());
  EXPECT_TRUE(UIColorsEqual(toolbar->categoryButton()->backgroundColor(), zk_lightBackgroundColor()));
  EXPECT_TRUE(UIColorsEqual(sort.backgroundColor(), zk_whiteColor()));
  settle();
  // A half turn has a cosine of -1, which is the first entry of the transform, and an upright
  // arrow has 1.
  EXPECT_NEAR(sort.imageView()->transform().a, -1, 1e-9);  // pointing up

  sort.setSelected(false, true);
  settle();
  EXPECT_NEAR(sort.imageView()->transform().a, 1, 1e-9);
  EXPECT_FALSE(toolbar->categoryButton()->isDimmed());
  EXPECT_TRUE(UIColorsEqual(sort.imageView()->tintColor(), zk_blueColor()));
  // Laying out again keeps the arrow's turn.
  sort.setSelected(true);
  sort.setNeedsLayout();
  window->layoutIfNeeded();
  EXPECT_NEAR(sort.imageView()->transform().a, -1, 1e-9);
}

TEST_F(LXStoreWorksListFilterToolbarTest, TheDarkStripAndItsDimmedButtons) {
  zk_setThemeStyle(*toolbar, ZKThemeStyleDark);
  auto strip = UIColor::colorWithRed(52 / 255.0, 53 / 255.0, 53 / 255.0, 1);
  EXPECT_TRUE(UIColorsEqual(toolbar->backgroundColor(), strip));
  EXPECT_TRUE(UIColorsEqual(toolbar->filterButton()->backgroundColor(), strip));
  // Selecting one button is what dims its siblings, so the category button takes the dark theme's
  // dimmed colour here.
  toolbar->filterButton()->setSelected(true);
  EXPECT_TRUE(UIColorsEqual(toolbar->categoryButton()->backgroundColor(), zk_darkBackgroundColor()));
}

TEST_F(LXStoreWorksListFilterToolbarTest, ALongTitleIsCutAndTheArrowStaysWhole) {
  auto& category = *toolbar->categoryButton();
  // Two hundred wide letters cannot fit in a third of the strip, so the title has to give way: the
  // arrow keeps a width, stays within the button and begins to the right of the cut title.
  category.setTitle(std::string(200, 'W'));
  window->layoutIfNeeded();
  const CGRect arrow = category.imageView()->frame();
  EXPECT_GT(arrow.size.width, 0);
  EXPECT_LE(CGRectGetMaxX(arrow), category.bounds().size.width);
  EXPECT_LT(CGRectGetMaxX(category.titleLabel()->frame()), arrow.origin.x);
}

TEST_F(LXStoreWorksListFilterToolbarTest, TapsReachTheTargetWithinFortyFourPoints) {
  struct Target : NSObject {
    int taps = 0;
  };
  auto target = std::make_shared<Target>();
  auto small = Button::initWithLeftmostItem(false, false);
  small->setFrame(CGRectMake(200, 300, 20, 20));
  window->rootViewController()->view()->addSubview(small);
  small->setTarget(target);
  // The action gets its receiver as a plain NSObject, and the cast holds because the target set
  // just above is a Target.
  small->setAction([](NSObject& receiver, _ZKControlItemButton&, UIEvent*) { ++static_cast<Target&>(receiver).taps; });
  UITouchDriver touches(window, clock.clock());
  // A 20 point button widened to 44 gains 12 points on each side, so this one takes touches from x
  // 188 to 232 and from y 288 to 332. This point is on the left edge of that area, and x 250 below
  // is 18 points beyond its right edge.
  touches.tap(CGPointMake(188, 290));  // 12 points left of and 10 above the bounds
  EXPECT_EQ(target->taps, 1);
  touches.tap(CGPointMake(250, 290));
  EXPECT_EQ(target->taps, 1);
  EXPECT_FALSE(small->isHighlighted());
}

}  // namespace
