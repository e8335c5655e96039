/*
 * Drives the subscriptions screen against a local PublisherServer and checks both what the reader
 * sees and which requests were answered. Each test logs in through the fixture, puts up the
 * screen, pumps the main queue until the expected page requests are answered, and then reads the
 * table, hint or error view. Scripted replies and faults on the server stand in for failures, and
 * they are set before the action that triggers the request. The server's request log is the shared
 * state behind the counts, so it is cleared whenever a screen is opened.
 */
#include "library/LXManageSubscriptionViewController.h"

#include <cmath>

#include "app/LXAPISessionTeleport.h"
#include "app/LXRouter.h"
#include "app/LXUser.h"
#include "library/LXSubscriptionCell.h"
#include "library/LXUpdatedChapter.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIInfiniteScrolling.h"
#include "platform/uikit/UINavigationController.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/FailedReplies.h"
#include "tools/publisher/PublisherServer.h"
#include "tools/publisher/ServerFaults.h"

namespace {

// The id the fixture account has once logged in; SetUp stops the test if the context ends up with
// another user.
constexpr uint64_t kReader = 1001;
const std::string kListPath = "/api/v2/subscriptions";

// A router that answers "/profile/" with a plain screen and records what it was asked.
class ProfileRecordingRouter : public LXRouter {
 public:
  // Records the URL and the works id as one string, such as "/profile/ 77", with "-" in place of
  // an id that was not passed. Any URL but "/profile/" gets no screen.
  Ref<UIViewController> matchURL(std::string_view url, const Value& params, uint64_t*) override {
    const Value* works = params.isDictionary() ? params.find("worksID") : nullptr;
    requests.push_back(std::string(url) + " " + (works ? std::to_string(works->asUInt64()) : "-"));
    return url == "/profile/" ? std::make_shared<UIViewController>() : nullptr;
  }
  std::vector<std::string> requests;
};

// Gives each test a fresh server and a logged-in context, with helpers that act as the reader
// would. A failed ASSERT inside a helper ends only that helper; the test itself goes on.
class LXManageSubscriptionViewControllerTest : public ShellTest {
 protected:
  // The server starts before the base fixture is set up, because serverURL() reads its address
  // from the server object.
  void SetUp() override {
    std::string error;
    server = PublisherServer::start(PublisherServerOptions{}, &error);
    ASSERT_TRUE(server) << error;
    ShellTest::SetUp();
    bool done = false;
    // Both callbacks end the wait, so a refused login does not run into the timeout; the user id
    // check below tells the two outcomes apart.
    LXUser::loginWithContext(
        context, "reader", "fixture-pass-1", [&] { done = true; }, [&](const Ref<NSError>&) { done = true; });
    ASSERT_TRUE(pumpMainUntil([&] { return done; }));
    ASSERT_EQ(context->userID(), kReader);
    // Waits for the user refreshes still in flight after login, so that they do not run on into
    // the test. Having no user at all also ends the wait.
    pumpMainUntil([&] {
      auto user = context->user();
      return !user || user->refreshesInFlight() == 0;
    });
    settle();
  }
  // Takes things down in the reverse order of their use: the window lets go of the screen, the
  // screen goes, pending main-queue work runs, and only then does the server stop.
  void TearDown() override {
    screenWindow->setRootViewController(nullptr);
    screen.reset();
    settle();
    ShellTest::TearDown();
    server.reset();
  }
  std::string serverURL() const override { return server->baseURL(); }

  // Pushed onto a stack of its own; the first page of "Subscribing" answered.
  void show() {
    // Counting starts afresh with each opening, so waitForListRequests(1) waits for this screen's
    // own first page even when a test calls show() several times.
    server->clearRequests();
    screen = LXManageSubscriptionViewController::initWithNibName();
    auto navigation = UINavigationController::createWithRootViewController(std::make_shared<UIViewController>());
    screenWindow->setRootViewController(navigation);
    screenWindow->makeKeyAndVisible();
    settle();
    navigation->pushViewController(screen, false);
    settle();
    waitForListRequests(1);
  }
  // Waits until at least this many page requests have been answered since the log was last cleared
  // and the bottom spinner is at rest, then lets the remaining main-queue work finish.
  void waitForListRequests(size_t count) {
    ASSERT_TRUE(pumpMainUntil([&] { return listTargets().size() >= count && !spinning(); }));
    settle();
  }
  // A table without an infinite scrolling view counts as not spinning, which is the case once a
  // tab is whole.
  bool spinning() const {
    UIInfiniteScrollingView* bottom = infiniteScrollingView(*screen->tableView());
    return bottom && bottom->state() == UIInfiniteScrollingStateLoading;
  }
  // The query of each answered page request.
  std::vector<std::string> listTargets() const {
    std::vector<std::string> targets;
    for (const auto& request : server->requests())
      if (request.path == kListPath && request.status != 0) {
        // Keeps what follows the question mark, for example "is_in_history=0&limit=20&start=0",
        // and an empty string for a request without a query.
        auto at = request.target.find('?');
        targets.push_back(at == std::string::npos ? "" : request.target.substr(at + 1));
      }
    return targets;
  }
  // Counts only requests that have got a status, so one still being served does not satisfy a wait
  // too early.
  size_t requestsTo(const std::string& method, const std::string& path) const {
    size_t count = 0;
    for (const auto& request : server->requests())
      if (request.method == method && request.path == path && request.status != 0) ++count;
    return count;
  }
  // Sets the index and then calls the change handler directly, in place of the event a tap on the
  // control would send.
  void selectTab(int64_t index) {
    screen->segmentedControl()->setSelectedSegmentIndex(index);
    screen->lx_segmentedControlIndexChanged();
  }
  std::vector<std::string> titles() const {
    std::vector<std::string> out;
    for (const auto& subscription : screen->data()) out.push_back(subscription->title.value_or(""));
    return out;
  }
  // The swipe's one action, confirmed with the alert's action of that title.
  void cancelRow(int64_t row, const std::string& answer) {
    // Goes the whole way of a swipe: fetches the row's actions, runs the single one, waits for the
    // alert and runs the alert action with the given title. An alert without such an action fails
    // the test.
    UITableView& table = *screen->tableView();
    auto actions = screen->editActionsForRowAtIndexPath(table, NSIndexPath::indexPathForRow(row, 0));
    ASSERT_EQ(actions.size(), 1u);
    actions[0]->handler()(*actions[0], NSIndexPath::indexPathForRow(row, 0));
    settle();
    auto alert = std::dynamic_pointer_cast<UIAlertController>(screen->presentedViewController());
    ASSERT_TRUE(alert);
    for (const auto& action : alert->actions())
      if (action->title() == answer) {
        // The action is run by hand, which does not close the alert, so the alert is dismissed
        // explicitly afterwards. An action may have no handler, and then only the dismissal
        // happens.
        if (action->handler()) action->handler()(*action);
        screen->dismissViewControllerAnimated(false, nullptr);
        settle();
        return;
      }
    FAIL() << "no action " << answer;
  }

  std::unique_ptr<PublisherServer> server;
  Ref<UIWindow> screenWindow = UIWindow::create();
  Ref<LXManageSubscriptionViewController> screen;
};

TEST_F(LXManageSubscriptionViewControllerTest, EachTabLoadsOnceAndKeepsItsList) {
  show();
  EXPECT_EQ(listTargets(), std::vector<std::string>{"is_in_history=0&limit=20&start=0"});
  // The element with a null works id is left out.
  EXPECT_EQ(titles(), (std::vector<std::string>{"Serial 1", "Serial 2", "Serial 3", "Serial 4", "Serial 5",
                                                "Serial 6", "Serial 7"}));
  // Eight elements of eight: the tab is whole, its spinner gone.
  EXPECT_FALSE(screen->canLoadMoreData());
  // The offset counts the elements received, not the rows shown: seven rows are listed, but the
  // left-out element still moves the next start to 8. Counting rows instead would ask for the last
  // element again.
  EXPECT_EQ(screen->nextStartOfTab(0), 8u);
  EXPECT_FALSE(showsInfiniteScrolling(*screen->tableView()));
  EXPECT_TRUE(screen->hintLabel()->isHidden());
  EXPECT_EQ(screen->segmentedControl()->frame().size.height, 30);

  selectTab(1);
  // The log still holds the first tab's request, so the history's first page is the second one.
  waitForListRequests(2);
  EXPECT_EQ(listTargets().back(), "is_in_history=1&limit=20&start=0");
  EXPECT_EQ(titles(), (std::vector<std::string>{"Finished serial", "Dropped serial", "Paused serial"}));
  UITableView& table = *screen->tableView();
  // The table hands out cells only for rows it has laid out, so the layout pass must come before
  // cellForRowAtIndexPath.
  screenWindow->layoutIfNeeded();
  std::vector<std::string> statuses;
  for (int64_t row = 0; row < 3; ++row) {
    const NSIndexPath path = NSIndexPath::indexPathForRow(row, 0);
    auto* cell = dynamic_cast<LXSubscriptionCell*>(table.cellForRowAtIndexPath(path));
    ASSERT_TRUE(cell);
    EXPECT_FALSE(cell->statusLabel()->isHidden());
    statuses.push_back(cell->statusLabel()->text());
    // History rows do not swipe.
    EXPECT_TRUE(screen->editActionsForRowAtIndexPath(table, path).empty());
    EXPECT_EQ(screen->editingStyleForRowAtIndexPath(table, path), UITableViewCellEditingStyleNone);
  }
  // The label does not repeat the title's wording: "Paused serial" reads "Canceled", just as
  // "Dropped serial" does.
  EXPECT_EQ(statuses, (std::vector<std::string>{"Finished", "Canceled", "Canceled"}));

  // Back to the first tab: its kept list, no request.
  selectTab(0);
  settle();
  EXPECT_EQ(listTargets().size(), 2u);
  EXPECT_EQ(screen->data().size(), 7u);
  EXPECT_EQ(table.numberOfRowsInSection(0), 7);
}

TEST_F(LXManageSubscriptionViewControllerTest, RowsHaveTheirFixedHeightAndLayout) {
  show();
  UITableView& table = *screen->tableView();
  const NSIndexPath first = NSIndexPath::indexPathForRow(0, 0);
  // iphone-4.7: a small cover of 52.5 and a padding of 14 on each side.
  EXPECT_EQ(screen->heightForRowAtIndexPath(table, first), 80.5);
  screenWindow->layoutIfNeeded();
  auto* cell = dynamic_cast<LXSubscriptionCell*>(table.cellForRowAtIndexPath(first));
  ASSERT_TRUE(cell);
  cell->layoutIfNeeded();
  const CGRect cover = cell->coverView()->frame();
  EXPECT_EQ(cover.origin.x, 15);
  // The cover is centred and rounded to a whole point: in a cell 80.5 high, (80.5 - 60) / 2 =
  // 10.25 becomes 10.
  EXPECT_EQ(cover.origin.y, std::round((cell->bounds().size.height - 60) / 2));
  EXPECT_EQ(cover.size.width, 40);
  EXPECT_EQ(cover.size.height, 60);
  EXPECT_TRUE(cell->statusLabel()->isHidden());
  EXPECT_EQ(cell->titleLabel()->frame().origin.x, CGRectGetMaxX(cover) + 10);
  EXPECT_EQ(cell->authorLabel()->frame().origin.y, CGRectGetMaxY(cell->titleLabel()->frame()) + 8);
  // The title takes the width left after the cover, a gap of 10 and a right margin of 15. With the
  // cover ending at 15 + 40 = 55, a cell 375 wide leaves 375 - 10 - 55 - 15 = 295.
  EXPECT_EQ(cell->titleLabel()->frame().size.width, cell->bounds().size.width - 10 - CGRectGetMaxX(cover) - 15);
  // A current subscription offers only its cancellation, in red.
  auto actions = screen->editActionsForRowAtIndexPath(table, first);
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0]->title(), "Cancel subscription");
  EXPECT_EQ(screen->editingStyleForRowAtIndexPath(table, first), UITableViewCellEditingStyleDelete);
}

TEST_F(LXManageSubscriptionViewControllerTest, UnsubscribingRemovesTheRowAndAnnouncesIt) {
  show();
  std::vector<Value> announced;
  // The block appends to a list local to this test, so the observer has to be removed before that
  // list goes out of scope.
  NSNotificationCenter::defaultCenter()->addObserver(
      this, [&](const Ref<NSNotification>& note) { announced.push_back(note->userInfo()["worksID"]); },
      LXTeleportDidUnsubscribe);
  const std::string path = "/api/v2/works/77/subscription";
  // Declining comes first, on the same row: it must neither touch the list nor send a DELETE, so
  // the single DELETE counted later belongs to the confirmed attempt.
  cancelRow(6, "Keep subscription");
  EXPECT_EQ(screen->data().size(), 7u);
  EXPECT_EQ(requestsTo("DELETE", path), 0u);

  cancelRow(6, "Unsubscribe");
  // The row goes at once.
  EXPECT_EQ(screen->data().size(), 6u);
  // The announcement follows the server's answer, not the tap, which is why it is waited for
  // although the row has already gone.
  ASSERT_TRUE(pumpMainUntil([&] { return !announced.empty(); }));
  settle();
  EXPECT_EQ(requestsTo("DELETE", path), 1u);
  ASSERT_EQ(announced.size(), 1u);
  EXPECT_EQ(announced[0].asUInt64(), 77u);
  // Checked again after the reply: success must not bring the row back or take out a second one.
  EXPECT_EQ(screen->data().size(), 6u);
  EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 6);
  NSNotificationCenter::defaultCenter()->removeObserver(this);
}

TEST_F(LXManageSubscriptionViewControllerTest, AFailedUnsubscribePutsTheRowBack) {
  show();
  ServerFault fault;
  fault.method = "DELETE";
  fault.path = "/api/v2/works/73/subscription";
  fault.status = 500;
  // Row 2 holds works 73, so the fault hits just the DELETE that the swipe below sends.
  server->addFault(fault);
  cancelRow(2, "Unsubscribe");
  // Seven rows alone would also match the list before the swipe, so the wait asks for the answered
  // DELETE as well.
  ASSERT_TRUE(pumpMainUntil([&] { return requestsTo("DELETE", fault.path) == 1 && screen->data().size() == 7; }));
  settle();
  EXPECT_EQ(requestsTo("DELETE", fault.path), 1u);
  // The row returns to its old position, third in the list, and not to the end.
  EXPECT_EQ(titles()[2], "Serial 3");
  EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 7);
}

TEST_F(LXManageSubscriptionViewControllerTest, AReplyForTheOtherTabFillsOnlyItsOwnList) {
  show();
  // The two selections follow each other without a turn of the main queue between them, so the
  // history's reply is handled while the first tab is showing.
  selectTab(1);
  // Back before the history's reply came.
  selectTab(0);
  ASSERT_TRUE(pumpMainUntil([&] { return !screen->dataOfTab(1).empty(); }));
  settle();
  // The reply is filed under the tab that asked for it: three rows for the history, while the
  // visible list and its table stay at seven.
  EXPECT_EQ(screen->dataOfTab(1).size(), 3u);
  EXPECT_EQ(screen->data().size(), 7u);
  EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 7);
  // The history is loaded: showing it asks nothing more.
  selectTab(1);
  settle();
  EXPECT_EQ(listTargets().size(), 2u);
  EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 3);
}

TEST_F(LXManageSubscriptionViewControllerTest, AnEmptyTabShowsItsHint) {
  PublisherServer::ScriptedReply reply;
  reply.method = "GET";
  reply.path = kListPath;
  reply.body = "[]";
  reply.headers = {{"X-Count", "0"}};
  // Two uses, one for the first page of each tab. The script is in place before show(), which
  // already sends the first of them.
  reply.count = 2;
  server->scriptReply(reply);
  show();
  EXPECT_FALSE(screen->hintLabel()->isHidden());
  EXPECT_EQ(screen->hintLabel()->text(), "No subscription");
  selectTab(1);
  waitForListRequests(2);
  EXPECT_FALSE(screen->hintLabel()->isHidden());
  EXPECT_EQ(screen->hintLabel()->text(), "No subscription history");
}

// How a tab's first page fails, a test each: each opens the screen afresh.
class LXManageSubscriptionFailedLoadTest : public LXManageSubscriptionViewControllerTest,
                                           public ::testing::WithParamInterface<FailedReply> {};

// A tab whose list fails to come, however it fails, shows the error and its
// retry, never "No subscription"; the retry loads the list.
TEST_P(LXManageSubscriptionFailedLoadTest, ShowsTheErrorWithARetryNeverTheEmptyState) {
  // Some cases need a good reply before the bad one. A first screen loads its list and is dropped,
  // so the second must show its own failure and not rows from the earlier load.
  if (GetParam().afterAGoodReply) {
    show();
    ASSERT_EQ(titles().size(), 7u);
    screenWindow->setRootViewController(nullptr);
    screen.reset();
    settle();
  }
  PublisherServer::ScriptedReply reply;
  reply.method = "GET";
  reply.path = kListPath;
  reply.status = GetParam().status;
  reply.body = GetParam().body;
  // The header promises eight items, which contradicts an empty list: the screen has no ground for
  // saying there are no subscriptions.
  reply.headers = {{"X-Count", "8"}};
  server->scriptReply(reply);
  show();
  EXPECT_TRUE(screen->data().empty());
  EXPECT_TRUE(screen->hintLabel()->isHidden()) << "no \"No subscription\" for a list that never came";
  ASSERT_FALSE(screen->errorView()->isHidden());
  EXPECT_EQ(screen->errorView()->refreshButton()->titleForState(UIControlStateNormal), "Reload");
  // The error stands in the middle of the screen, below the bar.
  screenWindow->layoutIfNeeded();
  // Converting to a null view gives window coordinates, so the error view and the bar can be
  // compared although they have different parents.
  const CGRect error = screen->errorView()->convertRectToView(screen->errorView()->bounds(), nullptr);
  EXPECT_GT(error.size.height, 0);
  EXPECT_GE(CGRectGetMinY(error), CGRectGetMaxY(screen->bar()->convertRectToView(screen->bar()->bounds(), nullptr)));

  // With the script gone the server answers from its own data again, so the retry can succeed.
  server->clearScripts();
  screen->errorView()->refreshButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  // The failed request was answered too and counts as the first; the retry is the second.
  waitForListRequests(2);
  EXPECT_TRUE(screen->errorView()->isHidden());
  EXPECT_EQ(titles().size(), 7u) << "the reader's subscriptions";
  EXPECT_EQ(listTargets().back(), "is_in_history=0&limit=20&start=0") << "the same page asked again";
}

// These cases are particular to a list endpoint: JSON cut off in the middle, elements of the wrong
// types, and an object where an array is expected. All three come with status 200, so only reading
// the body can reveal the failure.
INSTANTIATE_TEST_SUITE_P(AFailedLoad, LXManageSubscriptionFailedLoadTest,
                         ::testing::ValuesIn(failedReplies({
                             {"truncated JSON", 200, R"([{"id": 1, "works_id": 5, "title": "Ser)"},
                             {"rows of the wrong types", 200, R"([{"id": "one", "works_id": 5}, null, 7])"},
                             {"a reply of another shape", 200, R"({"works_id": 5})"},
                         })),
                         failedReplyTestName);
INSTANTIATE_TEST_SUITE_P(UnreadableSubscriptions, LXManageSubscriptionFailedLoadTest,
                         ::testing::ValuesIn(unreadableRows(Value::dictionary({{"id", 1},
                                                                               {"works_id", 5},
                                                                               {"title", "Serial"},
                                                                               {"author", "An author"},
                                                                               {"has_finished", false},
                                                                               {"is_canceled", false}}))),
                         failedReplyTestName);

// Replies a server should never give: no crash, no endless paging, text shown as text.
TEST_F(LXManageSubscriptionViewControllerTest, HostileRepliesEndTheTabQuietly) {
  struct Case {
    std::string count;
    std::string body;
    size_t rows;
    bool unreadable = false;  // the tab failed to load: its error shows, not its hint
  };
  // The title is made of format specifiers, which must come out of the label unchanged.
  const std::string element =
      R"({"id": 1, "works_id": 5, "title": "%@%n%s", "author": "a", "cover_url": "file:///etc/passwd",
          "has_finished": false, "is_canceled": false})";
  // The first three counts are no usable total: text, a negative number, and one above the 64-bit
  // maximum of 18446744073709551615. They must not cost any rows, so "-5" with one good element
  // still shows one row. The last two have a fine count but a body that cannot be read.
  const Case cases[] = {
      {"abc", "[]", 0},
      {"-5", "[" + element + "]", 1},
      {"99999999999999999999", "[]", 0},
      // Elements the list cannot read refuse the page rather than shorten it.
      {"3", "[" + element + ", 7, {\"works_id\": \"x\"}]", 0, true},
      {"3", R"({"works_id": 5})", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count + " " + c.body);
    PublisherServer::ScriptedReply reply;
    reply.method = "GET";
    reply.path = kListPath;
    reply.body = c.body;
    reply.headers = {{"X-Count", c.count}};
    // Far more replies than one load needs, so a screen that kept paging would go on receiving
    // this one and show up in the request count.
    reply.count = 50;
    server->scriptReply(reply);
    show();
    settle();
    EXPECT_EQ(screen->data().size(), c.rows);
    // The screen asks again only when the user scrolls: once is all it took.
    EXPECT_EQ(listTargets().size(), 1u);
    if (c.rows) {
      EXPECT_EQ(screen->data()[0]->title, "%@%n%s");
      screenWindow->layoutIfNeeded();
      auto* cell = dynamic_cast<LXSubscriptionCell*>(
          screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
      ASSERT_TRUE(cell);
      EXPECT_EQ(cell->titleLabel()->text(), "%@%n%s");
    }
    EXPECT_EQ(screen->errorView()->isHidden(), !c.unreadable);
    if (c.unreadable) {
      EXPECT_TRUE(screen->hintLabel()->isHidden());
    }
    // Unused replies of this case would otherwise answer the next one. The screen goes as well, so
    // each case starts with a new one.
    server->clearScripts();
    screenWindow->setRootViewController(nullptr);
    screen.reset();
    settle();
  }
}

// The server's update feed, as the feed screen will page it.
TEST_F(LXManageSubscriptionViewControllerTest, TheFeedPagesFortyFiveItemsTheNewestTenUnread) {
  // Uses the logged-in session directly, without a screen, to pin down the paging and read marks
  // of the feed.
  Ref<LXAPISession> api = context->apiSession();
  // Turns the asynchronous call into a blocking one by pumping main until either callback has run.
  // A failure or an unreadable reply gives an empty page, and the count is written only when there
  // is a response.
  auto get = [&](uint64_t start, std::string* count) {
    std::optional<std::vector<Ref<LXUpdatedChapter>>> items;
    bool done = false;
    api->GET(
        "feeds", Value::dictionary({{"start", Value(static_cast<unsigned long long>(start))}}),
        [&](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>& response, const Value& json) {
          items = LXUpdatedChapter::itemsFromReply(json);
          if (response) *count = response->valueForHTTPHeaderField("X-Count");
          done = true;
        },
        [&](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) { done = true; });
    EXPECT_TRUE(pumpMainUntil([&] { return done; }));
    return items.value_or(std::vector<Ref<LXUpdatedChapter>>{});
  };
  // Blocks in the same way, but a failed PUT is reported as a test failure along with its path.
  auto put = [&](const std::string& path) {
    bool done = false;
    api->PUT(path, Value(), [&](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value&) { done = true; },
             [&](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) {
               ADD_FAILURE() << path;
               done = true;
             });
    EXPECT_TRUE(pumpMainUntil([&] { return done; }));
  };
  std::string count;
  std::vector<size_t> sizes;
  size_t unread = 0;
  // No limit is sent, so the server's own page size shows: 45 items come as 20, 20 and 5.
  for (uint64_t start : {0, 20, 40}) {
    auto page = get(start, &count);
    sizes.push_back(page.size());
    for (const auto& item : page) unread += !item->hasRead;
  }
  EXPECT_EQ(sizes, (std::vector<size_t>{20, 20, 5}));
  EXPECT_EQ(count, "45");
  EXPECT_EQ(unread, 10u);
  auto first = get(0, &count);
  ASSERT_FALSE(first.empty());
  EXPECT_FALSE(first[0]->hasRead);
  // Marking one item must leave its neighbour alone, hence the look at both the first and the
  // second item afterwards.
  put("feeds/" + std::to_string(first[0]->id) + "/read");
  EXPECT_TRUE(get(0, &count)[0]->hasRead);
  EXPECT_FALSE(get(0, &count)[1]->hasRead);
  put("feeds/read_all");
  for (const auto& item : get(0, &count)) EXPECT_TRUE(item->hasRead);
}

TEST_F(LXManageSubscriptionViewControllerTest, ARowOfEitherTabOpensItsWorksProfile) {
  auto router = std::make_shared<ProfileRecordingRouter>();
  // The shared context keeps its router for the suites after this one.
  Ref<LXRouter> kept = context->router();
  context->setRouter(router);
  // This test does not go through show(), so it clears the log itself before counting page
  // requests.
  server->clearRequests();
  screen = LXManageSubscriptionViewController::initWithNibName();
  // On the root container's stack, where the profile is pushed too.
  root->lx_pushViewController(screen, false);
  settle();
  waitForListRequests(1);
  UITableView& table = *screen->tableView();
  // Row 6 of the current tab is works 77; row 0 of the history, chosen below, is works 81. The
  // router's record therefore shows that the selection reads the list of the tab on display.
  screen->didSelectRowAtIndexPath(table, NSIndexPath::indexPathForRow(6, 0));
  selectTab(1);
  waitForListRequests(2);
  screen->didSelectRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0));
  settle();
  EXPECT_EQ(router->requests, (std::vector<std::string>{"/profile/ 77", "/profile/ 81"}));
  context->setRouter(kept);
}

}  // namespace
