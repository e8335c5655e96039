/*
 * Runs the application object through launch, activation, URL delivery and termination, and
 * compares what its delegate and the notification centre saw with an exact, ordered log. The
 * delegate and the fixture's observers append to the same vector, so the order between a callback
 * and its notification is checked too. The application is shared, so the fixture resets it on both
 * sides of a test. The last test covers outgoing URLs and the network indicator instead.
 */
#include <gtest/gtest.h>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIApplication.h"

namespace {

// Records every callback and notification as one line each, in order.
class RecordingDelegate : public UIApplicationDelegate {
 public:
  // The log is kept by reference, so it must outlive the delegate's last callback.
  explicit RecordingDelegate(std::vector<std::string>& log) : log_(log) {}
  bool willFinishLaunchingWithOptions(UIApplication& application, const Value& options) override {
    log_.push_back("will finish " + options.description() + " state " +
                   std::to_string(static_cast<int>(application.applicationState())));
    return true;
  }
  bool didFinishLaunchingWithOptions(UIApplication&, const Value&) override {
    log_.push_back("did finish");
    return true;
  }
  void applicationDidBecomeActive(UIApplication&) override { log_.push_back("active"); }
  void applicationWillResignActive(UIApplication&) override { log_.push_back("resign"); }
  void applicationWillTerminate(UIApplication&) override { log_.push_back("terminate"); }
  // The two openURL overloads return opposite results, true here and false below, so the result of
  // deliverOpenURL also tells which one ran.
  bool openURL(UIApplication&, const std::string& url, const std::optional<std::string>& source, const Value&) override {
    log_.push_back("old open " + url + " from " + source.value_or("none"));
    return true;
  }
  bool openURL(UIApplication&, const std::string& url, const Value& options) override {
    log_.push_back("open " + url + " " + options.description());
    return false;
  }

 private:
  std::vector<std::string>& log_;
};

class UIApplicationMainTest : public ::testing::Test {
 protected:
  UIApplicationMainTest() {
    // State left by an earlier test is dropped before the observers are added, so the log starts
    // with this test's own events.
    app->resetForTesting();
    for (const char* name : {UIApplicationDidFinishLaunchingNotification, UIApplicationDidBecomeActiveNotification,
                             UIApplicationWillResignActiveNotification, UIApplicationWillTerminateNotification}) {
      // The fixture's address serves as the observer for the four names, which lets the destructor
      // remove them with one call. The block captures this, so it must be gone before the fixture
      // is.
      NSNotificationCenter::defaultCenter()->addObserver(
          this, [this](const Ref<NSNotification>& note) { log.push_back("posted " + note->name()); }, name);
    }
  }
  ~UIApplicationMainTest() override {
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    app->resetForTesting();
  }
  UIApplicationDelegateFactory factory() {
    return [this] { return std::make_shared<RecordingDelegate>(log); };
  }

  Ref<UIApplication> app = UIApplication::sharedApplication();
  std::vector<std::string> log;
};

TEST_F(UIApplicationMainTest, TheLoopLaunchesRunsAndEndsOnTermination) {
  // Queued before UIApplicationMain is called, so it runs once the loop is turning, after launch
  // and activation. Its terminate() is what lets UIApplicationMain return.
  DispatchQueue::main()->async([this] {
    log.push_back("running, badge " + std::to_string(app->applicationIconBadgeNumber()));
    app->setApplicationIconBadgeNumber(5);
    app->resignActive();
    app->becomeActive();
    app->terminate();
  });
  // argv needs writable characters, which a string literal does not provide, and ends with a null
  // pointer as in a real main.
  char name[] = "qor";
  char* argv[] = {name, nullptr};
  const Value options = Value::dictionary({{UIApplicationLaunchOptionsURLKey, "qor://x"}});
  EXPECT_EQ(UIApplicationMain(1, argv, factory(), options), 0);
  // A delegate line comes before the notification of the same event. The second resign pair comes
  // from terminate(), which takes the active application through inactive first.
  EXPECT_EQ(log, (std::vector<std::string>{
                     "will finish {\"UIApplicationLaunchOptionsURLKey\":\"qor://x\"} state 1",
                     "did finish",
                     "posted UIApplicationDidFinishLaunchingNotification",
                     "active",
                     "posted UIApplicationDidBecomeActiveNotification",
                     "running, badge 0",
                     "resign",
                     "posted UIApplicationWillResignActiveNotification",
                     "active",
                     "posted UIApplicationDidBecomeActiveNotification",
                     "resign",
                     "posted UIApplicationWillResignActiveNotification",
                     "terminate",
                     "posted UIApplicationWillTerminateNotification",
                 }));
  EXPECT_EQ(app->applicationIconBadgeNumber(), 5);
  EXPECT_EQ(app->applicationState(), UIApplicationState::Inactive);
}

TEST_F(UIApplicationMainTest, OutsideURLsReachTheCallbackOfTheSystemVersion) {
  // launch() returns without running the loop. Its lines are cleared so that the log holds just
  // the two deliveries.
  app->launch(factory());
  log.clear();
  {
    ScopedDeviceProfile profile("iphone-4.7");
    EXPECT_FALSE(app->deliverOpenURL("qor://a", std::string("com.example.other")));
  }
  // A copy of the same profile with another system version, so the version alone decides which
  // callback runs. The newer callback finds the source application among the options, the older
  // one gets it as a parameter, empty here because none was passed.
  DeviceProfile old = *DeviceProfile::named("iphone-4.7");
  old.systemVersion = "8.4";
  {
    ScopedDeviceProfile profile(old);
    EXPECT_TRUE(app->deliverOpenURL("qor://b"));
  }
  EXPECT_EQ(log, (std::vector<std::string>{
                     "open qor://a {\"UIApplicationOpenURLOptionsSourceApplicationKey\":\"com.example.other\"}",
                     "old open qor://b from none"}));
}

TEST_F(UIApplicationMainTest, TheOutsideWorldAnswersTheSchemesItIsGivenAndRecords) {
  EXPECT_TRUE(app->canOpenURL("https://example.org/"));
  EXPECT_FALSE(app->canOpenURL("weixin://"));
  app->outsideWorld().setAnsweredSchemes({"weixin"});
  // Schemes match without regard to case. Once the list is set, a scheme missing from it, such as
  // http below, is refused.
  EXPECT_TRUE(app->canOpenURL("WeiXin://app"));
  EXPECT_TRUE(app->openURL("weixin://app"));
  EXPECT_FALSE(app->openURL("http://example.org/"));
  // The refused http URL is not recorded as opened. The three queries are the canOpenURL calls,
  // including the one that was refused; the openURL calls do not add to them.
  EXPECT_EQ(app->outsideWorld().openedURLs(), std::vector<std::string>{"weixin://app"});
  EXPECT_EQ(app->outsideWorld().queriedURLs().size(), 3u);

  // Counting while disabled shows nothing. The two decrements balance the two increments, and the
  // shared manager is disabled again at the end for later tests.
  NetworkActivityIndicatorManager& indicator = NetworkActivityIndicatorManager::sharedManager();
  indicator.incrementActivityCount();
  EXPECT_FALSE(app->isNetworkActivityIndicatorVisible());
  indicator.setEnabled(true);
  indicator.incrementActivityCount();
  EXPECT_TRUE(app->isNetworkActivityIndicatorVisible());
  indicator.decrementActivityCount();
  indicator.decrementActivityCount();
  EXPECT_FALSE(app->isNetworkActivityIndicatorVisible());
  indicator.setEnabled(false);
}

}  // namespace
