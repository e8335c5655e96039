/*
 * Puts a routed screen into a visible window and lets a test question its web page by script.
 * Setup points HOME at a temporary folder, empties the shared registries, fills them again and
 * only then sets up the routes and starts the publisher. A test calls show first, then
 * waitForPage, which polls page while the main queue is pumped. Teardown empties the registries
 * again so nothing carries over to the next test.
 */
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "app/LXNeighbours.h"
#include "notes/LXNotesNeighbours.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIWindow.h"
#include "platform/web/WebEngine.h"
#include "shell/app/LXShellNeighbours.h"
#include "tests/support/LoadCap.h"
#include "tests/support/TempDir.h"
#include "tests/web/SignedInPublisher.h"
#include "tests/web/display/ProcessAppHome.h"
#include "web/base/LXWebView.h"
#include "web/base/LXWebViewController.h"
#include "web/router/LXAppRouter.h"
#include "web/router/LXRouteScreens.h"
#include "web/router/LXWebNeighbours.h"

// A review screen the app's router makes, in a window, against the publisher
// signed in as "reader" (1001).
class ReviewScreenTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { useProcessAppHome(); }

  void SetUp() override {
    setenv("HOME", home.path().c_str(), 1);
    ASSERT_TRUE(WebEngine::shared().hasDisplay()) << "run under scripts/with-display";
    LXNeighbours::reset();
    LXRouteScreens::reset();
    LXWebRegisterNeighbours();
    LXNotesRegisterNeighbours();
    LXNeighbours::registerClass(LXURLOpener::kClassName, [] { return std::make_shared<LXURLOpener>(); });
    router->setupRoutes();
    ASSERT_EQ(publisher.start(), "");
    // Stays null when an assertion above fails; the test body is then skipped, but TearDown still
    // runs.
    server = publisher.server.get();
  }
  void TearDown() override {
    // The screen leaves the window and pending main-queue work drains while the registries are
    // still filled.
    window->setRootViewController(nullptr);
    pumpMainUntilIdle();
    LXNeighbours::reset();
    LXRouteScreens::reset();
  }

  template <class T>
  Ref<T> show(const std::string& uri) {
    auto screen = std::dynamic_pointer_cast<T>(router->match(uri));
    EXPECT_NE(screen, nullptr) << uri;
    // EXPECT_NE doesn't stop the test, so callers get null for an unmatched address or a screen of
    // another type.
    if (!screen) return nullptr;
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    return screen;
  }

  // A script's answer in the screen's page.
  static std::string page(LXWebViewController& screen, const std::string& script) {
    auto web = screen.webView() ? screen.webView()->uiWebView() : nullptr;
    // The two placeholders let waitForPage keep polling while there is no web view or no answer
    // yet.
    return web ? web->stringByEvaluatingJavaScriptFromString(script).value_or("<none>") : "<no page>";
  }
  static bool waitForPage(LXWebViewController& screen, const std::string& script, const std::string& answer) {
    return pumpMainUntil([&] { return page(screen, script) == answer; }, kLoadCapSeconds);
  }

  TempDir home;
  SignedInPublisher publisher;
  PublisherServer* server = nullptr;
  Ref<LXAppRouter> router = std::make_shared<LXAppRouter>();
  Ref<UIWindow> window = UIWindow::create(CGRect{0, 0, 375, 667});
};
