/*
 * Lays out one 375 by 64 bar in a real window and checks its frames, hidden flags and rendered
 * pixels. Setters on the bar only take effect on frames once the window runs a layout pass, so the
 * tests call layoutIfNeeded between a change and the frames they read. Pixel checks use a snapshot
 * of the window, whose coordinates are device pixels: at 2x, point y 63.5 is row 127.
 */
#include "ui/bars/LXBarView.h"

#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIButton.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIVisualEffectView.h"
#include "platform/uikit/UIWindow.h"
#include "ui/bars/ZKBlurredBackgroundView.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/look/ZKUIInterface.h"

namespace {

class LXBarViewTest : public ::testing::Test {
 public:
  void SetUp() override {
    window = UIWindow::create();
    // White shows through wherever the bar draws nothing, which is what the 0xffffff pixel checks
    // rely on.
    window->setBackgroundColor(UIColor::whiteColor());
    bar = LXBarView::create(CGRectMake(0, 0, 375, 64));
    window->addSubview(bar);
    window->makeKeyAndVisible();
  }
  // The bar as the 4.7-inch screens set it up: a 20-point strip, insets 15.
  void standardSetUp() {
    bar->setStatusBarHeight(20);
    bar->setContentInsets({0, 15, 0, 15});
  }
  // The 37-point height fixes the y expected later: centred on 42, a button starts at 42 - 18.5 =
  // 23.5.
  static Ref<UIButton> button(double width) { return UIButton::create(CGRectMake(0, 0, width, 37)); }
  // sizeToFit leaves the text's natural width in the bounds, where the title test reads it before
  // the bar lays the label out.
  static Ref<UILabel> label(const std::string& text) {
    Ref<UILabel> title = UILabel::create();
    title->setFont(zk_boldSystemFontOfSize(16));
    title->setText(text);
    title->sizeToFit();
    return title;
  }

  // Declared first, so the profile is in force before the window exists and is destroyed after the
  // window and the bar.
  ScopedDeviceProfile profile{"iphone-4.7"};
  Ref<UIWindow> window;
  Ref<LXBarView> bar;
};

TEST_F(LXBarViewTest, ANewBarShowsNothing) {
  window->layoutIfNeeded();
  EXPECT_TRUE(bar->backgroundView()->isHidden());
  EXPECT_TRUE(bar->bottomLine()->isHidden());
  EXPECT_FALSE(bar->leftView());
  EXPECT_FALSE(bar->titleView());
  EXPECT_FALSE(bar->rightView());
  ASSERT_TRUE(bar->backgroundColor());
  EXPECT_EQ(bar->backgroundColor()->alpha(), 0);
  EXPECT_TRUE(bar->clipsToBounds());
  EXPECT_EQ(bar->statusBarHeight(), 0);
  EXPECT_EQ(bar->contentInsets(), UIEdgeInsets{});
  // The mask drops the alpha byte, so only the colour is compared.
  Ref<CGImage> shot = window->snapshotImage();
  EXPECT_EQ(shot->pixelAt(100, 60) & 0xffffff, 0xffffffu);
}

TEST_F(LXBarViewTest, BottomLineNeedsAColourThenIsOnePixel) {
  bar->setShowsBottomLine(true);
  window->layoutIfNeeded();
  EXPECT_FALSE(bar->bottomLine()->isHidden());
  EXPECT_EQ(bar->bottomLine()->frame().size.height, 0);  // no colour, no thickness
  EXPECT_FALSE(bar->bottomLineColor());
  bar->setBottomLineColor(zk_lightGrayColor());
  window->layoutIfNeeded();
  EXPECT_EQ(bar->bottomLineColor(), zk_lightGrayColor());
  EXPECT_EQ(bar->bottomLine()->frame(), CGRectMake(0, 63.5, 375, 0.5));
  Ref<CGImage> shot = window->snapshotImage();  // at 2x: the last pixel row
  EXPECT_EQ(shot->pixelAt(100, 127) & 0xffffff, 0xddddddu);
  EXPECT_EQ(shot->pixelAt(100, 126) & 0xffffff, 0xffffffu);
  bar->setShowsBottomLine(false);
  EXPECT_TRUE(bar->bottomLine()->isHidden());
}

// A translucent colour goes to the blur view, an opaque one is painted directly, and null or clear
// gives neither. In the blurred case the bar's own colour stays at alpha 0, so the blur is not
// covered by a flat fill.
TEST_F(LXBarViewTest, BackgroundColourPicksBlurSolidOrNothing) {
  bar->setBackgroundColor(zk_lightBackgroundColor()->colorWithAlphaComponent(0.95));
  EXPECT_FALSE(bar->backgroundView()->isHidden());
  EXPECT_EQ(bar->backgroundView()->style(), 0u);
  EXPECT_TRUE(bar->backgroundView()->visualEffectView());
  EXPECT_EQ(bar->backgroundColor()->alpha(), 0);

  bar->setBackgroundColor(zk_darkBackgroundColor());
  EXPECT_TRUE(bar->backgroundView()->isHidden());
  window->layoutIfNeeded();
  Ref<CGImage> shot = window->snapshotImage();
  EXPECT_EQ(shot->pixelAt(100, 60), 0xff2c2c2cu);

  for (const Ref<UIColor>& none : {Ref<UIColor>(), UIColor::clearColor()}) {
    // Each round starts from a solid colour, so the alpha of 0 below proves that the old colour
    // was removed.
    bar->setBackgroundColor(zk_darkBackgroundColor());
    bar->setBackgroundColor(none);
    EXPECT_TRUE(bar->backgroundView()->isHidden());
    EXPECT_EQ(bar->backgroundColor()->alpha(), 0);
  }
}

TEST_F(LXBarViewTest, LeftButtonSitsAtTheInsetCentredBelowTheStrip) {
  standardSetUp();
  Ref<UIButton> left = button(37);
  bar->setLeftView(left);
  Ref<UIButton> right = button(50);
  bar->setRightView(right);
  window->layoutIfNeeded();
  EXPECT_EQ(left->frame(), CGRectMake(15, 23.5, 37, 37));  // centre y 42: midway between 20 and 64
  // The right edge sits at 375 - 15 = 360, so a 50-point button starts at 310.
  EXPECT_EQ(right->frame(), CGRectMake(310, 23.5, 50, 37));
  // The size is fixed when set.
  left->setBounds(CGRectMake(0, 0, 80, 80));
  bar->setContentInsets({0, 16, 0, 16});  // a new solve
  window->layoutIfNeeded();
  EXPECT_EQ(left->frame().size, (CGSize{37, 37}));
  // The same view again changes nothing; another one replaces it.
  bar->setLeftView(left);
  EXPECT_EQ(left->superview(), bar);
  Ref<UIButton> other = button(30);
  bar->setLeftView(other);
  EXPECT_FALSE(left->superview());
  bar->setLeftView(nullptr);
  EXPECT_FALSE(other->superview());
}

TEST_F(LXBarViewTest, LabelTitleKeepsItsWidthUntilAButtonComesWithinFivePoints) {
  standardSetUp();
  Ref<UILabel> title = label("Notes and highlights");
  double natural = title->bounds().size.width;
  // The last step takes 50 points off the label, so it needs a natural width well above that to
  // stay visible.
  ASSERT_GT(natural, 60);
  bar->setTitleView(title);
  window->layoutIfNeeded();
  // Centred in the content area (15 ... 360); edges land on whole pixels.
  const double pixel = 0.5;
  EXPECT_NEAR(title->center().x, 187.5, pixel);
  EXPECT_NEAR(title->frame().size.width, natural, pixel);
  EXPECT_NEAR(title->center().y, 42, pixel);

  double naturalLeading = 187.5 - natural / 2;
  // A button ending more than 5 points before the label leaves it alone.
  double narrow = naturalLeading - 5 - 15 - 1;
  // This button ends at naturalLeading - 6, one point clear of the 5-point gap.
  bar->setLeftView(button(narrow));
  window->layoutIfNeeded();
  EXPECT_NEAR(title->frame().size.width, natural, pixel);
  EXPECT_NEAR(title->center().x, 187.5, pixel);

  // A wider one narrows it on both sides, still centred, 5 after the button.
  double wide = naturalLeading - 15 + 20;
  bar->setLeftView(button(wide));
  window->layoutIfNeeded();
  EXPECT_NEAR(title->frame().origin.x, 15 + wide + 5, pixel);
  EXPECT_NEAR(title->center().x, 187.5, pixel);
  // The button now ends 20 points past the label's natural left edge. With the gap the label must
  // start 25 points further in, and staying centred costs it the same 25 on the right.
  EXPECT_NEAR(title->frame().size.width, natural - 2 * 25, pixel);
}

TEST_F(LXBarViewTest, OtherTitlesFillBetweenTheSideViews) {
  standardSetUp();
  Ref<UIView> title = UIView::create(CGRectMake(0, 0, 10, 30));
  bar->setTitleView(title);
  window->layoutIfNeeded();
  // A plain view takes the full 15 to 360 width and keeps its height of 30, so y is 42 - 15 = 27.
  // Its own width of 10 is ignored.
  EXPECT_EQ(title->frame(), CGRectMake(15, 27, 345, 30));
  bar->setLeftView(button(37));
  bar->setRightView(button(40));
  window->layoutIfNeeded();
  // The left edge is 15 + 37 + 5 = 57 and the right edge 360 - 40 - 5 = 315, which leaves a width
  // of 258.
  EXPECT_EQ(title->frame(), CGRectMake(15 + 37 + 5, 27, 360 - 40 - 5 - 57, 30));
  bar->setLeftView(nullptr);
  window->layoutIfNeeded();
  EXPECT_EQ(title->frame().origin.x, 15);
  // Removing the title leaves none of its constraints behind.
  bar->setTitleView(nullptr);
  EXPECT_FALSE(title->superview());
  window->layoutIfNeeded();
}

// Even with an opaque background the bar claims no touch for itself: its hitTest gives null
// outside its buttons, and the window goes on to the sibling underneath.
TEST_F(LXBarViewTest, TapsBetweenButtonsReachTheViewBelow) {
  standardSetUp();
  Ref<UIView> below = UIView::create(CGRectMake(0, 0, 375, 667));
  window->insertSubviewBelowSubview(below, bar.get());
  Ref<UIButton> left = button(37);
  bar->setLeftView(left);
  bar->setBackgroundColor(zk_darkBackgroundColor());
  window->layoutIfNeeded();
  EXPECT_EQ(window->hitTest({180, 40}, nullptr), below.get());
  EXPECT_EQ(window->hitTest({30, 40}, nullptr), left.get());
  EXPECT_EQ(bar->hitTest({180, 40}, nullptr), nullptr);
}

}  // namespace
