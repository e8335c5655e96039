/*
 * Checks the screen base class that brings its own top bar: its size, its left button, its title
 * and its colours. The bar's height is settled when the view loads, whereas the colours are put on
 * again at each layout pass, so the tests set properties before loading or ask for a layout after
 * a change. The button tests run real taps through a touch driver on a manual clock and look for
 * the buttons by their accessible names. Several tests end by pumping the main queue, so that work
 * left there does not run into the next one.
 */
#include "ui/bars/LXBarViewController.h"
#include "ui/bars/ZKBlurredBackgroundView.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIAccessibility.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "ui/controllers/LXStatusBar.h"
#include "ui/controllers/LXViewControllerStyle.h"
#include "ui/controls/LXDismissButton.h"
#include "ui/controls/LXGoBackButton.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// The app delegate records a 20-point status bar at start-up.
class StatusBar {
 public:
  // The height is global state, so it is set for the life of this object and put back to 0
  // afterwards; tests without one see no status bar.
  explicit StatusBar(double height) { lx_setStatusBarHeight(height); }
  // Returns to 0 and not to an earlier value, so these objects should not be nested.
  ~StatusBar() { lx_setStatusBarHeight(0); }
};

TEST(LXBarViewControllerTest, SideInsetsFollowTheDevice) {
  struct Case {
    const char* profile;
    double inset;
  } cases[] = {{"iphone-3.5", 13}, {"iphone-4", 13}, {"iphone-4.7", 15}, {"iphone-5.5", 15}, {"ipad", 15}};
  for (const Case& c : cases) {
    // The profile has to be in force before the controller is created, as the insets are read
    // right after.
    ScopedDeviceProfile profile(c.profile);
    auto controller = LXBarViewController::create();
    EXPECT_EQ(controller->barInsets(), (UIEdgeInsets{0, c.inset, 0, c.inset})) << c.profile;
    EXPECT_EQ(lx_style(*controller), 0u);
    EXPECT_EQ(controller->barHeight(), 44);
    EXPECT_TRUE(controller->containsStatusBar());
    // Nothing above loads the view, so there is no content view yet.
    EXPECT_FALSE(controller->contentView());
  }
}

TEST(LXBarViewControllerTest, BarIsSixtyFourHighUnderAStatusBarAndFortyFourWithout) {
  ScopedDeviceProfile profile("iphone-4.7");
  StatusBar statusBar(20);
  Ref<UIWindow> window = UIWindow::create();
  auto controller = LXBarViewController::create();
  window->setRootViewController(controller);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  // 44 for the bar itself plus 20 for the status bar gives 64.
  EXPECT_EQ(controller->bar()->frame(), CGRectMake(0, 0, 375, 64));
  EXPECT_EQ(controller->bar()->statusBarHeight(), 20);
  // The content takes the full 667 and runs on beneath the bar; it is not laid out below it.
  EXPECT_EQ(controller->contentView()->frame(), CGRectMake(0, 0, 375, 667));
  // The bar lies above the content.
  EXPECT_EQ(controller->view()->subviews().back(), controller->bar());
  // The bar can be reached by its key as well, and must be the same object.
  EXPECT_EQ(controller->objectValueForKey("bar"), controller->bar());

  auto bare = LXBarViewController::create();
  // Must come before the view loads, because the height is fixed at that point.
  bare->setContainsStatusBar(false);
  bare->loadViewIfNeeded();
  EXPECT_EQ(bare->bar()->frame().size.height, 44);
  // Later changes do not move the bar.
  bare->setBarHeight(80);
  bare->view()->layoutIfNeeded();
  EXPECT_EQ(bare->bar()->frame().size.height, 44);
  pumpMainUntilIdle();
}

TEST(LXBarViewControllerTest, LeftItemKinds) {
  // This profile has side insets of 15, which the hit area checked below depends on.
  ScopedDeviceProfile profile("iphone-4.7");
  auto controller = LXBarViewController::create();
  for (uint64_t kind : {0, 5, 9}) {
    // An item is put in first, so that the check proves each of these kinds takes it away and not
    // merely that none was there.
    controller->setLeftItem(1);
    ASSERT_TRUE(controller->leftItemView());
    controller->setLeftItem(kind);
    EXPECT_FALSE(controller->leftItemView()) << kind;
  }
  struct Case {
    uint64_t kind;
    bool goBack;
    // Kinds 1 and 2 are the ordinary go-back and dismiss buttons; 3 and 4 are the same pair in
    // button style 1.
    uint64_t style;
  } cases[] = {{1, true, 0}, {2, false, 0}, {3, true, 1}, {4, false, 1}};
  for (const Case& c : cases) {
    controller->setLeftItem(c.kind);
    const Ref<UIView>& item = controller->leftItemView();
    ASSERT_TRUE(item);
    EXPECT_EQ(item->bounds().size, (CGSize{37, 37}));
    if (c.goBack) {
      auto* button = dynamic_cast<LXGoBackButton*>(item.get());
      ASSERT_TRUE(button) << c.kind;
      EXPECT_EQ(button->buttonStyle(), c.style);
    } else {
      auto* button = dynamic_cast<LXDismissButton*>(item.get());
      ASSERT_TRUE(button) << c.kind;
      EXPECT_EQ(button->buttonStyle(), c.style);
      // Its hit area reaches the bar's edge and 5 points towards the title.
      EXPECT_EQ(button->hitTestInsets(), (UIEdgeInsets{0, -15, 0, -5}));
    }
  }
}

// The left item shows only an icon: a script or a listener finds it by name,
// and the close button found so closes the screen.
TEST(LXBarViewControllerTest, LeftItemsAreFoundAndTappedByName) {
  ScopedDeviceProfile profile("iphone-4.7");
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create();
  auto below = std::make_shared<UIViewController>();
  window->setRootViewController(below);
  window->makeKeyAndVisible();
  // The driver works on the manual clock, so its waits move animations on without real time
  // passing.
  UITouchDriver driver{window, clock.clock()};
  const std::pair<uint64_t, const char*> cases[] = {
      {LXBarViewControllerLeftItemGoBack, "Back"}, {LXBarViewControllerLeftItemDismiss, "Close"},
      {LXBarViewControllerLeftItemPlainGoBack, "Back"}, {LXBarViewControllerLeftItemPlainDismiss, "Close"}};
  for (const auto& [kind, name] : cases) {
    // A new screen for each kind, since the tap closes it.
    auto screen = LXBarViewController::create();
    screen->setLeftItem(kind);
    below->presentViewController(screen, false);
    // The item needs its final frame before its centre can be tapped.
    window->layoutIfNeeded();
    const std::vector<Ref<UIView>> found = UIAccessibilityFindTouchableViewsWithText(*window, name);
    // Exactly one match: a second view with the same name would make the button ambiguous to
    // whoever looks for it.
    ASSERT_EQ(found.size(), 1u) << kind;
    EXPECT_EQ(found.front(), screen->leftItemView()) << kind;
    // Compared as std::string, so by text and not by address. The other name must find nothing,
    // which catches a button named the wrong way round.
    EXPECT_TRUE(UIAccessibilityFindTouchableViewsWithText(*window, name == std::string("Back") ? "Close" : "Back").empty())
        << kind;
    // Converting to a null view gives window coordinates, which is what the driver taps in.
    const CGRect frame = found.front()->convertRectToView(found.front()->bounds(), nullptr);
    driver.tap({CGRectGetMidX(frame), CGRectGetMidY(frame)});
    driver.wait(1);
    // Presented, Back closes as Close does.
    EXPECT_EQ(below->presentedViewController(), nullptr) << kind;
    // Only needed if the check above failed: it clears the way so that the next kind can still be
    // presented.
    if (below->presentedViewController()) below->dismissViewControllerAnimated(false);
    driver.wait(0.5);
  }
  // Lets go of the screens before the window and the clock go out of scope.
  window->setRootViewController(nullptr);
  pumpMainUntilIdle();
}

// A screen with the close or back button that some callers push and others
// present (a route by its address either way) leaves either way: pushed it
// pops, presented, alone or at the root of its stack, it is dismissed.
TEST(LXBarViewControllerTest, CloseAndBackTakeAPushedScreenOffItsStackAndDismissAPresentedOne) {
  ScopedDeviceProfile profile("iphone-4.7");
  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create();
  auto below = std::make_shared<UIViewController>();
  auto navigation = UINavigationController::createWithRootViewController(below);
  // The screens bring their own bars, as the app's stacks do.
  navigation->setNavigationBarHidden(true);
  window->setRootViewController(navigation);
  window->makeKeyAndVisible();
  UITouchDriver driver{window, clock.clock()};
  struct Button {
    LXBarViewControllerLeftItem kind;
    const char* text;
  } const buttons[] = {{LXBarViewControllerLeftItemDismiss, "Close"}, {LXBarViewControllerLeftItemGoBack, "Back"}};
  for (const Button& button : buttons) {
    SCOPED_TRACE(button.text);
    // Searches again at every call, as each screen has its own button. A failed ASSERT leaves only
    // this lambda, so the test goes on and the check after the tap fails as well.
    auto tap = [&] {
      const std::vector<Ref<UIView>> found = UIAccessibilityFindTouchableViewsWithText(*window, button.text);
      ASSERT_EQ(found.size(), 1u);
      const CGRect frame = found.front()->convertRectToView(found.front()->bounds(), nullptr);
      driver.tap({CGRectGetMidX(frame), CGRectGetMidY(frame)});
      driver.wait(1);
    };

    auto pushed = LXBarViewController::create();
    pushed->setLeftItem(button.kind);
    navigation->pushViewController(pushed, false);
    driver.wait(0.5);
    tap();
    // Only below is left on the stack.
    EXPECT_EQ(navigation->viewControllers().size(), 1u) << "pushed: popped";

    auto alone = LXBarViewController::create();
    alone->setLeftItem(button.kind);
    navigation->presentViewController(alone, false);
    driver.wait(0.5);
    tap();
    // The screen is in no stack here, so there is nothing to pop and the tap has to dismiss it.
    EXPECT_EQ(navigation->presentedViewController(), nullptr) << "presented alone: dismissed";

    auto presented = LXBarViewController::create();
    presented->setLeftItem(button.kind);
    // At the root of its own stack the screen cannot be popped either; the tap must dismiss the
    // whole stack around it.
    auto sheet = UINavigationController::createWithRootViewController(presented);
    sheet->setNavigationBarHidden(true);
    navigation->presentViewController(sheet, false);
    driver.wait(0.5);
    tap();
    EXPECT_EQ(navigation->presentedViewController(), nullptr) << "root of a presented stack: dismissed";
  }
  window->setRootViewController(nullptr);
  pumpMainUntilIdle();
}

TEST(LXBarViewControllerTest, TwoTitlesOneLabelAndOtherTitleViews) {
  auto controller = LXBarViewController::create();
  EXPECT_FALSE(controller->barTitle());
  // Setting a text creates the title label, and it also turns on the line under the bar.
  controller->setBarTitle("Notes");
  Ref<UIView> label = controller->barTitleView();
  ASSERT_TRUE(dynamic_cast<LXBarTitleLabel*>(label.get()));
  EXPECT_TRUE(controller->bar()->showsBottomLine());
  controller->setBarTitle("Highlights");
  // A second text goes into the label that is already there, so a caller holding the view keeps a
  // valid one.
  EXPECT_EQ(controller->barTitleView(), label);
  EXPECT_EQ(controller->barTitle(), "Highlights");
  // The label has to be sized to its text, as one with no width would not show.
  EXPECT_GT(label->bounds().size.width, 0);

  controller->setBarTitleView(UIView::create(CGRectMake(0, 0, 100, 30)));
  // A view that is no label has no text to report, so the title counts as unset.
  EXPECT_FALSE(controller->barTitle());
  controller->setBarTitle("Again");
  // The custom view cannot take a text, so it is replaced by a new title label.
  EXPECT_NE(controller->barTitleView(), label);
  EXPECT_TRUE(dynamic_cast<LXBarTitleLabel*>(controller->barTitleView().get()));
  // A plain label counts as a title too.
  Ref<UILabel> plain = UILabel::create();
  plain->setText("Plain");
  controller->setBarTitleView(plain);
  EXPECT_EQ(controller->barTitle(), "Plain");
}

TEST(LXBarViewControllerTest, ColoursAtEachLayoutFollowTheStyle) {
  ScopedDeviceProfile profile("iphone-4.7");
  Ref<UIWindow> window = UIWindow::create();
  auto controller = LXBarViewController::create();
  controller->setBarTitle("Settings");
  controller->setLeftItem(2);
  window->setRootViewController(controller);
  window->makeKeyAndVisible();
  struct Case {
    uint64_t style;
    // Only style 1 is dark; 2 and 7 fall back to the light look. The dark row comes first, so the
    // light row after it also proves that the dark colours are undone.
    bool dark;
  } cases[] = {{1, true}, {0, false}, {2, false}, {7, false}};
  for (const Case& c : cases) {
    set_lx_style(*controller, c.style);
    // The colours are applied during layout, so the pass is asked for here after the change of
    // style.
    controller->view()->setNeedsLayout();
    window->layoutIfNeeded();
    auto* title = dynamic_cast<UILabel*>(controller->barTitleView().get());
    auto* dismiss = dynamic_cast<LXDismissButton*>(controller->leftItemView().get());
    if (c.dark) {
      // Dark uses a plain colour at 95 percent opacity and hides the blurred background view,
      // which the light styles show again.
      EXPECT_EQ(controller->bar()->backgroundColor()->CGColor(), zk_darkBackgroundColor()->colorWithAlphaComponent(0.95)->CGColor());
      EXPECT_TRUE(controller->bar()->backgroundView()->isHidden());
      EXPECT_TRUE(UIColorsEqual(title->textColor(), UIColor::colorWithRed(149 / 255.0, 149 / 255.0, 149 / 255.0, 1)));
      // The button follows the style too, through a theme of its own: 1 for dark, 0 for light.
      EXPECT_EQ(dismiss->theme(), 1u);
      EXPECT_TRUE(UIColorsEqual(controller->bar()->bottomLineColor(), UIColor::colorWithRed(34 / 255.0, 34 / 255.0, 34 / 255.0, 1)));
    } else {
      EXPECT_FALSE(controller->bar()->backgroundView()->isHidden()) << c.style;
      EXPECT_TRUE(UIColorsEqual(title->textColor(), zk_blackColor()));
      EXPECT_EQ(dismiss->theme(), 0u);
      EXPECT_TRUE(UIColorsEqual(controller->contentView()->backgroundColor(), zk_lightBackgroundColor()));
      EXPECT_TRUE(UIColorsEqual(controller->bar()->bottomLineColor(), zk_lightGrayColor()));
    }
  }
  // A content colour lasts until the next layout pass.
  controller->setContentViewBackgroundColor(UIColor::redColor());
  EXPECT_TRUE(UIColorsEqual(controller->contentView()->backgroundColor(), UIColor::redColor()));
  controller->view()->setNeedsLayout();
  window->layoutIfNeeded();
  EXPECT_TRUE(UIColorsEqual(controller->contentView()->backgroundColor(), zk_lightBackgroundColor()));
  pumpMainUntilIdle();
}

// A title set once the screen is up and laid out takes the style's colour at
// the very next layout pass, in light and in dark.
TEST(LXBarViewControllerTest, ATitleSetAfterTheScreenShowedTakesTheStylesColour) {
  ScopedDeviceProfile profile("iphone-4.7");
  for (const bool dark : {false, true}) {
    Ref<UIWindow> window = UIWindow::create();
    auto controller = LXBarViewController::create();
    // Set before the screen shows, so the first layout already runs in the style under test.
    set_lx_style(*controller, dark ? 1 : 0);
    window->setRootViewController(controller);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    // Makes sure the first pass had no label to colour; otherwise the test would prove nothing
    // about a late title.
    ASSERT_FALSE(controller->barTitle());
    controller->setBarTitle("Books");
    // No setNeedsLayout here on purpose: setting the title has to ask for the pass itself, or the
    // label would keep its initial colour.
    window->layoutIfNeeded();
    auto* title = dynamic_cast<UILabel*>(controller->barTitleView().get());
    ASSERT_TRUE(title);
    EXPECT_TRUE(UIColorsEqual(title->textColor(),
                              dark ? UIColor::colorWithRed(149 / 255.0, 149 / 255.0, 149 / 255.0, 1) : zk_blackColor()))
        << (dark ? "dark" : "light");
    // The next round makes a window of its own, so this one gives up its screen first.
    window->setRootViewController(nullptr);
    pumpMainUntilIdle();
  }
}

}  // namespace
