/*
 * Runs the subscription updates screen inside the app's root container against a publisher server
 * on loopback, signed in as its reader. SetUp() logs in and waits for the user's own refreshes;
 * show() then clears the request log, pushes the screen and waits for its first page, so the log
 * holds what followed the push. The feed is the server's own 45 items or whatever scriptFeed()
 * queued before show(). Tests compare rows, hint, error view and paging state with the logged
 * requests.
 */
#include "library/LXSubscriptionUpdateViewController.h"

#include "app/LXRouter.h"
#include "app/LXUser.h"
#include "platform/uikit/UIInfiniteScrolling.h"
#include "shell/root/LXCurrentLayoutConstants.h"
#include "shell/root/LXRefreshControl.h"
#include "shell/url/LXURLOpenerNeighbours.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/FailedReplies.h"
#include "tools/publisher/PublisherServer.h"

namespace {

constexpr uint64_t kFeedReaderID = 1001;
const std::string kFeedPath = "/api/v2/feeds";

// Records the chapters the URL opener asks the web reader for.
class FeedChapterRecorder : public LXWebScreenMaker {
 public:
  Ref<UIViewController> compositeWebReader(uint64_t worksID, uint64_t, uint64_t chapterID) override {
    // The middle argument is not recorded. Returning null gives the opener no reader to show.
    opened->push_back(std::to_string(worksID) + "/" + std::to_string(chapterID));
    return nullptr;
  }
  // Shared, so the fixture can read the list without holding the recorder itself.
  std::shared_ptr<std::vector<std::string>> opened = std::make_shared<std::vector<std::string>>();
};

class LXSubscriptionUpdateViewControllerTest : public ShellTest {
 protected:
  void SetUp() override {
    std::string error;
    // serverURL() dereferences the server, so it has to run before the base SetUp(), which may ask
    // for the address.
    server = PublisherServer::start(PublisherServerOptions{}, &error);
    ASSERT_TRUE(server) << error;
    ShellTest::SetUp();
    bool done = false;
    LXUser::loginWithContext(
        context, "reader", "fixture-pass-1", [&] { done = true; }, [&](const Ref<NSError>&) { done = true; });
    ASSERT_TRUE(pumpMainUntil([&] { return done; }));
    // Both login callbacks set done, so a refused login ends the wait at once. This check is what
    // tells the two apart.
    ASSERT_EQ(context->userID(), kFeedReaderID);
    // A refresh still in flight could reach the log after show() clears it and be counted as the
    // screen's own request.
    pumpMainUntil([&] {
      auto user = context->user();
      return !user || user->refreshesInFlight() == 0;
    });
    auto maker = std::make_shared<FeedChapterRecorder>();
    opened = maker->opened;
    // The same recorder is handed out each time, so every chapter lands in the one list that
    // opened points to.
    LXNeighbours::registerClass(LXWebScreenMaker::kClassName, [maker] { return maker; });
    settle();
  }
  void TearDown() override {
    // The screen goes first and the server last, so whatever is still pending during teardown has
    // a server to talk to.
    screen.reset();
    settle();
    ShellTest::TearDown();
    server.reset();
  }
  std::string serverURL() const override { return server->baseURL(); }

  // On the root container's stack; the first page answered.
  void show() {
    server->clearRequests();
    screen = LXSubscriptionUpdateViewController::initWithNibName();
    root->lx_pushViewController(screen, false);
    settle();
    waitForPages(1);
  }
  void waitForPages(size_t count) {
    // The log alone is not enough: the server may have recorded its answer before the screen has
    // taken it in, so the spinners must have stopped too.
    ASSERT_TRUE(pumpMainUntil([&] { return feedTargets().size() >= count && !loading(); }));
    settle();
  }
  bool loading() const {
    // Null when the table has no infinite scrolling view; then only the pull-to-refresh state
    // counts.
    UIInfiniteScrollingView* bottom = infiniteScrollingView(*screen->tableView());
    return lx_isRefreshing(*screen->tableView()) || (bottom && bottom->state() == UIInfiniteScrollingStateLoading);
  }
  // Gives the query strings in the order of the log, such as "start=20". Requests whose status is
  // still 0 are left out.
  std::vector<std::string> feedTargets() const {
    std::vector<std::string> targets;
    for (const auto& request : server->requests())
      if (request.method == "GET" && request.path == kFeedPath && request.status != 0) {
        auto at = request.target.find('?');
        targets.push_back(at == std::string::npos ? "" : request.target.substr(at + 1));
      }
    return targets;
  }
  // The path is compared whole, without its prefix passed in: "feeds/read_all" does not count
  // towards "feeds".
  size_t requestsTo(const std::string& method, const std::string& path) const {
    size_t count = 0;
    for (const auto& request : server->requests())
      if (request.method == method && request.path == "/api/v2/" + path && request.status != 0) ++count;
    return count;
  }
  void scriptFeed(const std::string& body, const std::string& count, int times = 1, int status = 200) {
    PublisherServer::ScriptedReply reply;
    reply.method = "GET";
    reply.path = kFeedPath;
    reply.status = status;
    reply.body = body;
    reply.headers = {{"X-Count", count}};
    reply.count = times;
    server->scriptReply(reply);
  }

  std::unique_ptr<PublisherServer> server;
  Ref<LXSubscriptionUpdateViewController> screen;
  std::shared_ptr<std::vector<std::string>> opened;
};

TEST_F(LXSubscriptionUpdateViewControllerTest, AnEmptyFeedOffersTheStore) {
  scriptFeed("[]", "0");
  show();
  EXPECT_EQ(screen->barTitle().value_or(""), "Updated Subscriptions");
  ASSERT_FALSE(screen->hintLabel()->isHidden());
  ASSERT_FALSE(screen->goToStoreButton()->isHidden());
  screen->view()->layoutIfNeeded();
  const CGRect button = screen->goToStoreButton()->frame();
  EXPECT_EQ(button.size.width, 260);
  EXPECT_EQ(button.size.height, lx_currentLayoutConstants().buttonLengthLarge());
  EXPECT_EQ(CGRectGetMaxY(screen->hintLabel()->frame()) + 25, CGRectGetMinY(button));
  EXPECT_EQ(screen->hintLabel()->text(), "No update");
  // The sheet's "Mark all as read" has nothing to mark.
  screen->manageButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  settle();
  ASSERT_TRUE(screen->actionSheet());
  EXPECT_FALSE(screen->actionSheet()->markAllAsReadButton()->isEnabled());
  screen->actionSheet()->lx_cancelButtonClicked();
  // Gives the sheet time to leave before the store button is touched.
  advance(0.5);
  screen->goToStoreButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  settle();
  EXPECT_EQ(root->selectedViewController(), root->storeNavController());
}

TEST_F(LXSubscriptionUpdateViewControllerTest, AnUnreadRowIsMarkedOnceAndEveryRowOpensItsChapter) {
  show();
  ASSERT_EQ(screen->data().size(), 20u);
  UITableView& table = *screen->tableView();
  const NSIndexPath first = NSIndexPath::indexPathForRow(0, 0);
  // Refers to the row object the screen itself holds, so the check after the tap sees the screen's
  // own change and not a copy.
  const LXUpdatedChapter& item = *screen->data()[0];
  ASSERT_FALSE(item.hasRead);
  const std::string put = "feeds/" + std::to_string(item.id) + "/read";
  // Only unread rows swipe, to one "Mark as read".
  auto actions = screen->editActionsForRowAtIndexPath(table, first);
  ASSERT_EQ(actions.size(), 1u);
  EXPECT_EQ(actions[0]->title(), "Mark as read");
  EXPECT_EQ(screen->editingStyleForRowAtIndexPath(table, first), UITableViewCellEditingStyleDelete);

  screen->didSelectRowAtIndexPath(table, first);
  // Nothing has been pumped since the tap, so the row turns read at once, ahead of the server's
  // answer.
  EXPECT_TRUE(item.hasRead);
  ASSERT_TRUE(pumpMainUntil([&] { return requestsTo("PUT", put) == 1; }));
  // The mark's answer reloads the unread counts.
  ASSERT_TRUE(pumpMainUntil([&] { return requestsTo("GET", "people/unread") == 1; }));
  // Read now: no swipe, no second PUT, the chapter opens again.
  EXPECT_TRUE(screen->editActionsForRowAtIndexPath(table, first).empty());
  EXPECT_EQ(screen->editingStyleForRowAtIndexPath(table, first), UITableViewCellEditingStyleNone);
  screen->didSelectRowAtIndexPath(table, first);
  settle();
  EXPECT_EQ(requestsTo("PUT", put), 1u);
  const std::string chapter = std::to_string(item.payload->worksId) + "/" + std::to_string(item.payload->chapterId);
  EXPECT_EQ(*opened, (std::vector<std::string>{chapter, chapter}));
  // A row the server sent read asks nothing.
  const NSIndexPath read = NSIndexPath::indexPathForRow(15, 0);
  ASSERT_TRUE(screen->data()[15]->hasRead);
  EXPECT_TRUE(screen->editActionsForRowAtIndexPath(table, read).empty());
  // Counts requests of every kind, so an unread-count reload would be noticed as well as a PUT.
  const size_t puts = server->requests().size();
  screen->didSelectRowAtIndexPath(table, read);
  settle();
  EXPECT_EQ(server->requests().size(), puts);
  // The third opening: a read row sends no request but still leads to its chapter.
  EXPECT_EQ(opened->size(), 3u);
}

TEST_F(LXSubscriptionUpdateViewControllerTest, PagesUntilTheCountAndAPullScrollsOnAgain) {
  show();
  EXPECT_EQ(feedTargets(), std::vector<std::string>{"start=0"});
  EXPECT_TRUE(showsInfiniteScrolling(*screen->tableView()));
  screen->lx_loadMoreSubscriptions(false);
  // A second ask while the first is on its way would fetch the same page.
  screen->lx_loadMoreSubscriptions(false);
  ASSERT_TRUE(pumpMainUntil([&] { return screen->data().size() == 40; }));
  screen->lx_loadMoreSubscriptions(false);
  ASSERT_TRUE(pumpMainUntil([&] { return screen->data().size() == 45; }));
  settle();
  // A second ask that was not dropped would show here as another "start=20".
  EXPECT_EQ(feedTargets(), (std::vector<std::string>{"start=0", "start=20", "start=40"}));
  EXPECT_EQ(screen->data().size(), 45u);
  // 20, 20 and 5 rows reach the count of 45, and with nothing left to fetch the scrolling view
  // goes.
  EXPECT_FALSE(showsInfiniteScrolling(*screen->tableView()));
  // A reload of 20 of 45 leaves more to scroll to.
  screen->lx_reloadSubscriptions();
  // A reload replaces the list instead of adding to it, so 45 rows fall back to 20.
  ASSERT_TRUE(pumpMainUntil([&] { return screen->data().size() == 20; }));
  settle();
  EXPECT_EQ(screen->data().size(), 20u);
  EXPECT_TRUE(showsInfiniteScrolling(*screen->tableView()));
}

TEST_F(LXSubscriptionUpdateViewControllerTest, ALoadMoreAnsweredAfterAPullIsDropped) {
  show();
  // Both on their way at once: whichever answers first, the older list's page is not appended.
  screen->lx_loadMoreSubscriptions(false);
  screen->lx_reloadSubscriptions();
  waitForPages(3);
  ASSERT_TRUE(pumpMainUntil([&] { return feedTargets().size() == 3; }));
  settle();
  // Appending the late page would give 40 rows. The table is asked as well, since its row count
  // must stay in step with the data.
  EXPECT_EQ(screen->data().size(), 20u);
  EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 20);
}

TEST_F(LXSubscriptionUpdateViewControllerTest, MarkAllMarksTheLoadedRowsAndTellsTheServer) {
  show();
  screen->manageSubscriptionActionSheetMarkAllAsReadButtonTouched();
  // The rows are marked before the server has answered. A single request then covers the whole
  // feed, not one for each row.
  for (const auto& item : screen->data()) EXPECT_TRUE(item->hasRead);
  ASSERT_TRUE(pumpMainUntil([&] { return requestsTo("PUT", "feeds/read_all") == 1; }));
}

// How the first load fails, a test each: each opens the screen afresh.
class LXSubscriptionUpdateFailedLoadTest : public LXSubscriptionUpdateViewControllerTest,
                                           public ::testing::WithParamInterface<FailedReply> {};

// A first load that fails, however it fails, shows the error and its retry,
// never "No update"; the retry loads the list.
TEST_P(LXSubscriptionUpdateFailedLoadTest, ShowsTheErrorWithARetryNeverTheEmptyState) {
  // The failed reply carries a count of 0, which by itself would look like an empty feed. The
  // screen has to go by the failure, not by the count.
  scriptFeed(GetParam().body, "0", 1, GetParam().status);
  show();
  EXPECT_TRUE(screen->data().empty());
  EXPECT_TRUE(screen->hintLabel()->isHidden()) << "no \"No update\" for a list that never came";
  EXPECT_TRUE(screen->goToStoreButton()->isHidden());
  ASSERT_FALSE(screen->errorView()->isHidden());
  EXPECT_EQ(screen->errorView()->refreshButton()->titleForState(UIControlStateNormal), "Reload");

  // Without the script the retry gets the server's own feed. With the log emptied, waitForPages(1)
  // waits for the retry and is not satisfied by the failed load.
  server->clearScripts();
  server->clearRequests();
  screen->errorView()->refreshButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  waitForPages(1);
  EXPECT_TRUE(screen->errorView()->isHidden());
  EXPECT_FALSE(screen->data().empty()) << "the reader's feed";
}

// These bodies arrive with status 200, so the status alone cannot reveal the failure; the content
// has to.
INSTANTIATE_TEST_SUITE_P(AFailedLoad, LXSubscriptionUpdateFailedLoadTest,
                         ::testing::ValuesIn(failedReplies({
                             {"truncated JSON", 200, R"([{"id": 3, "desc": "A ch)"},
                             // The server holds the reader's feed, but none of these rows can be read.
                             {"rows of the wrong types", 200, R"([{"id": "three", "desc": 5}, null, 7])"},
                             {"a reply of another shape", 200, R"({"id": 5})"},
                         })),
                         failedReplyTestName);

// Replies a server should never give: no crash, no endless paging, text shown as text.
TEST_F(LXSubscriptionUpdateViewControllerTest, HostileRepliesEndQuietly) {
  struct Case {
    std::string count;
    std::string body;
    size_t rows;
    bool unreadable = false;  // the list failed to load: its error shows, not its empty state
  };
  const std::string element =
      R"({"id": 3, "title": "%@%n", "desc": "%s", "cover": "file:///etc/passwd", "has_read": false,
          "publish_time": "not a time", "payload": {"price": 1, "chapter_id": 2, "works_id": 5, "works_title": "%@"}})";
  // The first three counts are not a number, a negative one and one too large for 64 bits. The
  // readable row must show all the same.
  const Case cases[] = {
      {"abc", "[" + element + "]", 1},
      {"-5", "[" + element + "]", 1},
      {"99999999999999999999", "[" + element + "]", 1},
      // Elements the list cannot read refuse the page rather than shorten it.
      {"3", "[" + element + ", 7, {\"id\": \"x\"}]", 0, true},
      {"3", R"({"id": 5})", 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.count + " " + c.body);
    scriptFeed(c.body, c.count);
    // Scripts are used in the order they were queued: one reply with the case's body, then up to
    // 50 empty pages. The server's own feed stays out of it, and endless paging would show in the
    // log.
    scriptFeed("[]", c.count, 50);
    show();
    // A short list asks for more at once: a page that brings nothing ends
    // the paging, whatever the count says.
    screen->lx_loadMoreSubscriptions(false);
    ASSERT_TRUE(pumpMainUntil([&] { return !showsInfiniteScrolling(*screen->tableView()); }));
    settle();
    // The reload, the list's own ask for more and ours, and nothing after.
    EXPECT_LE(feedTargets().size(), 3u);
    // A further second on the clock gives a delayed ask the chance to appear before the log is
    // counted again.
    advance(1);
    EXPECT_LE(feedTargets().size(), 3u);
    EXPECT_EQ(screen->data().size(), c.rows);
    server->clearScripts();
    EXPECT_FALSE(showsInfiniteScrolling(*screen->tableView()));
    if (c.rows) {
      screen->view()->layoutIfNeeded();
      auto* cell = dynamic_cast<LXChapterUpdateNotificationCell*>(
          screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(0, 0)));
      ASSERT_TRUE(cell);
      // Used as a format string, this title would call for arguments nobody passed. The label must
      // show its characters unchanged.
      EXPECT_EQ(cell->chapterTitleLabel()->text(), "%@%n");
      EXPECT_EQ(cell->infoLabel()->text(), " from “%@”");
    }
    // Each case here either has a row or is unreadable, so the "No update" hint stays hidden
    // throughout and the error shows for the unreadable ones alone.
    EXPECT_EQ(screen->hintLabel()->isHidden(), c.rows != 0 || c.unreadable);
    EXPECT_EQ(screen->errorView()->isHidden(), !c.unreadable);
    // A fresh root container for the next case, so its screen is not pushed on top of this one.
    makeRoot();
    screen.reset();
    settle();
  }
}

TEST_F(LXSubscriptionUpdateViewControllerTest, TheSheetHoldsTwoButtonsOverCancel) {
  for (const auto& [device, height] : {std::pair{"iphone-4", 161.0}, std::pair{"iphone-4.7", 173.0}}) {
    // Lasts for one pass of the loop, so the screen shown below is back on the fixture's own
    // device.
    ScopedDeviceProfile profile{device};
    EXPECT_EQ(LXManageSubscriptionActionSheet::sheetHeight(), height) << device;
  }
  show();
  screen->manageButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  settle();
  ASSERT_TRUE(screen->actionSheet());
  EXPECT_TRUE(screen->actionSheet()->markAllAsReadButton()->isEnabled());
}

class LXSubscriptionUpdateViewControllerTabletTest : public LXSubscriptionUpdateViewControllerTest {
 protected:
  // Built with the fixture, before SetUp() runs, so the login and the push already happen on a
  // tablet.
  ScopedDeviceProfile tablet{"ipad"};
};

TEST_F(LXSubscriptionUpdateViewControllerTabletTest, ThePopoverSitsOnTheManageButtonAndMarksAllAtOnce) {
  scriptFeed("[]", "0");
  show();
  screen->manageButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  settle();
  ASSERT_TRUE(screen->popover());
  EXPECT_TRUE(screen->popover()->isPopoverVisible());
  EXPECT_EQ(screen->popover()->popoverContentSize(), (CGSize{300, 122}));
  CGRect rect;
  Ref<UIView> in;
  // Asks the screen for its anchor directly; rect and in are filled by the call.
  screen->popoverControllerWillRepositionPopoverToRect(rect, in);
  EXPECT_EQ(in, screen->bar());
  // The button's frame is in its superview's coordinates while the anchor is given in the bar's,
  // hence the conversion.
  EXPECT_EQ(rect, screen->manageButton()->superview()->convertRectToView(screen->manageButton()->frame(), in.get()));
  auto content = std::dynamic_pointer_cast<LXManageSubscriptionPopover>(screen->popover()->contentViewController());
  ASSERT_TRUE(content);
  // Enabled even with nothing listed: the server marks what the screen has not loaded.
  EXPECT_TRUE(content->markAllAsReadButton()->isEnabled());
  content->markAllAsReadButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_TRUE(pumpMainUntil([&] { return requestsTo("PUT", "feeds/read_all") == 1; }));
  EXPECT_FALSE(screen->popover()->isPopoverVisible());
}

}  // namespace
