#include "shell/app/LXAppDelegate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/LXAPISession.h"
#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXNeighbours.h"
#include "app/LXUser.h"
#include "foundation/HVKLogger.h"
#include "net/kit/ZKCustomDNSResolverURLProtocol.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/imageloading/ImageCache.h"
#include "platform/net/NSURLCache.h"
#include "platform/sqlite/DBDatabase.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "shell/app/LXShellNeighbours.h"
#include "shell/root/LXRootViewController.h"
#include "tests/support/TempDir.h"
#include "tools/publisher/PublisherServer.h"
#include "ui/ZKKitInstall.h"
#include "ui/controllers/LXStatusBar.h"
#include "ui/look/ZKUIInterface.h"

namespace fs = std::filesystem;

namespace {

// One log that the recording neighbours below write to, in call order.
std::vector<std::string>& launchLog() {
  static std::vector<std::string> log;
  return log;
}

std::string servicesState() {
  Ref<NSURLCache> cache = NSURLCache::sharedURLCache();
  return "cache " + std::to_string(cache->memoryCapacity()) + "/" + std::to_string(cache->diskCapacity()) + " mask " +
         std::to_string(HVKLogger::sharedLogger()->loggingMask()) + " indicator " +
         (NetworkActivityIndicatorManager::sharedManager().isEnabled() ? "on" : "off");
}

class LoggingCrashReporter : public LXRecordingCrashReporter {
 public:
  void start() override {
    LXRecordingCrashReporter::start();
    launchLog().push_back(std::string("crash reporter start, window ") +
                          (UIApplication::sharedApplication()->keyWindow() ? "shown" : "none"));
  }
  void setUserIdentifier(const std::string& identifier) override {
    LXRecordingCrashReporter::setUserIdentifier(identifier);
    launchLog().push_back("crash user '" + identifier + "'");
  }
};

class LoggingAnalytics : public LXRecordingAnalytics {
 public:
  void performSetup() override {
    launchLog().push_back("analytics setup, static host resolved " +
                          std::string(ZKCustomDNSResolverURLProtocol::DNSResolverForHost("img.halvik.com") ? "yes" : "no"));
  }
  void bindUserID(uint64_t userID) override { launchLog().push_back("analytics user " + std::to_string(userID)); }
  void log(const std::string& name, const Value& info) override {
    LXRecordingAnalytics::log(name, info);
    launchLog().push_back("event " + name);
  }
};

class LoggingWeibo : public LXWeiboShareManager {
 public:
  void registerApp() override { launchLog().push_back("weibo register, " + servicesState()); }
};

class LoggingWeixin : public LXWeixinShareManager {
 public:
  void registerApp() override { launchLog().push_back("wechat register"); }
};

class LXAppDelegateTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NSUserDefaults::resetStandardUserDefaults();
    LXNeighbours::reset();
    ZKKitInstall();
    launchLog().clear();
    LXNeighbours::registerClass(LXCrashReporter::kClassName, [] { return std::make_shared<LoggingCrashReporter>(); });
    LXNeighbours::registerClass(LXAnalytics::kClassName, [] { return std::make_shared<LoggingAnalytics>(); });
    LXNeighbours::registerClass(LXWeiboShareManager::kClassName, [] { return std::make_shared<LoggingWeibo>(); });
    LXNeighbours::registerClass(LXWeixinShareManager::kClassName, [] { return std::make_shared<LoggingWeixin>(); });
    LXNeighbours::registerClass(LXURLOpener::kClassName, [] { return std::make_shared<LXURLOpener>(); });
    context = LXAppContext::sharedContext();
    context->setEnv(std::make_shared<LXEnvProduction>(Value::dictionary({{"ImageHost", "img.halvik.com"}}), serverURL()));
    context->setApiSession(nullptr);
    app->resetForTesting();
  }

  void TearDown() override {
    app->resetForTesting();
    settle();
    context->setApiSession(nullptr);
    settle();
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    LXNeighbours::reset();
    NSUserDefaults::resetStandardUserDefaults();
  }

  virtual std::string serverURL() const { return "http://127.0.0.1:1"; }

  void launch(const Value& options = {}) {
    app->launch([] { return std::make_shared<LXAppDelegate>(); }, options);
    settle();
  }
  Ref<LXAppDelegate> delegate() const { return std::dynamic_pointer_cast<LXAppDelegate>(app->delegate()); }
  Ref<LXRootViewController> root() const {
    return std::dynamic_pointer_cast<LXRootViewController>(delegate()->window()->rootViewController());
  }
  void settle() {
    for (int turn = 0; turn < 4; ++turn) pumpMainUntilIdle();
  }
  void advance(double seconds) {
    for (double left = seconds; left > 1e-9; left -= 0.05) {
      clock.advance(std::min(0.05, left));
      settle();
    }
  }
  // A stored session of the user that the launch will restore.
  void storeSessionForUser(uint64_t userID) {
    auto session = context->apiSessionWithIdentifier(std::nullopt);
    session->grantAuthorizationWithHVKRegisterResponse(Value::dictionary(
        {{"halvik_user_id", userID}, {"access_token", "access-" + std::to_string(userID)}, {"refresh_token", "r"}}));
    context->setSessionIdentifier(session->identifier());
  }
  std::vector<std::string> events(const std::string& name) const {
    std::vector<std::string> found;
    auto analytics = LXNeighbours::shared<LXRecordingAnalytics>(LXAnalytics::kClassName);
    for (const auto& event : analytics->events())
      if (event.name == name) found.push_back(event.trackingInfo.description());
    return found;
  }

  ScopedAppHome home;
  ScopedManualClock clock;
  ScopedDeviceProfile phone{"iphone-4.7"};
  Ref<LXAppContext> context;
  Ref<UIApplication> app = UIApplication::sharedApplication();
};

TEST_F(LXAppDelegateTest, APlainLaunchWithoutASessionBuildsEverythingInOrder) {
  launch();
  EXPECT_EQ(launchLog(), (std::vector<std::string>{
                             "crash reporter start, window none",
                             "analytics setup, static host resolved yes",
                             "weibo register, cache 8388608/134217728 mask 31 indicator on",
                             "wechat register",
                             "crash user ''",
                             "analytics user 0",
                             "event activate",
                         }));
  Ref<UIWindow> window = delegate()->window();
  EXPECT_EQ(window, app->keyWindow());
  EXPECT_TRUE(window->backgroundColor()->isEqual(*zk_lightBackgroundColor()));
  EXPECT_TRUE(window->tintColor()->isEqual(*zk_blueColor()));
  EXPECT_NE(root(), nullptr);
  EXPECT_EQ(lx_statusBarHeight(*root()), 20);
  EXPECT_TRUE(events("launch").empty());
}

}  // namespace
