/*
 * Checks the action sheet's geometry by device, its colours by theme, and its showing and hiding.
 * Layout and colours can be read straight after creation, while the animated parts need the manual
 * clock moved past their duration and the main queue pumped before the end state is read. The
 * second argument of create is the panel's height.
 */
#include "ui/alerts/LXActionSheet.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIWindow.h"
#include "ui/controls/LXDefaultButton.h"
#include "ui/look/ZKUIInterface.h"

namespace {

TEST(LXActionSheetTest, CancelSitsFifteenAboveThePanelsBottomByDevice) {
  struct Case {
    const char* profile;
    // The margin is on each side, so the button is 320 - 2 * 35 = 250 wide on the phone and 320 -
    // 2 * 37 = 246 on the tablet.
    double margin, length;
  } cases[] = {{"iphone-4", 35, 37}, {"ipad", 37, 39}};
  for (const Case& c : cases) {
    ScopedDeviceProfile profile(c.profile);
    auto sheet = LXActionSheet::create(CGRectMake(0, 0, 320, 568), 200);
    CGRect cancel = sheet->cancelButton()->frame();
    EXPECT_EQ(cancel.origin.x, c.margin) << c.profile;
    EXPECT_EQ(cancel.size.width, 320 - 2 * c.margin);
    EXPECT_EQ(cancel.size.height, c.length);
    // Measured in the panel's own coordinates: in a panel 200 high the button ends at 185.
    EXPECT_EQ(CGRectGetMaxY(cancel), 200 - 15);
    // Half the height makes the ends full half circles, 18.5 for a height of 37.
    EXPECT_EQ(sheet->cancelButton()->layer()->cornerRadius(), c.length / 2);
    EXPECT_EQ(sheet->cancelButton()->titleForState(UIControlStateNormal), "Cancel");
    // Hidden at first: the panel below the edge, the dimming transparent.
    EXPECT_EQ(sheet->containerView()->frame(), CGRectMake(0, 568, 320, 200));
    EXPECT_EQ(sheet->backgroundButton()->alpha(), 0);
  }
}

TEST(LXActionSheetTest, ThemesColourThePanelAndItsShadow) {
  auto sheet = LXActionSheet::create(CGRectMake(0, 0, 320, 568), 150);
  EXPECT_TRUE(UIColorsEqual(sheet->containerView()->backgroundColor(), zk_whiteColor()->colorWithAlphaComponent(0.95)));
  EXPECT_EQ(sheet->containerView()->layer()->shadowColor(), (CGColor{0.4, 0.4, 0.4, 1}));
  EXPECT_EQ(sheet->containerView()->layer()->shadowOpacity(), 0.2);
  EXPECT_EQ(sheet->containerView()->layer()->shadowRadius(), 2);
  // Both of these themes give the same dark panel, but the button must receive the theme itself,
  // so it is compared by number.
  for (LXColorTheme theme : {1, 5}) {
    sheet->setThemeStyle(theme);
    EXPECT_TRUE(UIColorsEqual(sheet->containerView()->backgroundColor(),
                              UIColor::colorWithRed(52 / 255.0, 53 / 255.0, 53 / 255.0, 0.95)));
    EXPECT_EQ(sheet->containerView()->layer()->shadowColor(), (CGColor{0, 0, 0, 1}));
    EXPECT_EQ(sheet->cancelButton()->themeStyle(), theme);
  }
}

TEST(LXActionSheetTest, ShowSlidesInAndHidingRemovesItWithOrWithoutCompletion) {
  ScopedDeviceProfile profile("iphone-4.7");
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create();
  window->makeKeyAndVisible();
  auto sheet = LXActionSheet::create(window->bounds(), 180);
  sheet->show();
  // A sheet without a superview puts itself into the key window, which is why the window was made
  // key first.
  EXPECT_EQ(sheet->superview(), window);
  clock.advance(0.3);
  pumpMainUntilIdle();
  // Fully shown, the panel rests on the bottom edge: its top is at 667 - 180 = 487.
  EXPECT_EQ(sheet->containerView()->frame(), CGRectMake(0, 667 - 180, 375, 180));
  EXPECT_EQ(sheet->backgroundButton()->alpha(), 1);
  // A null completion is allowed and the sheet must still leave its superview.
  sheet->hideWithCompletion(nullptr);
  clock.advance(0.15);
  pumpMainUntilIdle();
  EXPECT_FALSE(sheet->superview());
  // Hidden, the panel is back just below the edge, so the same sheet can be shown again.
  EXPECT_EQ(sheet->containerView()->frame().origin.y, 667);

  // A sheet its owner placed is not moved; Cancel hides it.
  Ref<UIView> holder = UIView::create(window->bounds());
  window->addSubview(holder);
  holder->addSubview(sheet);
  sheet->show();
  EXPECT_EQ(sheet->superview(), holder);
  clock.advance(0.3);
  pumpMainUntilIdle();
  // Empty until the completion runs, which tells "not called" from "called with false".
  std::optional<bool> finished;
  sheet->hideWithCompletion([&](bool f) { finished = f; });
  clock.advance(0.15);
  pumpMainUntilIdle();
  ASSERT_TRUE(finished);
  EXPECT_TRUE(*finished);
  EXPECT_FALSE(sheet->superview());
  // Hiding took the sheet out of its holder, so it is added again before Cancel is tried.
  holder->addSubview(sheet);
  sheet->cancelButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  clock.advance(0.15);
  pumpMainUntilIdle();
  EXPECT_FALSE(sheet->superview());
}

}  // namespace
