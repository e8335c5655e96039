#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/LXAPISession.h"
#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXNeighbours.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIWindow.h"
#include "shell/root/LXRootViewController.h"
#include "tests/support/TempDir.h"
#include "ui/ZKKitInstall.h"

// The shared app context under a fresh APP_HOME, without a session, its
// server a closed loopback port; a root container in a key window on a
// manual clock, settled in welcome mode.
class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NSUserDefaults::resetStandardUserDefaults();
    LXNeighbours::reset();
    ZKKitInstall();
    context = LXAppContext::sharedContext();
    context->setEnv(std::make_shared<LXEnvProduction>(Value::Dictionary{}, serverURL()));
    context->setApiSession(nullptr);
    makeRoot();
  }

  void TearDown() override {
    window->setRootViewController(nullptr);
    root.reset();
    settle();
    context->setApiSession(nullptr);
    settle();
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    LXNeighbours::reset();
    NSUserDefaults::resetStandardUserDefaults();
  }

  virtual std::string serverURL() const { return "http://127.0.0.1:1"; }

  void makeRoot() {
    root = LXRootViewController::create();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    settle();
  }

  // Turns of the main loop with the clock standing still.
  void settle() {
    for (int turn = 0; turn < 4; ++turn) pumpMainUntilIdle();
  }
  // Moves the clock in small steps, settling after each.
  void advance(double seconds) {
    for (double left = seconds; left > 1e-9; left -= 0.05) {
      clock.advance(std::min(0.05, left));
      settle();
    }
  }

  // A session of the context signed in as the user, made current.
  Ref<LXAPISession> sessionForUser(uint64_t userID) {
    auto session = context->apiSessionWithIdentifier(std::nullopt);
    session->grantAuthorizationWithHVKRegisterResponse(Value::dictionary(
        {{"halvik_user_id", userID}, {"access_token", "access-" + std::to_string(userID)}, {"refresh_token", "r"}}));
    return session;
  }
  void signInAs(uint64_t userID) {
    context->setApiSession(sessionForUser(userID));
    settle();
  }

  Ref<LXRecordingAnalytics> analytics() const {
    return LXNeighbours::shared<LXRecordingAnalytics>(LXAnalytics::kClassName);
  }
  std::vector<std::string> eventNames() const {
    std::vector<std::string> names;
    for (const auto& event : analytics()->events()) names.push_back(event.name);
    return names;
  }
  Value rememberedKind() const {
    return NSUserDefaults::standardUserDefaults()->objectForKey(LXRootLastChildViewControllerKindKey);
  }

  ScopedAppHome home;
  ScopedManualClock clock;
  ScopedDeviceProfile phone{"iphone-4.7"};
  Ref<LXAppContext> context;
  Ref<UIWindow> window = UIWindow::create();
  Ref<LXRootViewController> root;
};
