/*
 * Follows push and local notifications from their arrival at the app delegate to their effect: an
 * analytics event, then an alert, an opened link or nothing more. Deliveries go through the shared
 * application with the arrival state given by hand, and the results are read back from the
 * opener's requests, the analytics events, the badge and the presented alert. A second fixture
 * adds a running publisher server and checks which device tokens are registered or withdrawn, and
 * for which user. Delays are tested by advancing time to just before and just after their end.
 */
#include "shell/notifications/LXNotificationManager.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "app/LXUser.h"
#include "foundation/HVKLogger.h"
#include "platform/uikit/UIAlertController.h"
#include "shell/app/LXAppDelegate.h"
#include "shell/app/LXShellNeighbours.h"
#include "tests/shell/PublisherSignIn.h"
#include "tests/shell/ShellFixture.h"
#include "shell/root/LXWelcomeWait.h"
#include "tools/publisher/CatalogueRoutes.h"
#include "tools/publisher/PublisherServer.h"

namespace {

Value payload(const std::string& v, const Value& alert = Value("Hello")) {
  Value aps = Value::dictionary({{"badge", 3}});
  if (!alert.isNull()) aps.set("alert", alert);
  return Value::dictionary({{"aps", aps}, {"v", v}});
}

// A fetch handler that remembers what it was told.
struct FetchResults {
  std::vector<UIBackgroundFetchResult> results;
  // The handler keeps a pointer to this object, so the object must outlive a notification that is
  // still waiting. Handlers from one object append to the same list, which makes its size the
  // number of calls and its last entry the latest answer.
  std::function<void(UIBackgroundFetchResult)> handler() {
    return [this](UIBackgroundFetchResult result) { results.push_back(result); };
  }
};

// The app delegate in front of the shell's window; notifications go through it.
class LXNotificationManagerTest : public ShellTest {
 protected:
  // The base set-up runs first because the window given to the delegate comes from it.
  void SetUp() override {
    ShellTest::SetUp();
    LXNotificationManagerInstall();
    // The plain opener records each request with its URL and options, so a test can see what would
    // be opened without a screen appearing.
    LXNeighbours::registerClass(LXURLOpener::kClassName, [] { return std::make_shared<LXURLOpener>(); });
    // The application object is shared by the whole process, so what an earlier test left in it
    // goes before this test's delegate is set. Becoming active comes last, when that delegate is
    // in place.
    app->resetForTesting();
    delegate = std::make_shared<LXAppDelegate>();
    delegate->setWindow(window);
    app->setDelegate(delegate);
    app->becomeActive();
  }
  void TearDown() override {
    ShellTest::TearDown();
    app->resetForTesting();
  }

  // Signed in as the user, the welcome screen gone.
  void signInLeavingWelcome(uint64_t userID) {
    signInAs(userID);
    // Notifications are held back while the welcome screen is up, so it needs this half second to
    // leave before a delivery can show any effect.
    advance(0.5);
  }
  // Signed in as at a launch, after the intro: the welcome screen stays until dismissed.
  void restoreSession(uint64_t userID) {
    advance(2.1);
    // Hands over just the identifier and has the context restore the session from it. This path
    // leaves the welcome screen up, which signInLeavingWelcome does not.
    context->setSessionIdentifier(sessionForUser(userID)->identifier());
    context->restorePreviousAPISession();
    settle();
  }

  // Null when nobody is signed in. The context is asked on each call, so after a change of user
  // the answer is the manager it holds then.
  Ref<LXPushNotificationManager> manager() const {
    return std::dynamic_pointer_cast<LXPushNotificationManager>(context->notificationManager());
  }
  std::vector<LXURLOpener::Request> opened() const { return LXURLOpener::sharedOpener()->requests(); }
  // The alert over the app, wherever along the selected tab it was presented.
  Ref<UIAlertController> alert() const {
    // Four starting points are tried, and from each the chain of presented screens is walked to
    // its end. The first alert found wins; a missing selected tab just shortens the list.
    std::vector<Ref<UIViewController>> starts = {root, root->lx_topViewControlller()};
    if (auto selected = root->selectedViewController()) {
      starts.push_back(selected);
      starts.push_back(selected->topViewController());
    }
    for (Ref<UIViewController> screen : starts)
      for (; screen; screen = screen->presentedViewController())
        if (auto shown = std::dynamic_pointer_cast<UIAlertController>(screen)) return shown;
    return nullptr;
  }
  // No alert and an empty list are the same answer here, which lets a table row say "no alert"
  // with {}.
  std::vector<std::string> alertActions() const {
    std::vector<std::string> titles;
    if (auto shown = alert())
      for (const auto& action : shown->actions()) titles.push_back(action->title());
    return titles;
  }
  // Events come back as text in the order they were recorded, so one comparison checks their
  // fields, their number and their order.
  std::vector<std::string> notifEvents() const {
    std::vector<std::string> found;
    for (const auto& event : analytics()->events())
      if (event.name == "notif") found.push_back(event.trackingInfo.description());
    return found;
  }

  Ref<UIApplication> app = UIApplication::sharedApplication();
  Ref<LXAppDelegate> delegate;
  FetchResults fetch;
};

// Only the first three commas separate fields; what follows the third is the value, whole. Numbers
// are read leniently: leading blanks are skipped and reading stops at the first character that is
// no digit, so " 7x" gives 7 and "\t3z" gives 3, while "x7" and an empty field give 0.
TEST_F(LXNotificationManagerTest, TheCustomFieldKeepsCommasInItsValue) {
  const std::string commas(10000, ',');
  struct Case {
    std::string v;
    uint64_t userID, notificationID, type;
    std::string value;
  } cases[] = {
      {"7,12,3,qor://p/settings?a=1,b", 7, 12, 3, "qor://p/settings?a=1,b"},
      {" 7x,12 ,\t3z,", 7, 12, 3, ""},
      {"x7,,3,v", 0, 0, 3, "v"},
      {"1,2,3," + commas, 1, 2, 3, commas},
  };
  for (const Case& c : cases) {
    auto note = LXRemoteNotification::initWithDictionary(payload(c.v));
    ASSERT_TRUE(note) << c.v.substr(0, 40);
    EXPECT_EQ(note->userID(), c.userID);
    EXPECT_EQ(note->notificationID(), c.notificationID);
    EXPECT_EQ(note->type(), c.type);
    EXPECT_EQ(note->value(), c.value);
  }
}

// The event is logged in all three states. After it, a background arrival rests, an inactive one
// opens its link after half a second if it is of type 3, and an active one clears the badge and
// shows an alert. Type 3 offers "Ignore" and "View", type 1 just "OK".
TEST_F(LXNotificationManagerTest, EachStateLogsAndThenAlertsOpensOrRests) {
  signInLeavingWelcome(7);
  ASSERT_TRUE(manager());
  struct Case {
    UIApplicationState state;
    std::string v;
    // The user in the event is the one signed in, not the one in the payload: the row addressed to
    // user 0 is still logged with user_id 7. User 0 also counts as a match, since its alert is
    // shown.
    std::string event;
    std::vector<std::string> actions;  // of the alert shown, none when empty
    bool badgeCleared;
    bool openedAfterDelay;
  } cases[] = {
      {UIApplicationState::Background, "7,12,3,qor://p/settings?a=1,b",
       R"({"notif_id":12,"notif_type":"remote","state":"background","user_id":7,"user_type":255})", {}, false, false},
      {UIApplicationState::Inactive, "7,12,3,qor://p/settings?a=1,b",
       R"({"notif_id":12,"notif_type":"remote","state":"inactive","user_id":7,"user_type":255})", {}, false, true},
      {UIApplicationState::Active, "0,13,3,qor://p/settings?a=1,b",
       R"({"notif_id":13,"notif_type":"remote","state":"active","user_id":7,"user_type":255})", {"Ignore", "View"}, true,
       false},
      {UIApplicationState::Active, "7,14,1,ignored",
       R"({"notif_id":14,"notif_type":"remote","state":"active","user_id":7,"user_type":255})", {"OK"}, true, false},
      {UIApplicationState::Inactive, "7,15,1,ignored",
       R"({"notif_id":15,"notif_type":"remote","state":"inactive","user_id":7,"user_type":255})", {}, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.v + " " + std::to_string(static_cast<int>(c.state)));
    analytics()->clear();
    // Five differs both from the payload's badge of 3 and from a cleared 0, so the check below can
    // tell an untouched badge from one that was set or cleared.
    app->setApplicationIconBadgeNumber(5);
    // The opener's requests add up over the rows, so each row compares with the count at its own
    // start.
    const size_t openedBefore = opened().size();
    app->deliverRemoteNotification(payload(c.v), c.state, fetch.handler());
    settle();
    EXPECT_EQ(fetch.results.back(), UIBackgroundFetchResult::NoData);
    EXPECT_EQ(notifEvents(), std::vector<std::string>{c.event});
    EXPECT_EQ(app->applicationIconBadgeNumber(), c.badgeCleared ? 0 : 5);
    EXPECT_EQ(alertActions(), c.actions);
    if (auto shown = alert()) {
      EXPECT_EQ(shown->title(), "New notification");
      EXPECT_EQ(shown->message(), "Hello");
      // The first action is "Ignore" or "OK", and neither may open anything. The half second lets
      // the alert leave, so that the next row does not find it.
      shown->selectActionWithTitle(c.actions.front());
      advance(0.5);
    }
    EXPECT_EQ(opened().size(), openedBefore);
    // The opening is due half a second after delivery: at 0.45 seconds nothing may have happened,
    // and at 0.55 the request must be there.
    advance(0.45);
    EXPECT_EQ(opened().size(), openedBefore);
    advance(0.1);
    ASSERT_EQ(opened().size(), openedBefore + (c.openedAfterDelay ? 1 : 0));
    if (c.openedAfterDelay) {
      EXPECT_EQ(opened().back().url, "qor://p/settings?a=1,b");
      EXPECT_EQ(opened().back().options, Value::dictionary({{LXOpenURLReferrerKey, "Notification"},
                                                            {LXOpenURLNotificationIDKey, 12}}));
    }
  }
}

// A tap on "View" hands the opener the link together with the notification's id, as the delayed
// opening of an inactive arrival does.
TEST_F(LXNotificationManagerTest, ViewOpensTheURIAtOnce) {
  signInLeavingWelcome(7);
  app->deliverRemoteNotification(payload("7,21,3,qor://notification/"), UIApplicationState::Active, fetch.handler());
  settle();
  ASSERT_TRUE(alert());
  ASSERT_TRUE(alert()->selectActionWithTitle("View"));
  advance(0.5);
  ASSERT_EQ(opened().size(), 1u);
  EXPECT_EQ(opened()[0].url, "qor://notification/");
  EXPECT_EQ(opened()[0].options[LXOpenURLNotificationIDKey], Value(21));
}

// With user 7 signed in, both notifications for user 8 are logged and answer their fetch handler,
// but the link is not opened and no alert appears.
TEST_F(LXNotificationManagerTest, AnotherUsersNotificationIsDroppedAfterItsEvent) {
  signInLeavingWelcome(7);
  app->deliverRemoteNotification(payload("8,30,3,qor://notification/"), UIApplicationState::Inactive, fetch.handler());
  app->deliverRemoteNotification(payload("8,31,1,x"), UIApplicationState::Active, fetch.handler());
  // One second outlasts the half-second delay, so an opening that was merely postponed would show
  // up too.
  advance(1);
  EXPECT_EQ(notifEvents().size(), 2u);
  EXPECT_TRUE(opened().empty());
  EXPECT_FALSE(alert());
  EXPECT_EQ(fetch.results.size(), 2u);
}

TEST_F(LXNotificationManagerTest, HostilePayloadsAreDroppedOrOpenNothing) {
  signInLeavingWelcome(7);
  // In turn: no "aps", a badge that is no number, an "aps" that is no dictionary, no "v", an array
  // in place of the dictionary, and null.
  const Value payloads[] = {
      Value::dictionary({{"v", "7,1,3,qor://notification/"}}),
      Value::dictionary({{"aps", Value::dictionary({{"badge", "many"}})}, {"v", "7,1,3,qor://notification/"}}),
      Value::dictionary({{"aps", "x"}, {"v", "7,1,3,qor://notification/"}}),
      Value::dictionary({{"aps", Value::dictionary({{"badge", 1}})}}),
      Value::array({}),
      Value(),
  };
  for (const Value& hostile : payloads) {
    app->deliverRemoteNotification(hostile, UIApplicationState::Inactive, fetch.handler());
    settle();
  }
  // Dropping a payload must still answer the fetch handler, once for each payload, even though no
  // event is logged.
  EXPECT_EQ(fetch.results.size(), std::size(payloads));
  EXPECT_TRUE(notifEvents().empty());

  // Read, logged, but never followed.
  for (const char* uri : {"javascript:alert(1)", "file:///etc/passwd", "data:text/html,x", "", "no scheme at all"}) {
    app->deliverRemoteNotification(payload(std::string("7,2,3,") + uri), UIApplicationState::Inactive, fetch.handler());
    app->deliverRemoteNotification(payload(std::string("7,2,3,") + uri), UIApplicationState::Active, fetch.handler());
    settle();
    if (auto shown = alert()) shown->selectActionWithTitle("View");
    // Long enough for the inactive arrival's half-second delay to run out and for a tapped alert
    // to leave.
    advance(0.6);
    EXPECT_FALSE(alert());
  }
  EXPECT_TRUE(opened().empty());

  // A value of ten thousand commas goes to the opener whole, commas and all.
  const std::string wide = "qor://notification/?" + std::string(10000, ',');
  app->deliverRemoteNotification(payload("7,3,3," + wide), UIApplicationState::Inactive, fetch.handler());
  advance(0.6);
  // Exactly one request in total also proves that none of the refused links above reached the
  // opener late.
  ASSERT_EQ(opened().size(), 1u);
  EXPECT_EQ(opened()[0].url, wide);
}

// Both deliveries are held until the welcome screen has gone, then handled in order of arrival.
// The state passed with each delivery is kept, so the first is logged and treated as inactive
// although the app is active by then.
TEST_F(LXNotificationManagerTest, UnderTheWelcomeScreenANotificationWaitsAndKeepsItsArrivalState) {
  restoreSession(7);
  ASSERT_TRUE(LXWelcomeScreenIsUp());
  app->resignActive();
  app->deliverRemoteNotification(payload("7,40,3,qor://notification/"), UIApplicationState::Inactive, fetch.handler());
  app->deliverLocalNotification(std::make_shared<UILocalNotification>(), UIApplicationState::Background);
  advance(1);
  // Waiting holds back everything, the event and the fetch handler's answer included.
  EXPECT_TRUE(notifEvents().empty());
  EXPECT_TRUE(fetch.results.empty());

  // The user is in the app by the time the welcome screen leaves.
  app->becomeActive();
  root->dismissWelcomeViewControllerAnimated(false);
  settle();
  EXPECT_EQ(notifEvents(), (std::vector<std::string>{
                               R"({"notif_id":40,"notif_type":"remote","state":"inactive","user_id":7,"user_type":255})",
                               R"({"notif_type":"local","state":"background","user_id":7,"user_type":255})"}));
  // One answer for two notifications, because a local one brings no fetch handler.
  EXPECT_EQ(fetch.results.size(), 1u);
  EXPECT_FALSE(alert());
  // The half second counts from the release of the notification, not from its arrival: over a
  // second has already passed since then.
  advance(0.45);
  EXPECT_TRUE(opened().empty());
  advance(0.1);
  ASSERT_EQ(opened().size(), 1u);
  EXPECT_EQ(opened()[0].url, "qor://notification/");
}

// The notification manager exists only for a signed-in user. Without one the delegate itself must
// finish the fetch handler and the action's completion.
TEST_F(LXNotificationManagerTest, WithoutAUserTheFetchHandlerStillHearsThereWasNothing) {
  ASSERT_FALSE(context->notificationManager());
  // The welcome screen has to go first, or the delivery would be held and the handler would stay
  // unanswered.
  root->dismissWelcomeViewControllerAnimated(false);
  settle();
  app->deliverRemoteNotification(payload("0,1,1,x"), UIApplicationState::Background, fetch.handler());
  settle();
  EXPECT_EQ(fetch.results, std::vector<UIBackgroundFetchResult>{UIBackgroundFetchResult::NoData});
  bool actionDone = false;
  app->deliverRemoteNotificationAction("x", Value(), [&] { actionDone = true; });
  // There is no settle before this check, so the completion has to be called within the delivery
  // itself.
  EXPECT_TRUE(actionDone);
}

// Even an active app shows no alert for a local notification, though it has a body text. The event
// carries no notif_id.
TEST_F(LXNotificationManagerTest, LocalNotificationsAreOnlyLogged) {
  signInLeavingWelcome(7);
  auto local = std::make_shared<UILocalNotification>();
  local->alertBody = "Read on";
  for (auto state : {UIApplicationState::Active, UIApplicationState::Inactive, UIApplicationState::Background})
    app->deliverLocalNotification(local, state);
  advance(1);
  EXPECT_EQ(notifEvents(), (std::vector<std::string>{
                               R"({"notif_type":"local","state":"active","user_id":7,"user_type":255})",
                               R"({"notif_type":"local","state":"inactive","user_id":7,"user_type":255})",
                               R"({"notif_type":"local","state":"background","user_id":7,"user_type":255})"}));
  EXPECT_FALSE(alert());
  EXPECT_TRUE(opened().empty());
}

// From system 8 on, the settings are registered first and the device second; system 7 has one call
// for both. The order within calls is part of the check.
TEST_F(LXNotificationManagerTest, RegistrationFollowsTheSystemVersion) {
  struct Case {
    const char* version;
    std::vector<std::string> calls;
  } cases[] = {
      {"9.3", {"settings:7", "register"}},
      {"8.4", {"settings:7", "register"}},
      {"7.1", {"registerTypes:7"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.version);
    DeviceProfile profile = *DeviceProfile::named("iphone-4.7");
    profile.systemVersion = c.version;
    // The changed version must stay in force through the sign-in, because that is when the
    // registration calls are made.
    ScopedDeviceProfile scoped(profile);
    // Forgets the calls of the previous row, whose last one was "unregister"; the list is compared
    // whole.
    app->pushService().reset();
    // One allowed type is enough for notifications to count as enabled, although more were asked
    // for.
    app->pushService().setSystemAllowedTypes(UIUserNotificationTypeAlert);
    signInLeavingWelcome(7);
    EXPECT_EQ(app->pushService().calls(), c.calls);
    EXPECT_TRUE(manager()->isRemoteNotificationEnabled());
    // With every type refused by the system, registering again must leave notifications disabled.
    app->pushService().setSystemAllowedTypes(UIUserNotificationTypeNone);
    manager()->registerApplicationNotifications();
    EXPECT_FALSE(manager()->isRemoteNotificationEnabled());
    // Switching push off in the app withdraws the device.
    context->conf()->setPushNotificationDisabled(true);
    manager()->registerApplicationNotifications();
    EXPECT_EQ(app->pushService().calls().back(), "unregister");
    EXPECT_FALSE(app->isRegisteredForRemoteNotifications());
    // Push is switched on again and the session dropped, so that the next row's sign-in registers
    // from the start.
    context->conf()->setPushNotificationDisabled(false);
    context->setApiSession(nullptr);
    settle();
  }
}

// The log may name a token by its last four bytes and a notification by its id and type. The link
// and the alert text must stay out of it.
TEST_F(LXNotificationManagerTest, TheLogShowsTheTokensEndAndTheNotificationsIdAndTypeOnly) {
  const std::string path = home.path() + "/push.log";
  HVKLogger::sharedLogger()->addFileWithPath(path);
  // The logger is shared, so its mask is saved here and put back, and the file removed, before the
  // checks below.
  const uint64_t mask = HVKLogger::sharedLogger()->loggingMask();
  HVKLogger::sharedLogger()->setLoggingMask(255);
  signInLeavingWelcome(7);
  std::vector<uint8_t> bytes(32);
  // Bytes A0 to BF all differ, so the end, BCBDBEBF, cannot be mistaken for the beginning,
  // A0A1A2A3.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(0xA0 + i);
  app->deliverRemoteNotificationsDeviceToken(Data(bytes));
  app->deliverRemoteNotification(payload("7,77,3,qor://secret-path/", Value("private words")),
                                 UIApplicationState::Background, fetch.handler());
  settle();
  HVKLogger::sharedLogger()->removeFileWithPath(path);
  HVKLogger::sharedLogger()->setLoggingMask(mask);
  std::ifstream file(path);
  std::stringstream log;
  log << file.rdbuf();
  const std::string text = log.str();
  log.seekg(0);
  std::string own;
  for (std::string line; std::getline(log, line);)
    if (line.find("remote notification") != std::string::npos) own += line + "\n";
  EXPECT_NE(own.find("Did register remote notification with token ...BCBDBEBF"), std::string::npos) << own;
  EXPECT_NE(own.find("Did receive remote notification 77 of type 3"), std::string::npos) << own;
  // The token's beginning is looked for in the notification lines alone, while the link and the
  // words are looked for in the whole log.
  EXPECT_EQ(own.find("A0A1A2A3"), std::string::npos) << own;
  EXPECT_EQ(text.find("secret-path"), std::string::npos);
  EXPECT_EQ(text.find("private words"), std::string::npos);
}

// --- Tokens, as the publisher's server sees them ---------------------------------------

class LXNotificationManagerServerTest : public LXNotificationManagerTest {
 protected:
  // The server must run before the base set-up, since serverURL() reads its address. Tear-down
  // goes the other way: the app first, then the server it talks to.
  void SetUp() override {
    std::string error;
    server = PublisherServer::start(PublisherServerOptions{}, &error);
    ASSERT_TRUE(server) << error;
    LXNotificationManagerTest::SetUp();
  }
  void TearDown() override {
    LXNotificationManagerTest::TearDown();
    server.reset();
  }
  std::string serverURL() const override { return server->baseURL(); }

  // A failed ASSERT ends this helper, not the test that called it. The last half second lets the
  // welcome screen leave, as in signInLeavingWelcome.
  void signIn(const std::string& name, const std::string& password) {
    ASSERT_TRUE(signInThroughPublisher(context, name, password));
    waitForUserRefreshes(context);
    settle();
    advance(0.5);
  }
  // "METHOD user token" of every push request, in order.
  std::vector<std::string> pushRequests() const {
    std::vector<std::string> found;
    // What follows this prefix in the path is the token, so a PUT to it plus "AB12" by user 1001
    // becomes "PUT 1001 AB12".
    const std::string prefix = "/api/v2/push_notification/ios_device/";
    for (const auto& request : server->requests())
      if (request.path.rfind(prefix, 0) == 0)
        found.push_back(request.method + " " + std::to_string(request.userID) + " " +
                        request.path.substr(prefix.size()));
    return found;
  }
  // Waits for at least this many requests. A test that must rule out extra ones settles afterwards
  // and compares the whole list.
  bool waitForPushRequests(size_t count) {
    return pumpMainUntil([&] { return pushRequests().size() >= count; });
  }

  std::unique_ptr<PublisherServer> server;
};

// A token that arrives while push is off brings a DELETE and no PUT, yet it is still remembered as
// the previous token.
TEST_F(LXNotificationManagerServerTest, ATokenWhilePushIsOffIsOnlyWithdrawn) {
  signIn("reader", "fixture-pass-1");
  ASSERT_EQ(context->userID(), 1001u);
  context->conf()->setPushNotificationDisabled(true);
  manager()->setAPNsDeviceToken("AB12");
  ASSERT_TRUE(waitForPushRequests(1));
  settle();
  EXPECT_EQ(pushRequests(), std::vector<std::string>{"DELETE 1001 AB12"});
  EXPECT_EQ(NSUserDefaults::standardUserDefaults()->objectForKey(LXPreviousAPNsDeviceTokenKey), Value("AB12"));
}

// Setting AB12 twice sends two PUTs and no DELETE, so the server is not left without the token
// even for a moment.
TEST_F(LXNotificationManagerServerTest, TheSameTokenAgainIsRegisteredAgainAndNeverWithdrawn) {
  signIn("reader", "fixture-pass-1");
  manager()->setAPNsDeviceToken("AB12");
  manager()->setAPNsDeviceToken("AB12");
  ASSERT_TRUE(waitForPushRequests(2));
  settle();
  EXPECT_EQ(pushRequests(), (std::vector<std::string>{"PUT 1001 AB12", "PUT 1001 AB12"}));
  EXPECT_EQ(server->withCatalogue([](CatalogueRoutes& c) { return c.pushDevices(1001); }),
            std::set<std::string>{"AB12"});

  // A new token replaces the old one on the server.
  manager()->setAPNsDeviceToken("CD34");
  // The two earlier requests plus two for the change. Afterwards the server holds CD34 alone, so
  // AB12 was withdrawn.
  ASSERT_TRUE(waitForPushRequests(4));
  EXPECT_EQ(server->withCatalogue([](CatalogueRoutes& c) { return c.pushDevices(1001); }),
            std::set<std::string>{"CD34"});
}

TEST_F(LXNotificationManagerServerTest, AThirtyTwoByteTokenGoesAsSixtyFourUpperCaseDigits) {
  std::vector<uint8_t> bytes(32);
  // The first byte is 0B, and the last, 31 * 8 + 11 = 259, wraps to 03. Both need their leading
  // zero kept, or the text would fall short of 64 digits.
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 8 + 0x0b);
  // Set before the sign-in, because registering at sign-in is what delivers this token to the app.
  app->pushService().setDeviceToken(Data(bytes));
  signIn("reader", "fixture-pass-1");
  ASSERT_TRUE(waitForPushRequests(1));
  const std::vector<std::string> requests = pushRequests();
  ASSERT_EQ(requests.size(), 1u);
  const std::string token = requests[0].substr(std::string("PUT 1001 ").size());
  EXPECT_EQ(requests[0].substr(0, 9), "PUT 1001 ");
  EXPECT_EQ(token, "0B131B232B333B434B535B636B737B838B939BA3ABB3BBC3CBD3DBE3EBF3FB03");
  EXPECT_EQ(token.size(), 64u);
}

// The DELETE must carry user 1001 and precede the PUT of user 1002. Sent through the new session,
// it would leave the device listed under the first user.
TEST_F(LXNotificationManagerServerTest, AUserSwitchWithdrawsThroughTheOldSessionAndRegistersThroughTheNew) {
  // A string_view made from a literal ends at the first zero byte, so these token bytes contain
  // none.
  app->pushService().setDeviceToken(Data(std::string_view("\x01\x02\xfe\xff")));
  signIn("reader", "fixture-pass-1");
  ASSERT_TRUE(waitForPushRequests(1));
  signIn("second", "fixture-pass-2");
  ASSERT_TRUE(waitForPushRequests(3));
  settle();
  EXPECT_EQ(pushRequests(), (std::vector<std::string>{"PUT 1001 0102FEFF", "DELETE 1001 0102FEFF", "PUT 1002 0102FEFF"}));
  EXPECT_TRUE(server->withCatalogue([](CatalogueRoutes& c) { return c.pushDevices(1001); }).empty());
  EXPECT_EQ(server->withCatalogue([](CatalogueRoutes& c) { return c.pushDevices(1002); }),
            std::set<std::string>{"0102FEFF"});
}

// Signing out sends the DELETE still as user 1001, unregisters the device with the system and
// forgets the stored token.
TEST_F(LXNotificationManagerServerTest, SigningOutWithdrawsTheTokenAndUnregistersTheDevice) {
  app->pushService().setDeviceToken(Data(std::string_view("\xca\xfe")));
  signIn("reader", "fixture-pass-1");
  ASSERT_TRUE(waitForPushRequests(1));
  ASSERT_TRUE(app->isRegisteredForRemoteNotifications());
  context->user()->logout();
  settle();
  ASSERT_TRUE(waitForPushRequests(2));
  EXPECT_EQ(pushRequests(), (std::vector<std::string>{"PUT 1001 CAFE", "DELETE 1001 CAFE"}));
  EXPECT_FALSE(app->isRegisteredForRemoteNotifications());
  EXPECT_EQ(app->pushService().calls().back(), "unregister");
  EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey(LXPreviousAPNsDeviceTokenKey).isNull());
}

// An error from the system means the last token no longer holds, so it is withdrawn from the
// server and removed from the defaults.
TEST_F(LXNotificationManagerServerTest, AFailedRegistrationWithdrawsThePreviousToken) {
  app->pushService().setDeviceToken(Data(std::string_view("\xca\xfe")));
  signIn("reader", "fixture-pass-1");
  ASSERT_TRUE(waitForPushRequests(1));
  app->deliverRemoteNotificationsRegistrationError(NSError::withDescription("push", 3010, "no service"));
  ASSERT_TRUE(waitForPushRequests(2));
  EXPECT_EQ(pushRequests().back(), "DELETE 1001 CAFE");
  EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey(LXPreviousAPNsDeviceTokenKey).isNull());
}

}  // namespace
