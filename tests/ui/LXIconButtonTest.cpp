/*
 * Checks where the icon button places its icon and title, which icon and colour each control state
 * shows, and which points it accepts as touches. The go-back and dismiss buttons follow, as users
 * of the same icon placement with a round and a plain style. Icon frames are computed in layout
 * from the icon's size, the mode flags and the insets, so the tests set these in any order and
 * then call layoutIfNeeded. Frames are in points and snap to half points at 2x.
 */
#include "ui/controls/LXIconButton.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIScreen.h"
#include "platform/uikit/UIWindow.h"
#include "ui/controls/LXDismissButton.h"
#include "ui/controls/LXGoBackButton.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// As a top and bottom inset, NaN stands for no fixed edge, and the icon is centred on that axis.
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// The size is in points; the image is made at scale 2.
Ref<UIImage> image(double width, double height) {
  return zk_solidColorImageWithSize({width, height}, 2, UIColor::blackColor());
}

class LXIconButtonTest : public ::testing::Test {
 protected:
  ScopedDeviceProfile phone_{"iphone-4.7"};
};

// Insets of 5 leave a box of 60 by 40. The 10 by 30 icon takes the full height, and its width of
// 13.33 rounds up to 14. Fitted without the centred flag starts at the box's top left corner.
TEST_F(LXIconButtonTest, FittedIconsTakeTheBoxAndRoundTheOtherSideUp) {
  struct Row {
    double width, height;
    CGSize expected;
  } rows[] = {
      {10, 30, {std::ceil(40 * 10 / 30.0), 40}},  // tall: box height
      {30, 10, {60, 20}},                         // wide: box width
      {30, 20, {60, 40}},                         // the box's own aspect
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.width);
    auto button = LXIconButton::create(CGRectMake(0, 0, 70, 50));
    button->setIconInsets({5, 5, 5, 5});
    button->setIconMode(LXIconButtonIconModeFitted);
    button->setIcon(image(row.width, row.height));
    button->layoutIfNeeded();
    EXPECT_EQ(button->iconView()->frame(), (CGRect{{5, 5}, row.expected}));
  }
}

TEST_F(LXIconButtonTest, InsetsLargerThanTheButtonGiveAnEmptyIcon) {
  auto button = LXIconButton::create(CGRectMake(0, 0, 20, 20));
  button->setIcon(image(10, 30));
  button->setIconMode(LXIconButtonIconModeFitted | LXIconButtonIconModeCentered);
  // The insets take 60 from each 20-point side, so the box would be negative. The icon's size must
  // come out as zero, with an origin that is still a finite number.
  button->setIconInsets({30, 30, 30, 30});
  button->layoutIfNeeded();
  const CGRect frame = button->iconView()->frame();
  EXPECT_TRUE(std::isfinite(frame.origin.x) && std::isfinite(frame.origin.y));
  EXPECT_EQ(frame.size, CGSizeZero);
}

TEST_F(LXIconButtonTest, PlacementByMode) {
  auto button = LXIconButton::create(CGRectMake(0, 0, 44, 44));
  button->layoutIfNeeded();
  EXPECT_EQ(button->iconView()->frame(), CGRectZero);  // no icon: nothing placed
  button->setIcon(image(20, 10));
  button->setIconInsets({kNaN, 3, kNaN, 0});
  button->layoutIfNeeded();
  // The left inset gives x 3; the NaN top and bottom give y (44 - 10) / 2 = 17.
  EXPECT_EQ(button->iconView()->frame(), CGRectMake(3, 17, 20, 10));

  button->setIconMode(LXIconButtonIconModeCentered);
  button->setIconInsets({0, -2, 0, 0});
  button->layoutIfNeeded();
  // Centring gives x (44 - 20) / 2 = 12, and the left inset of -2 moves the icon by its full
  // amount to 10. When centred, insets act as offsets rather than edges.
  EXPECT_EQ(button->iconView()->frame(), CGRectMake(10, 17, 20, 10));

  // A NaN top left from the plain placement counts as no offset when centring.
  button->setIconInsets({kNaN, 0, kNaN, 0});
  button->layoutIfNeeded();
  EXPECT_EQ(button->iconView()->frame(), CGRectMake(12, 17, 20, 10));

  // Odd leftovers land on whole device pixels.
  button->setIcon(image(20.3, 10));
  button->setIconInsets({});
  button->layoutIfNeeded();
  // The leftover is a little under 12 points on each side, and the origin goes down to the
  // half-point step below it, 11.5.
  EXPECT_EQ(button->iconView()->frame().origin.x, 11.5);
}

TEST_F(LXIconButtonTest, ATitleSitsBesideACentredIcon) {
  auto button = LXIconButton::create(CGRectMake(0, 0, 200, 44));
  button->setIcon(image(20, 20));
  button->setIconMode(LXIconButtonIconModeCentered);
  button->setIconInsets({0, 0, 0, 6});
  button->setTitle("Share", UIControlStateNormal);
  button->layoutIfNeeded();
  const CGRect icon = button->iconView()->frame();
  EXPECT_LT(CGRectGetMaxX(icon), 100);
  // Half of the icon's width plus its right inset: (20 + 6) / 2 = 13. Opposite signs on left and
  // right shift the title without changing its width.
  EXPECT_EQ(button->titleEdgeInsets().left, 13);
  EXPECT_EQ(button->titleEdgeInsets().right, -13);
  // Another title mode leaves the title insets alone.
  button->setTitleEdgeInsets({});
  button->setTitleMode(1);
  button->layoutIfNeeded();
  // The insets were cleared by hand above, and a layout pass in title mode 1 must not write the 13
  // back.
  EXPECT_EQ(button->titleEdgeInsets(), UIEdgeInsetsZero);
}

TEST_F(LXIconButtonTest, IconsAndColoursFollowTheStateWithFallbacks) {
  auto button = LXIconButton::create(CGRectMake(0, 0, 44, 44));
  Ref<UIImage> normal = image(10, 10), pressed = image(12, 12);
  button->setIcon(normal, UIControlStateNormal);
  button->setIconColor(UIColor::redColor());
  button->setIcon(pressed, UIControlStateHighlighted);
  EXPECT_EQ(button->icon(), normal);
  button->setHighlighted(true);
  EXPECT_EQ(button->icon(), pressed);
  // The fallback is decided separately for icon and colour: the highlighted icon is in use while
  // its colour still comes from the normal state.
  EXPECT_EQ(button->iconColor(), UIColor::redColor());  // no highlighted colour: the normal one
  button->setIconColor(UIColor::greenColor(), UIControlStateHighlighted);
  EXPECT_EQ(button->iconColor(), UIColor::greenColor());
  button->setHighlighted(false);
  EXPECT_EQ(button->icon(), normal);
  EXPECT_EQ(button->iconColor(), UIColor::redColor());

  // Removing the current state's icon shows none until the state changes.
  button->setSelected(true);
  button->setIcon(image(8, 8), UIControlStateSelected);
  button->setIcon(nullptr, UIControlStateSelected);
  // Removal does not fall back to the normal icon at once, unlike a state that never had an icon
  // of its own.
  EXPECT_EQ(button->icon(), nullptr);
  button->setSelected(false);
  EXPECT_EQ(button->icon(), normal);
}

// Points are in the button's own coordinates, where it spans 0 to 30. Negative insets widen the
// touch area, here to -10 to 40, and positive ones shrink it, here to 5 to 25. A disabled or
// hidden button takes no touch at all.
TEST_F(LXIconButtonTest, HitTestingByInsets) {
  Ref<UIWindow> window = UIWindow::create();
  auto button = LXIconButton::create(CGRectMake(100, 100, 30, 30));
  window->addSubview(button);
  EXPECT_EQ(button->hitTest({-5, 15}, nullptr), nullptr);
  button->setHitTestInsets({-10, -10, -10, -10});
  EXPECT_EQ(button->hitTest({-5, 15}, nullptr), button.get());
  EXPECT_EQ(button->hitTest({15, 15}, nullptr), button.get());  // never the icon view
  button->setHitTestInsets({5, 5, 5, 5});
  EXPECT_EQ(button->hitTest({2, 15}, nullptr), nullptr);
  button->setHitTestInsets({});
  button->setEnabled(false);
  EXPECT_EQ(button->hitTest({15, 15}, nullptr), nullptr);
  button->setEnabled(true);
  button->setHidden(true);
  EXPECT_EQ(button->hitTest({15, 15}, nullptr), nullptr);
}

TEST_F(LXIconButtonTest, ATapInTheWidenedAreaSendsTouchUpInside) {
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create();
  window->makeKeyAndVisible();
  auto button = LXIconButton::create(CGRectMake(100, 100, 20, 20));
  button->setHitTestInsets({-12, -12, -12, -12});
  window->addSubview(button);
  int taps = 0;
  auto receiver = std::make_shared<UIResponder>();
  button->addTarget(receiver, "tap", UIControlEventTouchUpInside, [&](UIResponder&, NSObject*, UIEvent*) { ++taps; });
  UITouchDriver touch(window, clock.clock());
  // The button covers 100 to 120 and the insets widen that to 88 to 132, so 95 is a hit and 85
  // below is a miss that leaves the count at 1.
  touch.tap({95, 95});
  pumpMainUntilIdle();
  EXPECT_EQ(taps, 1);
  touch.tap({85, 85});
  pumpMainUntilIdle();
  EXPECT_EQ(taps, 1);
}

TEST(LXGoBackButtonTest, RoundOrPlain) {
  ScopedDeviceProfile pad("ipad");
  auto button = LXGoBackButton::goBackButtonWithFrame(CGRectMake(0, 0, 39, 39));
  ASSERT_TRUE(button->icon());
  EXPECT_EQ(button->icon()->renderingMode(), UIImageRenderingModeAlwaysTemplate);
  EXPECT_EQ(button->iconColor(), zk_blueColor());
  EXPECT_EQ(button->buttonStyle(), 0u);
  // Half of the 39-point side, which makes the square a circle.
  EXPECT_EQ(button->layer()->cornerRadius(), 19.5);
  EXPECT_EQ(button->layer()->borderWidth(), 1 / UIScreen::mainScreen()->scale());
  EXPECT_EQ(button->layer()->borderColor(), zk_lightGrayColor()->CGColor());
  EXPECT_TRUE(button->backgroundImageForState(UIControlStateNormal));
  EXPECT_EQ(button->iconInsets(), (UIEdgeInsets{0, -2, 0, 0}));

  button->setButtonStyle(1);
  // Switching to the plain style has to undo the radius, border and background that the round
  // style set up.
  EXPECT_EQ(button->layer()->cornerRadius(), 0);
  EXPECT_EQ(button->layer()->borderWidth(), 0);
  EXPECT_FALSE(button->backgroundImageForState(UIControlStateNormal));
  button->layoutIfNeeded();
  EXPECT_EQ(button->iconView()->frame().origin.x, 0);
  // Half a point of tolerance allows for the icon's y being snapped to a pixel.
  EXPECT_NEAR(CGRectGetMidY(button->iconView()->frame()), 19.5, 0.5);
}

TEST(LXDismissButtonTest, ThemesAndStyles) {
  ScopedDeviceProfile phone("iphone-4.7");
  auto button = LXDismissButton::dismissButtonWithFrame(CGRectMake(0, 0, 39, 39));
  EXPECT_EQ(button->layer()->cornerRadius(), 19.5);
  EXPECT_EQ(button->layer()->borderColor(), zk_lightGrayColor()->CGColor());
  Ref<UIImage> background = button->backgroundImageForState(UIControlStateNormal);
  ASSERT_TRUE(background);
  // The top byte of a pixel is alpha: 0.95 * 255 = 242.25.
  EXPECT_NEAR(background->CGImage()->pixelAt(0, 0) >> 24, 242, 1);  // alpha 0.95

  button->setTheme(LXColorThemeDark);
  EXPECT_EQ(button->layer()->borderColor(), (CGColor{34 / 255.0, 34 / 255.0, 34 / 255.0, 1}));
  // RGB (52, 53, 53), premultiplied by 0.95.
  const uint32_t dark = button->backgroundImageForState(UIControlStateNormal)->CGImage()->pixelAt(0, 0);
  // Stored channels are already multiplied by alpha, so red 52 is kept as about 49.4 and blue 53
  // as about 50.4.
  EXPECT_NEAR((dark >> 16) & 0xff, 52 * 0.95, 1);
  EXPECT_NEAR(dark & 0xff, 53 * 0.95, 1);

  button->setButtonStyle(1);
  EXPECT_EQ(button->layer()->cornerRadius(), 0);
  EXPECT_EQ(button->layer()->borderWidth(), 0);
  EXPECT_FALSE(button->backgroundImageForState(UIControlStateNormal));
  button->layoutIfNeeded();
  const CGRect plain = button->iconView()->frame();
  EXPECT_EQ(plain.origin.x, 3);
  EXPECT_NEAR(CGRectGetMidY(plain), 19.5, 0.5);

  // Back to round with the plain style's NaN top: centred, never NaN.
  button->setButtonStyle(0);
  button->layoutIfNeeded();
  const CGRect round = button->iconView()->frame();
  // NaN compares unequal to everything, so it is tested for by name here.
  EXPECT_FALSE(std::isnan(round.origin.x) || std::isnan(round.origin.y));
  EXPECT_NEAR(CGRectGetMidY(round), 19.5, 0.5);
}

}  // namespace
