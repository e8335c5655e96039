#include "shell/root/LXWelcomeViewController.h"

#include <cmath>
#include <fstream>

#include "shell/root/LXDisplayVersionString.h"
#include "tests/shell/ShellFixture.h"
#include "ui/layout/ZKViewLayoutAdditions.h"

namespace {

Ref<NSBundle> bundleWithInfo(const TempDir& dir, const std::string& entries) {
  std::ofstream(dir.file("Info.plist")) << R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
                                        << entries << "</dict></plist>";
  return std::make_shared<NSBundle>(dir.path());
}

TEST(LXDisplayVersionStringTest, VersionThenBuildOrNothing) {
  const std::pair<const char*, std::optional<std::string>> cases[] = {
      {"<key>CFBundleShortVersionString</key><string>2.3</string><key>CFBundleVersion</key><string>417</string>",
       "Version 2.3 (417)"},
      {"<key>CFBundleShortVersionString</key><string>2.3</string>", std::nullopt},
      {"<key>CFBundleShortVersionString</key><string>2.3</string><key>CFBundleVersion</key><string></string>",
       std::nullopt},
      {"<key>CFBundleShortVersionString</key><string></string><key>CFBundleVersion</key><string>417</string>",
       std::nullopt},
      {"<key>CFBundleVersion</key><string>417</string>", std::nullopt},
  };
  for (const auto& [entries, expected] : cases) {
    TempDir dir;
    EXPECT_EQ(lx_displayVersionString(*bundleWithInfo(dir, entries)), expected) << entries;
  }
}

class LXWelcomeViewControllerTest : public ShellTest {
 protected:
  Ref<LXWelcomeViewController> welcome() const {
    return std::dynamic_pointer_cast<LXWelcomeViewController>(root->welcomeNavController()->topViewController());
  }
};

TEST_F(LXWelcomeViewControllerTest, WithoutASessionTheLogoTurnsIntoThePrompt) {
  auto screen = welcome();
  ASSERT_NE(screen, nullptr);
  auto prompt = screen->signInOrRegisterPromptView();
  EXPECT_EQ(prompt->contentView()->alpha(), 0);
  EXPECT_TRUE(prompt->headerView()->layer()->facesAway());
  EXPECT_FALSE(screen->logoImageView()->layer()->facesAway());
  EXPECT_EQ(prompt->headerView()->layer()->superlayer()->zPosition(), 1000);
  EXPECT_DOUBLE_EQ(prompt->headerView()->layer()->superlayer()->sublayerTransform().m34, -0.001);
  // Before it appears the logo sits in the middle of the backdrop.
  auto unshown = std::make_shared<LXWelcomeViewController>();
  unshown->view()->setFrame(window->bounds());
  unshown->view()->layoutIfNeeded();
  CGPoint start = unshown->view()->convertPointFromView(unshown->logoImageView()->center(),
                                                        unshown->logoImageView()->superview().get());
  EXPECT_NEAR(start.y, CGRectGetMidY(unshown->backgroundImageView()->frame()), 0.5);
  advance(2.0);
  EXPECT_EQ(screen->backgroundImageView()->alpha(), 1);
  EXPECT_EQ(screen->versionLabel()->alpha(), 1);
  // The logo rose to the header's middle.
  CGPoint logo = screen->view()->convertPointFromView(screen->logoImageView()->center(),
                                                      screen->logoImageView()->superview().get());
  CGPoint header = screen->view()->convertPointFromView(prompt->headerView()->center(),
                                                        prompt->headerView()->superview().get());
  EXPECT_LT(logo.y, start.y);
  EXPECT_NEAR(logo.y, header.y, 0.5);
  advance(0.6);
  EXPECT_TRUE(screen->logoImageView()->layer()->facesAway());
  EXPECT_FALSE(prompt->headerView()->layer()->facesAway());
  EXPECT_EQ(prompt->contentView()->alpha(), 1);
  EXPECT_FALSE(prompt->isSignInAnonymouslyButtonHidden());
  EXPECT_TRUE(root->selectedViewController() == root->welcomeNavController());

  double red = 0, green = 0, blue = 0, alpha = 0;
  screen->view()->backgroundColor()->getRed(&red, &green, &blue, &alpha);
  EXPECT_NEAR(red * 255, 136, 0.01);
  EXPECT_NEAR(green * 255, 171, 0.01);
  EXPECT_NEAR(blue * 255, 182, 0.01);
  screen->versionLabel()->textColor()->getRed(&red, &green, &blue, &alpha);
  EXPECT_NEAR(red * 255, 108, 0.01);
  EXPECT_EQ(screen->versionLabel()->text(), "Version 0.1 (1)");
}

TEST_F(LXWelcomeViewControllerTest, TheBackdropComesFromTheSlicedLaunchImages) {
  for (const char* profile : {"ipad", "iphone-4.7", "iphone-5.5"}) {
    ScopedDeviceProfile device(profile);
    auto screen = std::make_shared<LXWelcomeViewController>();
    screen->loadViewIfNeeded();
    ASSERT_NE(screen->backgroundImageView()->image(), nullptr) << profile;
    EXPECT_EQ(screen->backgroundImageView()->image()->size(), CGSizeMake(320, 480)) << profile;
  }
}

TEST_F(LXWelcomeViewControllerTest, TheVersionLineFollowsTheDevice) {
  const std::tuple<const char*, double, double> cases[] = {
      {"iphone-3.5", 10, 24}, {"iphone-4", 10, 24}, {"iphone-4.7", 11, 26}, {"iphone-5.5", 11, 26}, {"ipad", 11, 26}};
  for (const auto& [profile, size, gap] : cases) {
    ScopedDeviceProfile device(profile);
    EXPECT_EQ(LXWelcomeViewController::versionFontSize(), size) << profile;
    EXPECT_EQ(LXWelcomeViewController::versionGap(), gap) << profile;
  }
  auto screen = welcome();
  EXPECT_EQ(screen->versionLabel()->font()->pointSize(), 11);
  CGRect logo = screen->logoImageView()->frame();
  CGRect version = screen->view()->convertRectFromView(screen->versionLabel()->frame(), screen->view().get());
  CGRect logoInView = screen->view()->convertRectFromView(logo, screen->logoImageView()->superview().get());
  EXPECT_NEAR(version.origin.y - CGRectGetMaxY(logoInView), 26, 0.5);
}

TEST_F(LXWelcomeViewControllerTest, ASessionRestoredDuringTheIntroLeavesAfterIt) {
  auto saved = sessionForUser(7);
  context->setSessionIdentifier(saved->identifier());
  saved.reset();
  context->restorePreviousAPISession();
  settle();
  auto screen = welcome();
  advance(1.9);
  EXPECT_EQ(root->selectedViewController(), root->welcomeNavController());
  advance(0.2);
  EXPECT_NE(root->selectedViewController(), root->welcomeNavController());
  EXPECT_EQ(screen->signInOrRegisterPromptView()->contentView()->alpha(), 0);
  EXPECT_TRUE(screen->signInOrRegisterPromptView()->headerView()->layer()->facesAway());
}

TEST_F(LXWelcomeViewControllerTest, DismissingLeavesWelcomeAndCompletesAtOnce) {
  auto screen = welcome();
  advance(2.6);
  auto saved = sessionForUser(7);
  context->setSessionIdentifier(saved->identifier());
  saved.reset();
  context->restorePreviousAPISession();
  settle();
  ASSERT_EQ(root->selectedViewController(), root->welcomeNavController());
  bool completed = false;
  screen->dismissViewControllerAnimated(true, [&completed] { completed = true; });
  EXPECT_TRUE(completed);
  EXPECT_TRUE(root->isCrossFading());
  advance(0.5);
  EXPECT_EQ(root->lx_topViewControlller()->className(), "LXStoreHomeViewController");
}

TEST_F(LXWelcomeViewControllerTest, ClosingASignInScreenLeavesTheWelcomeScreenAsItWas) {
  auto screen = welcome();
  advance(2.6);
  screen->signIn();
  settle();
  auto signIn = screen->presentedViewController();
  ASSERT_NE(signIn, nullptr);
  EXPECT_EQ(signIn->className(), "LXSignInViewController");
  advance(0.5);
  signIn->dismissViewControllerAnimated(true);
  advance(0.5);
  EXPECT_EQ(screen->presentedViewController(), nullptr);
  EXPECT_EQ(root->selectedViewController(), root->welcomeNavController());
  EXPECT_EQ(screen->signInOrRegisterPromptView()->contentView()->alpha(), 1);
  EXPECT_TRUE(screen->logoImageView()->layer()->facesAway());
}

TEST_F(LXWelcomeViewControllerTest, LeavingWelcomeClosesASignInScreen) {
  auto screen = welcome();
  advance(2.6);
  screen->signUp();
  advance(0.5);
  ASSERT_NE(root->presentedViewController(), nullptr);
  signInAs(7);
  advance(0.6);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(root->viewControllers().size(), 3u);
}

}  // namespace
