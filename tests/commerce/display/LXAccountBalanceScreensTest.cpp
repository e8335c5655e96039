/*
 * Opens the credit balance page, the purchase and top-up histories and the questions page inside a
 * root container, against a local publisher server, and checks what their web pages show and which
 * requests they send. The fixture signs the reader in, pushes a screen and waits for its first
 * content; a test then acts through links, refreshes or direct calls and reads the result from the
 * page's DOM, the screen's state or the server's request log. Credit and scripted failures have to
 * be set on the server before the load that should meet them. Parameterized suites derived from
 * the fixture repeat the failure cases for many kinds of bad reply.
 */
#include "commerce/credits/LXAccountBalanceViewController.h"

#include "app/LXCreditManager.h"
#include "account/prompt/LXSignInAlert.h"
#include "app/LXNeighbours.h"
#include "commerce/LXCommerceNeighbours.h"
#include "commerce/credits/LXAccountHistoryViewController.h"
#include "commerce/credits/LXCreditFAQViewController.h"
#include "commerce/credits/LXCreditTopupViewController.h"
#include "feedback/LXFeedbackNeighbours.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/net/NSURLRequest.h"
#include "platform/uikit/UIInfiniteScrolling.h"
#include "platform/uikit/UINavigationController.h"
#include "shell/root/LXRefreshControl.h"
#include "shell/root/LXRootViewController.h"
#include "tests/account/ProfileFixture.h"
#include "tests/account/UnreadableUserProfile.h"
#include "tests/support/FailedReplies.h"
#include "tests/support/LoadCap.h"
#include "tests/support/LoopbackServer.h"
#include "tests/tools/publisher/PublisherHistory.h"
#include "tests/web/display/PageScript.h"
#include "tests/web/display/ProcessAppHome.h"
#include "tools/publisher/CatalogueRoutes.h"
#include "ui/controllers/LXStatusBar.h"
#include "ui/share/LXComposeViewController.h"
#include "web/base/LXWebTemplatesManager.h"

namespace {

// Credit and history records are filed under this id, so it must be that of the reader who signs
// in; otherwise the pages would show another account's values.
constexpr uint64_t kBalanceReaderID = 1001;

// The balance page and the histories pushed on the root container's selected
// tab, the fixture's reader signed in against the publisher server.
class LXAccountBalanceScreensTest : public ProfileFixture {
 public:
  // Runs once per suite, before any test's SetUp. The app home is chosen first, so that the shared
  // templates manager is first asked for with that home in place.
  static void SetUpTestSuite() {
    useProcessAppHome();
    LXWebTemplatesManager::sharedManager();
  }
  void SetUp() override {
    // A fatal assertion returns only from the function it stands in. The macro passes the failure
    // on, so that SetUp stops here too; the helpers below are wrapped for the same reason.
    ASSERT_NO_FATAL_FAILURE(ProfileFixture::SetUp());
    LXCommerceRegisterNeighbours();
    LXFeedbackRegisterNeighbours();
  }
  void TearDown() override {
    // The screens are let go before the base class takes its fixture down, and the registered
    // neighbours are cleared last.
    balance.reset();
    history.reset();
    ProfileFixture::TearDown();
    LXNeighbours::reset();
  }

  // The amount is in cents: 975 shows on the page as 9.75.
  void setCredit(uint64_t cents) {
    server->withCatalogue([cents](CatalogueRoutes& catalogue) {
      catalogue.setCredit(kBalanceReaderID, cents);
      return 0;
    });
  }
  void showContainer() {
    container = LXRootViewController::create();
    window->setRootViewController(container);
    advance(0.5);
    // Drops what the container itself asked for on appearing, so later request counts start with
    // the screen under test.
    server->clearRequests();
  }
  Ref<UIViewController> topOfTab() const { return container->selectedViewController()->topViewController(); }
  // Follows the chain of presented controllers to the topmost one. The result is null when the
  // container presents nothing, which is how tests check that no screen opened.
  Ref<UIViewController> presented() const {
    Ref<UIViewController> top = container;
    while (top->presentedViewController()) top = top->presentedViewController();
    return top == container ? nullptr : top;
  }

  // Pushes the balance page and waits until it rendered the credit balance.
  void showBalance(ZKThemeStyle style = ZKThemeStyleDefault) {
    ASSERT_NO_FATAL_FAILURE(signIn());
    showContainer();
    balance = LXAccountBalanceViewController::create();
    balance->setThemeStyle(style);
    container->lx_pushViewController(balance, true);
    advance(0.6);
    // All three conditions are needed: the template can be up and the spinner gone while the
    // credits still show the dash that stands for no value.
    ASSERT_TRUE(pumpMainUntil(
        [&] { return balance->isShowingTemplate() && !balance->showsActivityIndicatorView() && credits() != "–"; },
        kLoadCapSeconds))
        << credits();
    waitForQuiet();
  }
  // Reads the element in the page, so tests see what was rendered and not only what the model
  // holds.
  std::string credits() { return evaluateInPage(*balance->webView(), "document.getElementById('credits').textContent"); }
  // Matches any part of the path, so "/api/v2/credit" would also count requests to
  // "/api/v2/credit/deposits".
  size_t requestsMatching(const std::string& part) const {
    size_t count = 0;
    for (const auto& request : server->requests()) count += request.path.find(part) != std::string::npos;
    return count;
  }
  // Hands a navigation of the page to the screen as a click in it.
  bool navigate(const std::string& url) {
    return balance->shouldStartLoadWithRequest(*balance->webView(), NSURLRequest(NSURL::URLWithString(url)),
                                               UIWebViewNavigationType::LinkClicked);
  }

  // Pushes a history and waits for its first page, or its error view. The
  // reader's histories hold 45 purchases and 40 top-ups: the fixture's one
  // purchase and two top-ups, and what the test bought and deposited.
  void showHistory(LXAccountHistoryKind kind, ZKThemeStyle style = ZKThemeStyleDefault) {
    // Records are made once per test, because a second call would add another 44 purchases and 38
    // top-ups and break the totals of 45 and 40. A test that wants only its own records sets the
    // flag beforehand.
    if (!historyMade) {
      ASSERT_NO_FATAL_FAILURE(makeHistoryRecords(*server, kBalanceReaderID, "reader", "fixture-pass-1", 44, 38));
      historyMade = true;
    }
    // Some tests show a history more than once, and the reader stays signed in between the calls.
    if (!LXAppContext::sharedContext()->user()) {
      ASSERT_NO_FATAL_FAILURE(signIn());
    }
    showContainer();
    history = LXAccountHistoryViewController::initWithAccountHistoryKind(kind);
    history->setThemeStyle(style);
    container->lx_pushViewController(history, true);
    advance(0.6);
    // The pagination's start counts the records received so far, so it leaves 0 once the first
    // page has arrived. A failed load leaves it there and shows the error view instead, which ends
    // the wait as well.
    ASSERT_TRUE(
        pumpMainUntil([&] { return history->pagination().start > 0 || history->showsErrorView(); }, kLoadCapSeconds));
    advance(0.5);
  }
  // Counts the record elements in the page. The leading zero keeps stoul from throwing on an empty
  // answer and changes no number: "020" reads as 20.
  size_t recordsShown() {
    // A page never loaded shows no record either.
    return std::stoul("0" + evaluateInPage(*history->webView(), "String(document.querySelectorAll('.record').length)"));
  }
  // Compares the path as a whole but returns the full target, since the limit and start that tests
  // look for are in the query.
  std::vector<std::string> historyQueries(const std::string& path) const {
    std::vector<std::string> queries;
    for (const auto& request : server->requests())
      if (request.path == "/api/v2/" + path) queries.push_back(request.target);
    return queries;
  }
  bool showsMore() { return history->showsInfiniteScrolling(); }
  // The error view's refresh, and the history's first page it brings.
  void refreshBringsTheFirstPage() {
    // Sends the button's touch event instead of calling the load directly, so the wiring of the
    // button is tested too. The expected 20 records suit a phone, not a tablet with its pages of
    // 40.
    history->errorView()->refreshButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    advance(0.5);
    ASSERT_TRUE(pumpMainUntil([&] { return history->pagination().start == 20; }, 20));
    advance(0.5);
    EXPECT_FALSE(history->showsErrorView());
    EXPECT_EQ(recordsShown(), 20u);
  }
  // The test framework makes a new fixture object for each test, so every test starts with this
  // false.
  bool historyMade = false;
  // Whether the page carries the dark look, and the background of its first card.
  static std::string pageLook(UIWebView& web) {
    // Gives one string for both checks, such as "dark rgb(52, 53, 53)". The page must already hold
    // a card, as asking for the style of a missing element raises a script error.
    return evaluateInPage(web,
                          "(document.documentElement.classList.contains('dark') ? 'dark ' : 'light ') + "
                          "getComputedStyle(document.querySelector('.card')).backgroundColor");
  }
  void failHistories() {
    PublisherServer::ScriptedReply reply;
    reply.method = "GET";
    reply.path = "/api/v2/credit/deposits";
    reply.status = 500;
    reply.body = "{}";
    // The test that uses this opens the history once per device, so one failing reply would not be
    // enough.
    reply.count = 100;
    server->scriptReply(reply);
  }

  // Set by showContainer, which must run before topOfTab or presented is called, as both go
  // through this pointer.
  Ref<LXRootViewController> container;
  Ref<LXAccountBalanceViewController> balance;
  Ref<LXAccountHistoryViewController> history;
};

TEST_F(LXAccountBalanceScreensTest, TheSectionsAreNullWithoutAUserOrBeforeTheirValuesLoad) {
  // No one is signed in yet: both keys are present with null values, not left out.
  EXPECT_EQ(LXAccountBalanceViewController::sectionsObject(),
            Value::dictionary({{"balance", Value()}, {"ios_balance", Value()}}));
  ASSERT_NO_FATAL_FAILURE(signIn());
  auto user = LXAppContext::sharedContext()->user();
  // Sets the amount on the user object directly, without loading a credit balance, so only the
  // first section gets a value.
  user->CNYAmount = 1234;
  const Value sections = LXAccountBalanceViewController::sectionsObject();
  EXPECT_EQ(sections["balance"].asUInt64(), 1234u);
  EXPECT_TRUE(sections["ios_balance"].isNull()) << "the credit balance was not asked for";
}

TEST_F(LXAccountBalanceScreensTest, ThePageShowsTheCreditsAndAPullAsksForBothValuesAgain) {
  // This is 2^24 + 1, the first whole number a 32-bit float cannot hold. Passing through one would
  // make it 16777216, and the page would end in .16 instead of .17.
  setCredit(16777217);
  ASSERT_NO_FATAL_FAILURE(showBalance());
  // Whole cents, no binary float on the way.
  EXPECT_EQ(credits(), "167772.17");
  EXPECT_EQ(LXAccountBalanceViewController::sectionsObject()["ios_balance"].asUInt64(), 16777217u);
  // Forgets the requests of the first load, so the counts below belong to the pull alone.
  server->clearRequests();
  setCredit(975);
  UIScrollView& scroll = *balance->webView()->scrollView();
  lx_triggerPullToRefresh(scroll);
  ASSERT_TRUE(pumpMainUntil([&] { return credits() == "9.75"; }, kLoadCapSeconds));
  waitForQuiet();
  // Exactly one credit request: the pull must neither skip it nor send it twice.
  EXPECT_EQ(requestsMatching("/api/v2/credit"), 1u);
  EXPECT_GE(requestsMatching("/people"), 1u) << "the user was asked for too";
  EXPECT_FALSE(lx_isRefreshing(scroll)) << "the page rendered again";
}

TEST_F(LXAccountBalanceScreensTest, TheLinksOpenTheirScreensWhateverTheCaseAndOthersGoToTheOpener) {
  ASSERT_NO_FATAL_FAILURE(showBalance());
  // Host and path are in capitals here and in lower case in the later links; both have to find
  // their entry.
  EXPECT_FALSE(navigate("QOR://ACCOUNT_BALANCE_VIEW_CONTROLLER/FAQ"));
  advance(0.8);
  ASSERT_TRUE(presented());
  EXPECT_EQ(presented()->className(), LXCreditFAQViewController::kClassName);
  // Each opened screen is closed again before the next link, otherwise presented would still
  // return the old one.
  presented()->dismissViewControllerAnimated(false);
  advance(0.5);

  EXPECT_FALSE(navigate("qor://account_balance_view_controller/purchase_history"));
  advance(0.8);
  auto pushed = std::dynamic_pointer_cast<LXAccountHistoryViewController>(topOfTab());
  ASSERT_TRUE(pushed);
  EXPECT_EQ(pushed->accountHistoryKind(), LXAccountHistoryKindPurchase);
  // The pushed history leaves the tab, so the last check can compare its top with the balance
  // page.
  container->selectedViewController()->popViewControllerAnimated(false);
  advance(0.5);

  EXPECT_FALSE(navigate("qor://account_balance_view_controller/deposit"));
  advance(0.8);
  ASSERT_TRUE(presented());
  EXPECT_EQ(presented()->className(), LXCreditTopupViewController::kClassName);
  presented()->dismissViewControllerAnimated(false);
  advance(0.5);

  // A path of the page's host outside its table is no action of the page.
  EXPECT_FALSE(navigate("qor://account_balance_view_controller/withdraw"));
  advance(0.8);
  EXPECT_FALSE(presented());
  EXPECT_EQ(topOfTab(), balance);
  EXPECT_TRUE(balance->isShowingTemplate());
}

TEST_F(LXAccountBalanceScreensTest, TheTemplatesFAQLinkIsTappedThroughTheBridge) {
  ASSERT_NO_FATAL_FAILURE(showBalance());
  EXPECT_EQ(evaluateInPage(*balance->webView(), "document.getElementById('faq-link').getAttribute('href')"),
            "qor://account_balance_view_controller/faq");
  // Taps the element in the page itself, where navigate hands the address straight to the screen.
  // This covers the way from the click to the handler as well.
  ASSERT_TRUE(tapElement(*balance->webView(), "#faq-link"));
  // Alternates pumping the main loop with advancing the display, up to 100 turns, and ends as soon
  // as something is presented.
  for (int turn = 0; turn < 100 && !pumpMainUntil([&] { return presented() != nullptr; }, 0.2); ++turn) advance(0.05);
  ASSERT_TRUE(presented());
  EXPECT_EQ(presented()->className(), LXCreditFAQViewController::kClassName);
}

TEST_F(LXAccountBalanceScreensTest, AScriptedNavigationOfThePageOpensNothing) {
  ASSERT_NO_FATAL_FAILURE(showBalance());
  // Not a click the page's document saw: the page stays and nothing opens.
  evaluateInPage(*balance->webView(), "location.href = 'qor://account_balance_view_controller/faq'; 0");
  // There is no event to wait for when nothing should happen, so the test gives the navigation a
  // fixed time to show an effect.
  advance(1);
  EXPECT_FALSE(presented());
  EXPECT_TRUE(balance->isShowingTemplate());
}

// With 45 purchases the pages bring 20, 20 and 5 records, so start goes 20, 40, 45. Loading more
// is offered as long as start is below the total, and each further request asks from the number
// already received.
TEST_F(LXAccountBalanceScreensTest, AHistoryPagesByTwentyUntilTheCount) {
  ASSERT_NO_FATAL_FAILURE(showHistory(LXAccountHistoryKindPurchase));
  EXPECT_EQ(history->titleBar()->titleLabel()->text(), "Purchase History");
  ASSERT_EQ(historyQueries("purchases").size(), 1u);
  EXPECT_NE(historyQueries("purchases")[0].find("limit=20"), std::string::npos) << historyQueries("purchases")[0];
  EXPECT_EQ(recordsShown(), 20u);
  EXPECT_EQ(history->pagination().total, 45u);
  EXPECT_TRUE(showsMore());
  // Calls the loader directly, so the test does not depend on scroll positions.
  history->_loadMoreData();
  ASSERT_TRUE(pumpMainUntil([&] { return history->pagination().start == 40; }, 20));
  advance(0.3);
  EXPECT_TRUE(showsMore());
  history->_loadMoreData();
  ASSERT_TRUE(pumpMainUntil([&] { return history->pagination().start == 45; }, 20));
  advance(0.3);
  EXPECT_FALSE(showsMore()) << "all 45 received";
  EXPECT_EQ(recordsShown(), 45u);
  // Three pages, three requests: reaching the total must not send a fourth.
  ASSERT_EQ(historyQueries("purchases").size(), 3u);
  EXPECT_NE(historyQueries("purchases")[1].find("start=20"), std::string::npos) << historyQueries("purchases")[1];
  EXPECT_NE(historyQueries("purchases")[2].find("start=40"), std::string::npos) << historyQueries("purchases")[2];
}

// A gift reads as one, with its copies and its note, apart from the works
// bought for oneself.
TEST_F(LXAccountBalanceScreensTest, AGiftInThePurchaseHistoryIsMarkedWithItsCopies) {
  // Talks to the server directly, without the app: a password sign-in yields the token that
  // authorizes the gift purchase.
  httplib::Client client("127.0.0.1", server->port());
  client.set_read_timeout(10, 0);
  auto signedIn = client.Post("/service/auth2/token", httplib::Params{{"grant_type", "password"},
                                                                       {"username", "reader"},
                                                                       {"password", "fixture-pass-1"},
                                                                       {"client_id", kClientID},
                                                                       {"client_secret", kClientSecret}});
  ASSERT_TRUE(signedIn && signedIn->status == 200);
  const Value token = NSJSONSerialization::JSONObjectWithData(Data(signedIn->body)).value_or(Value());
  const httplib::Headers headers{{"Authorization", "Bearer " + token["access_token"].string()}};
  // Puts 1000.00 on the account before three copies are bought from it.
  setCredit(100000);
  auto gift = client.Post("/api/v2/credit/purchase_gift", headers,
                          R"({"works_id": "1", "quantity": "3", "message": "For <the> club"})", "application/json");
  ASSERT_TRUE(gift && gift->status == 200) << (gift ? gift->body : "no answer");
  // Keeps showHistory from adding its 44 purchases, so that the gift stays the first record, with
  // an ordinary purchase after it.
  historyMade = true;
  ASSERT_NO_FATAL_FAILURE(showHistory(LXAccountHistoryKindPurchase));
  ASSERT_GE(recordsShown(), 2u);
  auto record = [&](size_t index) {
    return evaluateInPage(*history->webView(), "document.querySelectorAll('.record .body')[" + std::to_string(index) +
                                                   "].textContent");
  };
  EXPECT_EQ(record(0).rfind("Gift: ", 0), 0u) << record(0);
  // The note contains angle brackets on purpose. textContent gives back "<the>" only if the page
  // wrote it as text; inserted as markup it would have become an element and vanished from the
  // string.
  EXPECT_NE(record(0).find("A gift of 3 copies, for whoever takes them by its link · “For <the> club”"), std::string::npos)
      << record(0);
  EXPECT_EQ(record(1).find("Gift"), std::string::npos) << record(1);
}

TEST_F(LXAccountBalanceScreensTest, TheTopupHistoryAsksForDepositsAndATabletForForty) {
  ScopedDeviceProfile tablet{"ipad"};
  // The window from SetUp was made before the tablet profile was in place, so a new one is made
  // under it.
  window = UIWindow::create();
  window->makeKeyAndVisible();
  ASSERT_NO_FATAL_FAILURE(showHistory(LXAccountHistoryKindTopup));
  EXPECT_EQ(history->titleBar()->titleLabel()->text(), "Top-up History");
  ASSERT_EQ(historyQueries("credit/deposits").size(), 1u);
  EXPECT_NE(historyQueries("credit/deposits")[0].find("limit=40"), std::string::npos);
  // The reader has exactly 40 top-ups, so one tablet page holds them all.
  EXPECT_EQ(recordsShown(), 40u);
}

TEST_F(LXAccountBalanceScreensTest, APullDuringAFurtherPageDropsThatPage) {
  ASSERT_NO_FATAL_FAILURE(showHistory(LXAccountHistoryKindPurchase));
  history->_loadMoreData();
  // The reload starts while the request for the second page is still under way, with no pumping in
  // between.
  history->_reloadData();
  // The three requests are the first page, the further page and the reload.
  ASSERT_TRUE(pumpMainUntil([&] { return historyQueries("purchases").size() == 3; }, 20));
  ASSERT_TRUE(pumpMainUntil([&] { return history->pagination().start == 20 && recordsShown() == 20; }, 20));
  // The condition never holds, so this pumps for the full second and gives a late reply of the
  // dropped page time to arrive. If it were still joined, start would go to 40.
  pumpMainUntil([] { return false; }, 1);
  advance(0.5);
  EXPECT_EQ(history->pagination().start, 20u);
  EXPECT_EQ(recordsShown(), 20u);
}

// How the history's first page fails, a test each: each opens the history afresh.
class LXAccountBalanceFailedFirstPageTest : public LXAccountBalanceScreensTest,
                                            public ::testing::WithParamInterface<FailedReply> {};

// The reply is scripted before the history opens, so that the first page meets it. The refresh
// afterwards expects the server's own records again.
TEST_P(LXAccountBalanceFailedFirstPageTest, ShowsTheErrorViewAndItsRefreshLoadsAgain) {
  PublisherServer::ScriptedReply reply;
  reply.method = "GET";
  reply.path = "/api/v2/credit/deposits";
  reply.status = GetParam().status;
  reply.body = GetParam().body;
  server->scriptReply(reply);
  ASSERT_NO_FATAL_FAILURE(showHistory(LXAccountHistoryKindTopup));
  EXPECT_TRUE(history->showsErrorView());
  ASSERT_NO_FATAL_FAILURE(refreshBringsTheFirstPage());
}

// The case added here is valid JSON with status 200, so neither the status nor the parser can
// reject it; the failure has to come from looking at the records themselves.
INSTANTIATE_TEST_SUITE_P(AFailedFirstPage, LXAccountBalanceFailedFirstPageTest,
                         ::testing::ValuesIn(failedReplies({
                             {"records of the wrong types", 200, R"([null, 5, "deposit"])"},
                         })),
                         failedReplyTestName);

// Each bad profile is tried on its own, in a fresh fixture with a reader who is signed in.
class LXAccountBalanceUnreadableUserTest : public LXAccountBalanceScreensTest,
                                           public ::testing::WithParamInterface<FailedReply> {};

// A user whose own profile could not be read is not offered to sign in over a
// page of dashes: the balance tells a failed load, and its retry asks for the
// profile again and shows the balance.
TEST_P(LXAccountBalanceUnreadableUserTest, ShowsTheErrorViewAndItsRetryShowsTheBalance) {
  setCredit(975);
  // Some cases let the balance load well once and then break the profile, so an earlier good value
  // must not hide the later failure. The others fail before any balance page was shown.
  if (GetParam().afterAGoodReply) {
    ASSERT_NO_FATAL_FAILURE(showBalance());
    ASSERT_EQ(credits(), "9.75");
    balance.reset();
  } else {
    ASSERT_NO_FATAL_FAILURE(signIn());
  }
  failTheUsersProfile(*server, LXAppContext::sharedContext(), GetParam().body);
  // Keeps hold of this user object, so that the wait after the retry checks that the same user
  // becomes authorized, not a replacement.
  Ref<LXUser> user = LXAppContext::sharedContext()->user();
  ASSERT_TRUE(user->profileLoadFailed());
  showContainer();
  balance = LXAccountBalanceViewController::create();
  container->lx_pushViewController(balance, true);
  advance(0.6);
  ASSERT_TRUE(pumpMainUntil([&] { return balance->showsErrorView(); }, kLoadCapSeconds));
  EXPECT_FALSE(_lx_signInAlertController(*balance)) << "no offer to sign in to a signed-in user";

  // Without this the retry could meet the scripted profile again and fail a second time.
  server->clearScripts();
  balance->errorView()->refreshButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  advance(0.5);
  // Waits for both the profile and the end of the spinner, since the error view is checked right
  // afterwards.
  ASSERT_TRUE(pumpMainUntil([&] { return user->isAuthorized() && !balance->showsActivityIndicatorView(); },
                            kLoadCapSeconds));
  EXPECT_FALSE(balance->showsErrorView());
  EXPECT_TRUE(pumpMainUntil([&] { return credits() == "9.75"; }, kLoadCapSeconds)) << credits();
}

INSTANTIATE_TEST_SUITE_P(UnreadableUser, LXAccountBalanceUnreadableUserTest,
                         ::testing::ValuesIn(unreadableUserProfiles()), failedReplyTestName);

// A history whose records cannot be drawn, with the kind it is of.
using UnreadableHistory = FailedReplyOfKind<LXAccountHistoryKind>;

std::vector<UnreadableHistory> unreadableHistories() {
  return unreadableRowsOfKinds<LXAccountHistoryKind>({
      {LXAccountHistoryKindTopup, "top-ups",
       Value::dictionary({{"id", 101}, {"amount", 3000}, {"price", "30"}, {"currency_code", "CNY"},
                          {"create_time", "2025-12-20"}})},
      {LXAccountHistoryKindPurchase, "purchases",
       Value::dictionary({{"id", 201}, {"works_id", 1}, {"title", "A works"}, {"price", 1299},
                          {"create_time", "2026-01-02"}})},
  });
}

// Pairs every bad reply with a history kind, as the two kinds load from different paths and draw
// different fields.
class LXAccountHistoryUnreadableTest : public LXAccountBalanceScreensTest,
                                       public ::testing::WithParamInterface<UnreadableHistory> {};

// Records that are all there yet none of which the page could draw are a
// failed load, never a page of blank cards.
TEST_P(LXAccountHistoryUnreadableTest, ShowTheErrorViewAndItsRefreshBringsTheRecords) {
  const LXAccountHistoryKind kind = GetParam().kind;
  // Here the same history has already shown 20 good records. The second showHistory below opens a
  // new screen but neither adds records nor signs in again.
  if (GetParam().reply.afterAGoodReply) {
    ASSERT_NO_FATAL_FAILURE(showHistory(kind));
    ASSERT_EQ(recordsShown(), 20u);
  }
  PublisherServer::ScriptedReply reply;
  reply.method = "GET";
  // The script must sit on the path of the kind under test; on the other path the history would
  // load normally and no error view would appear.
  reply.path = kind == LXAccountHistoryKindTopup ? "/api/v2/credit/deposits" : "/api/v2/purchases";
  reply.body = GetParam().reply.body;
  server->scriptReply(reply);
  ASSERT_NO_FATAL_FAILURE(showHistory(kind));
  EXPECT_TRUE(history->showsErrorView());
  // The error view alone is not enough: no record element may be left in the page beneath it.
  EXPECT_EQ(recordsShown(), 0u);
  ASSERT_NO_FATAL_FAILURE(refreshBringsTheFirstPage());
}

INSTANTIATE_TEST_SUITE_P(UnreadableRecords, LXAccountHistoryUnreadableTest, ::testing::ValuesIn(unreadableHistories()),
                         failedReplyOfKindTestName<LXAccountHistoryKind>);

TEST_F(LXAccountBalanceScreensTest, TheHistorysRefreshCapsuleHasTheDevicesSize) {
  // The error view, and with it the capsule, appears only after a failed load.
  failHistories();
  const struct {
    const char* device;
    CGSize size;
    double radius, gap;
  } devices[] = {{"iphone-4", {260, 37}, 19, 37}, {"iphone-4.7", {262, 39}, 20, 39}};
  for (const auto& d : devices) {
    SCOPED_TRACE(d.device);
    ScopedDeviceProfile profile{d.device};
    // A new window for each device, so that nothing laid out under the previous one is measured.
    window = UIWindow::create();
    window->makeKeyAndVisible();
    ASSERT_NO_FATAL_FAILURE(showHistory(LXAccountHistoryKindTopup));
    ASSERT_TRUE(history->showsErrorView());
    window->layoutIfNeeded();
    const auto& error = history->errorView();
    const auto& refresh = error->refreshButton();
    EXPECT_EQ(refresh->frame().size, d.size);
    EXPECT_EQ(refresh->layer()->cornerRadius(), d.radius);
    // Measures the gap from the image's lower edge to the capsule's upper edge: 37 points on the
    // first device, 39 on the second.
    EXPECT_EQ(CGRectGetMinY(refresh->frame()) - CGRectGetMaxY(error->mulloImageView()->frame()), d.gap);
    const CGRect placed = error->frame();
    EXPECT_EQ(CGRectGetMidX(placed), CGRectGetMidX(history->view()->bounds())) << "centred in the screen";
    EXPECT_EQ(CGRectGetMidY(placed), CGRectGetMidY(history->view()->bounds()));
  }
}

TEST_F(LXAccountBalanceScreensTest, ADarkHistoryTurnsItsPageAndChromeDarkAndBack) {
  ASSERT_NO_FATAL_FAILURE(showHistory(LXAccountHistoryKindPurchase, ZKThemeStyleDark));
  EXPECT_EQ(pageLook(*history->webView()), "dark rgb(52, 53, 53)");
  EXPECT_EQ(history->preferredStatusBarStyle(), UIStatusBarStyleLightContent);
  EXPECT_EQ(zk_themeStyle(*history->errorView()), ZKThemeStyleDark) << "the error view's mascot and capsule follow";
  // A further page keeps the look of the page it joins.
  history->_loadMoreData();
  ASSERT_TRUE(pumpMainUntil([&] { return history->pagination().start == 40; }, 20));
  // Index 39 is the last record of the second page; indexes 0 to 19 came with the first page and
  // would not show whether the added ones are dark.
  EXPECT_EQ(evaluateInPage(*history->webView(),
                           "getComputedStyle(document.querySelectorAll('.record')[39]).backgroundColor"),
            "rgb(52, 53, 53)");
  // Changes the look of a page that is already rendered. The checks follow without any wait, so
  // the change has to be in place by the time the setter returns.
  history->setThemeStyle(ZKThemeStyleLight);
  EXPECT_EQ(pageLook(*history->webView()), "light rgb(255, 255, 255)");
  EXPECT_EQ(zk_themeStyle(*history->errorView()), ZKThemeStyleLight);
}

TEST_F(LXAccountBalanceScreensTest, ADarkBalancePageOpensItsScreensDark) {
  ASSERT_NO_FATAL_FAILURE(showBalance(ZKThemeStyleDark));
  EXPECT_EQ(pageLook(*balance->webView()), "dark rgb(52, 53, 53)");
  EXPECT_FALSE(navigate("qor://account_balance_view_controller/feedback"));
  advance(0.8);
  // The cast gives null both when nothing is presented and when the screen is of another type; the
  // message below tells the two apart.
  auto feedback = std::dynamic_pointer_cast<LXComposeViewController>(presented());
  ASSERT_TRUE(feedback) << (presented() ? presented()->className() : "nothing presented");
  EXPECT_EQ(feedback->className(), "LXFeedbackComposeViewController");
  EXPECT_EQ(feedback->themeStyle(), ZKThemeStyleDark);
  // The feedback screen is closed first, so that it is not what presented finds when the questions
  // open later.
  feedback->dismissViewControllerAnimated(false);
  advance(0.5);
  EXPECT_FALSE(navigate("qor://account_balance_view_controller/deposit_history"));
  advance(0.8);
  auto pushed = std::dynamic_pointer_cast<LXAccountHistoryViewController>(topOfTab());
  ASSERT_TRUE(pushed);
  EXPECT_EQ(pushed->themeStyle(), ZKThemeStyleDark);
  // The questions are light whatever the page.
  EXPECT_FALSE(navigate("qor://account_balance_view_controller/faq"));
  advance(0.8);
  auto faq = std::dynamic_pointer_cast<LXCreditFAQViewController>(presented());
  ASSERT_TRUE(faq);
  EXPECT_NE(faq->themeStyle(), ZKThemeStyleDark);
}

TEST_F(LXAccountBalanceScreensTest, AWebLinkOfTheQuestionsOpensInTheirPage) {
  // A second local server plays the outside site, and its request log shows whether the link was
  // really loaded.
  LoopbackServer help;
  help.respond("/credits", 200, "<html><body><p>More about credits</p></body></html>", "text/html");
  ASSERT_NO_FATAL_FAILURE(signIn());
  showContainer();
  auto faq = LXCreditFAQViewController::create();
  container->lx_presentViewController(faq, true);
  advance(1);
  ASSERT_EQ(presented(), faq);
  ASSERT_TRUE(waitForPageText(*faq->webView(), "What are credits?", kLoadCapSeconds));
  // Puts a link of its own at the top of the page. Shown as a block 40 pixels high, it has an area
  // that the tap can hit.
  evaluateInPage(*faq->webView(), "var a=document.createElement('a');a.id='out';a.href='" + help.baseURL() +
                                      "/credits';a.textContent='More';a.style.display='block';a.style.height='40px';"
                                      "document.body.insertBefore(a, document.body.firstChild);");
  ASSERT_TRUE(tapElement(*faq->webView(), "#out"));
  ASSERT_TRUE(waitForPageText(*faq->webView(), "More about credits", kLoadCapSeconds));
  advance(0.8);
  // Nothing opened over the questions: their close button is the way back.
  EXPECT_EQ(presented(), faq) << (presented() ? presented()->className() : "nothing presented");
  // One request only: the address was loaded in the questions page and not fetched a second time
  // elsewhere.
  EXPECT_EQ(help.requests().size(), 1u);
  faq->dismissViewControllerAnimated(false);
  advance(0.5);
}

TEST_F(LXAccountBalanceScreensTest, TheQuestionsTitleBarSitsUnderTheStatusBarOnlyWhenItCoversTheScreen) {
  // Gives the status bar a height that can be seen in the frames; with 0, both devices would give
  // the same result.
  lx_setStatusBarHeight(20);
  const struct {
    const char* device;
    double strip;
  } devices[] = {{"ipad", 0}, {"iphone-4.7", 20}};
  for (const auto& d : devices) {
    SCOPED_TRACE(d.device);
    ScopedDeviceProfile profile{d.device};
    window = UIWindow::create();
    window->makeKeyAndVisible();
    showContainer();
    auto faq = LXCreditFAQViewController::create();
    container->lx_presentViewController(faq, true);
    advance(1);
    ASSERT_EQ(presented(), faq);
    faq->view()->layoutIfNeeded();
    EXPECT_EQ(faq->statusBarStrip(), d.strip);
    // A label's frame is relative to its parent, so its bounds are converted to the screen's view
    // before the top edge is compared: 0 on the tablet, 20 on the phone.
    EXPECT_EQ(CGRectGetMinY(faq->titleBar()->titleLabel()->convertRectToView(faq->titleBar()->titleLabel()->bounds(),
                                                                              faq->view().get())),
              d.strip);
    faq->dismissViewControllerAnimated(false);
    advance(0.5);
  }
  // The height is set through a free function and not on the fixture, so the test puts it back
  // itself.
  lx_setStatusBarHeight(0);
}

TEST(LXAccountHistoryKindTest, AKindOutsideTheTwoIsFatal) {
  // The death check runs the call in a child process, so the abort does not end the test run. The
  // message is matched as a regular expression against what the child wrote to standard error.
  EXPECT_DEATH(LXAccountHistoryViewController::initWithAccountHistoryKind(2), "Unrecognized account history kind 2.");
}

}  // namespace
