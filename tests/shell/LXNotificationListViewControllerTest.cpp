/*
 * Drives the notification list against a local publisher server and a manual clock, checking both
 * the rows the screen holds and the requests the server saw. The fixture logs in, show() puts a
 * new screen into the window and waits for its first page, and the tests then scroll, pull, tap or
 * delete. The server's request log is the shared record: page requests are counted from the moment
 * show() clears it. Waits pump the main queue until a condition holds, and settle() follows before
 * most checks of the screen.
 */
#include "shell/notifications/LXNotificationListViewController.h"

#include <set>

#include "ShellFixture.h"
#include "app/LXUser.h"
#include "platform/uikit/UIInfiniteScrolling.h"
#include "platform/uikit/UITouchDriver.h"
#include "shell/app/LXShellNeighbours.h"
#include "shell/notifications/LXSimpleNotificationCell.h"
#include "shell/root/LXCurrentLayoutConstants.h"
#include "shell/root/LXRefreshControl.h"
#include "tests/support/FailedReplies.h"
#include "tools/publisher/PublisherServer.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// The ID that logging in as "reader" must yield. Notifications are added on the server by this ID,
// so SetUp stops if the two differ.
constexpr uint64_t kReader = 1001;

class LXNotificationListViewControllerTest : public ShellTest {
 protected:
  void SetUp() override {
    std::string error;
    // serverURL() dereferences the server, so it has to exist before the base set-up can ask for
    // the address.
    server = PublisherServer::start(PublisherServerOptions{}, &error);
    ASSERT_TRUE(server) << error;
    ShellTest::SetUp();
    // Both the success and the failure callback set the flag, so a refused login ends the wait at
    // once and shows up in the user ID check.
    bool done = false;
    LXUser::loginWithContext(
        context, "reader", "fixture-pass-1", [&] { done = true; }, [&](const Ref<NSError>&) { done = true; });
    ASSERT_TRUE(pumpMainUntil([&] { return done; }));
    ASSERT_EQ(context->userID(), kReader);
    waitForUser();
  }
  void TearDown() override {
    // The window lets go of the screen before the base is torn down. The server goes last, because
    // serverURL() needs it for as long as the base may call it.
    screenWindow->setRootViewController(nullptr);
    screen.reset();
    ShellTest::TearDown();
    server.reset();
  }
  std::string serverURL() const override { return server->baseURL(); }

  // Having no user counts as finished. The result of the wait is not checked, so running out of
  // time here does not itself fail a test.
  void waitForUser() {
    pumpMainUntil([&] {
      auto user = context->user();
      return !user || user->refreshesInFlight() == 0;
    });
    settle();
  }
  // The screen shown, its first page loaded.
  void show() {
    // Drops the requests made by the login and earlier steps, so that page 1 in waitForPage() is
    // this screen's first page.
    server->clearRequests();
    screen = LXNotificationListViewController::create();
    screenWindow->setRootViewController(screen);
    screenWindow->makeKeyAndVisible();
    settle();
    waitForPage(1);
  }
  // Moves past the pull's delay and waits until `count` page requests were answered.
  void waitForPage(size_t count) {
    // A little past the delay: the steps of the clock add up with rounding.
    advance(LXNotificationListViewController::kPullDelay + 0.05);
    ASSERT_TRUE(pumpMainUntil([&] { return pageStarts().size() >= count && !loading(); }));
    settle();
  }
  // Loading shows in two places: the pull control at the top and the scrolling view at the bottom.
  // The bottom view may be absent, which counts as not loading.
  bool loading() {
    UITableView& table = *screen->tableView();
    UIInfiniteScrollingView* bottom = infiniteScrollingView(table);
    return lx_isRefreshing(table) || (bottom && bottom->state() == UIInfiniteScrollingStateLoading);
  }
  // The start offsets of the page requests in the order logged, leaving out those whose status is
  // still 0. Everything after "start=" is taken, so the offset has to be the last query parameter:
  // a target ending in "start=20" gives "20". A request without the parameter gives an empty
  // string.
  std::vector<std::string> pageStarts() const {
    std::vector<std::string> starts;
    for (const auto& request : server->requests())
      if (request.path == "/api/v2/notifications/mine" && request.status != 0) {
        auto at = request.target.find("start=");
        starts.push_back(at == std::string::npos ? "" : request.target.substr(at + 6));
      }
    return starts;
  }
  // Counts requests whatever their status, unlike pageStarts(). The path is compared whole, so
  // "notifications/4/read" does not match "notifications/41/read".
  size_t requestsTo(const std::string& method, const std::string& path) const {
    size_t count = 0;
    for (const auto& request : server->requests())
      if (request.method == method && request.path == "/api/v2/" + path) ++count;
    return count;
  }
  // Scrolls to the end of the list as a finished fling would leave it.
  void scrollToEnd() {
    UITableView& table = *screen->tableView();
    // The largest offset depends on the content's height, so layout has to catch up with newly
    // added rows first.
    table.layoutIfNeeded();
    table.setContentOffset(table.maximumContentOffset());
    settle();
  }

  std::unique_ptr<PublisherServer> server;
  // Created with the fixture object, before SetUp runs and before members of a derived fixture
  // exist.
  Ref<UIWindow> screenWindow = UIWindow::create();
  Ref<LXNotificationListViewController> screen;
};

// With 20 rows to a page, 45 notifications take three requests, at 0, 20 and 40, the last bringing
// 5. The newest comes first, hence "Notification 45" on top.
TEST_F(LXNotificationListViewControllerTest, PagesArriveUntilAllAreHeld) {
  server->addNotifications(kReader, 45);
  show();
  EXPECT_EQ(pageStarts(), std::vector<std::string>{"0"});
  EXPECT_EQ(screen->data().size(), 20u);
  EXPECT_EQ(screen->data()[0]->content, "Notification 45");
  EXPECT_TRUE(screen->hintLabel()->isHidden());
  EXPECT_TRUE(showsInfiniteScrolling(*screen->tableView()));
  scrollToEnd();
  ASSERT_TRUE(pumpMainUntil([&] { return pageStarts().size() == 2 && !loading(); }));
  settle();
  scrollToEnd();
  ASSERT_TRUE(pumpMainUntil([&] { return pageStarts().size() == 3 && !loading(); }));
  settle();
  EXPECT_EQ(pageStarts(), (std::vector<std::string>{"0", "20", "40"}));
  EXPECT_EQ(screen->data().size(), 45u);
  EXPECT_FALSE(showsInfiniteScrolling(*screen->tableView()));
  // With all 45 rows held, reaching the end again must not cause a fourth request.
  scrollToEnd();
  EXPECT_EQ(pageStarts().size(), 3u);
}

TEST_F(LXNotificationListViewControllerTest, APullAfterNewNotificationsShowsThem) {
  server->addNotifications(kReader, 25);
  show();
  scrollToEnd();
  ASSERT_TRUE(pumpMainUntil([&] { return pageStarts().size() == 2 && !loading(); }));
  settle();
  ASSERT_FALSE(showsInfiniteScrolling(*screen->tableView()));
  // Page one brought 20 rows and page two the other 5. Three more make 28 on the server, so the
  // pull, which is the third page request, finds "Notification 28" on top.
  server->addNotifications(kReader, 3);
  lx_triggerPullToRefresh(*screen->tableView());
  waitForPage(3);
  EXPECT_EQ(pageStarts().back(), "0");
  // The pull replaces the 25 rows held with the first page instead of adding to them.
  ASSERT_EQ(screen->data().size(), 20u);
  EXPECT_EQ(screen->data()[0]->content, "Notification 28");
  // More remain behind the fresh first page: scrolling goes on again.
  EXPECT_TRUE(showsInfiniteScrolling(*screen->tableView()));
}

TEST_F(LXNotificationListViewControllerTest, AnEmptyListShowsTheHintAndAMissingCountIsZero) {
  show();
  EXPECT_TRUE(screen->data().empty());
  EXPECT_FALSE(screen->hintLabel()->isHidden());
  EXPECT_EQ(screen->hintLabel()->text(), "No notifications");
  EXPECT_FALSE(lx_isRefreshing(*screen->tableView()));

  // A page without "X-Count" counts as the last one.
  PublisherServer::ScriptedReply reply;
  reply.method = "GET";
  reply.path = "/api/v2/notifications/mine";
  reply.body = R"([{"id": 9, "has_read": false, "content": "c", "uri": "qor://x", "time": "t"}])";
  // Scripted only after show(), so the first, empty page comes from the server's own list.
  server->scriptReply(reply);
  screen->lx_loadMoreNotifications();
  infiniteScrollingView(*screen->tableView())->startAnimating();
  ASSERT_TRUE(pumpMainUntil([&] { return screen->data().size() == 1; }));
  settle();
  // One row held against a count taken as zero leaves nothing more to load, so scrolling ends.
  EXPECT_FALSE(showsInfiniteScrolling(*screen->tableView()));
  EXPECT_TRUE(screen->hintLabel()->isHidden());
}

// How the list fails to come, a test each: each shows the screen afresh.
class LXNotificationListFailedLoadTest : public LXNotificationListViewControllerTest,
                                         public ::testing::WithParamInterface<FailedReply> {};

// However the list fails, it shows the error and its retry, never "No
// notifications"; the retry loads the list.
TEST_P(LXNotificationListFailedLoadTest, ShowsTheErrorWithARetryNeverTheEmptyHint) {
  // These three rows are what the retry finds once the scripted failure is gone.
  server->addNotifications(kReader, 3);
  PublisherServer::ScriptedReply reply;
  reply.method = "GET";
  reply.path = "/api/v2/notifications/mine";
  reply.status = GetParam().status;
  reply.body = GetParam().body;
  // The count says that rows exist, so an empty list here can only come from the failed load.
  reply.headers = {{"X-Count", "3"}};
  server->scriptReply(reply);
  show();
  EXPECT_TRUE(screen->data().empty());
  EXPECT_TRUE(screen->hintLabel()->isHidden()) << "no \"No notifications\" for a list that never came";
  ASSERT_FALSE(screen->errorView()->isHidden());
  EXPECT_EQ(screen->errorView()->refreshButton()->titleForState(UIControlStateNormal), "Reload");
  // The error stands in the middle of the screen, below the bar.
  screenWindow->layoutIfNeeded();
  const CGRect error = screen->errorView()->convertRectToView(screen->errorView()->bounds(), nullptr);
  EXPECT_GT(error.size.height, 0);
  EXPECT_GE(CGRectGetMinY(error), CGRectGetMaxY(screen->bar()->convertRectToView(screen->bar()->bounds(), nullptr)));

  // The script has to go before the button is pressed, so that the retry reaches the server's real
  // list.
  server->clearScripts();
  screen->errorView()->refreshButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  // The failed load was answered too and counts as the first page request, so the retry is the
  // second.
  waitForPage(2);
  EXPECT_TRUE(screen->errorView()->isHidden());
  EXPECT_TRUE(screen->hintLabel()->isHidden());
  EXPECT_EQ(screen->data().size(), 3u);
}

// Adds two cases to those of failedReplies(), both with status 200, so only the body is at fault:
// one breaks off inside a string, the other is valid JSON with an object where the list is
// expected.
INSTANTIATE_TEST_SUITE_P(AFailedLoad, LXNotificationListFailedLoadTest,
                         ::testing::ValuesIn(failedReplies({
                             {"truncated JSON", 200, R"([{"id": 9, "has_read": false, "content": "c)"},
                             {"a reply of another shape", 200, R"({"notifications": []})"},
                         })),
                         failedReplyTestName);

TEST_F(LXNotificationListViewControllerTest, UnusableRowsAreDroppedButCounted) {
  PublisherServer::ScriptedReply reply;
  reply.method = "GET";
  reply.path = "/api/v2/notifications/mine";
  reply.headers = {{"X-Count", "10"}};
  // Three of the four rows are unusable: a negative ID, an ID of zero and a missing "has_read".
  // Only the last is kept.
  reply.body = R"([{"id": -3, "has_read": false, "content": "negative", "uri": "", "time": ""},
                   {"id": 0, "has_read": false, "content": "zero", "uri": "", "time": ""},
                   {"id": 4, "content": "no read flag", "uri": "", "time": ""},
                   {"id": 5, "has_read": true, "content": "kept", "uri": "", "time": ""}])";
  server->scriptReply(reply);
  show();
  ASSERT_EQ(screen->data().size(), 1u);
  EXPECT_EQ(screen->data()[0]->content, "kept");
  // One row of ten with the list's end in view: the list may ask for the next
  // page by itself; either way it starts after the dropped rows.
  if (pageStarts().size() < 2) screen->lx_loadMoreNotifications();
  ASSERT_TRUE(pumpMainUntil([&] { return pageStarts().size() >= 2; }));
  // The offset counts the 4 rows received, not the 1 kept. Starting at 1 would ask again for rows
  // already sent.
  EXPECT_EQ(pageStarts()[1], "4");
}

TEST_F(LXNotificationListViewControllerTest, TappingAnUnreadRowMarksItReadOnce) {
  server->addNotifications(kReader, 2);
  show();
  UITableView& table = *screen->tableView();
  screenWindow->layoutIfNeeded();
  const NSIndexPath first = NSIndexPath::indexPathForRow(0, 0);
  auto* cell = dynamic_cast<LXSimpleNotificationCell*>(table.cellForRowAtIndexPath(first));
  ASSERT_TRUE(cell);
  ASSERT_TRUE(cell->redDot());
  EXPECT_EQ(cell->redDot()->alpha(), 1);
  EXPECT_EQ(screen->editActionsForRowAtIndexPath(table, first).size(), 2u);
  // Built from the row's ID before any tap, as the same path is counted after both.
  const std::string path = "notifications/" + std::to_string(screen->data()[0]->id) + "/read";
  UITouchDriver driver{screenWindow, clock.clock()};
  // On the second tap the row is already read. The wait then returns at once, since the first PUT
  // still counts, and settle() gives a wrongly repeated PUT the chance to appear.
  for (int tap = 0; tap < 2; ++tap) {
    CGRect row = table.rectForRowAtIndexPath(first);
    driver.tap(table.convertPointToView({CGRectGetMidX(row), CGRectGetMidY(row)}, screenWindow.get()));
    pumpMainUntil([&] { return requestsTo("PUT", path) >= 1; });
    settle();
  }
  EXPECT_EQ(requestsTo("PUT", path), 1u);
  EXPECT_TRUE(screen->data()[0]->hasRead);
  // Looked up again, because the table may show a different cell for the row after the change.
  cell = dynamic_cast<LXSimpleNotificationCell*>(table.cellForRowAtIndexPath(first));
  ASSERT_TRUE(cell);
  EXPECT_TRUE(!cell->redDot() || cell->redDot()->alpha() == 0);
  // Read rows offer "Delete" only.
  auto actions = screen->editActionsForRowAtIndexPath(table, first);
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0]->title(), "Delete");
  // Each of the two taps opens the notification, while only the first marks it read.
  EXPECT_EQ(LXURLOpener::sharedOpener()->requests().size(), 2u);
  EXPECT_TRUE(server->notifications(kReader)[0]["has_read"].asBool());
}

TEST_F(LXNotificationListViewControllerTest, DeletingSendsTheDeleteAndDropsTheRow) {
  server->addNotifications(kReader, 2);
  show();
  // Copied before the deletion, after which index 0 is another notification.
  const int32_t id = screen->data()[0]->id;
  auto actions = screen->editActionsForRowAtIndexPath(*screen->tableView(), NSIndexPath::indexPathForRow(0, 0));
  actions[0]->handler()(*actions[0], NSIndexPath::indexPathForRow(0, 0));
  ASSERT_TRUE(pumpMainUntil([&] { return requestsTo("DELETE", "notifications/" + std::to_string(id)) == 1; }));
  EXPECT_EQ(screen->data().size(), 1u);
  EXPECT_EQ(server->notifications(kReader).size(), 1u);
}

TEST_F(LXNotificationListViewControllerTest, PagesAfterDeletionsStartAtTheCountHeldAndSkipNothing) {
  server->addNotifications(kReader, 45);
  show();
  ASSERT_EQ(screen->data().size(), 20u);
  const std::string first = screen->data()[0]->content, fifth = screen->data()[4]->content;
  // The lower row goes first. Deleting row 0 before it would move the fifth notification up to row
  // 3, and row 4 would then be the sixth.
  for (int row : {4, 0}) {
    const int32_t id = screen->data()[size_t(row)]->id;
    screen->commitEditingStyle(*screen->tableView(), UITableViewCellEditingStyleDelete, NSIndexPath::indexPathForRow(row, 0));
    ASSERT_TRUE(pumpMainUntil([&] { return requestsTo("DELETE", "notifications/" + std::to_string(id)) == 1; }));
  }
  settle();
  for (size_t page = 2; page <= 3; ++page) {
    scrollToEnd();
    ASSERT_TRUE(pumpMainUntil([&] { return pageStarts().size() == page && !loading(); }));
    settle();
  }
  // Of the 20 rows, 18 are left after two deletions, and the server's list has shrunk by the same
  // two. The next page therefore starts at 18 and brings the total to 38, and the last adds 5 for
  // 43. Starting at 20 would skip two notifications.
  EXPECT_EQ(pageStarts(), (std::vector<std::string>{"0", "18", "38"}));
  std::set<std::string> held;
  for (const auto& notification : screen->data()) held.insert(notification->content);
  // Each content text is unique on the server, so the set is smaller than the list only if a row
  // was held twice.
  EXPECT_EQ(held.size(), screen->data().size()) << "a notification arrived twice";
  EXPECT_EQ(held.size(), 43u) << "a notification was skipped";
  EXPECT_FALSE(held.count(first));
  EXPECT_FALSE(held.count(fifth));
  EXPECT_FALSE(showsInfiniteScrolling(*screen->tableView()));
}

TEST_F(LXNotificationListViewControllerTest, MarkAllFromThePhoneSheetWaitsForTheSheetToLeave) {
  server->addNotifications(kReader, 3);
  show();
  screen->manageButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  settle();
  ASSERT_TRUE(screen->actionSheet());
  screen->actionSheet()->markAllAsReadButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  settle();
  // Nothing is sent while the sheet is still leaving. The request goes out only after the clock
  // has moved on.
  EXPECT_EQ(requestsTo("PUT", "notifications/read_all"), 0u);
  advance(1.0);
  ASSERT_TRUE(pumpMainUntil([&] { return requestsTo("PUT", "notifications/read_all") == 1; }));
  ASSERT_TRUE(pumpMainUntil([&] { return screen->data()[2]->hasRead; }));
  for (const auto& notification : screen->data()) EXPECT_TRUE(notification->hasRead);
}

class LXNotificationListViewControllerTabletTest : public LXNotificationListViewControllerTest {
 protected:
  void SetUp() override {
    LXNotificationListViewControllerTest::SetUp();
    // The base fixture's window was created before the tablet profile below took effect, so a new
    // one is needed for the screen to appear in a tablet window.
    screenWindow = UIWindow::create();
  }
  // Being a member, the profile is in force before SetUp runs and lasts until after TearDown.
  ScopedDeviceProfile tablet{"ipad"};
};

TEST_F(LXNotificationListViewControllerTabletTest, MarkAllFromThePopoverIsSentAtOnce) {
  server->addNotifications(kReader, 1);
  show();
  screen->manageButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  settle();
  ASSERT_TRUE(screen->popover());
  EXPECT_TRUE(screen->popover()->isPopoverVisible());
  const LXLayoutConstants& constants = lx_currentLayoutConstants();
  // The popover is 300 wide and just high enough for one large button with an inset above and
  // below.
  EXPECT_EQ(screen->popover()->popoverContentSize(),
            (CGSize{300, 2 * constants.defaultContentInset() + constants.buttonLengthLarge()}));
  auto content = std::dynamic_pointer_cast<LXManageNotificationPopover>(screen->popover()->contentViewController());
  ASSERT_TRUE(content);
  content->markAllAsReadButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  // Unlike with the sheet on the phone, the clock is not advanced before the request is expected.
  ASSERT_TRUE(pumpMainUntil([&] { return requestsTo("PUT", "notifications/read_all") == 1; }));
  EXPECT_FALSE(screen->popover()->isPopoverVisible());
}

TEST(LXSimpleNotificationCellTest, AOneLineRowIsAtLeastTheMinimumLineHigh) {
  ScopedDeviceProfile small{"iphone-4"};
  LXMyNotification notification;
  notification.content = "One line";
  const double height = LXSimpleNotificationCell::heightForNotification(notification, 320);
  // The floor is a line of 20 plus the inset above and below it, even if the font's own line is
  // lower.
  EXPECT_GE(height, 20 + 2 * lx_currentLayoutConstants().defaultContentInset());
  notification.content.clear();
  // A thousand characters cannot fit on one line at a width of 320, so the height has to grow with
  // the wrapped text.
  for (int word = 0; word < 200; ++word) notification.content += "word ";
  EXPECT_GT(LXSimpleNotificationCell::heightForNotification(notification, 320), height);
}

}  // namespace
