/*
 * Presents the coupon give-away popup through a root container and checks how its card falls in,
 * follows a drag, leaves the screen and hands over to the coupon list. A test calls present() to
 * see the card at its start or show() to see it at rest, then touches it and moves the manual
 * clock on with advance(). Touches go through the window at a point, or straight to a button as a
 * control event. Will-be-dismissed notifications from the current popup are counted, so a test can
 * tell one dismissal from two.
 */
#include "gifts/coupons/LXCouponGiveAwayPopupViewController.h"

#include <cmath>
#include <optional>

#include "account/LXAccountFormControls.h"
#include "gifts/LXGiftsNeighbours.h"
#include "gifts/coupons/LXCouponListViewController.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITouchDriver.h"
#include "shell/root/LXRootViewController.h"
#include "tests/account/ProfileFixture.h"
#include "ui/look/ZKImageUtilities.h"

namespace {

// The give-away popup presented through the app's root container over the
// signed-in "second", on the manual clock, touched through the window.
class LXCouponGiveAwayPopupTest : public ProfileFixture {
 public:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ProfileFixture::SetUp());
    LXGiftsRegisterNeighbours();
    ASSERT_NO_FATAL_FAILURE(signIn("second", "fixture-pass-2"));
    container = LXRootViewController::create();
    window->setRootViewController(container);
    advance(0.5);
    driver.emplace(window, clock.clock());
    // Keyed by this so that TearDown() can remove it, and filtered by sender so that other
    // controllers' dismissals are not counted. present() sets popup before presenting it.
    NSNotificationCenter::defaultCenter()->addObserver(
        this,
        [this](const Ref<NSNotification>& notification) {
          if (popup && notification->object() == popup) ++dismissals;
        },
        ZKViewControllerWillBeDismissedNotification);
  }
  void TearDown() override {
    // Removed first: the closure holds this, and the dismissal on the next line must not count.
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    if (container->presentedViewController()) container->dismissViewControllerAnimated(false);
    ProfileFixture::TearDown();
  }

  // Presents a new popup; the card has not moved yet.
  void present(ZKThemeStyle style = 0) {
    // The picture is 300 by 420, a ratio of 1.4; on a card 270 wide that gives 270 * 1.4 = 378 for
    // the height.
    Ref<LXCouponGiveAwayViewController> made =
        LXCouponGiveAwayViewController::create(zk_solidColorImageWithSize({300, 420}, UIColor::redColor()));
    popup = std::dynamic_pointer_cast<LXCouponGiveAwayPopupViewController>(made);
    ASSERT_NE(popup, nullptr);
    popup->setThemeStyle(style);
    container->lx_presentViewController(popup, true);
    pumpMainUntilIdle();
  }
  // Presented and settled.
  void show(ZKThemeStyle style = 0) {
    ASSERT_NO_FATAL_FAILURE(present(style));
    advance(2);
  }
  CGRect cardFrame() const { return popup->contentView()->frame(); }
  CGPoint cardCentre() const { return popup->contentView()->center(); }
  CGPoint screenCentre() const {
    const CGRect bounds = popup->view()->bounds();
    return {CGRectGetMidX(bounds), CGRectGetMidY(bounds)};
  }
  double screenWidth() const { return popup->view()->bounds().size.width; }
  bool presented() const { return container->presentedViewController() == popup; }
  // A drag over the picture, away from the buttons, by `dx` to the right.
  void dragPicture(double dx, double seconds = 0.25) {
    // Sixty points above the centre is clear of the confirmation button, whose top edge lies 316 -
    // 189 = 127 points below the centre.
    const CGPoint from{cardCentre().x, cardCentre().y - 60};
    driver->drag(from, {from.x + dx, from.y}, seconds, 15);
  }
  Ref<UIViewController> topOfTab() const {
    auto navigation = container->selectedViewController();
    return navigation ? navigation->topViewController() : nullptr;
  }

  Ref<LXRootViewController> container;
  Ref<LXCouponGiveAwayPopupViewController> popup;
  std::optional<UITouchDriver> driver;
  int dismissals = 0;
};

TEST_F(LXCouponGiveAwayPopupTest, TheCardFallsInFromAboveTheScreenAndRestsInTheCentre) {
  present();
  EXPECT_EQ(popup->modalPresentationStyle(), UIModalPresentationCustom);
  EXPECT_EQ(cardFrame().size, CGSizeMake(270, 378));
  // A bottom edge at 0 puts the 378 high card wholly above the screen, its centre at -189.
  EXPECT_NEAR(CGRectGetMaxY(cardFrame()), 0, 1e-9);
  EXPECT_NEAR(cardCentre().x, screenCentre().x, 1e-9);
  advance(2);
  EXPECT_NEAR(cardCentre().x, screenCentre().x, 0.5);
  EXPECT_NEAR(cardCentre().y, screenCentre().y, 0.5);
  EXPECT_EQ(popup->backgroundView()->alpha(), 1);
  EXPECT_TRUE(presented());
  // The picture fills the card; the confirmation sits one page inset in from its bottom.
  popup->contentView()->layoutIfNeeded();
  EXPECT_EQ(popup->imageView()->frame(), CGRectMake(0, 0, 270, 378));
  const CGRect confirm = popup->confirmationButton()->frame();
  EXPECT_EQ(confirm, CGRectMake(15, 378 - 15 - 47, 240, 47));
  EXPECT_EQ(popup->cancellationButton()->frame().size, CGSizeMake(37, 37));
}

TEST_F(LXCouponGiveAwayPopupTest, AShortDragSnapsBackAndALongOneThrowsTheCardAndDismissesOnce) {
  show();
  // The limit for a throw lies above 0.19 and at most at 0.2 of the width. On a width of 375 this
  // drag is floor(71.25) = 71 points and the later one ceil(75) = 75; rounding down here and up
  // there keeps both on their own side of it.
  dragPicture(std::floor(0.19 * screenWidth()));
  EXPECT_EQ(popup->attachmentBehavior(), nullptr);
  advance(2);
  EXPECT_TRUE(presented());
  EXPECT_NEAR(cardCentre().x, screenCentre().x, 0.5);
  EXPECT_NEAR(cardCentre().y, screenCentre().y, 0.5);

  dragPicture(std::ceil(0.2 * screenWidth()), 0.1);
  EXPECT_NE(popup->dynamicItemBehavior(), nullptr);
  // It flies on under gravity, off the screen, and the popup goes once.
  advance(3);
  EXPECT_FALSE(presented());
  EXPECT_EQ(popup->view()->superview(), nullptr);
  EXPECT_FALSE(CGRectIntersectsRect(cardFrame(), popup->view()->bounds()));
  EXPECT_EQ(dismissals, 1);
}

TEST_F(LXCouponGiveAwayPopupTest, AfterTheCloseButtonTheCardDropsDown) {
  show();
  const CGPoint rest = cardCentre();
  popup->cancellationButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  advance(0.2);
  EXPECT_NEAR(cardCentre().x, rest.x, 0.5);
  EXPECT_GT(cardCentre().y, rest.y + 20);
  EXPECT_LT(popup->backgroundView()->alpha(), 0.5);
  advance(1);
  EXPECT_FALSE(presented());
  EXPECT_EQ(dismissals, 1);
}

TEST_F(LXCouponGiveAwayPopupTest, APanBegunOnAButtonMovesNothing) {
  show();
  const CGPoint rest = cardCentre();
  // A null view converts to window coordinates, which are the ones the driver takes.
  const CGRect confirm =
      popup->confirmationButton()->convertRectToView(popup->confirmationButton()->bounds(), nullptr);
  const CGPoint from{CGRectGetMidX(confirm), CGRectGetMidY(confirm)};
  // On a 375 wide screen 150 points sideways is twice the throwing distance, so a card still at
  // rest shows that the pan never took hold.
  driver->drag(from, {from.x + 150, from.y - 100}, 0.25, 15);
  advance(1);
  EXPECT_NEAR(cardCentre().x, rest.x, 0.5);
  EXPECT_NEAR(cardCentre().y, rest.y, 0.5);
  EXPECT_TRUE(presented());
  // A drag leaving an open cancellation pan (cancelled) snaps the card home.
  const CGPoint picture{rest.x, rest.y - 60};
  driver->down({picture});
  driver->move({{picture.x + 30, picture.y}});
  driver->move({{picture.x + 60, picture.y}});
  // Makes sure the pan had really begun; otherwise cancelling it would prove nothing.
  ASSERT_NE(popup->attachmentBehavior(), nullptr);
  driver->cancel();
  EXPECT_EQ(popup->attachmentBehavior(), nullptr);
  advance(2);
  EXPECT_NEAR(cardCentre().x, rest.x, 0.5);
  EXPECT_TRUE(presented());
}

TEST_F(LXCouponGiveAwayPopupTest, TheCloseButtonsOuterPartTakesTouches) {
  show();
  const CGRect card = cardFrame();
  const CGRect close = popup->cancellationButton()->convertRectToView(popup->cancellationButton()->bounds(), nullptr);
  // The button sticks out of the card's top trailing corner.
  ASSERT_GT(CGRectGetMaxX(close), CGRectGetMaxX(card));
  ASSERT_LT(CGRectGetMinY(close), CGRectGetMinY(card));
  // Halfway between the two corners: outside the card's bounds, inside the button's.
  driver->tap({(CGRectGetMaxX(card) + CGRectGetMaxX(close)) / 2, (CGRectGetMinY(close) + CGRectGetMinY(card)) / 2});
  advance(1);
  EXPECT_FALSE(presented());
}

TEST_F(LXCouponGiveAwayPopupTest, ConfirmingPushesTheAvailableCouponsOnceThePopupIsGone) {
  show(ZKThemeStyleDark);
  const Ref<UIViewController> before = topOfTab();
  popup->confirmationButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  // A tenth of a second in, the popup is still leaving and the tab must be unchanged; the push
  // waits until the dismissal is over.
  advance(0.1);
  EXPECT_EQ(topOfTab(), before);
  advance(1.5);
  EXPECT_FALSE(presented());
  auto list = std::dynamic_pointer_cast<LXCouponListViewController>(topOfTab());
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->couponListKind(), LXCouponListKindAvailable);
  EXPECT_EQ(list->themeStyle(), ZKThemeStyleDark);
}

TEST_F(LXCouponGiveAwayPopupTest, ATapOnTheDimDismisses) {
  show();
  // Twenty points from the top misses the centred 378 high card on any screen higher than 418, as
  // (418 - 378) / 2 = 20.
  driver->tap({screenCentre().x, 20});
  advance(1);
  EXPECT_FALSE(presented());
  EXPECT_EQ(popup->preferredStatusBarStyle(), UIStatusBarStyleDefault);
}

}  // namespace
