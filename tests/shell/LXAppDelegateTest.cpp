/*
 * Launches the real app delegate through UIApplication and checks the order of its start-up work,
 * session restore, resets on request, outside URLs, the coupon popup and gift purchases cut off by
 * the app's end. Recording neighbours write into one shared log, which the base fixture empties
 * before each test. That fixture points the app at a port with no server; the coupon and gift
 * fixtures override serverURL() to use a local publisher server. Time passes on a manual clock
 * through advance(), and settle() lets main catch up before results are read.
 */
#include "shell/app/LXAppDelegate.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/LXAPISession.h"
#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXNeighbours.h"
#include "app/LXUser.h"
#include "foundation/HVKLogger.h"
#include "foundation/ZKFatal.h"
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
#include "platform/security/SecItem.h"
#include "platform/sqlite/DBDatabase.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIColor.h"
#include "shell/app/LXCrashReportFile.h"
#include "shell/app/LXShellNeighbours.h"
#include "shell/root/LXRootViewController.h"
#include "tests/shell/PublisherSignIn.h"
#include "tests/support/SmallFileSystem.h"
#include "tests/support/TempDir.h"
#include "tools/publisher/CatalogueRoutes.h"
#include "tools/publisher/PublisherServer.h"
#include "ui/LXLocalizedString.h"
#include "ui/ZKKitInstall.h"
#include "ui/alerts/LXReaderOneShotAlertController.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/alerts/LXStorageFaultBar.h"
#include "ui/controllers/LXStatusBar.h"
#include "ui/look/ZKUIInterface.h"

namespace fs = std::filesystem;

namespace {

// One log that the recording neighbours below write to, in call order.
std::vector<std::string>& launchLog() {
  static std::vector<std::string> log;
  return log;
}

// Describes the shared cache, logger and network indicator as they are at the moment of the call.
// Put into a log line, it shows which of them were already configured when that line was written.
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
    // Noting the window's state proves the order: the crash reporter has to start before any
    // window is up.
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
    // A "yes" here means that the image host's static address was in place before analytics was
    // set up.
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
    // The recording classes are registered before any launch, so the delegate finds them when it
    // first asks for these neighbours.
    LXNeighbours::registerClass(LXCrashReporter::kClassName, [] { return std::make_shared<LoggingCrashReporter>(); });
    LXNeighbours::registerClass(LXAnalytics::kClassName, [] { return std::make_shared<LoggingAnalytics>(); });
    LXNeighbours::registerClass(LXWeiboShareManager::kClassName, [] { return std::make_shared<LoggingWeibo>(); });
    LXNeighbours::registerClass(LXWeixinShareManager::kClassName, [] { return std::make_shared<LoggingWeixin>(); });
    LXNeighbours::registerClass(LXURLOpener::kClassName, [] { return std::make_shared<LXURLOpener>(); });
    context = LXAppContext::sharedContext();
    // The address comes from a virtual method, so a derived fixture must have its server running
    // before it calls this SetUp.
    context->setEnv(std::make_shared<LXEnvProduction>(Value::dictionary({{"ImageHost", "img.halvik.com"}}), serverURL()));
    context->setApiSession(nullptr);
    app->resetForTesting();
    // Saved before a test launches the app, since TearDown puts this mask back.
    loggingMask = HVKLogger::sharedLogger()->loggingMask();
  }

  void TearDown() override {
    // The app goes first and the session after it, each followed by a settle, so work they still
    // have queued ends while the neighbours are registered.
    app->resetForTesting();
    settle();
    context->setApiSession(nullptr);
    settle();
    // Observers that tests add under this fixture capture the tests' locals by reference, so they
    // must not stay registered for later tests.
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    LXNeighbours::reset();
    NSUserDefaults::resetStandardUserDefaults();
    // A launch narrows the shared logger; later suites read its debug lines.
    HVKLogger::sharedLogger()->setLoggingMask(loggingMask);
  }
  uint64_t loggingMask = 0;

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
    // Several rounds, because work that runs in one may bring more work back to main.
    for (int turn = 0; turn < 4; ++turn) pumpMainUntilIdle();
  }
  void advance(double seconds) {
    // Time moves in steps of at most 0.05 seconds with main drained after each, so timers fire in
    // turn instead of all at once. The last step is cut to what is left, and the 1e-9 limit keeps
    // a rounding remainder from adding another: 2.5 seconds take 50 steps.
    for (double left = seconds; left > 1e-9; left -= 0.05) {
      clock.advance(std::min(0.05, left));
      settle();
    }
  }
  // A stored session of the user that the launch will restore.
  void storeSessionForUser(uint64_t userID) {
    // The session is authorised here, but what the context is told is its identifier; the launch
    // has to find the session again from that.
    auto session = context->apiSessionWithIdentifier(std::nullopt);
    session->grantAuthorizationWithHVKRegisterResponse(Value::dictionary(
        {{"halvik_user_id", userID}, {"access_token", "access-" + std::to_string(userID)}, {"refresh_token", "r"}}));
    context->setSessionIdentifier(session->identifier());
  }
  std::vector<std::string> events(const std::string& name) const {
    std::vector<std::string> found;
    auto analytics = LXNeighbours::shared<LXRecordingAnalytics>(LXAnalytics::kClassName);
    // Events come back as the JSON text of their info, in the order they were logged.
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
  // The whole log is compared, so a step that moves, repeats or drops out fails the test. The
  // cache sizes are bytes, 8 MiB in memory and 128 MiB on disk, and they are already set when the
  // share managers register. Without a session the user is reported as empty and 0, and no
  // "launch" event is logged.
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

TEST_F(LXAppDelegateTest, ARestoredSessionIsLoggedAsALaunch) {
  storeSessionForUser(7);
  // The user's own switch is off; the system's is never on here.
  context->conf()->setPushNotificationDisabled(true);
  launch();
  ASSERT_EQ(context->userID(), 7u);
  EXPECT_EQ(events("launch"), std::vector<std::string>{"{\"is_apns_enabled_per_app\":false,"
                                                       "\"is_apns_enabled_system_widely\":false,"
                                                       "\"user_id\":7,\"user_type\":255}"});
  const auto& log = launchLog();
  // These lines are looked up by themselves; the order of a launch is covered by the plain-launch
  // test.
  EXPECT_NE(std::find(log.begin(), log.end(), "crash user '7'"), log.end());
  EXPECT_NE(std::find(log.begin(), log.end(), "analytics user 7"), log.end());
}

// A launch is plain unless an option that the running system version supports says what to open. A
// URL or a remote notification always makes it not plain in these rows; a shortcut item does so on
// 9.3 but not on 8.4, and a user activity on 8.4 but not on 7.1. A local notification or a source
// application alone leaves it plain.
TEST_F(LXAppDelegateTest, PlainLaunchesFollowTheSystemVersion) {
  struct Row {
    const char* version;
    const char* key;  // nullptr: no options at all
    bool plain;
  };
  const Row rows[] = {
      {"9.3", nullptr, true},
      {"9.3", UIApplicationLaunchOptionsLocalNotificationKey, true},
      {"9.3", UIApplicationLaunchOptionsSourceApplicationKey, true},
      {"9.3", UIApplicationLaunchOptionsURLKey, false},
      {"7.1", UIApplicationLaunchOptionsURLKey, false},
      {"9.3", UIApplicationLaunchOptionsRemoteNotificationKey, false},
      {"9.3", UIApplicationLaunchOptionsShortcutItemKey, false},
      {"8.4", UIApplicationLaunchOptionsShortcutItemKey, true},
      {"8.4", UIApplicationLaunchOptionsUserActivityTypeKey, false},
      {"7.1", UIApplicationLaunchOptionsUserActivityTypeKey, true},
  };
  for (const Row& row : rows) {
    DeviceProfile profile = *DeviceProfile::named("iphone-4.7");
    profile.systemVersion = row.version;
    // Lasts for one row, so a version does not carry over into the next.
    ScopedDeviceProfile scoped(profile);
    const Value options = row.key ? Value::dictionary({{row.key, "x"}}) : Value();
    EXPECT_EQ(LXAppDelegate::_lx_isPlainLaunch(options), row.plain) << row.version << " " << (row.key ? row.key : "none");
  }
}

TEST_F(LXAppDelegateTest, BecomingActiveClearsTheBadgeAndLogsTheUser) {
  launch();
  // The app has to resign first, so that becoming active is a real change of state; this also
  // accounts for the single "deactivate" event below.
  app->resignActive();
  app->setApplicationIconBadgeNumber(5);
  app->becomeActive();
  EXPECT_EQ(app->applicationIconBadgeNumber(), 0);
  EXPECT_EQ(events("activate").back(), "{}");
  EXPECT_EQ(events("deactivate").size(), 1u);

  // A user restored while the app is running shows up in the next activation, whose info was "{}"
  // without one.
  storeSessionForUser(9);
  context->restorePreviousAPISession();
  settle();
  app->resignActive();
  app->becomeActive();
  // The profile is not loaded without a server: the type is still unknown.
  EXPECT_EQ(events("activate").back(), "{\"user_id\":9,\"user_type\":255}");
}

TEST_F(LXAppDelegateTest, TerminatingAnnouncesAroundClosingTheDatabase) {
  storeSessionForUser(7);
  launch();
  ASSERT_TRUE(DBDatabase::shared().isOpen());
  std::vector<std::string> order;
  for (const char* name : {LXApplicationWillScavengeNotification, LXApplicationDidScavengeNotification}) {
    NSNotificationCenter::defaultCenter()->addObserver(
        this,
        [&order](const Ref<NSNotification>& note) {
          // Each notification is stored with the database's state at that moment, which proves
          // that closing happens between the two.
          order.push_back(note->name() + (DBDatabase::shared().isOpen() ? " open" : " closed"));
        },
        name, app.get());
  }
  // The value is deliberately not synchronised here. It can be read after the reset below only if
  // terminating wrote the defaults to disk.
  NSUserDefaults::standardUserDefaults()->setBool(true, "Unsaved");
  app->terminate();
  EXPECT_EQ(order, (std::vector<std::string>{"LXApplicationWillScavengeNotification open",
                                             "LXApplicationDidScavengeNotification closed"}));
  NSUserDefaults::resetStandardUserDefaults();
  EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->boolForKey("Unsaved"));
}

TEST_F(LXAppDelegateTest, PhonesStayUprightAndTabletsMayTurnOver) {
  launch();
  // The result is a bit mask of UIKit orientations: portrait is 1 << 1 = 2 and upside down is 1 <<
  // 2 = 4, so a tablet that allows both gives 6.
  EXPECT_EQ(app->supportedInterfaceOrientationsForWindow(nullptr), 2u);
  ScopedDeviceProfile pad("ipad");
  EXPECT_EQ(app->supportedInterfaceOrientationsForWindow(nullptr), 6u);
}

TEST_F(LXAppDelegateTest, OutsideURLsGoToTheOpenerWithTheirSource) {
  launch();
  Ref<LXURLOpener> opener = LXURLOpener::sharedOpener();
  // The opener's answer goes back to the caller of deliverOpenURL as it is, and the request is
  // recorded whether the answer is true or false.
  opener->setAnswer(true);
  EXPECT_TRUE(app->deliverOpenURL("qor://reader/?worksID=1"));
  opener->setAnswer(false);
  EXPECT_FALSE(app->deliverOpenURL("qor://profile/", std::string("com.example.mail")));
  DeviceProfile old = *DeviceProfile::named("iphone-4.7");
  // The older system version must lead to the opener as well, with "N/A" as the source when none
  // was given.
  old.systemVersion = "8.4";
  ScopedDeviceProfile scoped(old);
  EXPECT_FALSE(app->deliverOpenURL("qor://settings/"));
  auto requests = opener->requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_EQ(requests[0].options.description(), "{\"LXOpenURLReferrerKey\":\"URL\",\"LXOpenURLSourceApplicationKey\":\"N/A\"}");
  EXPECT_EQ(requests[1].options[LXOpenURLSourceApplicationKey].string(), "com.example.mail");
  EXPECT_EQ(requests[2].url, "qor://settings/");
  EXPECT_EQ(requests[2].options[LXOpenURLSourceApplicationKey].string(), "N/A");
}

// --- Reset on request ---------------------------------------------------------------

class LXAppDelegateResetTest : public LXAppDelegateTest {
 protected:
  std::string tmp() const { return NSTemporaryDirectory(); }
};

// A reset removes the links themselves and does not follow them, both at the top level and inside
// a removed directory; the files outside must keep their text.
TEST_F(LXAppDelegateResetTest, RemovesTmpEntriesOnlyAndNeverLeavesTheTemporaryDirectory) {
  TempDir outside;
  writeTextFile(outside.file("keep.txt"), "keep");
  fs::create_directories(outside.file("inner"));
  writeTextFile(outside.file("inner/deep.txt"), "deep");
  writeTextFile(tmp() + "a.tmp", "a");
  fs::create_directories(tmp() + "d.tmp/sub");
  writeTextFile(tmp() + "d.tmp/sub/f", "f");
  // A link inside a removed directory, and a link named like a temporary file.
  fs::create_directory_symlink(outside.path(), tmp() + "d.tmp/escape");
  fs::create_directory_symlink(outside.path(), tmp() + "link.tmp");
  // None of these may go: the match is case-sensitive, ".tmp" has to be at the very end, and
  // something has to stand before it.
  for (const char* kept : {"a.TMP", "tmp", "a.tmp.gz", ".tmp"}) writeTextFile(tmp() + kept, "kept");
  // A session is stored too, to show that the reset drops it and the launch restores no user.
  storeSessionForUser(7);
  NSUserDefaults::standardUserDefaults()->setBool(true, LXRestoreNextTimeKey);
  NSUserDefaults::standardUserDefaults()->setObject(Value("x"), "SomePreference");
  NSUserDefaults::standardUserDefaults()->synchronize();

  launch();
  // symlink_status looks at the entry itself, so a link left behind counts as present even if its
  // target were gone.
  for (const char* gone : {"a.tmp", "d.tmp", "link.tmp"})
    EXPECT_FALSE(fs::exists(fs::symlink_status(tmp() + gone))) << gone;
  for (const char* kept : {"a.TMP", "tmp", "a.tmp.gz", ".tmp"}) EXPECT_TRUE(fs::exists(tmp() + kept)) << kept;
  EXPECT_EQ(readTextFile(outside.file("keep.txt")), "keep");
  EXPECT_EQ(readTextFile(outside.file("inner/deep.txt")), "deep");
  // No session came back and no default is left but those the launch wrote since.
  EXPECT_EQ(context->userID(), 0u);
  EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->boolForKey(LXRestoreNextTimeKey));
  EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey("SomePreference").isNull());

  // The next launch does not reset again.
  app->resetForTesting();
  writeTextFile(tmp() + "b.tmp", "b");
  launch();
  EXPECT_TRUE(fs::exists(tmp() + "b.tmp"));
}

TEST_F(LXAppDelegateResetTest, AnEntryThatCannotGoIsReportedAndTheRestStillGo) {
  fs::create_directories(tmp() + "locked.tmp");
  writeTextFile(tmp() + "locked.tmp/pinned", "pinned");
  writeTextFile(tmp() + "z.tmp", "z");
  // An immutable file keeps its directory from being emptied. Setting that flag depends on the
  // file system and on privileges, so the test is skipped where it cannot be set.
  if (std::system(("chattr +i '" + tmp() + "locked.tmp/pinned' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "the file system cannot pin a file";
  NSUserDefaults::standardUserDefaults()->setBool(true, LXRestoreNextTimeKey);
  testing::internal::CaptureStdout();
  launch();
  const std::string out = testing::internal::GetCapturedStdout();
  // The flag has to come off again, or the temporary home could not be deleted after the test.
  std::system(("chattr -i '" + tmp() + "locked.tmp/pinned'").c_str());
  EXPECT_NE(out.find("Error: cannot remove temporary file: "), std::string::npos) << out;
  // "z.tmp" still goes, so one failure does not end the sweep. The request is cleared as well,
  // which means that the next start does not try again.
  EXPECT_FALSE(fs::exists(tmp() + "z.tmp"));
  EXPECT_FALSE(NSUserDefaults::standardUserDefaults()->boolForKey(LXRestoreNextTimeKey));
}

// --- Coupon give-away, against the publisher's server ---------------------------------

class LXAppDelegateCouponTest : public LXAppDelegateTest {
 protected:
  void SetUp() override {
    std::string error;
    // Started before the base SetUp, which asks serverURL() for the address of this server.
    server = PublisherServer::start(PublisherServerOptions{}, &error);
    ASSERT_TRUE(server) << error;
    LXAppDelegateTest::SetUp();
  }
  void TearDown() override {
    // The base fixture shuts the app and its session down while the server still exists, so
    // requests under way have something to talk to.
    LXAppDelegateTest::TearDown();
    server.reset();
  }
  std::string serverURL() const override { return server->baseURL(); }

  void signIn(const std::string& name, const std::string& password) {
    ASSERT_TRUE(signInThroughPublisher(context, name, password));
    settleUser();
  }
  void signInAnonymously() {
    bool done = false;
    // Success and failure both end the wait, so a refused login does not hold the test until the
    // timeout.
    LXUser::anonymousLoginWithContext(
        context, [&] { done = true; }, [&](const Ref<NSError>&) { done = true; });
    ASSERT_TRUE(pumpMainUntil([&] { return done; }));
    settleUser();
  }
  void settleUser() {
    // A sign-in sets off a refresh of the user; waiting for it keeps that refresh from landing in
    // the middle of a later step.
    waitForUserRefreshes(context);
    settle();
  }
  size_t couponRequests() const {
    size_t count = 0;
    // Covers the requests recorded since the server started or its list was last cleared.
    for (const auto& request : server->requests())
      if (request.path == "/api/v2/popup_coupon" && request.method == "POST") ++count;
    return count;
  }
  size_t imageRequests() const {
    size_t count = 0;
    for (const auto& request : server->requests())
      if (request.path == "/static/popup_coupon.png") ++count;
    return count;
  }
  // The popup on screen, once the welcome screen and the intro are gone.
  Ref<LXCouponGiveAwayViewController> popup() {
    auto top = root() ? root()->lx_topViewControlller() : nullptr;
    return std::dynamic_pointer_cast<LXCouponGiveAwayViewController>(top);
  }
  void leaveWelcome() {
    // On the manual clock, 2.5 seconds are enough to bring the app past its welcome screen.
    advance(2.5);
    settleUser();
  }

  std::unique_ptr<PublisherServer> server;
};

// Refreshed tokens the key store will not take are told over the running app
// when they come, not at the next start; the user stays signed in.
TEST_F(LXAppDelegateCouponTest, ARefreshTheKeyStoreWillNotKeepIsToldAtOnce) {
  // The key store is moved onto a file system of 1 MB that the test can fill, so a save fails
  // because the disk is really full.
  SmallFileSystem disk("1m");
  if (!disk.mounted()) GTEST_SKIP() << "mounting a small tmpfs needs root";
  SecKeyStoreSettings settings;
  settings.path = disk.path() + "/Keychains/keystore.plist";
  SecKeyStoreSettings::setCurrent(settings);
  // The destructor puts the default key store back on every way out, a failed assertion included.
  // Being declared after the disk, it runs before the disk goes away.
  struct RestoreKeyStore {
    ~RestoreKeyStore() { SecKeyStoreSettings::setCurrent(SecKeyStoreSettings()); }
  } restore;
  // Signing in comes while there is still room, so the first tokens are stored and only the
  // refreshed ones fail.
  signIn("reader", "fixture-pass-1");
  launch();
  leaveWelcome();
  // Takes away any bar from the launch, so the text checked below belongs to the refresh.
  LXStorageFaultBar::dismiss();
  disk.fill();
  // With its token expired, the request below can succeed only after the session has fetched new
  // tokens. This makes the refresh happen when the disk is already full.
  server->expireAccessTokens();
  bool answered = false, succeeded = false;
  context->apiSession()->GET(
      "people", Value(),
      [&](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value&) { answered = succeeded = true; },
      [&](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) { answered = true; });
  ASSERT_TRUE(pumpMainUntil([&] { return answered; }));
  settle();
  EXPECT_TRUE(succeeded);
  EXPECT_EQ(context->apiSession()->status(), LXAPISessionStatusAuthorized);
  EXPECT_EQ(LXStorageFaultBar::owedText(),
            lx_localizedString("the disk is full: the sign-in cannot be saved until space is freed"));
  LXStorageFaultBar::dismiss();
  disk.drain();
}

TEST_F(LXAppDelegateCouponTest, APlainLaunchWithAnAccountAsksOnceAndShowsTheImage) {
  signIn("reader", "fixture-pass-1");
  launch();
  ASSERT_TRUE(pumpMainUntil([&] { return imageRequests() == 1; }));
  settle();
  leaveWelcome();
  // The popup may need more turns of main after the welcome screen is gone, so the wait settles on
  // each try.
  ASSERT_TRUE(pumpMainUntil([&] {
    settle();
    return popup() != nullptr;
  }));
  ASSERT_NE(popup()->image(), nullptr);
  EXPECT_EQ(popup()->image()->size().width, 300);
  // Three session changes later: still one question.
  signInAnonymously();
  signIn("second", "fixture-pass-2");
  signIn("reader", "fixture-pass-1");
  EXPECT_EQ(couponRequests(), 1u);
}

// An anonymous user is not asked about the coupon, but the question stays open: the first sign-in
// with an account asks it, and a second account does not ask again.
TEST_F(LXAppDelegateCouponTest, AnAnonymousLaunchAsksAtTheFirstAccountSignIn) {
  signInAnonymously();
  launch();
  leaveWelcome();
  EXPECT_EQ(couponRequests(), 0u);
  signIn("reader", "fixture-pass-1");
  ASSERT_TRUE(pumpMainUntil([&] { return couponRequests() == 1; }));
  signIn("second", "fixture-pass-2");
  EXPECT_EQ(couponRequests(), 1u);
}

// The launch decides this for good: a later account sign-in does not bring the question back,
// although it would after a plain launch.
TEST_F(LXAppDelegateCouponTest, AURLLaunchNeverAsks) {
  launch(Value::dictionary({{UIApplicationLaunchOptionsURLKey, "qor://store/"}}));
  signIn("reader", "fixture-pass-1");
  leaveWelcome();
  EXPECT_EQ(couponRequests(), 0u);
}

TEST_F(LXAppDelegateCouponTest, RepliesWithoutAWebImageShowNothing) {
  TempDir dir;
  writeTextFile(dir.file("coupon.png"), "not fetched");
  struct Row {
    const char* what;
    Value reply;
  };
  const Row rows[] = {
      {"no image_url", Value::dictionary({{"message", "nothing today"}})},
      {"a file", Value::dictionary({{"image_url", "file://" + dir.file("coupon.png")}})},
      {"inline data", Value::dictionary({{"image_url", "data:image/png;base64,iVBORw0KGgo="}})},
      {"a number", Value::dictionary({{"image_url", 7}})},
  };
  for (const Row& row : rows) {
    // Each row starts from a new app without a session, because the question is asked once per
    // launch.
    app->resetForTesting();
    context->setApiSession(nullptr);
    settle();
    // The reply belongs to user 1001, the account that signs in below. Clearing the requests next
    // makes the count of 1 stand for this row alone.
    server->setPopupCouponReply(1001, row.reply);
    server->clearRequests();
    signIn("reader", "fixture-pass-1");
    launch();
    ASSERT_TRUE(pumpMainUntil([&] { return couponRequests() == 1; })) << row.what;
    leaveWelcome();
    EXPECT_EQ(popup(), nullptr) << row.what;
    // An empty disk cache shows that the address was turned down before any image was loaded, and
    // not just that the popup stayed away.
    EXPECT_EQ(ImageCache::sharedImageCache()->diskCount(), 0u) << row.what;
  }
}

TEST_F(LXAppDelegateCouponTest, AnImageThatArrivesUnderTheWelcomeScreenWaitsForItsDismissal) {
  signIn("reader", "fixture-pass-1");
  launch();
  ASSERT_TRUE(pumpMainUntil([&] { return imageRequests() == 1; }));
  // The image is decoded and cached before main hears of it.
  const std::string image = server->baseURL() + "/static/popup_coupon.png";
  ASSERT_TRUE(
      pumpMainUntil([&] { return ImageCache::sharedImageCache()->imageFromMemoryCacheForKey(image) != nullptr; }));
  settle();
  // Still on the welcome screen: nothing shown yet.
  EXPECT_EQ(popup(), nullptr);
  bool dismissed = false;
  // Watching the dismissal notice shows that the popup appears once the welcome screens have gone,
  // and not merely because time has passed.
  NSNotificationCenter::defaultCenter()->addObserver(
      this, [&](const Ref<NSNotification>&) { dismissed = true; },
      LXRootViewControllerWelcomeAndWalkthroughViewControllersDidDismissNotification);
  leaveWelcome();
  EXPECT_TRUE(dismissed);
  EXPECT_NE(popup(), nullptr);
}

TEST_F(LXAppDelegateTest, AFatalErrorJoinsTheCrashReportersLogAndIsKeptAsAReport) {
  TempDir reports;
  const std::string path = reports.file("non-fatal.jsonl");
  // Registered before the launch in place of the logging reporter, so that the delegate starts the
  // one that writes to a file.
  LXNeighbours::registerClass(LXCrashReporter::kClassName, [path] { return std::make_shared<LXCrashReportFile>(path); });
  launch();
  // The death test runs the fatal call in a child process. The parent lives on, and what it reads
  // below is the report the child left on disk.
  EXPECT_DEATH(ZKFatal("Unrecognized type %lu.", 9ul), "!!! ZKFatal: Unrecognized type 9\\.");
  std::ifstream file(path);
  const std::string kept((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  EXPECT_NE(kept.find("!!! ZKFatal: Unrecognized type 9."), std::string::npos) << kept;
  EXPECT_NE(kept.find("\"fatal\":true"), std::string::npos) << kept;
}

// A gift bought as the app was killed: the purchase reached the server, whose
// answer never came back. The next start asks what became of it.
class LXAppDelegateGiftOutcomeTest : public LXAppDelegateCouponTest,
                                     public ::testing::WithParamInterface<const char*> {
 protected:
  // Constructed after the base fixture's phone profile, so it is the one in force while the test
  // runs.
  ScopedDeviceProfile device{GetParam()};
  uint64_t credit() const {
    // Credit and packs are read from the server's own catalogue, which shows what was really
    // charged whatever the app believes.
    return server->withCatalogue([](CatalogueRoutes& catalogue) { return catalogue.credit(1001); });
  }
  uint64_t packs() const {
    return server->withCatalogue([](CatalogueRoutes& catalogue) { return catalogue.sentGiftPackCount(1001); });
  }
  size_t pending() const {
    // Unfinished purchases are kept in the user defaults, which is how they last from one run of
    // the app to the next.
    return NSUserDefaults::standardUserDefaults()->objectForKey(Teleport::kLXPendingGiftPurchasesKey).count();
  }
  // Sends the gift purchase and holds it at the server; the task is returned
  // so that the test decides when the app dies.
  Ref<LXAPITask> sendHeldGift(Teleport::Completion done = nullptr, Teleport::Failure failed = nullptr) {
    ServerFault hold;
    hold.method = "POST";
    hold.path = ServerFault::requestPath("credit/purchase_gift");
    hold.hold = true;
    server->addFault(hold);
    Ref<LXAPITask> task =
        Teleport::purchasePublicationGiftWithID(context->apiSession(), 4, 2, "for you", ~uint64_t{0}, done, failed);
    // Returning only once the server holds the request means that the purchase is known to have
    // been sent but not yet carried out.
    EXPECT_TRUE(pumpMainUntil([&] { return server->heldRequestCount() == 1; }));
    return task;
  }
  // Bars put up since the test began: one an earlier test left fading says nothing of this one.
  size_t barsSaying(const std::string& text) const {
    size_t count = 0;
    for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers())
      if (bar->title() == text && std::find(earlierBars.begin(), earlierBars.end(), bar) == earlierBars.end()) ++count;
    return count;
  }
  // Collected when the fixture is constructed. The references keep these bars alive, so a new bar
  // cannot take an old one's address and be left out of the count.
  const std::vector<Ref<LXReaderOneShotAlertController>> earlierBars =
      LXReaderOneShotAlertController::oneShotAlertControllers();
  static constexpr const char* kTold = "A gift of “A Priced Novel” bought as the app closed went through: it is in My Gifts";
};

TEST_P(LXAppDelegateGiftOutcomeTest, AGiftChargedAfterTheAppDiedIsToldOnceAtTheNextStart) {
  signIn("reader", "fixture-pass-1");
  const uint64_t before = credit(), packsBefore = packs();
  Ref<LXAPITask> task = sendHeldGift();
  // The hold lets go and the server charges; the app is gone before its answer.
  server->clearFaults();
  ASSERT_TRUE(pumpMainUntil([&] { return packs() == packsBefore + 1; }));
  // Stands for the app's death: the answer reaches no callback, so the purchase stays listed as
  // pending although the server has charged it.
  task->cancelAndClearCallbacks();
  ASSERT_EQ(pending(), 1u);

  launch();
  leaveWelcome();
  ASSERT_TRUE(pumpMainUntil([&] {
    settle();
    return barsSaying(kTold) == 1;
  }));
  EXPECT_EQ(pending(), 0u);
  // Coming back to the foreground tells nothing twice.
  app->delegate()->applicationDidBecomeActive(*app);
  settle();
  EXPECT_EQ(barsSaying(kTold), 1u);
  // Asking about the outcome must not buy again: there is one new pack, and the credit falls by
  // two copies at 600, which is 1200.
  EXPECT_EQ(packs(), packsBefore + 1);
  EXPECT_EQ(credit(), before - 2 * 600);
  LXSimpleProgressHUD::dismiss();
}

// Asked about while the purchase is still on its way: the answer "nothing
// bought" holds, and the purchase that arrives later buys nothing.
TEST_P(LXAppDelegateGiftOutcomeTest, AGiftStillOnItsWayWhenAskedAboutIsNeverCharged) {
  signIn("reader", "fixture-pass-1");
  const uint64_t before = credit(), packsBefore = packs();
  int64_t refusal = 0;
  Ref<LXAPITask> task = sendHeldGift(nullptr, [&](const Ref<LXAPITask>&, const Ref<NSError>&,
                                                  const Ref<NSHTTPURLResponse>& response, const Value&) {
    // A failure without any response is stored as -1, so the wait for a nonzero value ends and the
    // comparison with 400 then fails at once.
    refusal = response ? response->statusCode() : -1;
  });
  // The question overtakes the held purchase. Once the pending list is empty, the app has taken
  // the gift as not bought, so the server has to refuse the purchase when it is let through.
  Teleport::findOutcomesOfGiftPurchases(context->apiSession(), nullptr);
  ASSERT_TRUE(pumpMainUntil([&] { return pending() == 0; }));
  server->clearFaults();
  ASSERT_TRUE(pumpMainUntil([&] { return refusal != 0; }));
  EXPECT_EQ(refusal, 400);
  settle();
  EXPECT_EQ(packs(), packsBefore);
  EXPECT_EQ(credit(), before);
  EXPECT_EQ(pending(), 0u);
}

// Both gift tests run once per device, under the names "phone" and "tablet", because a test name
// cannot contain the dash and dot of "iphone-4.7".
INSTANTIATE_TEST_SUITE_P(OnEachDevice, LXAppDelegateGiftOutcomeTest, ::testing::Values("iphone-4.7", "ipad"),
                         [](const auto& info) { return std::string(info.param) == "ipad" ? "tablet" : "phone"; });

}  // namespace
