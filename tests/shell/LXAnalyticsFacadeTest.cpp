/*
 * Follows analytics events through the facade to three receivers: the statistics library, the web
 * tracker and the crash reporter's log. The main fixture passes the facade a recorder in place of
 * the statistics library and registers it as the analytics neighbour, so the static LXAnalytics
 * calls arrive there. One test runs the real statistics library, and a derived fixture pushes and
 * presents controllers to check automatic visit events. Neighbours and the tracker client are
 * shared by the process, so they are reset both before and after each test.
 */
#include "shell/root/LXPlaceholderViewController.h"
#include "shell/settings/LXAboutViewController.h"
#include "shell/analytics/LXAnalyticsFacade.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/LXAppContext.h"
#include "app/LXScreenTracking.h"
#include "net/stats/HVKMobileStat.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UIWindow.h"
#include "shell/analytics/LXScreenAnalytics.h"
#include "tests/support/ManyEntries.h"
#include "tests/support/TempDir.h"
#include "ui/ZKKitInstall.h"

namespace {

// What the statistics library was asked, one line a call.
struct StatisticsRecorder {
  std::vector<std::string> calls;

  LXAnalyticsStatistics statistics() {
    // The closures handed out below hold on to this recorder, so it must outlive whatever receives
    // them.
    auto line = [this](std::string text) { calls.push_back(std::move(text)); };
    auto labelled = [line](const char* kind) {
      // An absent label is written as "(no label)", which keeps it apart from an empty dictionary,
      // written as "{}".
      return [line, kind](const std::string& name, const LXAnalyticsStatistics::Label& label) {
        line(std::string(kind) + " " + name + (label ? " " + *label : " (no label)"));
      };
    };
    LXAnalyticsStatistics statistics;
    statistics.start = [line](const std::string& key, const std::string& name) { line("start " + key + " " + name); };
    statistics.bindUser = [line](uint64_t id) { line("bind " + std::to_string(id)); };
    statistics.unbindUser = [line] { line("unbind"); };
    statistics.event = labelled("event");
    statistics.beginEvent = labelled("begin");
    statistics.endEvent = labelled("end");
    return statistics;
  }
};

class LXAnalyticsFacadeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    LXNeighbours::reset();
    WebAnalyticsClient::sharedInstance()->reset();
    facade = std::make_shared<LXAnalyticsFacade>(recorder.statistics());
    // The factory hands out the same facade that the tests hold, so effects of static calls can be
    // read from it directly.
    LXNeighbours::registerClass(LXAnalytics::kClassName, [this] { return facade; });
  }
  void TearDown() override {
    LXNeighbours::reset();
    WebAnalyticsClient::sharedInstance()->reset();
  }

  std::vector<std::string> crashLines() const {
    return LXNeighbours::shared<LXRecordingCrashReporter>(LXCrashReporter::kClassName)->logLines();
  }
  // The facade has no tracker until setup has run; the list is then empty.
  std::vector<Value> hits() const { return facade->tracker() ? facade->tracker()->sentHits() : std::vector<Value>{}; }

  ScopedAppHome home;
  ScopedManualClock clock;
  // Declared before the facade and so destroyed after it, because the facade's callbacks write
  // here.
  StatisticsRecorder recorder;
  Ref<LXAnalyticsFacade> facade;
};

TEST_F(LXAnalyticsFacadeTest, SetupStartsOnceWithTheEnvironmentsKeyAndClearsTheInstallerID) {
  // The tracker is made in advance under the facade's own ID, so the test can see that setup takes
  // up this very object, clears its "&aiid" and turns IDFA collection off.
  auto tracker = WebAnalyticsClient::sharedInstance()->trackerWithTrackingID(LXAnalyticsFacade::kTrackingID);
  tracker->set("&aiid", "installer");
  LXAnalytics::setup();
  // The second call must add nothing: a single start line is expected below.
  LXAnalytics::setup();
  ASSERT_EQ(recorder.calls.size(), 1u);
  EXPECT_EQ(recorder.calls[0], std::string("start 7eca33b73ae9dd7c75de81287eacf6e0 ") + LXAnalyticsFacade::kStatisticsAppName);
  EXPECT_EQ(facade->tracker(), tracker);
  EXPECT_FALSE(tracker->allowIDFACollection());
  EXPECT_TRUE(tracker->get("&aiid").isNull());
}

TEST_F(LXAnalyticsFacadeTest, TheStatisticsKeyComesFromTheBundlesEnvironment) {
  TempDir bundle;
  std::ofstream(bundle.file("Environment.plist"))
      << R"(<?xml version="1.0" encoding="UTF-8"?><plist version="1.0"><dict>)"
      << "<key>ClientID</key><string>0123456789abcdef0123456789abcdef</string></dict></plist>";
  // The main bundle is replaced only while setup reads its key, and put back before the checks so
  // that a failed assertion cannot leave the temporary bundle in place.
  auto previous = NSBundle::overrideMainBundle(std::make_shared<NSBundle>(bundle.path()));
  LXAnalytics::setup();
  NSBundle::overrideMainBundle(previous);
  ASSERT_EQ(recorder.calls.size(), 1u);
  // 39 characters cover "start " (6), the key (32) and the space after it (1); the app name that
  // follows is left out.
  EXPECT_EQ(recorder.calls[0].substr(0, 39), "start 0123456789abcdef0123456789abcdef ");
}

// Leaving info out and passing a null value are different: the first gives an event without a
// label, the second one labelled "{}". Dictionary keys come out sorted, so "a" stands before
// "referrer" although it was given second.
TEST_F(LXAnalyticsFacadeTest, PlainAndNilInfoEvents) {
  LXAnalytics::setup();
  // Drops the start line that setup recorded, so the expected list holds events only.
  recorder.calls.clear();
  LXAnalytics::logWithEventName("launch");
  LXAnalytics::logWithEventName("activate", Value());
  LXAnalytics::logWithEventName("visitShelf", Value::dictionary({{"referrer", "Store"}, {"a", 1}}));
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"event launch (no label)", "event activate {}",
                                                      R"(event visitShelf {"a":1,"referrer":"Store"})"}));
  auto lines = crashLines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[0], "--- event --- launch");
  EXPECT_EQ(lines[1], "--- event --- activate: {}");
  EXPECT_EQ(lines[2].rfind("--- event --- visitShelf: ", 0), 0u);
  auto sent = hits();
  ASSERT_EQ(sent.size(), 3u);
  // The whole hit is compared, which shows that null info adds no field beyond these four.
  Value bare = Value::dictionary({{"&t", "event"}, {"&ec", "default"}, {"&ea", "activate"},
                                  {"&tid", LXAnalyticsFacade::kTrackingID}});
  EXPECT_EQ(sent[1], bare);
  EXPECT_EQ(sent[0]["&ea"].string(), "launch");
  EXPECT_TRUE(sent[0]["&el"].isNull());
  EXPECT_EQ(sent[2]["referrer"].string(), "Store");
  EXPECT_EQ(sent[2]["a"].asInt64(), 1);
}

TEST_F(LXAnalyticsFacadeTest, TimedEvents) {
  LXAnalytics::setup();
  recorder.calls.clear();
  // An end without a begin still reaches the statistics library and the crash log, but there is no
  // start time to measure from, so no timing hit is sent.
  LXAnalytics::endEventWithName("read", Value());
  EXPECT_EQ(recorder.calls, std::vector<std::string>{"end read {}"});
  EXPECT_TRUE(hits().empty());

  LXAnalytics::beginEventWithName("read", Value::dictionary({{"book", 1}, {"from", "shelf"}}));
  clock.advance(10);
  // A second begin under the same name replaces the first, both its start time and its info. The
  // 10 seconds before it therefore do not count: 1.52325 seconds give "1523.250000" milliseconds.
  LXAnalytics::beginEventWithName("read", Value::dictionary({{"book", 2}, {"from", "shelf"}}));
  clock.advance(1.52325);
  // The end's info is laid over the begin's: "book" becomes 3, while "from" stays "shelf" because
  // the end does not name it.
  LXAnalytics::endEventWithName("read", Value::dictionary({{"book", 3}}));
  // The end above used up the begin, so this one sends no second timing hit.
  LXAnalytics::endEventWithName("read", Value());
  auto sent = hits();
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["&t"].string(), "timing");
  EXPECT_EQ(sent[0]["&utc"].string(), "default");
  EXPECT_EQ(sent[0]["&utv"].string(), "read");
  EXPECT_EQ(sent[0]["&utt"].string(), "1523.250000");
  EXPECT_EQ(sent[0]["book"].asInt64(), 3);
  EXPECT_EQ(sent[0]["from"].string(), "shelf");
  auto lines = crashLines();
  ASSERT_EQ(lines.size(), 5u);
  EXPECT_EQ(lines[1].rfind("--- begin event --- read: ", 0), 0u);
  EXPECT_EQ(lines[3].rfind("--- end event --- read: ", 0), 0u);
}

// The ID stays on the tracker and goes out with later hits as a string. Zero means no user: it
// removes the field and unbinds the statistics library, where a bind of user 0 would be wrong.
TEST_F(LXAnalyticsFacadeTest, UserBinding) {
  LXAnalytics::setup();
  recorder.calls.clear();
  LXAnalytics::setUserID(42);
  EXPECT_EQ(facade->tracker()->get("&uid").string(), "42");
  LXAnalytics::logWithEventName("x");
  EXPECT_EQ(hits().back()["&uid"].string(), "42");
  LXAnalytics::setUserID(0);
  EXPECT_TRUE(facade->tracker()->get("&uid").isNull());
  EXPECT_EQ(recorder.calls, (std::vector<std::string>{"bind 42", "event x (no label)", "unbind"}));
}

TEST_F(LXAnalyticsFacadeTest, AHundredThousandEntriesGoThroughWhole) {
  LXAnalytics::setup();
  Value::Dictionary entries = manyEntries(100000);
  LXAnalytics::beginEventWithName("big", Value(entries));
  LXAnalytics::endEventWithName("big", Value(entries));
  auto sent = hits();
  ASSERT_EQ(sent.size(), 1u);
  // Begin and end carry the same keys, so merging them leaves 100,000 entries and not twice as
  // many.
  EXPECT_EQ(sent[0].dictionaryItems().size(), 100000u + 5);  // with &t, &utc, &utt, &utv and &tid
  ASSERT_EQ(recorder.calls.size(), 3u);
  // Call 2 is the end event, after start and begin. More than 8 bytes for each entry shows that
  // its label was not cut short.
  EXPECT_GT(recorder.calls[2].size(), 100000u * 8);
}

TEST_F(LXAnalyticsFacadeTest, BeforeSetupOnlyTheCrashLogHearsOfEvents) {
  LXAnalytics::setUserID(7);
  LXAnalytics::logWithEventName("early", Value());
  LXAnalytics::beginEventWithName("t", Value());
  LXAnalytics::endEventWithName("t", Value());
  EXPECT_EQ(facade->tracker(), nullptr);
  // The log, begin and end calls each write a line; setting the user ID writes none.
  EXPECT_EQ(crashLines().size(), 3u);
  LXAnalytics::setup();
  // The timer pair used before setup leaves nothing behind, so an end after setup finds no begin
  // and sends no hit.
  LXAnalytics::endEventWithName("t", Value());
  EXPECT_TRUE(hits().empty());
}

TEST(LXAnalyticsRealStatisticsTest, TheLibraryRefusesEventsBeforeSetupAndBindsAfter) {
  ScopedAppHome home;
  NSUserDefaults::resetStandardUserDefaults();
  LXNeighbours::reset();
  WebAnalyticsClient::sharedInstance()->reset();
  HVKMobileStatImp::resetSharedInstanceForTesting();
  // The availability check meets a closed loopback port.
  HVKStatSettings settings = HVKStatSettings::current();
  HVKStatSettings::setCurrent({"http://127.0.0.1:1", settings.appKey, settings.appName});
  // Built without arguments, the facade talks to the real statistics library instead of a
  // recorder.
  auto facade = std::make_shared<LXAnalyticsFacade>();
  facade->log("early", Value());
  // Logging alone must not start the library; only performSetup does.
  EXPECT_FALSE(HVKMobileStatImp::sharedInstance()->started());
  facade->performSetup();
  facade->bindUserID(42);
  auto stat = HVKMobileStatImp::sharedInstance();
  EXPECT_TRUE(stat->started());
  EXPECT_EQ(stat->apikey(), std::optional<std::string>("7eca33b73ae9dd7c75de81287eacf6e0"));
  EXPECT_EQ(stat->userUID(), std::optional<int64_t>(42));
  facade->bindUserID(0);
  EXPECT_EQ(stat->userUID(), std::nullopt);
  // The availability check begun by setup is left to finish before the shared instance and the
  // settings are put back, so it does not run on into later tests.
  pumpMainUntil([&] { return stat->finishedChecks() > 0; });
  HVKMobileStatImp::resetSharedInstanceForTesting();
  HVKStatSettings::setCurrent(settings);
  LXNeighbours::reset();
  WebAnalyticsClient::sharedInstance()->reset();
}

// The "LX" prefix goes, and so does a "ViewController" or plain "Controller" ending; other
// prefixes stay, as in "ZKActivity". A class name made of nothing else, such as
// "LXViewController", gives an empty screen name.
TEST(LXScreenNameTest, NamesFromClassNames) {
  const std::pair<const char*, const char*> cases[] = {
      {"LXShelfViewController", "Shelf"}, {"LXStoreCartViewController", "StoreCart"},
      {"LXPopoverController", "Popover"}, {"ZKActivityViewController", "ZKActivity"},
      {"LXViewController", ""},           {"LXController", ""},
      {"UINavigationController", "UINavigation"}, {"LXWelcome", "Welcome"}, {"", ""},
  };
  for (const auto& [name, screen] : cases) EXPECT_EQ(lx_screenNameOfClass(name), screen) << name;
}

// Screens of the app's own bundle. A screen's name leaves out namespaces, so
// these stand for the app's classes of the same names; a namespace of their
// own keeps them apart from the real ones.
namespace analytics_screens {
class LXShelfViewController : public UIViewController {};
class LXViewController : public UIViewController {};
// An app class over a platform container: the app's own, so it is tracked.
class LXStackNavigationController : public UINavigationController {};
}  // namespace analytics_screens

// Puts a navigation stack on screen with visit tracking installed. The stack's root controller is
// already showing when a test starts, and visits() does not list it: being the first controller of
// a stack counts no visit.
class LXVisitTrackingTest : public LXAnalyticsFacadeTest {
 protected:
  void SetUp() override {
    LXAnalyticsFacadeTest::SetUp();
    ZKKitInstall();
    LXAutomatedEventTrackingInstall();
    LXAnalytics::setup();
    window->setRootViewController(navigation);
    window->makeKeyAndVisible();
    settle();
    recorder.calls.clear();
  }
  void TearDown() override {
    window->setRootViewController(nullptr);
    settle();
    LXAnalyticsFacadeTest::TearDown();
  }
  void settle() {
    // Each turn moves the clock one second and then drains main, so an animated transition can end
    // and the work it queues can run in a later turn.
    for (int turn = 0; turn < 3; ++turn) {
      clock.advance(1);
      pumpMainUntilIdle();
    }
  }
  std::vector<std::string> visits() const {
    std::vector<std::string> names;
    // Timing hits carry no "&ea", so the field is checked for a string before its text is read.
    for (const auto& hit : hits())
      if (hit["&ea"].stringIf() && hit["&ea"].string().starts_with("visit")) names.push_back(hit["&ea"].string());
    return names;
  }

  // Comes before the window, because a window takes its size from the device profile in force when
  // it is created.
  ScopedDeviceProfile phone{"iphone-4.7"};
  Ref<UIWindow> window = UIWindow::create();
  Ref<UIViewController> base = std::make_shared<analytics_screens::LXViewController>();
  Ref<UINavigationController> navigation = UINavigationController::createWithRootViewController(base);
};

TEST_F(LXVisitTrackingTest, OneVisitPerPushOrPresentationNoneOnReturn) {
  auto shelf = std::make_shared<analytics_screens::LXShelfViewController>();
  // Info attached to a controller before the push travels with its visit event, as the "referrer"
  // below shows.
  lx_updateTrackingInfo(*shelf, Value::dictionary({{"referrer", "Store"}}));
  navigation->pushViewController(shelf, true);
  settle();
  EXPECT_EQ(visits(), std::vector<std::string>{"visitShelf"});
  EXPECT_EQ(hits().back()["referrer"].string(), "Store");

  auto alert = UIAlertController::alertControllerWithTitle("t", "m", UIAlertControllerStyleAlert);
  shelf->presentViewController(alert, false);
  settle();
  shelf->dismissViewControllerAnimated(false);
  settle();
  // This class's screen name is empty, so its event is the bare "visit". The alert before it is
  // the platform's own class and gives none, and neither do the dismissals and the pop, which only
  // uncover screens visited earlier.
  auto sheet = std::make_shared<analytics_screens::LXViewController>();
  shelf->presentViewController(sheet, true);
  settle();
  shelf->dismissViewControllerAnimated(true);
  settle();
  navigation->popViewControllerAnimated(true);
  settle();
  EXPECT_EQ(visits(), (std::vector<std::string>{"visitShelf", "visit"}));
}

TEST_F(LXVisitTrackingTest, EveryAppControllerVisitsOnceAndThePlatformsOwnNever) {
  // Screens of the app as they come, whatever they derive from.
  auto about = LXAboutViewController::create();
  navigation->pushViewController(about, false);
  settle();
  auto stack = std::make_shared<analytics_screens::LXStackNavigationController>();
  // The notes screen arrives as the stack's first controller and gets no visit of its own; the
  // stack itself is counted instead. The review list pushed later does get one.
  stack->setViewControllers({std::make_shared<LXPlaceholderViewController>("LXNotesViewController")}, false);
  about->presentViewController(stack, false);
  settle();
  stack->pushViewController(std::make_shared<LXPlaceholderViewController>("LXReviewListViewController"), false);
  settle();
  stack->dismissViewControllerAnimated(false);
  settle();
  // The platform's own, used as they are: a plain controller in a plain stack.
  auto plain = UINavigationController::createWithRootViewController(std::make_shared<UIViewController>());
  about->presentViewController(plain, false);
  settle();
  about->dismissViewControllerAnimated(false);
  settle();
  EXPECT_EQ(visits(), (std::vector<std::string>{"visitAbout", "visitStackNavigation", "visitReviewList"}));
}

}  // namespace
