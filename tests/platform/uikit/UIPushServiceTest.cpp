/*
 * Drives the shared application through push registration and through deliveries from the system,
 * with a delegate that writes down what reaches it. Registration answers are queued, so a test
 * must pump the main queue before it reads them. Deliveries call the delegate directly, and their
 * completions have run by the time the call returns. The fixture resets the application before and
 * after each test because the same object serves them all.
 */
#include <gtest/gtest.h>

#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSUserActivity.h"
#include "platform/uikit/UIApplication.h"

namespace {

// Records what the push service and the system hand the app.
class PushDelegate : public UIApplicationDelegate {
 public:
  void didRegisterUserNotificationSettings(UIApplication&, const Ref<UIUserNotificationSettings>& settings) override {
    log.push_back("settings " + std::to_string(settings->types()));
  }
  void didRegisterForRemoteNotificationsWithDeviceToken(UIApplication&, const Data& token) override {
    log.push_back("token " + std::to_string(token.size()));
  }
  void didFailToRegisterForRemoteNotificationsWithError(UIApplication&, const Ref<NSError>& error) override {
    log.push_back("error " + std::to_string(error->code()));
  }
  // Logs the state as its number, read during the callback, so the test can tell that the
  // application had already changed state when the delegate was called.
  void didReceiveRemoteNotification(UIApplication& application, const Value& userInfo,
                                    std::function<void(UIBackgroundFetchResult)> completion) override {
    log.push_back("remote " + userInfo.description() + " in " +
                  std::to_string(static_cast<int>(application.applicationState())));
    completion(UIBackgroundFetchResult::NewData);
  }
  void performActionForShortcutItem(UIApplication&, const Ref<UIApplicationShortcutItem>& item,
                                    std::function<void(bool)> completion) override {
    log.push_back("shortcut " + item->type());
    completion(true);
  }
  bool continueUserActivity(UIApplication&, const Ref<NSUserActivity>& activity, RestorationHandler) override {
    log.push_back("activity " + activity->activityType());
    return true;
  }
  // One list for all callbacks, so a comparison checks their order as well as their content.
  std::vector<std::string> log;
};

class UIPushServiceTest : public ::testing::Test {
 protected:
  UIPushServiceTest() {
    app->resetForTesting();
    app->setDelegate(delegate);
  }
  // This body runs before the members are destroyed, so the application is reset while the
  // delegate still exists.
  ~UIPushServiceTest() override { app->resetForTesting(); }

  Ref<UIApplication> app = UIApplication::sharedApplication();
  Ref<PushDelegate> delegate = std::make_shared<PushDelegate>();
};

TEST_F(UIPushServiceTest, RegistrationIsRecordedAndAnsweredOnTheMainQueue) {
  // The system allows badge and alert, 1 | 4 = 5. The app asks for 7 below, and the settings it
  // gets are 7 & 5 = 5.
  app->pushService().setSystemAllowedTypes(UIUserNotificationTypeBadge | UIUserNotificationTypeAlert);
  app->pushService().setDeviceToken(Data(std::string_view("\x01\x02\x03")));
  app->registerUserNotificationSettings(UIUserNotificationSettings::settingsForTypes(7));
  app->registerForRemoteNotifications();
  // The answers never come within the calls.
  EXPECT_TRUE(delegate->log.empty());
  EXPECT_EQ(app->currentUserNotificationSettings()->types(), 5u);
  EXPECT_TRUE(app->isRegisteredForRemoteNotifications());
  pumpMainUntilIdle();
  EXPECT_EQ(delegate->log, (std::vector<std::string>{"settings 5", "token 3"}));

  app->pushService().setDeviceToken(std::nullopt);
  app->pushService().setRegistrationError(NSError::create("push", 3010));
  app->registerForRemoteNotificationTypes(2);
  // Unregisters before the queue is pumped. The failure queued by the registration still arrives,
  // but the application ends up unregistered with no enabled types.
  app->unregisterForRemoteNotifications();
  pumpMainUntilIdle();
  EXPECT_EQ(delegate->log.back(), "error 3010");
  EXPECT_FALSE(app->isRegisteredForRemoteNotifications());
  EXPECT_EQ(app->enabledRemoteNotificationTypes(), 0u);
  // The call record keeps what was asked for, so it shows 7 and not the granted 5. It spans both
  // halves of the test.
  EXPECT_EQ(app->pushService().calls(),
            (std::vector<std::string>{"settings:7", "register", "registerTypes:2", "unregister"}));
}

TEST_F(UIPushServiceTest, DeliveriesReachTheDelegateAsTheSystemVersionAllows) {
  std::vector<UIBackgroundFetchResult> results;
  app->deliverRemoteNotification(Value::dictionary({{"v", "1"}}), UIApplicationState::Background,
                                 [&](UIBackgroundFetchResult result) { results.push_back(result); });
  EXPECT_EQ(app->applicationState(), UIApplicationState::Background);
  // No pumping is needed here: the delegate answered within the delivery call.
  EXPECT_EQ(results, std::vector<UIBackgroundFetchResult>{UIBackgroundFetchResult::NewData});

  std::optional<bool> handled;
  app->deliverShortcutItem(UIApplicationShortcutItem::create("a.open"), [&](bool answer) { handled = answer; });
  EXPECT_EQ(handled, std::optional<bool>(true));
  EXPECT_TRUE(app->deliverUserActivity(NSUserActivity::create("a.read")));
  EXPECT_EQ(delegate->log, (std::vector<std::string>{"remote {\"v\":\"1\"} in 2", "shortcut a.open", "activity a.read"}));

  // Quick actions came with 9.0, handed-over activities with 8.0.
  DeviceProfile profile = *DeviceProfile::named("iphone-4.7");
  // 7.1 is older than both limits, so neither delivery below may reach the delegate.
  profile.systemVersion = "7.1";
  ScopedDeviceProfile scoped(profile);
  // Clears the earlier true, so the false below must come from this call. A refused quick action
  // still has its completion called.
  handled.reset();
  app->deliverShortcutItem(UIApplicationShortcutItem::create("a.open"), [&](bool answer) { handled = answer; });
  EXPECT_EQ(handled, std::optional<bool>(false));
  EXPECT_FALSE(app->deliverUserActivity(NSUserActivity::create("a.read")));
  EXPECT_FALSE(app->respondsToRegisterUserNotificationSettings());
  // Still the three entries from before the version change.
  EXPECT_EQ(delegate->log.size(), 3u);
}

}  // namespace
