#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "app/LXAPISession.h"
#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/uikit/UIWindow.h"
#include "platform/foundation/NSUserDefaults.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/ScopedLogCapture.h"
#include "tests/support/TempDir.h"
#include "ui/ZKKitInstall.h"
#include "ui/alerts/LXReaderOneShotAlertController.h"
#include "ui/alerts/LXSimpleProgressHUD.h"

// A key window with a plain root screen on a 4.7-inch phone, a manual clock
// for animations, and the shared context's environment put back afterwards.
class AccountFixture : public ::testing::Test {
 public:
  void SetUp() override {
    ZKKitInstall();
    NSUserDefaults::resetStandardUserDefaults();
    savedEnv_ = LXAppContext::sharedContext()->env();
    window = UIWindow::create();
    root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
  }
  void TearDown() override {
    LXSimpleProgressHUD::dismiss();
    advance(3);
    LXAppContext::sharedContext()->setApiSession(nullptr);
    pumpMainUntilIdle();
    LXAppContext::sharedContext()->setEnv(savedEnv_);
    window->setHidden(true);
    pumpMainUntilIdle();
    LXAPISession::setResourceTimeoutInterval(LXAPISession::kResourceTimeoutInterval);
    trickling_.reset();
  }
  // Points the account host, the web domain and the API at `server`.
  static void useServer(const std::string& server) {
    LXAppContext::sharedContext()->setEnv(std::make_shared<LXEnvProduction>(Value::Dictionary{}, server));
  }
  // Makes the account host a loopback server that trickles its answer to
  // `path`, and the API's deadline half a second, for the rest of the test.
  LoopbackServer& useTricklingServer(const std::string& path) {
    LXAPISession::setResourceTimeoutInterval(0.5);
    trickling_ = std::make_unique<LoopbackServer>();
    trickling_->route(path, LoopbackServer::trickle());
    useServer(trickling_->baseURL());
    return *trickling_;
  }
  void advance(double seconds) {
    for (double left = seconds; left > 1e-9; left -= 0.05) {
      clock.advance(std::min(0.05, left));
      pumpMainUntilIdle();
    }
  }
  void present(const Ref<UIViewController>& controller) {
    root->presentViewController(controller, true);
    advance(0.6);
  }
  // The titles of the status bars shown now.
  static std::vector<std::string> statusTitles() {
    std::vector<std::string> titles;
    for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers()) titles.push_back(bar->title());
    return titles;
  }

  ScopedAppHome home;
  ScopedDeviceProfile profile{"iphone-4.7"};
  ScopedManualClock clock;
  Ref<UIWindow> window;
  Ref<UIViewController> root;

 private:
  Ref<LXEnv> savedEnv_;
  std::unique_ptr<LoopbackServer> trickling_;
};
