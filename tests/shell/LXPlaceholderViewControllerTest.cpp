// Placeholders of screens no layer registered: a plain title and a way back.
#include "shell/root/LXPlaceholderViewController.h"

#include "ShellFixture.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITouchDriver.h"

namespace {

class LXPlaceholderViewControllerTest : public ShellTest {
 protected:
  Ref<UIWindow> screenWindow = UIWindow::create();
  // The view's bounds are converted to window coordinates and the touch lands on their centre, so
  // the view must be on screen and laid out first, hence settle() before each call. A 100 by 40
  // button at (10, 20) is touched at (60, 40).
  void tap(UIView& view) {
    UITouchDriver driver{screenWindow, clock.clock()};
    const CGRect frame = view.convertRectToView(view.bounds(), nullptr);
    driver.tap({CGRectGetMidX(frame), CGRectGetMidY(frame)});
    // The way back animates.
    advance(1);
  }
};

TEST(LXPlaceholderTitleTest, TitlesArePlainWordsNeverClassNames) {
  // The leading "LX" goes, and so does a trailing "ViewController" or "Controller", while other
  // endings such as "Manager" stay. The rest is split at capitals, but a run of them holds
  // together: "LXCouponFAQViewController" gives "Coupon FAQ". A name with nothing to strip comes
  // back as it is, the empty one included.
  const std::pair<const char*, const char*> cases[] = {
      {"LXWeixinShareManager", "Weixin Share Manager"},
      {"LXStoreOrvaneHomeViewController", "Store Orvane Home"},
      {"LXNotesViewController", "Notes"},     {"LXReviewListViewController", "Review List"},
      {"LXFeedbackViewController", "Feedback"},
      {"LXStoreThingViewController", "Store Thing"}, {"LXURLController", "URL"}, {"Plain", "Plain"}, {"", ""},
      {"LXCouponFAQViewController", "Coupon FAQ"},
  };
  for (const auto& [className, title] : cases) {
    EXPECT_EQ(lx_placeholderTitle(className), title) << className;
    EXPECT_EQ(LXPlaceholderViewController(className).title(), title) << className;
  }
}

TEST_F(LXPlaceholderViewControllerTest, PushedItGoesBackPresentedItCloses) {
  auto home = std::make_shared<UIViewController>();
  auto stack = UINavigationController::createWithRootViewController(home);
  screenWindow->setRootViewController(stack);
  screenWindow->makeKeyAndVisible();
  settle();

  auto notes = std::make_shared<LXPlaceholderViewController>("LXNotesViewController");
  // With home beneath it in the stack, the placeholder has something to pop to.
  stack->pushViewController(notes, false);
  settle();
  EXPECT_EQ(notes->titleLabel()->text(), "Notes");
  ASSERT_TRUE(notes->leaveButton());
  EXPECT_FALSE(notes->leaveButton()->isHidden());
  EXPECT_EQ(notes->leaveButton()->className(), "LXGoBackButton");
  tap(*notes->leaveButton());
  EXPECT_EQ(stack->topViewController(), home);

  auto feedback = std::make_shared<LXPlaceholderViewController>("LXFeedbackViewController");
  // Presented without a stack of its own, the same class must offer dismissal instead.
  home->presentViewController(feedback, false);
  settle();
  ASSERT_TRUE(feedback->leaveButton());
  EXPECT_EQ(feedback->leaveButton()->className(), "LXDismissButton");
  tap(*feedback->leaveButton());
  EXPECT_FALSE(home->presentedViewController());

  // A screen at the root of a tab has nowhere to go back to.
  auto mine = std::make_shared<LXPlaceholderViewController>("LXWeiboShareManager");
  screenWindow->setRootViewController(UINavigationController::createWithRootViewController(mine));
  settle();
  EXPECT_FALSE(mine->leaveButton());
  EXPECT_EQ(mine->titleLabel()->text(), "Weibo Share Manager");
  // Takes the stack off the window while the test still holds its screens.
  screenWindow->setRootViewController(nullptr);
  settle();
}

}  // namespace
