#include "shell/settings/LXSettingsViewController.h"

#include <filesystem>
#include <fstream>

#include "ShellFixture.h"
#include "SettingsScreenSupport.h"
#include "app/LXUser.h"
#include "data/LXLocalAnnotationManager.h"
#include "data/LXLocalBookmarkManager.h"
#include "data/LXLocalShelfManager.h"
#include "data/LXLocalUserRuntime.h"
#include "shell/app/LXCrashReportFile.h"
#include "shell/app/LXShellNeighbours.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSByteCountFormatter.h"
#include "platform/uikit/UIAlertController.h"
#include "shell/settings/LXAboutViewController.h"
#include "tests/support/ScopedMainBundleLanguage.h"
#include "ui/alerts/LXReaderOneShotAlertController.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/LXLocalizedString.h"
#include "ui/look/ZKUIInterface.h"

namespace {

namespace fs = std::filesystem;

// Remembers the stored push preference at each call.
class RecordingNotificationManager : public LXNotificationManager {
 public:
  void registerApplicationNotifications() override {
    // The preference is read inside the call, so the recorded text shows whether it had been
    // written before the manager was asked.
    calls.push_back(std::string("register, disabled=") + (stored() ? "YES" : "NO"));
  }
  void unregisterApplicationNotifications() override {
    calls.push_back(std::string("unregister, disabled=") + (stored() ? "YES" : "NO"));
  }
  static bool stored() { return LXAppContext::sharedContext()->conf()->isPushNotificationDisabled(); }
  std::vector<std::string> calls;
};

// Grants or drops the token at once and reports success before the call returns, so the tests have
// no network and no waiting.
class WeiboBridge : public LXWeiboShareManager {
 public:
  std::string token() const override { return token_; }
  std::string screenName() const override { return screenName_; }
  void requestForAccessTokenWithCompletion(std::function<void(bool)> completion) override {
    // Set before the completion runs, since the screen may look at the token from there.
    token_ = "granted";
    completion(true);
  }
  void logoutWithCompletion(std::function<void(bool)> completion) override {
    // The token alone decides whether the account is bound: the screen name is left as it was.
    token_.clear();
    completion(true);
  }
  std::string token_;
  std::string screenName_;
};

// Adds the settings screen, its window and a touch driver to the shell fixture, with helpers that
// find rows and answer alerts.
class LXSettingsViewControllerTest : public ShellTest {
 protected:
  void SetUp() override {
    // The base fixture comes first, as the registrations below build on what it sets up, and all
    // of them precede the first show().
    ShellTest::SetUp();
    LXLocalUserRuntime::registerWithAppContext();
    LXSettingsRegisterScreens();
    LXNeighbours::registerClass(LXNotificationManager::kClassName,
                                [] { return std::make_shared<RecordingNotificationManager>(); });
    LXNeighbours::registerClass(LXWeiboShareManager::kClassName, [] { return std::make_shared<WeiboBridge>(); });
  }
  void TearDown() override {
    // The bars leave on their own; none may reach the next test.
    LXSimpleProgressHUD::dismiss();
    advance(1);
    // The screen is let go by its window and by the fixture before the base class takes down the
    // context it works with.
    screenWindow->setRootViewController(nullptr);
    screen.reset();
    ShellTest::TearDown();
  }

  // The screen in a window of its own, shown.
  void show() {
    // Makes a new screen on each call, so a test that loops over cases can call this again and
    // gets rows built for the present user and language.
    screen = LXSettingsViewController::create();
    screenWindow->setRootViewController(screen);
    screenWindow->makeKeyAndVisible();
    settle();
  }
  UITableView& table() { return *screen->tableView(); }
  Ref<LXSettingsCell> cellAt(int64_t section, int64_t row) {
    // Asks the screen for the cell directly, not the table, so rows outside the visible part are
    // found too. The cell returned need not be the one on display. A cell of another class gives
    // null.
    return std::dynamic_pointer_cast<LXSettingsCell>(
        screen->cellForRowAtIndexPath(table(), NSIndexPath::indexPathForRow(row, section)));
  }
  std::vector<std::string> headers() {
    std::vector<std::string> titles;
    for (int64_t s = 0; s < screen->numberOfSectionsInTableView(table()); ++s) {
      auto header = std::dynamic_pointer_cast<UITableViewHeaderFooterView>(screen->viewForHeaderInSection(table(), s));
      // The section with the sign-out row has an empty title but still a header view, so the text
      // is read without a check.
      titles.push_back(header->textLabel()->text());
    }
    return titles;
  }
  // The row of that text, else the first whose text starts with it; section -1 when none.
  NSIndexPath find(const std::string& prefix) {
    // Exact matches are tried over the whole table first. Otherwise "Logout" could stop at the row
    // "Logout Weibo account", which also starts with it.
    for (int64_t s = 0; s < screen->numberOfSectionsInTableView(table()); ++s)
      for (int64_t r = 0; r < screen->numberOfRowsInSection(table(), s); ++r)
        if (cellAt(s, r)->textLabel()->text() == prefix) return NSIndexPath::indexPathForRow(r, s);
    for (int64_t s = 0; s < screen->numberOfSectionsInTableView(table()); ++s)
      for (int64_t r = 0; r < screen->numberOfRowsInSection(table(), s); ++r)
        if (cellAt(s, r)->textLabel()->text().rfind(prefix, 0) == 0) return NSIndexPath::indexPathForRow(r, s);
    // Callers test the section for a negative value before using the path.
    return {-1, -1};
  }
  std::string textOf(const std::string& prefix) {
    NSIndexPath path = find(prefix);
    // Gives the full text for a prefix, which lets a test look up "Clean up" and compare the size
    // behind it. No such row gives an empty string.
    return path.section < 0 ? std::string() : cellAt(path.section, path.row())->textLabel()->text();
  }
  // Goes through the touch driver and the window, so the row is selected the way a finger would do
  // it.
  void tap(NSIndexPath path) { tapRow(driver, *screenWindow, table(), path); }
  // Answers the alert on screen with the action of that title.
  void answerAlert(const std::string& title) {
    auto alert = std::dynamic_pointer_cast<UIAlertController>(screen->presentedViewController());
    // A failed ASSERT leaves this helper and not the test that called it, so the checks after the
    // call still run.
    ASSERT_TRUE(alert);
    for (const auto& action : alert->actions())
      if (action->title() == title) {
        // The alert goes away before its handler runs, as UIKit does it, so a handler is free to
        // present something else. The local reference keeps the alert and its actions alive
        // meanwhile.
        alert->dismissViewControllerAnimated(false, nullptr);
        if (action->handler()) action->handler()(*action);
        settle();
        return;
      }
    FAIL() << "no action " << title;
  }
  // The status of the newest bar (listed first); "" when none.
  std::string lastStatus() {
    auto bars = LXReaderOneShotAlertController::oneShotAlertControllers();
    return bars.empty() ? std::string() : bars.front()->title();
  }
  void signInWithType(uint8_t type, int64_t loginMethod) {
    signInAs(1001);
    ASSERT_TRUE(context->user());
    context->user()->setType(type);
    // The login method is kept in the session, not in the user, so the sign-in has to come first.
    context->apiSession()->setSessionObject(Value(loginMethod), LXUserLoginMethodSessionKey);
  }
  // Waits for the size that viewDidAppear asked for.
  void waitForSize() {
    pumpMainUntil([&] {
      // Zero stands for not measured yet, so this wait needs at least some data to be counted.
      return screen->userDataSize() != 0;
    });
    settle();
  }

  // The window is declared before the driver because the driver is built from it.
  Ref<UIWindow> screenWindow = UIWindow::create();
  UITouchDriver driver{screenWindow, clock.clock()};
  Ref<LXSettingsViewController> screen;
};

TEST_F(LXSettingsViewControllerTest, SectionsFollowTheSignedInUser) {
  struct Case {
    const char* sentence;
    bool signedIn;
    uint8_t type;
    int64_t method;
    std::vector<std::string> headers;
  } cases[] = {
      {"nobody signed in: share section, no sign-out", false, 0, 0,
       {"SHARE ACCOUNT", "READING", "NOTIFICATION", "DATA", "MISC"}},
      {"an anonymous user: share section, no sign-out", true, LXUser::kTypeAnonymous, LXUserLoginMethodWeibo,
       {"SHARE ACCOUNT", "READING", "NOTIFICATION", "DATA", "MISC"}},
      {"a Weibo sign-in starts with reading", true, LXUser::kTypeAccount, LXUserLoginMethodWeibo,
       {"READING", "NOTIFICATION", "DATA", "MISC", ""}},
      {"a password sign-in shares and signs out", true, LXUser::kTypeAccount, LXUserLoginMethodPassword,
       {"SHARE ACCOUNT", "READING", "NOTIFICATION", "DATA", "MISC", ""}},
      {"the unknown type 255 signs out too", true, LXUser::kTypeNotLoaded, LXUserLoginMethodPassword,
       {"SHARE ACCOUNT", "READING", "NOTIFICATION", "DATA", "MISC", ""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    // Ends the session of the previous case, so the signed-out case is truly signed out and the
    // others start afresh.
    context->setApiSession(nullptr);
    settle();
    if (c.signedIn) signInWithType(c.type, c.method);
    show();
    EXPECT_EQ(headers(), c.headers);
    NSIndexPath logout = find("Logout");
    // The empty last title marks the sign-out section, so the expected headers also say whether
    // the row must exist.
    const bool hasLogout = c.headers.back().empty();
    ASSERT_EQ(logout.section >= 0, hasLogout);
    if (hasLogout) {
      // Sign-out comes last wherever the other sections end: index 4 after a Weibo sign-in and 5
      // after a password sign-in, which has the share section too.
      EXPECT_EQ(logout.section, screen->numberOfSectionsInTableView(table()) - 1);
      auto label = cellAt(logout.section, logout.row())->textLabel();
      EXPECT_EQ(label->textAlignment(), NSTextAlignmentCenter);
      EXPECT_TRUE(UIColorsEqual(label->textColor(), zk_redColor()));
    }
    // The app's name is put into these titles when the rows are built, whoever is signed in.
    EXPECT_EQ(textOf("Like "), "Like Qor");
    EXPECT_EQ(textOf("About "), "About Qor");
  }
}

TEST_F(LXSettingsViewControllerTest, TheCleanUpRowShowsTheMeasuredSize) {
  show();
  // Until a size has arrived the row shows its plain title, with no colon and no zero.
  EXPECT_EQ(textOf("Clean up"), "Clean up local data");
  // 1.2 MB in the temporary directory.
  std::ofstream(NSTemporaryDirectory() + "/big.bin") << std::string(1'200'000, 'x');
  // The file was written after the screen appeared, so a new measurement is asked for.
  screen->lx_updateUserDataSize();
  waitForSize();
  // A lower bound, because other files of the user's data may be counted as well.
  EXPECT_GE(screen->userDataSize(), 1'200'000);
  // The expected text is formatted from the measured size itself, so the exact total does not
  // matter.
  EXPECT_EQ(textOf("Clean up"), "Clean up local data: " + NSByteCountFormatter::stringFromByteCount(screen->userDataSize()));
}

// In Chinese the rows with a value are Chinese around it: the size and the
// app's name.
TEST_F(LXSettingsViewControllerTest, TheRowsWithAValueReadInChinese) {
  // Set before show(), since the rows take their texts from the language in force when they are
  // built.
  ScopedMainBundleLanguage chinese("zh_CN.UTF-8");
  std::ofstream(NSTemporaryDirectory() + "/big.bin") << std::string(130'000, 'x');
  show();
  screen->lx_updateUserDataSize();
  waitForSize();
  // The colon is the full-width Chinese one, so the whole pattern is translated and not just the
  // words before the size.
  EXPECT_EQ(textOf("清除本地数据"),
            "清除本地数据：" + NSByteCountFormatter::stringFromByteCount(screen->userDataSize()));
  EXPECT_EQ(textOf("给 "), "给 Qor 评分");
  EXPECT_EQ(textOf("关于"), "关于 Qor");
}

TEST_F(LXSettingsViewControllerTest, TheFeedbackBadgeFollowsTheUnreadCount) {
  signInWithType(LXUser::kTypeAccount, LXUserLoginMethodPassword);
  show();
  NSIndexPath feedback = find("Feedback");
  ASSERT_GE(feedback.section, 0);
  struct Case {
    const char* sentence;
    uint64_t count;
    uint64_t shown;
    std::string text;
  } cases[] = {
      {"not loaded shows none", LXUser::kNotLoaded, 0, ""},
      {"three shows 3", 3, 3, "3"},
      {"a thousand is capped", 1000, 1000, "999"},
      {"zero hides it", 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sentence);
    context->user()->numberOfUnreadFeedback = c.count;
    // The cell is fetched again for each count, as the badge is filled in when the screen hands
    // out the cell.
    auto cell = std::dynamic_pointer_cast<LXButtonSettingsCell>(cellAt(feedback.section, feedback.row()));
    ASSERT_TRUE(cell);
    // The cell keeps the true number, 1000, while the text below is capped at 999. A count not yet
    // loaded becomes 0 here.
    EXPECT_EQ(cell->unreadBadgeNumber(), c.shown);
    auto* badge = cell->unreadBadgeView();
    // No badge view and a hidden one both count as no badge.
    EXPECT_EQ(badge && !badge->isHidden(), c.shown != 0);
    if (c.shown) {
      EXPECT_EQ(badge->badgeText(), c.text);
    }
  }
}

TEST_F(LXSettingsViewControllerTest, ThePushSwitchStoresBeforeAskingTheManager) {
  signInWithType(LXUser::kTypeAccount, LXUserLoginMethodPassword);
  show();
  auto manager = std::dynamic_pointer_cast<RecordingNotificationManager>(context->notificationManager());
  ASSERT_TRUE(manager);
  NSIndexPath push = find("Allow Push Notification");
  ASSERT_GE(push.section, 0);
  tap(push);  // a tap on the row itself does nothing
  EXPECT_TRUE(manager->calls.empty());
  for (bool on : {false, true}) {
    // Taken from the table this time, because the switch has to be the one on screen for its
    // change to reach the settings.
    auto* cell = dynamic_cast<LXSwitchSettingsCell*>(table().cellForRowAtIndexPath(push));
    ASSERT_TRUE(cell);
    // The switch must start in the opposite state, or setting it would change nothing: on at
    // first, then off after the first round.
    EXPECT_EQ(cell->switchControl()->isOn(), !on);
    cell->switchControl()->setOn(on);
    cell->switchControl()->sendActionsForControlEvents(UIControlEventValueChanged);
    settle();
  }
  // In both entries the stored preference already has its new value when the manager is called, so
  // a manager that reads it acts on the right one.
  EXPECT_EQ(manager->calls, (std::vector<std::string>{"unregister, disabled=YES", "register, disabled=NO"}));
  EXPECT_FALSE(context->conf()->isPushNotificationDisabled());
}

TEST_F(LXSettingsViewControllerTest, AppearingClearsTheFeedbackBadge) {
  signInWithType(LXUser::kTypeAccount, LXUserLoginMethodPassword);
  context->user()->updateNumberOfUnreadNotificationsWithReply(
      context, Value::dictionary({{"notifications", 0},
                                  {"feeds", 0},
                                  {"feedback", 2},
                                  {"noti_update_time", "2026-01-01T00:00:00+0800"},
                                  {"feed_update_time", "2026-01-01T00:00:00+0800"},
                                  {"feedback_update_time", "2026-06-01T00:00:00+0800"}}));
  settle();
  // Makes sure the badge was there to begin with, otherwise the check after show() would pass for
  // nothing.
  ASSERT_TRUE(context->user()->showsUnreadBadgeForFeedback());
  show();
  EXPECT_FALSE(context->user()->showsUnreadBadgeForFeedback());
  // The row keeps its number until the count changes.
  NSIndexPath feedback = find("Feedback");
  // The flag for the dot and the count are separate: appearing clears the flag, and the 2 stays on
  // the row.
  EXPECT_EQ(std::dynamic_pointer_cast<LXButtonSettingsCell>(cellAt(feedback.section, feedback.row()))->unreadBadgeNumber(),
            2u);
}

TEST_F(LXSettingsViewControllerTest, PurgeEmptiesTheShelfAndOnlyTopLevelTmpEntries) {
  signInWithType(LXUser::kTypeAccount, LXUserLoginMethodPassword);
  ASSERT_TRUE(context->shelfManager());
  ASSERT_TRUE(context->shelfManager()->addItemWithPublicationID(7));
  ASSERT_EQ(context->shelfManager()->items().size(), 1u);
  const std::string tmp = NSTemporaryDirectory() + "/";
  // A directory outside the temporary one, used as the target of a link to show that the clean-up
  // does not follow it.
  TempDir outside;
  std::ofstream(outside.file("keep.tmp")) << "keep";
  std::ofstream(tmp + "a.tmp") << "a";
  // The extension is matched by case, so this one has to survive.
  std::ofstream(tmp + "a.TMP") << "A";
  fs::create_directories(tmp + "dir.tmp/inner");
  fs::create_directories(tmp + "sub");
  // The name matches but the file lies one level down, and the clean-up looks at the top level
  // alone.
  std::ofstream(tmp + "sub/deep.tmp") << "deep";
  fs::create_symlink(outside.path(), tmp + "link.tmp");
  show();
  tap(find("Clean up"));
  answerAlert("Confirm to clean up");
  EXPECT_TRUE(context->shelfManager()->items().empty());
  // Looks at the link itself and not at its target, so a link left dangling would still be
  // noticed.
  for (const char* gone : {"a.tmp", "dir.tmp", "link.tmp"}) EXPECT_FALSE(fs::exists(fs::symlink_status(tmp + gone))) << gone;
  for (const char* kept : {"a.TMP", "sub/deep.tmp"}) EXPECT_TRUE(fs::exists(tmp + kept)) << kept;
  // The link is gone and the file behind it is not: removing the entry must not empty the
  // directory it points to.
  EXPECT_TRUE(fs::exists(outside.file("keep.tmp")));
  // The size is set back to 0 without waiting for a new measurement, which also takes it off the
  // row.
  EXPECT_EQ(screen->userDataSize(), 0);
  EXPECT_EQ(textOf("Clean up"), "Clean up local data");
  EXPECT_EQ(lastStatus(), "All user data cleaned!");
}

// Crash reports are the app's diagnostics, not the reader's data: they count
// for no size the screen shows, and a clean-up keeps the ones not yet sent.
TEST_F(LXSettingsViewControllerTest, CrashReportsAreNeitherCountedNorCleanedUp) {
  signInWithType(LXUser::kTypeAccount, LXUserLoginMethodPassword);
  show();
  // The first measurement must be in before its value is noted, otherwise the comparison would
  // start from 0.
  waitForSize();
  const int64_t before = screen->userDataSize();
  LXCrashReportFile reporter;
  reporter.log(std::string(300'000, 'x'));
  reporter.recordError(NSError::create("LXDownload", 7), Value());
  // Proves that the report is really on disk and big enough to show up in the total if it were
  // counted.
  ASSERT_GT(fs::file_size(reporter.path()), 300'000u);
  // A file of a known size beside it tells when the new total has come.
  std::ofstream(NSTemporaryDirectory() + "/known.bin") << std::string(1'000'000, 'k');
  screen->lx_updateUserDataSize();
  ASSERT_TRUE(pumpMainUntil([&] { return screen->userDataSize() != before; }));
  // Exactly the million of the known file is added. A counted report would have made it more than
  // 1,300,000.
  EXPECT_EQ(screen->userDataSize(), before + 1'000'000);
  tap(find("Clean up"));
  answerAlert("Confirm to clean up");
  EXPECT_EQ(lastStatus(), "All user data cleaned!");
  ASSERT_TRUE(fs::exists(reporter.path()));
  EXPECT_GT(fs::file_size(reporter.path()), 300'000u);
}

TEST_F(LXSettingsViewControllerTest, AnEntryThatStaysGivesTheErrorStatus) {
  const std::string tmp = NSTemporaryDirectory() + "/";
  fs::create_directories(tmp + "locked.tmp");
  std::ofstream(tmp + "locked.tmp/pinned") << "pinned";
  // The immutable flag keeps even a privileged user from deleting the file, which plain
  // permissions would not do. Where the flag cannot be set the test is skipped.
  if (std::system(("chattr +i '" + tmp + "locked.tmp/pinned' 2>/dev/null").c_str()) != 0)
    GTEST_SKIP() << "the file system cannot pin a file";
  std::ofstream(tmp + "z.tmp") << "z";
  show();
  tap(find("Clean up"));
  answerAlert("Confirm to clean up");
  // The flag comes off before the checks, so a failing one cannot leave behind a file that the
  // removal of the test's directory would trip over.
  std::system(("chattr -i '" + tmp + "locked.tmp/pinned'").c_str());
  // One entry that cannot be removed does not keep the others from going, although the status
  // reports the failure.
  EXPECT_FALSE(fs::exists(tmp + "z.tmp"));
  EXPECT_EQ(lastStatus(), "Some local data could not be removed");
}

TEST_F(LXSettingsViewControllerTest, WeiboBindsAndUnbindsAfterAsking) {
  show();
  auto bridge = std::dynamic_pointer_cast<WeiboBridge>(LXWeiboShareManager::sharedManager());
  ASSERT_TRUE(bridge);
  EXPECT_EQ(textOf("Bind"), "Bind Weibo account");
  tap(find("Bind"));
  // The bridge answers within the tap, so the status and the new row text are there without
  // further waiting.
  EXPECT_EQ(lastStatus(), lx_localizedString("Bind succesfully"));
  EXPECT_EQ(textOf("Logout Weibo"), "Logout Weibo account");
  bridge->screenName_ = "reader";
  // The name was changed behind the screen's back, and this notification is what makes the row
  // show it.
  NSNotificationCenter::defaultCenter()->postNotificationName(kLXDidReceiveWeiboScreenNameNotification, nullptr);
  settle();
  EXPECT_EQ(textOf("Logout Weibo"), "Logout Weibo account: reader");
  tap(find("Logout Weibo"));
  auto alert = std::dynamic_pointer_cast<UIAlertController>(screen->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Confirm to unbind?");
  answerAlert("Unbind");
  EXPECT_EQ(bridge->token(), "");
  // Back to the first text although the bridge still knows the screen name, so the row goes by the
  // token.
  EXPECT_EQ(textOf("Bind"), "Bind Weibo account");
}

TEST_F(LXSettingsViewControllerTest, RatingAndChangeLogGoToTheURLOpener) {
  show();
  tap(find("Like "));
  tap(find("What's New"));
  auto requests = LXURLOpener::sharedOpener()->requests();
  // The opener keeps a list of what it was asked to open, in order: the rating first, the change
  // log second.
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].url, "qor://app_store");
  // The store's web host and scheme are the environment's: https, but plain
  // http for a local test server, which speaks no TLS.
  auto env = std::dynamic_pointer_cast<LXEnvProduction>(context->env());
  ASSERT_TRUE(env);
  EXPECT_EQ(requests[1].url, env->webBaseURL() + "/app/changelog");
  EXPECT_EQ(LXEnvProduction(Value::Dictionary{}, "").webBaseURL() + "/app/changelog",
            std::string("https://") + LXEnvProduction::kDefaultMainHost + "/app/changelog");
  EXPECT_EQ(LXEnvProduction(Value::Dictionary{}, "http://127.0.0.1:8080").webBaseURL(), "http://127.0.0.1:8080");
  // The change log asks for the built-in browser and does not ask for sharing.
  EXPECT_TRUE(requests[1].options["LXOpenURLAlwaysBuiltinWebBrowserKey"].asBool());
  EXPECT_FALSE(requests[1].options["LXOpenURLSharableKey"].asBool());
}

TEST_F(LXSettingsViewControllerTest, LogoutAsksThenEndsTheSession) {
  signInWithType(LXUser::kTypeAccount, LXUserLoginMethodPassword);
  show();
  NSIndexPath logout = find("Logout");
  // Six sections after a password sign-in, counted from 0: share account, reading, notification,
  // data, misc, sign-out.
  ASSERT_EQ(logout.section, 5);
  tap(logout);
  auto alert = std::dynamic_pointer_cast<UIAlertController>(screen->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Confirm to logout?");
  answerAlert("Logout");
  // A user ID of 0 means that nobody is signed in.
  EXPECT_EQ(context->userID(), 0u);
}

// The confirmation names what is not yet saved to the account, in the user's
// language; confirmed, the sign-out keeps it on the device.
TEST_F(LXSettingsViewControllerTest, LogoutNamesWhatIsNotYetSavedToTheAccount) {
  const struct {
    const char* language;
    const char* message;
  } cases[] = {
      {"en_US.UTF-8",
       "Not yet saved to your account: notes 2, bookmarks 1, reading positions 0. They stay on this device and are "
       "sent when you sign in again.\nAll downloaded contents will be cleared."},
      {"zh_CN.UTF-8", "尚未保存到账户：笔记 2，书签 1，阅读位置 0。它们会留在本设备上，再次登录时发送。\n所有已下载的内容都将被清除。"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    ScopedMainBundleLanguage language(c.language);
    signInWithType(LXUser::kTypeAccount, LXUserLoginMethodPassword);
    auto notes = LXLocalAnnotationManager::managerWithWorksID(1);
    // This note and the underline below are both counted as notes, which is why the message says
    // 2, with 1 for the bookmark.
    ASSERT_TRUE(notes->createNoteWithPackageID(1001, 111, 1, 111, 5, "one", 0));
    ASSERT_TRUE(notes->createUnderlineWithPackageID(1001, 112, 1, 112, 5));
    ASSERT_TRUE(LXLocalBookmarkManager::managerWithWorksID(1)->createBookmarkWithPackageID(1001, 111, 7));
    show();
    // Rows are found by the text on screen, so the title has to be looked up in the language of
    // this round.
    tap(find(lx_localizedString("Logout")));
    auto alert = std::dynamic_pointer_cast<UIAlertController>(screen->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), c.message);
    answerAlert(lx_localizedString("Logout"));
    // The round that tries to send them first ends against a server that is not there.
    for (int turn = 0; turn < 600 && context->userID() != 0; ++turn) advance(0.2);
    EXPECT_EQ(context->userID(), 0u);
    // The rows that could not be sent are kept in a file named after the user ID.
    EXPECT_TRUE(fs::exists(documentsDirectory() + "/unsent/1001.sqlite"));
    // Removed so that the next round signs in with nothing kept from this one and counts 2 and 1
    // again.
    fs::remove(documentsDirectory() + "/unsent/1001.sqlite");
  }
}

// The clean-up removes what the server holds a copy of; what it has not taken
// yet stays, and the question says how much of it there is.
TEST_F(LXSettingsViewControllerTest, CleanUpNamesWhatIsNotYetSavedToTheAccountAndKeepsIt) {
  const struct {
    const char* language;
    const char* message;
  } cases[] = {
      {"en_US.UTF-8",
       "All local works, progress, bookmarks and underlines will be removed.\nNot yet saved to your account: notes 1, "
       "bookmarks 1, reading positions 0. They stay on this device and are sent as before."},
      {"zh_CN.UTF-8", "本机的作品、阅读进度、书签和划线都将被删除。\n尚未保存到账户：笔记 1，书签 1，阅读位置 0。它们会留在本设备上，照常发送。"},
  };
  signInWithType(LXUser::kTypeAccount, LXUserLoginMethodPassword);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.language);
    ScopedMainBundleLanguage language(c.language);
    show();
    tap(find(lx_localizedString("Clean up local data")));
    auto alert = std::dynamic_pointer_cast<UIAlertController>(screen->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), lx_localizedString("All local works, progress, bookmarks and underlines will be removed."))
        << "nothing unsent, nothing more to say";
    // Cancelling leaves the data and the screen as they are, so the same row can be tapped again
    // below.
    answerAlert(lx_localizedString("Cancel"));
    // Created while the screen is already showing, so the counts in the next question must be
    // taken at the tap and not when the screen was built.
    ASSERT_TRUE(LXLocalAnnotationManager::managerWithWorksID(1)->createNoteWithPackageID(1001, 111, 1, 111, 5, "one", 0));
    ASSERT_TRUE(LXLocalBookmarkManager::managerWithWorksID(1)->createBookmarkWithPackageID(1001, 111, 7));
    tap(find(lx_localizedString("Clean up local data")));
    // A second alert, so the earlier reference has to be replaced before its message is read.
    alert = std::dynamic_pointer_cast<UIAlertController>(screen->presentedViewController());
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->message(), c.message);
    answerAlert(lx_localizedString("Confirm to clean up"));
    // Read after the confirmed clean-up: the note and the bookmark not yet sent must still be
    // there.
    const LXUnsentRowCounts kept = context->unsentRows();
    EXPECT_EQ(kept.notes, 1);
    EXPECT_EQ(kept.bookmarks, 1);
    // Unlike signing out, cleaning up leaves the user signed in.
    EXPECT_EQ(context->userID(), 1001u);
    // Gone for the next round.
    ASSERT_EQ(context->purgeUserData(true), StorageFault::none);
  }
}

TEST_F(LXSettingsViewControllerTest, AScreenGoneBeforeTheSizeArrivesIsLeftAlone) {
  show();
  Weak<LXSettingsViewController> weak = screen;
  // Starts a measurement that is still under way when the screen is dropped just below.
  screen->lx_updateUserDataSize();
  screenWindow->setRootViewController(nullptr);
  screen.reset();
  settle();
  // The running measurement must not hold the screen strongly. If it did, the screen would live on
  // after the window and the fixture had let it go.
  EXPECT_TRUE(weak.expired());
  // The size computation still runs and lands nowhere.
  pumpMainUntil([] { return false; }, 0.2);
}

}  // namespace
