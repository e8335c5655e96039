/*
 * Takes the root controller through changes of session and checks which screens show and where the
 * old user's files, payments and credits end up. A test sets a session on the context or logs in,
 * lets the root react, answers the migration prompt and then looks at notifications, directories
 * and requests. The first fixture makes its sessions locally; the second logs in to a running
 * PublisherServer, so its results arrive later and are waited for with pumpMainUntil. Short
 * advances of the clock let one transition end before the next step.
 */
#include <filesystem>
#include <fstream>

#include "app/LXCreditManager.h"
#include "app/LXFileManager.h"
#include "app/LXFileRouter.h"
#include "app/LXUser.h"
#include "platform/uikit/UIAlertController.h"
#include "shell/root/LXPlaceholderViewController.h"
#include "shell/root/LXWelcomeViewController.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/ScopedLogCapture.h"
#include "ui/alerts/LXReaderOneShotAlertController.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "tools/publisher/CatalogueRoutes.h"
#include "tools/publisher/PublisherServer.h"

namespace {

namespace fs = std::filesystem;

class LXRootSessionChangeTest : public ShellTest {
 protected:
  bool inWelcomeMode() const { return root->selectedViewController() == root->welcomeNavController(); }
  // Null unless the topmost screen is an alert, so comparing with null checks that nothing was
  // asked.
  Ref<UIAlertController> prompt() const {
    auto top = root->lx_topViewControlller();
    return std::dynamic_pointer_cast<UIAlertController>(top);
  }
  std::string homeOf(uint64_t userID) const { return home.path() + "/Documents/users/" + std::to_string(userID); }
  // Keeps the userInfo of each sign-in posted from this call on. Call it after any preparing
  // sign-in that should not be counted.
  void recordSignIns() {
    NSNotificationCenter::defaultCenter()->addObserver(
        this, [this](const Ref<NSNotification>& note) { signIns.push_back(note->userInfo()); },
        LXAppContextDidSignInNotification);
  }
  std::vector<Value> signIns;
};

TEST_F(LXRootSessionChangeTest, TheSameUserChangesNothing) {
  signInAs(7);
  advance(0.5);
  ASSERT_FALSE(inWelcomeMode());
  // The stacks are compared by identity below, so tabs rebuilt for the same user would fail even
  // if they looked alike.
  auto tabs = root->viewControllers();
  ScopedLogCapture log;
  context->setApiSession(sessionForUser(7));
  settle();
  EXPECT_TRUE(log.contains("Old session user: 7"));
  EXPECT_TRUE(log.contains("New session user: 7"));
  EXPECT_EQ(root->viewControllers(), tabs);
  EXPECT_EQ(prompt(), nullptr);
}

TEST_F(LXRootSessionChangeTest, TheRestoreAtLaunchLeavesWelcomeOnlyAfterTheIntro) {
  auto saved = sessionForUser(7);
  context->setSessionIdentifier(saved->identifier());
  // The test lets go of its own reference, leaving the restore with the identifier set on the
  // context.
  saved.reset();
  makeRoot();
  context->restorePreviousAPISession();
  settle();
  ASSERT_EQ(context->userID(), 7u);
  EXPECT_TRUE(inWelcomeMode());
  auto welcome = std::dynamic_pointer_cast<LXWelcomeViewController>(root->welcomeNavController()->topViewController());
  ASSERT_NE(welcome, nullptr);
  // The two advances bracket the end of the intro: welcome still shows at 1.9 seconds and is gone
  // by 2.1. The user is known from the start, so it is the intro alone that holds the tabs back.
  advance(1.9);
  EXPECT_TRUE(inWelcomeMode());
  advance(0.2);
  EXPECT_FALSE(inWelcomeMode());
  advance(0.5);
  EXPECT_EQ(root->lx_topViewControlller()->className(), "LXStoreHomeViewController");
  // The prompt's buttons never showed.
  EXPECT_EQ(welcome->signInOrRegisterPromptView()->contentView()->alpha(), 0);
}

TEST_F(LXRootSessionChangeTest, SigningOutPopsAtOnceAndFadesToWelcome) {
  signInAs(7);
  advance(0.5);
  auto tab = root->selectedViewController();
  root->lx_pushViewController(std::make_shared<UIViewController>(), false);
  settle();
  // Each push settles before the next, which makes three screens in the tab: its root and these
  // two.
  root->lx_pushViewController(std::make_shared<UIViewController>(), false);
  settle();
  ASSERT_EQ(tab->viewControllers().size(), 3u);
  context->setApiSession(nullptr);
  // Looked at before any turn of the queue: the fade has begun and the tabs are already replaced
  // when setApiSession returns.
  EXPECT_TRUE(root->isCrossFading());
  EXPECT_EQ(root->viewControllers(), std::vector<Ref<UINavigationController>>{root->welcomeNavController()});
  // Without animation: done by the next turn, the clock standing still.
  settle();
  EXPECT_EQ(tab->viewControllers().size(), 1u);
  advance(0.5);
  EXPECT_TRUE(inWelcomeMode());
  // Checked once the fade is over, when the old tab must have been let go by its parent.
  EXPECT_EQ(tab->parentViewController(), nullptr);
  EXPECT_EQ(rememberedKind().asUInt64(), UINT64_MAX);
}

TEST_F(LXRootSessionChangeTest, SigningOutTakesThePresentedScreensAlongOnPhoneAndTablet) {
  for (const char* profile : {"iphone-4.7", "ipad"}) {
    SCOPED_TRACE(profile);
    // The profile has to be in force before makeRoot(), so that the root is built for that device.
    ScopedDeviceProfile device{profile};
    makeRoot();
    signInAs(7);
    advance(0.5);
    // The old user's book, with a sheet of its own over it.
    auto reader = std::make_shared<UIViewController>();
    auto sheet = std::make_shared<UIViewController>();
    root->lx_presentViewController(reader, false);
    settle();
    root->lx_presentViewController(sheet, false);
    settle();
    // Both screens were presented through the root, yet the sheet hangs on the reader: the call
    // presents from the topmost screen. Signing out therefore has a chain of two to take down.
    ASSERT_EQ(reader->presentedViewController(), sheet);

    context->setApiSession(nullptr);
    advance(0.5);
    EXPECT_TRUE(inWelcomeMode());
    EXPECT_EQ(root->presentedViewController(), nullptr);
    // A cleared presentedViewController is not enough; the views themselves must have left the
    // window too.
    EXPECT_EQ(reader->view()->window(), nullptr);
    EXPECT_EQ(sheet->view()->window(), nullptr);
    auto welcome = std::dynamic_pointer_cast<LXWelcomeViewController>(root->welcomeNavController()->topViewController());
    ASSERT_NE(welcome, nullptr);
    ASSERT_NE(welcome->view()->window(), nullptr);
    // Its intro played and its prompt shows, as at any sign-out.
    advance(2.5);
    // At the restore the same view stayed at alpha 0, because a user was already there. Here
    // nobody is signed in and the prompt has to appear.
    EXPECT_EQ(welcome->signInOrRegisterPromptView()->contentView()->alpha(), 1);

    // The next user's link shows over the tabs, not under the old book.
    signInAs(8);
    advance(0.5);
    ASSERT_FALSE(inWelcomeMode());
    auto link = std::make_shared<UIViewController>();
    root->lx_presentViewController(link, false);
    settle();
    EXPECT_EQ(root->lx_topViewControlller(), link);
    EXPECT_EQ(root->presentedViewController(), link);
    EXPECT_NE(link->view()->window(), nullptr);
    // Clears the link and the user, so that the next profile starts with nothing presented and
    // nobody signed in.
    link->dismissViewControllerAnimated(false);
    context->setApiSession(nullptr);
    settle();
  }
}

TEST_F(LXRootSessionChangeTest, DecliningTheMigrationMovesNothing) {
  signInAs(5);
  advance(0.5);
  // The sign-in created this directory. Without it the stream below would fail silently and the
  // note would never exist.
  ASSERT_TRUE(fs::exists(homeOf(5)));
  std::ofstream(homeOf(5) + "/note.txt") << "anonymous";
  recordSignIns();
  // User 9 comes in while 5 is still signed in, with no sign-out between; that direct change is
  // what brings up the prompt.
  context->setApiSession(sessionForUser(9));
  settle();
  auto alert = prompt();
  ASSERT_NE(alert, nullptr);
  EXPECT_EQ(alert->title(), "Anonymous data found");
  EXPECT_EQ(alert->message(), "Would you like to migrate the anonymous data to your account?");
  ASSERT_EQ(alert->actions().size(), 2u);
  EXPECT_EQ(alert->actions()[0]->title(), "Cancel");
  EXPECT_EQ(alert->actions()[1]->title(), "Migrate");
  ASSERT_TRUE(alert->selectActionWithTitle("Cancel"));
  advance(0.5);
  // Recording began after user 5 signed in, so the single entry belongs to user 9. It carries the
  // cancel flag, by which observers can tell a declined migration from one that was made.
  ASSERT_EQ(signIns.size(), 1u);
  EXPECT_TRUE(signIns[0][LXAppContextMigrationDidCancelUserInfoKey].asBool());
  EXPECT_TRUE(fs::exists(homeOf(5) + "/note.txt"));
  EXPECT_FALSE(fs::exists(homeOf(9) + "/note.txt"));
}

// Records the hand-overs the root asks for, answering that one payment waited.
class HandOverRecordingCreditManager : public LXCreditManager {
 public:
  size_t handOverPaymentsOfUser(uint64_t fromUserID, uint64_t toUserID) override {
    handOvers.emplace_back(fromUserID, toUserID);
    return 1;
  }
  std::vector<std::pair<uint64_t, uint64_t>> handOvers;
};

// A top-up the anonymous user paid but the server did not credit goes to the
// account whichever the answer; declining says where it went.
TEST_F(LXRootSessionChangeTest, EitherAnswerHandsTheAnonymousUsersPaymentsToTheAccount) {
  // The payments move in both cases; what differs is the notice, expected after "Cancel" alone.
  const struct {
    const char* answer;
    bool told;
  } cases[] = {{"Migrate", false}, {"Cancel", true}};
  const std::string notice = "A top-up paid before signing in is credited to this account";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.answer);
    auto manager = std::make_shared<HandOverRecordingCreditManager>();
    // The factory hands out this one object, so the test can read what the code under test
    // recorded in it. It is new in each round, hence the list starts empty.
    LXNeighbours::registerClass(LXCreditManager::kClassName, [manager] { return manager; });
    // The second round would otherwise start with user 9 from the first. Starting from nobody, the
    // one change between users in a round is from 5 to 9.
    context->setApiSession(nullptr);
    settle();
    signInAs(5);
    advance(0.5);
    context->setApiSession(sessionForUser(9));
    settle();
    auto alert = prompt();
    ASSERT_NE(alert, nullptr);
    // While the prompt is open nothing may be handed over.
    EXPECT_TRUE(manager->handOvers.empty());
    ASSERT_TRUE(alert->selectActionWithTitle(c.answer));
    advance(0.5);
    // Once the server answered (here: could not be reached) about the money.
    ASSERT_TRUE(pumpMainUntil([&] { return !manager->handOvers.empty(); }));
    EXPECT_EQ(manager->handOvers, (std::vector<std::pair<uint64_t, uint64_t>>{{5, 9}}));
    bool told = false;
    // Other bars may be up as well, so all are looked through for this title.
    for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers()) told |= bar->title() == notice;
    EXPECT_EQ(told, c.told);
  }
}

// Against the publisher's server, as `qor serve` runs it.
class LXMigrationServerTest : public LXRootSessionChangeTest {
 protected:
  void SetUp() override {
    std::string error;
    server = PublisherServer::start(PublisherServerOptions{}, &error);
    ASSERT_TRUE(server) << error;
    // The server has to run before the shared set-up, since serverURL() reads its address through
    // the pointer.
    LXRootSessionChangeTest::SetUp();
  }
  void TearDown() override {
    // The reverse order of SetUp: the shell is taken down while the server pointer behind
    // serverURL() is still valid.
    LXRootSessionChangeTest::TearDown();
    server.reset();
  }
  std::string serverURL() const override { return server->baseURL(); }
  // Waits until the current user has no refresh under way, or until there is no user. The user is
  // read again on each turn, since it can change while the queue runs.
  void settleUser() {
    pumpMainUntil([&] {
      auto user = context->user();
      return !user || user->refreshesInFlight() == 0;
    });
  }

  // Signs in as a new anonymous user of this device; answers its id.
  uint64_t signInAnonymously() {
    bool done = false;
    // Success and failure both set the flag, so a refused login ends the wait at once instead of
    // letting it run out. Whether it worked shows in the user id below, which is zero when nobody
    // is signed in.
    LXUser::anonymousLoginWithContext(
        context, [&] { done = true; }, [&](const Ref<NSError>&) { done = true; });
    EXPECT_TRUE(pumpMainUntil([&] { return done; }));
    settleUser();
    EXPECT_NE(context->userID(), 0u);
    return context->userID();
  }

  std::unique_ptr<PublisherServer> server;
};

TEST_F(LXMigrationServerTest, MigratingMovesTheHomeFirstThenAsksTheServer) {
  uint64_t anonymous = 0;
  ASSERT_NO_FATAL_FAILURE(anonymous = signInAnonymously());
  bool done = false;
  advance(0.5);
  ASSERT_FALSE(inWelcomeMode());
  std::ofstream(homeOf(anonymous) + "/note.txt") << "anonymous";

  bool movedFirst = false;
  // Added after the anonymous sign-in, so it hears the account's. The disk is examined inside the
  // callback, because a check after the fact could not tell whether the files moved before or
  // after the notification.
  NSNotificationCenter::defaultCenter()->addObserver(
      this,
      [&](const Ref<NSNotification>& note) {
        movedFirst = fs::exists(homeOf(1001) + "/note.txt") && !note->userInfo()[LXAppContextMigrationDidCancelUserInfoKey].asBool();
      },
      LXAppContextDidSignInNotification);
  done = false;
  // "reader" is account 1001 on this server. Logging in over the anonymous user brings up the
  // prompt.
  LXUser::loginWithContext(
      context, "reader", "fixture-pass-1", [&] { done = true; }, [&](const Ref<NSError>&) { done = true; });
  ASSERT_TRUE(pumpMainUntil([&] { return done; }));
  settle();
  ASSERT_EQ(context->userID(), 1001u);
  auto alert = prompt();
  ASSERT_NE(alert, nullptr);
  // Empties the log after the login, so that what is counted below was sent after the answer.
  server->clearRequests();
  ASSERT_TRUE(alert->selectActionWithTitle("Migrate"));
  advance(0.5);
  EXPECT_TRUE(movedFirst);
  // The whole directory is gone, not just the note: a move, not a copy.
  EXPECT_FALSE(fs::exists(homeOf(anonymous)));
  std::vector<PublisherServer::LoggedRequest> migrations;
  ASSERT_TRUE(pumpMainUntil([&] {
    migrations.clear();
    for (const auto& request : server->requests())
      if (request.path == "/api/v2/account/migrate") migrations.push_back(request);
    return !migrations.empty();
  }));
  ASSERT_EQ(migrations.size(), 1u);
  EXPECT_EQ(migrations[0].method, "POST");
  // The request is made as the account, while the anonymous user is named by the token in the
  // body.
  EXPECT_EQ(migrations[0].userID, 1001u);
  // The server knew the token as the anonymous user's.
  EXPECT_EQ(migrations[0].status, 200);
  EXPECT_NE(migrations[0].body.find("token"), std::string::npos);
  // Lets the refreshes finish while the server is still there to answer them.
  settleUser();
}

// The anonymous user's credits go to the account whichever the answer about
// the data, and the bar after the prompt names the amount.
TEST_F(LXMigrationServerTest, EitherAnswerKeepsTheAnonymousCreditsWithTheAccount) {
  for (const char* answer : {"Cancel", "Migrate"}) {
    SCOPED_TRACE(answer);
    context->setApiSession(nullptr);
    settle();
    LXSimpleProgressHUD::dismiss();
    uint64_t anonymous = 0;
    ASSERT_NO_FATAL_FAILURE(anonymous = signInAnonymously());
    bool done = false;
    auto creditOf = [&](uint64_t user) {
      return server->withCatalogue([user](CatalogueRoutes& catalogue) { return catalogue.credit(user); });
    };
    // Sets the balance on the server itself, so that the anonymous user has something to carry
    // over.
    server->withCatalogue([anonymous](CatalogueRoutes& catalogue) {
      catalogue.setCredit(anonymous, 725);
      return 0;
    });
    // Read anew in each round, because the account keeps what the round before brought. From a
    // balance of 0 it would be 725 after the first and 1450 after the second.
    const uint64_t before = creditOf(1001);
    advance(0.5);
    done = false;
    LXUser::loginWithContext(
        context, "reader", "fixture-pass-1", [&] { done = true; }, [&](const Ref<NSError>&) { done = true; });
    ASSERT_TRUE(pumpMainUntil([&] { return done; }));
    settle();
    auto alert = prompt();
    ASSERT_NE(alert, nullptr);
    ASSERT_TRUE(alert->selectActionWithTitle(answer));
    advance(0.5);
    // The amount arrives through a request, so the balance is polled. The check that follows makes
    // sure the credits were moved and not doubled.
    ASSERT_TRUE(pumpMainUntil([&] { return creditOf(1001) == before + 725; }));
    EXPECT_EQ(creditOf(anonymous), 0u);
    // Credits are counted in hundredths on the server: 725 is shown as 7.25.
    const std::string told = "7.25 credits bought before signing in are now in this account";
    // The bar depends on the server's answer reaching the app, which can be later than the change
    // of balance, so it gets a wait of its own.
    ASSERT_TRUE(pumpMainUntil([&] {
      for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers())
        if (bar->title() == told) return true;
      return false;
    }));
    settleUser();
  }
}

// Switched from one account to another, nothing is the new one's: the old
// account's payments wait for it, whatever the answer.
TEST_F(LXMigrationServerTest, AnAccountSwitchedFromKeepsItsPayments) {
  // This manager claims a waiting payment whenever it is asked, so an empty list at the end means
  // that it was never asked.
  auto manager = std::make_shared<HandOverRecordingCreditManager>();
  LXNeighbours::registerClass(LXCreditManager::kClassName, [manager] { return manager; });
  bool done = false;
  // The first user is an account with a name and password, unlike the anonymous one in the tests
  // above.
  LXUser::loginWithContext(
      context, "second", "fixture-pass-2", [&] { done = true; }, [&](const Ref<NSError>&) { done = true; });
  ASSERT_TRUE(pumpMainUntil([&] { return done; }));
  settleUser();
  advance(0.5);
  done = false;
  LXUser::loginWithContext(
      context, "reader", "fixture-pass-1", [&] { done = true; }, [&](const Ref<NSError>&) { done = true; });
  ASSERT_TRUE(pumpMainUntil([&] { return done; }));
  settle();
  // The prompt comes up here too: at this point the app treats the change like one from an
  // anonymous user, and the server's answer makes the difference.
  auto alert = prompt();
  ASSERT_NE(alert, nullptr);
  ASSERT_TRUE(alert->selectActionWithTitle("Cancel"));
  advance(0.5);
  // Waits for the server to refuse the credits with 403. The first matching request in the log
  // decides the outcome.
  ASSERT_TRUE(pumpMainUntil([&] {
    for (const auto& request : server->requests())
      if (request.path == "/api/v2/account/migrate_credits") return request.status == 403;
    return false;
  }));
  // A hand-over would follow from the answer just received. Draining the queue gives it the chance
  // to happen, without which the empty list would prove nothing.
  pumpMainUntilIdle();
  EXPECT_TRUE(manager->handOvers.empty());
  settleUser();
}

}  // namespace
