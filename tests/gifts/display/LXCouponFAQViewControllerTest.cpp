/*
 * Drives the coupon questions screen in a real window and web engine, so a display is required
 * before any test body runs. Each test gets a fresh home directory, window and root controller;
 * present() puts a screen on that root, and page() runs a script inside its web view and returns
 * the result as text. Outgoing links are observed through the registered opener, which records
 * requests that the tests then read. Navigation is asynchronous, so the main queue has to be
 * pumped between a script or tap and the check on its effect.
 */
#include "gifts/coupons/LXCouponFAQViewController.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "app/LXNeighbours.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIWindow.h"
#include "platform/web/WebEngine.h"
#include "shell/app/LXShellNeighbours.h"
#include "tests/support/LoadCap.h"
#include "tests/support/TempDir.h"
#include "tests/web/display/PageScript.h"
#include "tests/web/display/ProcessAppHome.h"
#include "ui/look/ZKUIInterface.h"

namespace {

class LXCouponFAQViewControllerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { useProcessAppHome(); }

  void SetUp() override {
    setenv("HOME", home.path().c_str(), 1);
    ASSERT_TRUE(WebEngine::shared().hasDisplay()) << "run under xvfb-run -a";
    LXNeighbours::registerClass(LXURLOpener::kClassName, [] { return std::make_shared<LXURLOpener>(); });
    window->setRootViewController(root);
    window->makeKeyAndVisible();
  }
  // Detaches the root first and drains the main queue while the registered classes still exist, so
  // work queued by the departing screen does not run after the reset.
  void TearDown() override {
    window->setRootViewController(nullptr);
    pumpMainUntilIdle();
    LXNeighbours::reset();
  }

  // The style is set before presentation, so the screen already has it when its view is laid out.
  // The presentation is not animated, which lets callers check the view straight away.
  Ref<LXCouponFAQViewController> present(ZKThemeStyle style = 0) {
    auto screen = LXCouponFAQViewController::initWithNibName();
    screen->setThemeStyle(style);
    root->presentViewController(screen, false);
    window->layoutIfNeeded();
    return screen;
  }
  std::string page(const Ref<LXCouponFAQViewController>& screen, const std::string& script) {
    return evaluateInPage(*screen->webView(), script);
  }

  // Members are destroyed in reverse order, so the window and the root go before the directory
  // that HOME names.
  TempDir home;
  Ref<UIWindow> window = UIWindow::create(CGRect{0, 0, 375, 667});
  Ref<UIViewController> root = std::make_shared<UIViewController>();
};

TEST_F(LXCouponFAQViewControllerTest, AFormSheetOnlyOnATablet) {
  EXPECT_NE(LXCouponFAQViewController::initWithNibName()->modalPresentationStyle(), UIModalPresentationFormSheet);
  // The profile holds until the end of the test, so only the second screen is created as on a
  // tablet.
  ScopedDeviceProfile tablet{"ipad"};
  EXPECT_EQ(LXCouponFAQViewController::initWithNibName()->modalPresentationStyle(), UIModalPresentationFormSheet);
}

TEST_F(LXCouponFAQViewControllerTest, TheDarkStyleSetBeforePresentationShowsDark) {
  auto screen = present(ZKThemeStyleDark);
  EXPECT_EQ(screen->view()->backgroundColor()->CGColor(), zk_darkBackgroundColor()->CGColor());
  EXPECT_EQ(screen->preferredStatusBarStyle(), UIStatusBarStyleLightContent);
  EXPECT_EQ(screen->titleBar()->titleLabel()->text(), "Coupon Questions");
  // The same root presents both screens, so the dark one has to be gone before the light one is
  // presented.
  root->dismissViewControllerAnimated(false);
  pumpMainUntilIdle();
  auto light = present(0);
  EXPECT_EQ(light->view()->backgroundColor()->CGColor(), zk_lightBackgroundColor()->CGColor());
  EXPECT_EQ(light->preferredStatusBarStyle(), UIStatusBarStyleDefault);
}

TEST_F(LXCouponFAQViewControllerTest, TheTemplateStaysAndWebLinksGoToTheOpener) {
  auto screen = present();
  ASSERT_TRUE(waitForPageText(*screen->webView(), "What is a coupon?", kLoadCapSeconds));
  auto opener = LXURLOpener::sharedOpener();
  // A page of the web that a script loads never replaces the questions.
  page(screen, "location.href = 'http://127.0.0.1:9/elsewhere'");
  pumpMainUntilIdle();
  EXPECT_NE(page(screen, "document.body.textContent").find("What is a coupon?"), std::string::npos);
  EXPECT_TRUE(opener->requests().empty());
  // A script that sets the app's own scheme must not reach the opener either: what counts is the
  // tap, not the address.
  page(screen, "location.href = 'qor://p/coupon-list'");
  pumpMainUntilIdle();
  EXPECT_TRUE(opener->requests().empty());
  // A tapped web link is the opener's to show.
  page(screen, "var a=document.createElement('a');a.id='out';a.href='https://example.invalid/help';"
               "a.textContent='More help';a.style.display='block';a.style.height='40px';"
               "document.body.insertBefore(a, document.body.firstChild);");
  ASSERT_TRUE(tapElement(*screen->webView(), "#out"));
  ASSERT_TRUE(pumpMainUntil([&] { return !opener->requests().empty(); }, kLoadCapSeconds));
  EXPECT_EQ(opener->requests().back().url, "https://example.invalid/help");
  // A null option means the key was not passed with the request.
  EXPECT_TRUE(opener->requests().back().options["LXOpenURLShouldIgnoreHTTPKey"].isNull()) << "a tapped link";
  pumpMainUntilIdle();
  EXPECT_NE(page(screen, "document.body.textContent").find("What is a coupon?"), std::string::npos);
}

}  // namespace
