#include "account/LXAccountCommonViewController.h"

#include "platform/uikit/UIColor.h"
#include "tests/account/AccountFixture.h"
#include "ui/bars/ZKBlurredBackgroundView.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/look/ZKUIInterface.h"

namespace {

class BackScreen : public LXAccountCommonViewController {
 public:
  ButtonClass leftButtonClass() const override {
    return [] { return std::make_shared<LXAccountCommonBackButton>(); };
  }
};

class BareScreen : public LXAccountCommonViewController {
 public:
  ButtonClass leftButtonClass() const override { return nullptr; }
};

class RightCrossScreen : public LXAccountCommonViewController {
 public:
  ButtonClass leftButtonClass() const override { return nullptr; }
  ButtonClass rightButtonClass() const override {
    return [] { return std::make_shared<LXAccountCommonCancellationButton>(); };
  }
};

using LXAccountCommonViewControllerTest = AccountFixture;

bool sameColor(const Ref<UIColor>& a, const Ref<UIColor>& b) {
  return a && b && a->CGColor() == b->CGColor();
}

TEST_F(LXAccountCommonViewControllerTest, TabletsGetAFormSheetAndPhonesTheFullScreen) {
  {
    ScopedDeviceProfile pad("ipad");
    EXPECT_EQ(std::make_shared<LXAccountCommonViewController>()->modalPresentationStyle(), UIModalPresentationFormSheet);
  }
  EXPECT_EQ(std::make_shared<LXAccountCommonViewController>()->modalPresentationStyle(), UIModalPresentationFullScreen);
}

TEST_F(LXAccountCommonViewControllerTest, TheBarLiesUnderTheStatusBarWithTheBandBehindBoth) {
  auto screen = std::make_shared<LXAccountCommonViewController>();
  EXPECT_FALSE(screen->titleBarView());
  present(screen);
  screen->view()->layoutIfNeeded();
  const double guide = screen->titleBarView()->frame().origin.y;
  EXPECT_EQ(screen->titleBarView()->frame().size, CGSizeMake(375, 44));
  EXPECT_EQ(screen->titleBarOverlayView()->frame(), CGRectMake(0, 0, 375, guide + 44));
  EXPECT_EQ(screen->titleBarSeparatorView()->frame().origin.y, guide + 44);
  EXPECT_TRUE(screen->titleBarSeparatorView()->isHidden());
  // The cross sits at the page inset, as wide as its image, the full bar high.
  const CGRect cross = screen->leftButton()->frame();
  EXPECT_EQ(cross.origin.x, 15);
  EXPECT_EQ(cross.size.height, 44);
  EXPECT_EQ(screen->titleLabel()->font()->pointSize(), 17);
  EXPECT_FALSE(screen->rightButton());
  EXPECT_EQ(screen->alertBarTitleBarSeparatorView(), screen->titleBarSeparatorView());
}

TEST_F(LXAccountCommonViewControllerTest, WithoutALeftButtonTheTitleMayReachTheEdge) {
  auto bare = std::make_shared<BareScreen>();
  present(bare);
  EXPECT_FALSE(bare->leftButton());
  bare->titleLabel()->setText(std::string(400, 'W'));
  bare->view()->layoutIfNeeded();
  EXPECT_EQ(bare->titleLabel()->frame(), CGRectMake(0, 0, 375, 44));
  bare->dismissViewControllerAnimated(false);
  advance(0.1);

  auto screen = std::make_shared<RightCrossScreen>();
  present(screen);
  ASSERT_TRUE(screen->rightButton());
  screen->titleLabel()->setText(std::string(400, 'W'));
  screen->view()->layoutIfNeeded();
  // Centred, so it stops as far from the leading edge as the cross is from the trailing one.
  EXPECT_LE(CGRectGetMaxX(screen->titleLabel()->frame()), screen->rightButton()->frame().origin.x + 1e-6);
  EXPECT_NEAR(screen->titleLabel()->frame().origin.x, 375 - CGRectGetMaxX(screen->titleLabel()->frame()), 1e-6);
  // A cancellation button on the right closes the screen as well.
  screen->rightButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  advance(0.6);
  EXPECT_FALSE(root->presentedViewController());
}

TEST_F(LXAccountCommonViewControllerTest, ThemeZeroIsLightAndTwoIsDarkOncePerChange) {
  auto screen = std::make_shared<LXAccountCommonViewController>();
  present(screen);
  ASSERT_TRUE(screen->view()->backgroundColor());
  EXPECT_EQ(screen->view()->backgroundColor()->CGColor(), zk_lightBackgroundColor()->CGColor());
  EXPECT_TRUE(sameColor(screen->view()->backgroundColor(), zk_lightBackgroundColor()));
  EXPECT_EQ(screen->titleBarOverlayView()->style(), 0u);
  EXPECT_TRUE(sameColor(screen->titleLabel()->textColor(), zk_blackColor()));
  EXPECT_EQ(screen->preferredStatusBarStyle(), UIStatusBarStyleDefault);

  const size_t before = screen->themeChangeCount();
  screen->setThemeStyle(ZKThemeStyleDark);
  screen->setThemeStyle(ZKThemeStyleDark);
  EXPECT_EQ(screen->themeChangeCount(), before + 1);
  EXPECT_TRUE(sameColor(screen->view()->backgroundColor(), zk_darkBackgroundColor()));
  EXPECT_EQ(screen->titleBarOverlayView()->style(), 1u);
  EXPECT_TRUE(sameColor(screen->titleLabel()->textColor(), UIColor::colorWithWhite(149.0 / 255, 1)));
  ASSERT_EQ(screen->titleBarSeparatorView()->separatorColors().size(), 1u);
  EXPECT_EQ(screen->preferredStatusBarStyle(), UIStatusBarStyleLightContent);
  EXPECT_EQ(zk_themeStyle(*screen->leftButton()), ZKThemeStyleDark);

  screen->setThemeStyle(ZKThemeStyleLight);
  EXPECT_EQ(screen->themeChangeCount(), before + 2);
  EXPECT_TRUE(sameColor(screen->view()->backgroundColor(), zk_lightBackgroundColor()));
}

TEST_F(LXAccountCommonViewControllerTest, AThemeSetBeforeLoadingColoursTheScreenWhenPresented) {
  auto screen = std::make_shared<LXAccountCommonViewController>();
  screen->setThemeStyle(ZKThemeStyleDark);
  EXPECT_EQ(screen->themeChangeCount(), 0u);
  present(screen);
  EXPECT_TRUE(sameColor(screen->view()->backgroundColor(), zk_darkBackgroundColor()));
}

TEST_F(LXAccountCommonViewControllerTest, TheCrossClosesAndTheArrowDoesNot) {
  auto closing = std::make_shared<LXAccountCommonViewController>();
  present(closing);
  closing->leftButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  advance(0.6);
  EXPECT_FALSE(root->presentedViewController());

  auto back = std::make_shared<BackScreen>();
  present(back);
  ASSERT_EQ(back->leftButton()->className(), "LXAccountCommonBackButton");
  back->leftButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  advance(0.6);
  EXPECT_EQ(root->presentedViewController(), back);
}

}  // namespace
