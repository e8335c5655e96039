/*
 * Checks the full-window progress overlay and the one-shot bars that report success, errors and
 * activity. The overlay is one shared view that fades in and out of the front window, while each
 * bar is a controller kept in a shared list until it has faded. Both outlive a single test, so the
 * fixture clears them afterwards. Time moves only through advance, so a test can look at a fade
 * before, during and after it runs.
 */
#include "ui/alerts/LXSimpleProgressHUD.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIViewController.h"
#include "ui/ZKKitInstall.h"
#include "ui/alerts/LXReaderOneShotAlertController.h"
#include "ui/look/ZKUIInterface.h"

namespace {

class LXSimpleProgressHUDTest : public ::testing::Test {
 public:
  void SetUp() override {
    ZKKitInstall();
    window = UIWindow::create();
    window->setRootViewController(std::make_shared<UIViewController>());
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
  }
  // The order matters: dismiss starts the fades, two seconds let them finish, and only then is the
  // overlay detached by hand, because dismissing leaves it in its window and the next test would
  // inherit it.
  void TearDown() override {
    LXSimpleProgressHUD::dismiss();
    advance(2);
    hud()->removeFromSuperview();
  }
  // Moves the clock in one jump and then drains the main queue. A delay that begins during that
  // drain needs another advance before it can end.
  void advance(double seconds) {
    clock.advance(seconds);
    pumpMainUntilIdle();
  }
  static const Ref<_LXSimpleProgressHUDView>& hud() { return _LXSimpleProgressHUDView::sharedHUDView(); }
  static std::vector<Ref<LXReaderOneShotAlertController>> bars() {
    return LXReaderOneShotAlertController::oneShotAlertControllers();
  }

  ScopedDeviceProfile profile{"iphone-4.7"};
  ScopedManualClock clock;
  Ref<UIWindow> window;
};

TEST_F(LXSimpleProgressHUDTest, DarkThemeGivesHalfBlackAndAWhiteSpinnerInStyleOne) {
  EXPECT_FALSE(hud()->isVisible());
  LXSimpleProgressHUD::showWithThemeStyle(ZKThemeStyleDark);
  EXPECT_EQ(hud()->superview(), window);
  // The presentation layer holds the value on screen, still 0 at the start of the fade, whereas
  // alpha on the view already holds the final value.
  EXPECT_NEAR(hud()->layer()->presentationLayer()->opacity(), 0, 1e-9);  // fading in
  advance(0.15);
  EXPECT_TRUE(hud()->isVisible());
  window->layoutIfNeeded();
  EXPECT_EQ(hud()->frame(), window->bounds());
  EXPECT_TRUE(UIColorsEqual(hud()->backgroundColor(), UIColor::blackColor()->colorWithAlphaComponent(0.5)));
  const auto& spinner = hud()->activityIndicatorView();
  EXPECT_EQ(spinner->style(), 1u);
  EXPECT_TRUE(spinner->isAnimating());
  EXPECT_TRUE(CGAffineTransformIsIdentity(spinner->transform()));
  EXPECT_EQ(spinner->currentStartColor(), zk_whiteColor());
  EXPECT_EQ(spinner->currentImageTintColor(), zk_whiteColor());
  EXPECT_EQ(spinner->currentEndColor()->alpha(), 0);
  // The middle of the 375-point screen is 187.5; the tolerance leaves room for rounding to pixels.
  EXPECT_NEAR(CGRectGetMidX(spinner->frame()), 187.5, 0.5);

  // A second show keeps the first style.
  LXSimpleProgressHUD::showWithThemeStyle(ZKThemeStyleLight);
  // The light theme is ignored while the overlay is up. It takes effect further down, once the
  // overlay has been dismissed and is shown afresh.
  EXPECT_EQ(zk_themeStyle(*hud()), ZKThemeStyleDark);
  EXPECT_EQ(spinner->style(), 1u);

  LXSimpleProgressHUD::dismiss();
  advance(0.15);
  EXPECT_EQ(hud()->alpha(), 0);
  EXPECT_FALSE(spinner->isAnimating());
  EXPECT_EQ(hud()->superview(), window);  // stays attached
  // Light: the background stays, the spinner takes style 0.
  LXSimpleProgressHUD::showWithThemeStyle(ZKThemeStyleLight);
  advance(0.15);
  EXPECT_EQ(spinner->style(), 0u);
  EXPECT_TRUE(UIColorsEqual(hud()->backgroundColor(), UIColor::blackColor()->colorWithAlphaComponent(0.5)));
}

TEST_F(LXSimpleProgressHUDTest, DismissIsQuietWithNothingShownAndFadesEveryBar) {
  LXSimpleProgressHUD::dismiss();
  // A fade started here would leave an animation key on the layer.
  EXPECT_TRUE(hud()->layer()->animationKeys().empty());
  advance(1);

  for (int i = 0; i < 2; ++i) {
    Ref<LXReaderOneShotAlertController> bar = LXReaderOneShotAlertController::informationalOneShotAlertController();
    bar->setTitle("Bar");
    ASSERT_TRUE(LXSimpleProgressHUD::presentOneShotAlertController(bar, true, nullptr));
  }
  advance(0.5);
  // bars() returns a copy of the list, so shown keeps the controllers alive and they can still be
  // questioned after they have left it.
  auto shown = bars();
  ASSERT_EQ(shown.size(), 2u);
  LXSimpleProgressHUD::dismiss();
  // The alpha drops to 0 at once as the end value of the fade; isVisible turns false only when the
  // fade has run.
  for (const auto& bar : shown) EXPECT_EQ(bar->alertView()->alpha(), 0);
  advance(0.5);
  for (const auto& bar : shown) EXPECT_FALSE(bar->isVisible());
  advance(0.01);
  EXPECT_TRUE(bars().empty());
}

TEST_F(LXSimpleProgressHUDTest, AnErrorFadesTheOverlayAndShowsTheOppositeLook) {
  struct Case {
    ZKThemeStyle theme;
    LXReaderAlertControllerStyle barStyle;
  } cases[] = {{ZKThemeStyleDark, LXReaderAlertControllerStyleLight}, {ZKThemeStyleLight, LXReaderAlertControllerStyleDark}};
  for (const Case& c : cases) {
    LXSimpleProgressHUD::showWithThemeStyle(c.theme);
    advance(0.15);
    ASSERT_TRUE(hud()->isVisible());
    LXSimpleProgressHUD::showErrorWithStatus("Could not save", c.theme);
    EXPECT_EQ(hud()->alpha(), 0);
    auto shown = bars();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0]->style(), c.barStyle);
    EXPECT_EQ(shown[0]->title(), "Could not save");
    ASSERT_TRUE(shown[0]->image());
    EXPECT_EQ(shown[0]->image()->renderingMode(), UIImageRenderingModeAlwaysOriginal);
    // Red where the face is drawn.
    Ref<CGImage> face = shown[0]->image()->CGImage();
    // Samples the middle of the second pixel row, at the top of the face's outline. The top byte
    // is alpha, here fully opaque, and the lower three are the colour.
    uint32_t ring = face->pixelAt(face->width() / 2, 1);
    EXPECT_EQ(ring >> 24, 0xffu);
    EXPECT_EQ(ring & 0xffffff, 0xfa595fu);
    for (double step : {0.5, 1.5, 0.5, 0.01}) advance(step);  // the spring, the timer, the fade: it leaves by itself
    EXPECT_TRUE(bars().empty());
  }
  LXSimpleProgressHUD::showSuccessWithStatus("Saved", ZKThemeStyleLight);
  ASSERT_EQ(bars().size(), 1u);
  EXPECT_EQ(bars()[0]->style(), LXReaderAlertControllerStyleDark);
}

TEST_F(LXSimpleProgressHUDTest, ActivityBarsAreGreenAndRunTheirBlock) {
  int runs = 0;
  LXSimpleProgressHUD::showActivityWithStatus("Open the shelf", ZKThemeStyleDark, UIImage::imageNamed("ic_happy"),
                                              [&] { ++runs; });
  auto shown = bars();
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0]->style(), LXReaderAlertControllerStyleGreen);
  advance(0.5);
  // Calls the click callback directly instead of sending a touch, so the test depends on the bar's
  // handling and not on its position.
  shown[0]->readerAlertViewDidClick(*shown[0]->alertView());
  EXPECT_EQ(runs, 1);
}

TEST_F(LXSimpleProgressHUDTest, OnlyHiddenOrRaisedWindowsShowNothing) {
  window->setHidden(true);
  Ref<UIWindow> raised = UIWindow::create();
  raised->setRootViewController(std::make_shared<UIViewController>());
  raised->setWindowLevel(UIWindowLevelAlert);
  raised->makeKeyAndVisible();
  // The fixture's window is hidden and the other one sits at alert level, so neither qualifies
  // although the raised one is key and visible.
  EXPECT_FALSE(LXSimpleProgressHUD::frontWindow());
  hud()->removeFromSuperview();
  LXSimpleProgressHUD::showWithThemeStyle(ZKThemeStyleLight);
  EXPECT_FALSE(hud()->superview());
  advance(0.15);
  EXPECT_FALSE(hud()->isVisible());
  LXSimpleProgressHUD::showSuccessWithStatus("Saved", ZKThemeStyleLight);
  EXPECT_TRUE(bars().empty());
  // A window without a root controller: logged, nothing presented.
  Ref<UIWindow> bare = UIWindow::create();
  bare->makeKeyAndVisible();
  // A front window needs no root controller, but presenting a bar does, so this window is found
  // and the error still shows nothing.
  EXPECT_EQ(LXSimpleProgressHUD::frontWindow(), bare);
  LXSimpleProgressHUD::showErrorWithStatus("Failed", ZKThemeStyleLight);
  EXPECT_TRUE(bars().empty());
}

}  // namespace
