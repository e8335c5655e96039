/*
 * Checks what one registration call puts into the two process-wide registries, the one for classes
 * and the one for route screens. The first test follows it through an app context to a matched
 * URL; the second registers two makers beforehand and sees that they survive while placeholders
 * fill other names. Both tests reset the registries before and after, since entries left behind
 * would leak into the next test.
 */
#include "web/router/LXWebNeighbours.h"

#include <gtest/gtest.h>

#include "app/LXAppContext.h"
#include "app/LXNeighbours.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/TempDir.h"
#include "web/router/LXAppRouter.h"
#include "web/router/LXRoutePlaceholderViewController.h"
#include "web/router/LXRouteScreens.h"

namespace {

TEST(LXWebNeighbours, TheContextsRouterIsTheAppRouterWithItsTable) {
  ScopedAppHome home;
  NSUserDefaults::resetStandardUserDefaults();
  LXNeighbours::reset();
  LXRouteScreens::reset();
  // This comes before the context is made, so that the router's maker is already registered when
  // the context needs a router.
  LXWebRegisterNeighbours();
  {
    auto context = LXAppContext::init();
    auto router = std::dynamic_pointer_cast<LXAppRouter>(context->router());
    ASSERT_NE(router, nullptr);
    EXPECT_EQ(router->webURLRules().size(), 8u);
    // A start value other than the expected 1 shows that the match itself wrote the type.
    uint64_t presentingType = 7;
    auto screen = context->router()->matchURL("qor://modal/profile?worksID=1", Value(), &presentingType);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(lx_routeScreenClassName(*screen), "LXWorksProfileViewController");
    EXPECT_EQ(presentingType, 1u);
    pumpMainUntilIdle();
  }
  LXNeighbours::reset();
  LXRouteScreens::reset();
  NSUserDefaults::resetStandardUserDefaults();
}

TEST(LXWebNeighbours, RegisteredScreensKeepTheirMakersAndPlaceholdersFillTheRest) {
  LXNeighbours::reset();
  LXRouteScreens::reset();
  LXNeighbours::registerClass("LXSettingsViewController", [] { return std::make_shared<UIViewController>(); });
  LXRouteScreens::registerInitializer("LXGiftViewController", "initWithGiftUUID:",
                                      [](const Value&) { return std::make_shared<UIViewController>(); });
  LXWebRegisterNeighbours();
  EXPECT_NE(LXNeighbours::make<LXAppRouter>(LXRouter::kClassName), nullptr);
  // The maker registered above gives a plain UIViewController, so asking for the placeholder type
  // must give null; a replaced maker would give a placeholder here.
  EXPECT_EQ(LXNeighbours::make<LXRoutePlaceholderViewController>("LXSettingsViewController"), nullptr);
  EXPECT_EQ(std::dynamic_pointer_cast<LXRoutePlaceholderViewController>(
                LXRouteScreens::make("LXGiftViewController", "initWithGiftUUID:", Value())),
            nullptr);
  auto welcome = LXNeighbours::make<LXRoutePlaceholderViewController>("LXWelcomeViewController");
  ASSERT_NE(welcome, nullptr);
  EXPECT_EQ(welcome->className(), "LXWelcomeViewController");
  // The placeholder shows a plain title for the class it stands for, never its name.
  welcome->loadViewIfNeeded();
  ASSERT_TRUE(welcome->titleLabel());
  EXPECT_EQ(welcome->titleLabel()->text(), "Welcome");
  LXNeighbours::reset();
  LXRouteScreens::reset();
}

}  // namespace
