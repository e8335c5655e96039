/*
 * Checks the reader's bottom bar: its measures on each device, how a cover picture is fitted, the
 * minimised state, the dark colours and the names of its buttons. The tests that build a bar
 * install the kit first, and those that depend on measures also set a device profile before
 * creating it, because the metrics are read for the current device. Frames are read only after a
 * forced layout pass. The cover fitting is a plain function and needs neither kit nor profile.
 */
#include "web/reader/_LXCompositeWebReaderViewController_Toolbar.h"

#include <gtest/gtest.h>

#include "platform/foundation/DeviceProfile.h"
#include "platform/graphics/CGImage.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UIWindow.h"
#include "ui/ZKKitInstall.h"
#include "ui/look/ZKUIInterface.h"

namespace {

using Toolbar = _LXCompositeWebReaderViewController_Toolbar;

TEST(LXCompositeWebReaderToolbar, CellsAndHeightFollowTheDevice) {
  struct Case {
    const char* device;
    // The columns follow the fields of the metrics. The small phones share one set and the larger
    // phones another; the iPads differ from the latter only in the side width, 208 instead of 60.
    double side, height, minimized, titleInset, fontSize, gap;
  } cases[] = {
      {"iphone-4", 58, 50, 24, 10, 14, 8},  {"iphone-3.5", 58, 50, 24, 10, 14, 8},
      {"iphone-4.7", 60, 52, 26, 12, 15, 10}, {"iphone-5.5", 60, 52, 26, 12, 15, 10},
      {"ipad", 208, 52, 26, 12, 15, 10},      {"ipad-retina", 208, 52, 26, 12, 15, 10},
  };
  ZKKitInstall();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    // Lasts for one round of the loop and must stand before the metrics and the bar, which take
    // their values from the device in force.
    ScopedDeviceProfile profile{c.device};
    auto metrics = LXCompositeWebReaderToolbarMetrics::current();
    EXPECT_EQ(metrics.sideWidth, c.side);
    EXPECT_EQ(metrics.barHeight, c.height);
    EXPECT_EQ(metrics.minimizedBarHeight, c.minimized);
    EXPECT_EQ(metrics.openInTitleInset, c.titleInset);
    EXPECT_EQ(metrics.openInFontSize, c.fontSize);
    EXPECT_EQ(metrics.minimizedGap, c.gap);

    auto bar = Toolbar::create();
    EXPECT_EQ(bar->intrinsicContentSize().height, c.height);
    // The width of 1000 makes the cells easy to follow: with sides of 208 the share button starts
    // at 792, with sides of 58 at 942.
    bar->setFrame({0, 0, 1000, c.height});
    bar->layoutIfNeeded();
    // The cover and the share button fill the side cells, the open-in button the middle.
    EXPECT_EQ(bar->coverButton()->frame().origin.x, 0);
    EXPECT_EQ(bar->coverButton()->frame().size.width, c.side);
    EXPECT_EQ(bar->shareButton()->frame().origin.x, 1000 - c.side);
    EXPECT_EQ(bar->shareButton()->frame().size.width, c.side);
    EXPECT_EQ(bar->verticalSeparatorView1()->frame().origin.x, c.side);
    EXPECT_EQ(CGRectGetMaxX(bar->verticalSeparatorView2()->frame()), 1000 - c.side);
    // A hairline is one pixel, a third of a point on a 3x screen.
    EXPECT_NEAR(bar->openInButton()->frame().origin.x, CGRectGetMaxX(bar->verticalSeparatorView1()->frame()), 1e-9);
    EXPECT_NEAR(CGRectGetMaxX(bar->openInButton()->frame()), bar->verticalSeparatorView2()->frame().origin.x, 1e-9);
    EXPECT_EQ(CGRectGetMaxY(bar->coverButton()->frame()), c.height);
  }
}

TEST(LXCompositeWebReaderToolbar, CoversFitIntoTheirBox) {
  // The centre of this cell is (30, 26), and the fitted pictures are placed around it.
  const CGRect content{0, 0, 60, 52};
  // Unlike any rectangle the fitting would compute, so getting it back shows that the button's own
  // placement was left alone.
  const CGRect base{5, 6, 7, 8};
  struct Case {
    CGSize image;
    // Pictures larger than 28 by 36 are scaled to fit. For 56 by 80 the height decides: 36 / 80 =
    // 0.45, giving a width of 25.2. Centring gives x = 17.4, expected as 17; the sliver's y = 25.5
    // is expected as 26, so the origin is rounded to whole points while the size is not. An empty
    // picture keeps the base, which avoids a division by zero.
    CGRect expected;
  } cases[] = {
      {{56, 80}, {17, 8, 25.2, 36}},  // tall: 36 high
      {{60, 60}, {16, 12, 28, 28}},   // square: 28 wide
      {{20, 30}, base},               // fits: as the button places it
      {{28, 36}, base},
      {{280, 10}, {16, 26, 28, 1}},   // a sliver keeps its ratio
      {{0, 0}, base},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.image.width) + "x" + std::to_string(c.image.height));
    CGRect rect = LXCompositeWebReaderCoverImageRect(base, content, c.image);
    EXPECT_NEAR(rect.origin.x, c.expected.origin.x, 1e-9);
    EXPECT_NEAR(rect.origin.y, c.expected.origin.y, 1e-9);
    EXPECT_NEAR(rect.size.width, c.expected.size.width, 1e-9);
    EXPECT_NEAR(rect.size.height, c.expected.size.height, 1e-9);
  }
}

TEST(LXCompositeWebReaderToolbar, MinimisedTheBarIsHalfHighHidesItsLinesAndTakesEveryTap) {
  ZKKitInstall();
  ScopedDeviceProfile profile{"iphone-4.7"};
  auto window = UIWindow::create(CGRect{0, 0, 375, 667});
  auto bar = Toolbar::create();
  window->addSubview(bar);
  // Stands on the bottom edge of the window: 615 + 52 = 667.
  bar->setFrame({0, 615, 375, 52});
  bar->layoutIfNeeded();
  // The middle of the share cell, which is 60 wide on this device and ends at 375.
  CGPoint onShare{375 - 30, 26};
  EXPECT_EQ(bar->hitTest(onShare, nullptr), bar->shareButton().get());

  bar->setMinimized(true, true);
  EXPECT_TRUE(bar->isMinimized());
  // The bar only reports its new height here; its frame is still 52 high until the owner changes
  // it, as the test does below.
  EXPECT_EQ(bar->intrinsicContentSize().height, 26);
  EXPECT_EQ(bar->verticalSeparatorView1()->alpha(), 0);
  EXPECT_EQ(bar->verticalSeparatorView2()->alpha(), 0);
  EXPECT_TRUE(bar->openInButton()->isTitleLabelHidden());
  EXPECT_EQ(bar->coverButton()->transform().a, 0.5);
  EXPECT_EQ(bar->shareButton()->transform().a, 0.6);
  EXPECT_EQ(bar->openInButton()->transform().d, 0.6);
  // Half as high and still on the bottom edge: 641 + 26 = 667.
  bar->setFrame({0, 641, 375, 26});
  bar->layoutIfNeeded();
  // The same spot across the bar that found the share button before now finds the bar itself, so
  // no button takes the tap while minimised.
  EXPECT_EQ(bar->hitTest({375 - 30, 13}, nullptr), bar.get());
  // At y = 40 the point is below the 26 high bar, so taking every tap must not reach beyond its
  // bounds.
  EXPECT_EQ(bar->hitTest({10, 40}, nullptr), nullptr);
  // The group sits in the middle: as much room left of the cover as right of the share button.
  bar->setTransform(CGAffineTransformIdentity);
  // Centres are used because the buttons are scaled by a transform, which leaves the centre where
  // it is but makes the frame differ from the laid out size.
  double left = bar->coverButton()->center().x - 14;
  double right = 375 - (bar->shareButton()->center().x + bar->shareButton()->intrinsicContentSize().width / 2);
  EXPECT_NEAR(left, right, 1.0);

  bar->setMinimized(true, true);  // no change, nothing happens
  bar->setMinimized(false);
  EXPECT_EQ(bar->intrinsicContentSize().height, 52);
  EXPECT_EQ(bar->verticalSeparatorView1()->alpha(), 1);
  EXPECT_FALSE(bar->openInButton()->isTitleLabelHidden());
  EXPECT_EQ(bar->coverButton()->transform().a, 1);
}

TEST(LXCompositeWebReaderToolbar, DarkHairlinesAreDarkGreyAndButtonsKeepTheKitBlue) {
  ZKKitInstall();
  auto bar = Toolbar::create();
  // Reads the colour anew at each call, so the same helper serves before and after the change of
  // style.
  auto hairline = [&] { return std::get<Ref<UIColor>>(bar->topSeparatorView()->separatorColors().at(0))->CGColor(); };
  EXPECT_EQ(hairline(), zk_lightGrayColor()->CGColor());
  zk_setThemeStyle(*bar, ZKThemeStyleDark);
  CGColor dark = hairline();
  EXPECT_NEAR(dark.red, 23 / 255.0, 1e-6);
  EXPECT_EQ(bar->backgroundOverlayView()->style(), 1u);
  // Only the disabled title changes with the dark style; the normal one stays the kit's blue.
  EXPECT_EQ(bar->openInButton()->titleColorForState(UIControlStateNormal)->CGColor(), zk_blueColor()->CGColor());
  CGColor disabled = bar->openInButton()->titleColorForState(UIControlStateDisabled)->CGColor();
  EXPECT_NEAR(disabled.red, 0.4, 1e-6);
}

TEST(LXCompositeWebReaderToolbar, TheOpenInButtonReadsItsLocalisedTitle) {
  ZKKitInstall();
  EXPECT_EQ(Toolbar::create()->openInButton()->currentTitle(), "Open in Reader");
}

TEST(LXCompositeWebReaderToolbar, TheShareButtonIsNamedForWhoCannotSeeIt) {
  ZKKitInstall();
  auto bar = Toolbar::create();
  EXPECT_EQ(UIAccessibilityLabelOfView(*bar->shareButton()), "Share");
  // The search by label must end at the very button, not at a view inside it.
  EXPECT_EQ(UIAccessibilityFindViewWithLabel(*bar, "Share"), bar->shareButton().get());
}

}  // namespace
