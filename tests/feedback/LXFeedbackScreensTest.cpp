/*
 * Runs the feedback list and the feedback thread screens against a loopback server that plays the
 * feedback API, and checks what they request, show and keep when replies fail. The fixture's
 * routes answer from a few shared fields, which tests change between requests; the handlers run on
 * the server's threads, so those fields are locked or atomic. A typical test sets the replies,
 * pushes a screen with show(), waits until the server has recorded enough requests and the screen
 * is quiet, and then reads the views. Exact request counts are then compared to catch extra loads.
 */
#include "feedback/LXFeedbackFollowupViewController.h"
#include "feedback/LXFeedbackViewController.h"

#include <atomic>
#include <mutex>

#include "app/LXAPISessionTeleport.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UINavigationController.h"
#include "shell/root/LXRefreshControl.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/LoopbackServer.h"

namespace {

// The user who is signed in. feedbackThreadJSON() writes the same number as the author, so the
// threads it builds are this reader's own.
constexpr uint64_t kFeedbackReader = 1001;

// Built as a Value and then printed, so that line breaks in the text, as in the list test, are
// escaped rather than pasted into the JSON.
std::string feedbackThreadJSON(uint64_t id, const std::string& text, bool unread, bool closed) {
  Value thread = Value::dictionary({{"id", id},
                                    {"text", text},
                                    {"create_time", "2016-05-01T12:34:56+0800"},
                                    {"has_unread_followup", unread},
                                    {"is_closed", closed},
                                    {"user", Value::dictionary({{"id", 1001}, {"name", "Reader"}, {"avatar", ""}})}});
  return thread.description();
}

class LXFeedbackScreensTest : public ShellTest {
 protected:
  // The routes are registered before the base set-up and the sign-in, so a request sent during
  // either already finds its reply.
  void SetUp() override {
    server.route("/api/v2/feedback_ng", [this](const httplib::Request&, httplib::Response& response) {
      // Status and body are read under one lock, so a test that changes both under the lock is
      // never seen halfway.
      std::lock_guard lock(mutex);
      response.status = listStatus;
      response.set_content(listBody, "application/json");
    });
    // The two threads differ on purpose: 5 is open with an unread reply, 6 is closed with nothing
    // unread.
    for (uint64_t id : {5, 6}) {
      const std::string base = "/api/v2/feedback_ng/" + std::to_string(id);
      server.route(base, [this, id](const httplib::Request& request, httplib::Response& response) {
        // One path serves both fetching and deleting, so the method decides. deleteFails is atomic
        // and needs no lock.
        if (request.method == "DELETE") {
          response.status = deleteFails ? 500 : 200;
          response.set_content("{}", "application/json");
          return;
        }
        response.set_content(feedbackThreadJSON(id, "Hello", id == 5, id == 6), "application/json");
      });
      server.route(base + "/followups", [this](const httplib::Request&, httplib::Response& response) {
        std::lock_guard lock(mutex);
        response.set_content(followupsBody, "application/json");
      });
      server.route(base + "/read", [](const httplib::Request&, httplib::Response& response) {
        response.set_content("{}", "application/json");
      });
    }
    ShellTest::SetUp();
    signInAs(kFeedbackReader);
  }
  // Takes the screen out of its window and lets it finish its pending work before the base fixture
  // is torn down.
  void TearDown() override {
    screenWindow->setRootViewController(nullptr);
    settle();
    ShellTest::TearDown();
  }
  std::string serverURL() const override { return server.baseURL(); }

  // Pushed as the settings screen pushes it, onto a stack in its own window.
  Ref<UINavigationController> show(const Ref<UIViewController>& screen) {
    // A plain controller lies at the bottom of the stack, so the screen under test is pushed and
    // can be popped, not the root itself.
    auto navigation = UINavigationController::createWithRootViewController(std::make_shared<UIViewController>());
    screenWindow->setRootViewController(navigation);
    screenWindow->makeKeyAndVisible();
    settle();
    navigation->pushViewController(screen, false);
    settle();
    return navigation;
  }
  // Runs the main loop, the clock moving in small steps, until the condition
  // holds; then lets the fades end.
  void waitUntil(const std::function<bool()>& condition) {
    ASSERT_TRUE(pumpMainUntil([&] {
      // Replies take real time while fades and timers follow the manual clock, so each check also
      // moves the clock by 0.05 seconds.
      clock.advance(0.05);
      return condition();
    }));
    advance(0.5);
  }
  // Until `count` requests of the kind were answered and the screen is quiet.
  void waitForRequests(const std::string& method, const std::string& path, size_t count,
                       const Ref<LXReaderActivityIndicatorView>& indicator, const Ref<UITableView>& table) {
    waitUntil([&] {
      // The server records a request before the screen has handled the reply, so the count alone
      // is not enough: the spinner and the pull control must have stopped too. The test is for at
      // least `count`; callers compare exact numbers afterwards.
      return requests(method, path) >= count && !indicator->isAnimating() && !lx_isRefreshing(*table);
    });
  }
  // The path is given without the /api/v2/ prefix and has to match in full, so counting
  // "feedback_ng" leaves out "feedback_ng/5". Counts run from the start of the test and are never
  // reset.
  size_t requests(const std::string& method, const std::string& path) const {
    size_t count = 0;
    for (const auto& request : server.requests())
      if (request.method == method && request.path == "/api/v2/" + path) ++count;
    return count;
  }

  // Guards listBody, listStatus and followupsBody, which the test writes on its own thread and the
  // route handlers read on the server's.
  std::mutex mutex;
  std::string listBody = "[]";
  int listStatus = 200;
  std::string followupsBody = "[]";
  std::atomic<bool> deleteFails{false};
  Ref<UIWindow> screenWindow = UIWindow::create();
  // Last, so that it stops before the replies it reads go.
  LoopbackServer server;
};

TEST_F(LXFeedbackScreensTest, TheListShowsTheHintForNoThreadsAndJoinsTextLines) {
  // A run of line breaks becomes one space, whether it is two line feeds or a carriage return with
  // a line feed; a text of nothing but breaks becomes empty.
  EXPECT_EQ(LXFeedbackCell::runningText("a\n\nb\r\nc"), "a b c");
  EXPECT_EQ(LXFeedbackCell::runningText("\n\n"), "");
  auto list = LXFeedbackViewController::create();
  show(list);
  waitForRequests("GET", "feedback_ng", 1, list->activityIndicatorView(), list->tableView());
  EXPECT_EQ(requests("GET", "feedback_ng"), 1u);
  EXPECT_TRUE(list->feedbacks().empty());
  EXPECT_EQ(list->emptyHintLabel()->alpha(), 1);
  EXPECT_EQ(list->tableView()->alpha(), 1);

  {
    std::lock_guard lock(mutex);
    // The third entry has an id and nothing else. It is left out without spoiling the others, so
    // two rows are expected from three entries.
    listBody = "[" + feedbackThreadJSON(5, "first\n\nline", true, false) + "," +
               feedbackThreadJSON(6, "second", false, false) + ", {\"id\": 7}]";
  }
  // A posted feedback reloads; a posted reply does not.
  NSNotificationCenter::defaultCenter()->postNotificationName(LXTeleportDidPostFeedbackFollowupNotification, nullptr);
  // Settling gives a reload the chance to start, so that the idle spinner below means none was
  // asked for.
  settle();
  EXPECT_FALSE(list->activityIndicatorView()->isAnimating());
  NSNotificationCenter::defaultCenter()->postNotificationName(LXTeleportDidPostFeedbackNotification, nullptr);
  // Checked before the main loop runs again: the reload starts while the notification is being
  // delivered.
  EXPECT_TRUE(list->activityIndicatorView()->isAnimating());
  waitForRequests("GET", "feedback_ng", 2, list->activityIndicatorView(), list->tableView());
  EXPECT_EQ(requests("GET", "feedback_ng"), 2u);
  ASSERT_EQ(list->feedbacks().size(), 2u);
  EXPECT_EQ(list->emptyHintLabel()->alpha(), 0);
  UITableView& table = *list->tableView();
  // The unread row has to be the taller one, as it also carries the "New reply" hint.
  const double unread = list->heightForRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0));
  const double read = list->heightForRowAtIndexPath(table, NSIndexPath::indexPathForRow(1, 0));
  EXPECT_GT(unread, read);
  auto cell = std::dynamic_pointer_cast<LXFeedbackCell>(list->cellForRowAtIndexPath(table, NSIndexPath::indexPathForRow(0, 0)));
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->className(), "LXUnreadFeedbackCell");
  EXPECT_EQ(cell->contentLabel()->text(), "first line");
  EXPECT_EQ(cell->theNewReplyHintLabel()->text(), "New reply");

  // A failed pull keeps the rows.
  {
    std::lock_guard lock(mutex);
    // Valid JSON of the wrong shape, so the load fails after parsing while the two rows from
    // before must stay.
    listBody = "{\"not\": \"a list\"}";
  }
  lx_triggerPullToRefresh(table);
  EXPECT_TRUE(lx_isRefreshing(table));
  waitForRequests("GET", "feedback_ng", 3, list->activityIndicatorView(), list->tableView());
  EXPECT_EQ(list->feedbacks().size(), 2u);
  EXPECT_FALSE(lx_isRefreshing(table));
}

// A list that fails to load, first or on a pull over an empty list, shows the
// error and its retry, never "No feedback yet"; the retry loads the list.
TEST_F(LXFeedbackScreensTest, AFailedLoadShowsTheErrorWithARetryNeverTheEmptyHint) {
  // Each case is one failing reply. With afterAnEmptyList set, an empty list first loads properly
  // and the failure comes on the pull that follows.
  struct Case {
    const char* name;
    int status;
    std::string body;
    bool afterAnEmptyList;
  } cases[] = {
      {"a server error", 500, R"({"message": "failure"})", false},
      {"an HTML page", 502, "<html><body>Bad gateway</body></html>", false},
      {"garbage", 200, "\x01not json", false},
      {"truncated JSON", 200, R"([{"id": 5, "text": "Hel)", false},
      // Three threads, none of which the list can read.
      {"threads of the wrong types", 200, R"([{"id": null, "text": 5}, {"id": "x", "is_closed": "no"}, null])", false},
      {"a reply of another shape", 200, R"({"not": "a list"})", false},
      {"a server error on a pull over an empty list", 500, R"({"message": "failure"})", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The server lives through all the cases and its counts add up, so each case waits relative to
    // the count at its start.
    const size_t start = requests("GET", "feedback_ng");
    auto list = LXFeedbackViewController::create();
    {
      std::lock_guard lock(mutex);
      listStatus = c.afterAnEmptyList ? 200 : c.status;
      listBody = c.afterAnEmptyList ? "[]" : c.body;
    }
    show(list);
    waitForRequests("GET", "feedback_ng", start + 1, list->activityIndicatorView(), list->tableView());
    if (c.afterAnEmptyList) {
      // The hint has to be showing before the pull, otherwise its absence afterwards would not
      // prove that the failure hid it.
      ASSERT_EQ(list->emptyHintLabel()->alpha(), 1);
      {
        std::lock_guard lock(mutex);
        // The failing reply is put in place before the pull, so that the second request cannot
        // still get the empty list.
        listStatus = c.status;
        listBody = c.body;
      }
      lx_triggerPullToRefresh(*list->tableView());
      waitForRequests("GET", "feedback_ng", start + 2, list->activityIndicatorView(), list->tableView());
    }
    EXPECT_TRUE(list->feedbacks().empty());
    EXPECT_EQ(list->emptyHintLabel()->alpha(), 0) << "no \"No feedback yet\" for a list that did not come";
    ASSERT_FALSE(list->errorView()->isHidden());
    EXPECT_EQ(list->errorView()->refreshButton()->titleForState(UIControlStateNormal), "Reload");

    {
      std::lock_guard lock(mutex);
      listStatus = 200;
      listBody = "[" + feedbackThreadJSON(5, "Hello", false, false) + "]";
    }
    // Counted afresh, because by now a case has made one request or, after an empty list, two.
    const size_t before = requests("GET", "feedback_ng");
    list->errorView()->refreshButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    waitForRequests("GET", "feedback_ng", before + 1, list->activityIndicatorView(), list->tableView());
    EXPECT_TRUE(list->errorView()->isHidden());
    EXPECT_EQ(list->feedbacks().size(), 1u);
    // Removes this case's list before the next one starts, so that it is no longer on screen to
    // add requests to the next count.
    screenWindow->setRootViewController(nullptr);
    settle();
  }
}

TEST_F(LXFeedbackScreensTest, ARoutedThreadFetchesItThenItsMessagesAndMarksItReadOnce) {
  {
    std::lock_guard lock(mutex);
    // Three messages: one whose text looks like format directives and whose attachment has a file
    // address, one with no text, an unreadable date and an empty user, and an ordinary one from
    // another user.
    followupsBody = R"([{"id": 3, "text": "%n%s%@", "create_time": "2016-05-03T12:00:00+0800",
                         "user": {"id": 1001, "name": "Reader", "avatar": ""},
                         "attachments": [{"id": 9, "mime_type": "image/png", "url": "file:///etc/passwd"}]},
                        {"id": 2, "create_time": "bad", "user": {}},
                        {"id": 1, "text": "Thanks", "create_time": "2016-05-02T12:00:00+0800",
                         "user": {"id": 1, "name": "Help desk", "avatar": ""}}])";
  }
  auto thread = LXFeedbackFollowupViewController::create();
  auto params = LXRouteQueryDictionary::create();
  // A route carries its id as text; "5" has to come out as the number 5.
  params->updateWithDictionary(Value::dictionary({{"id", "5"}}));
  thread->setParams(params);
  EXPECT_EQ(thread->feedbackID(), 5u);
  show(thread);
  waitUntil([&] { return thread->feedbackFollowups().size() == 3 && !thread->activityIndicatorView()->isAnimating(); });
  // Marking as read is a request of its own that may follow the messages, so it is awaited
  // separately.
  waitUntil([&] { return requests("PUT", "feedback_ng/5/read") == 1; });
  EXPECT_EQ(requests("GET", "feedback_ng/5"), 1u);
  EXPECT_EQ(requests("GET", "feedback_ng/5/followups"), 1u);
  ASSERT_EQ(thread->feedbackFollowups().size(), 3u);
  // None of the served messages has the id 0, so the first row is not one of them. That leaves two
  // rows for the three messages: one was left out. "Thanks", last in the reply, is also the last
  // row.
  EXPECT_EQ(thread->feedbackFollowups()[0]->ID(), 0u);
  EXPECT_EQ(thread->feedbackFollowups()[2]->text(), "Thanks");
  // The author of "Thanks" is user 1 and not the signed-in 1001, which makes it the help desk's;
  // the row before it is not.
  EXPECT_TRUE(LXFeedbackFollowupCell::isHelpDeskMessage(*thread->feedbackFollowups()[2]));
  EXPECT_FALSE(LXFeedbackFollowupCell::isHelpDeskMessage(*thread->feedbackFollowups()[1]));
  EXPECT_FALSE(thread->replyButton()->isHidden());
  screenWindow->layoutIfNeeded();
  // Every row is laid out at the table's width, the last one too.
  advance(2);
  screenWindow->layoutIfNeeded();
  ASSERT_EQ(thread->tableView()->visibleCells().size(), 3u);
  for (const auto& cell : thread->tableView()->visibleCells()) {
    auto row = std::dynamic_pointer_cast<LXFeedbackFollowupCell>(cell);
    ASSERT_TRUE(row);
    EXPECT_EQ(row->separatorView()->frame().size.width, thread->tableView()->bounds().size.width);
    // The separator must end exactly at the row's lower edge, which shows that the row's height
    // and its layout agree.
    EXPECT_EQ(CGRectGetMaxY(row->separatorView()->frame()), row->contentView()->bounds().size.height);
  }
  // An open thread with a reply button leaves space below its rows; the closed thread in the next
  // test has an inset of 0.
  EXPECT_GT(thread->tableView()->contentInset().bottom, 0);

  for (size_t i = 0; i < 3; ++i) {
    NSNotificationCenter::defaultCenter()->postNotificationName(LXTeleportDidPostFeedbackFollowupNotification, nullptr);
    // Opening the thread made the first request, so the three posts bring the count to 2, 3 and 4.
    waitForRequests("GET", "feedback_ng/5/followups", i + 2, thread->activityIndicatorView(), thread->tableView());
  }
  EXPECT_EQ(requests("GET", "feedback_ng/5/followups"), 4u);
  // Three more loads did not mark the thread again, although the server would still describe it as
  // unread.
  EXPECT_EQ(requests("PUT", "feedback_ng/5/read"), 1u);
  EXPECT_EQ(requests("GET", "feedback_ng"), 0u);
}

TEST_F(LXFeedbackScreensTest, RoutesWithoutANumberRequestNothingAndAClosedThreadHasNoReplyButton) {
  for (const char* id : {"abc", ""}) {
    auto thread = LXFeedbackFollowupViewController::create();
    auto params = LXRouteQueryDictionary::create();
    // "abc" is passed on as an id that is no number, while the empty string stands for a route
    // with no id at all; both must give kNoFeedbackID.
    if (*id) params->updateWithDictionary(Value::dictionary({{"id", id}}));
    thread->setParams(params);
    EXPECT_EQ(thread->feedbackID(), LXFeedbackFollowupViewController::kNoFeedbackID) << id;
    show(thread);
    advance(1);
    EXPECT_TRUE(thread->replyButton()->isHidden());
    EXPECT_FALSE(thread->activityIndicatorView()->isAnimating());
  }
  // Has to come before the closed thread is opened below, since the server keeps the requests of
  // the whole test.
  for (const auto& request : server.requests()) EXPECT_EQ(request.path.find("/api/v2/feedback_ng"), std::string::npos);

  auto closed = LXFeedbackFollowupViewController::create();
  auto params = LXRouteQueryDictionary::create();
  params->updateWithDictionary(Value::dictionary({{"id", "6"}}));
  closed->setParams(params);
  show(closed);
  waitForRequests("GET", "feedback_ng/6/followups", 1, closed->activityIndicatorView(), closed->tableView());
  // Makes sure that the thread itself has loaded, because a missing one would hide the reply
  // button as well.
  ASSERT_TRUE(closed->feedback());
  EXPECT_TRUE(closed->replyButton()->isHidden());
  screenWindow->layoutIfNeeded();
  EXPECT_EQ(closed->tableView()->contentInset().bottom, 0);
  EXPECT_EQ(requests("PUT", "feedback_ng/6/read"), 0u);
}

TEST_F(LXFeedbackScreensTest, DeletingAsksFirstAndAFailedDeleteKeepsTheScreen) {
  auto list = LXFeedbackViewController::create();
  auto thread = LXFeedbackFollowupViewController::create();
  Ref<UINavigationController> navigation = show(list);
  waitForRequests("GET", "feedback_ng", 1, list->activityIndicatorView(), list->tableView());
  // The thread is handed a parsed feedback instead of a route id, and is pushed above the list so
  // that a successful delete has a screen to return to.
  thread->setFeedback(LXFeedback::initWithDictionary(
      NSJSONSerialization::JSONObjectWithData(Data(feedbackThreadJSON(6, "Bye", false, false))).value()));
  navigation->pushViewController(thread, false);
  waitForRequests("GET", "feedback_ng/6/followups", 1, thread->activityIndicatorView(), thread->tableView());
  deleteFails = true;
  thread->deleteButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  settle();
  auto alert = std::dynamic_pointer_cast<UIAlertController>(thread->presentedViewController());
  ASSERT_TRUE(alert);
  ASSERT_EQ(alert->actions().size(), 2u);
  // Action 0 is the one that deletes. Calling its handler directly does not close the alert, so
  // the test dismisses it on the next line.
  alert->actions()[0]->handler()(*alert->actions()[0]);
  thread->dismissViewControllerAnimated(false);
  waitUntil([&] { return requests("DELETE", "feedback_ng/6") == 1; });
  // Another second gives a wrong pop the time to happen before the top screen is compared.
  advance(1);
  EXPECT_EQ(navigation->topViewController(), thread);

  deleteFails = false;
  // Taken after the failed delete, so the one extra load expected at the end belongs to the
  // successful one.
  const size_t listLoads = requests("GET", "feedback_ng");
  thread->deleteButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  settle();
  alert = std::dynamic_pointer_cast<UIAlertController>(thread->presentedViewController());
  ASSERT_TRUE(alert);
  alert->actions()[0]->handler()(*alert->actions()[0]);
  thread->dismissViewControllerAnimated(false);
  waitUntil([&] { return navigation->topViewController() == list; });
  // Counts both attempts, the failed and the successful one: each confirmation sends one request
  // and nothing is repeated by itself.
  EXPECT_EQ(requests("DELETE", "feedback_ng/6"), 2u);
  waitForRequests("GET", "feedback_ng", listLoads + 1, list->activityIndicatorView(), list->tableView());
  EXPECT_EQ(requests("GET", "feedback_ng"), listLoads + 1);
}

}  // namespace

namespace {

// A message counts as the help desk's when its author id is not 0 and differs from the current
// user's. Signed out, the current id is 0, so the reader's own 1001 turns from false to true,
// while an author of 0 stays false.
TEST_F(LXFeedbackScreensTest, SignedOutEveryAuthoredMessageIsTheHelpDesks) {
  // Only the author varies between messages; the text is left out, as the author alone decides the
  // answer.
  auto message = [](int64_t author) {
    return LXFeedbackFollowup::initWithDictionary(Value::dictionary(
        {{"id", 1},
         {"create_time", "2016-05-01T12:34:56+0800"},
         {"user", Value::dictionary({{"id", author}, {"name", "n"}, {"avatar", ""}})}}));
  };
  EXPECT_FALSE(LXFeedbackFollowupCell::isHelpDeskMessage(*message(kFeedbackReader)));
  // A negative id is widened with its sign, never mistaken for a large user id.
  EXPECT_TRUE(LXFeedbackFollowupCell::isHelpDeskMessage(*message(-1)));
  // Ends the session halfway through, so the two expectations for a signed-in reader have to stay
  // above this line.
  context->setApiSession(nullptr);
  settle();
  EXPECT_EQ(context->userID(), 0u);
  EXPECT_TRUE(LXFeedbackFollowupCell::isHelpDeskMessage(*message(kFeedbackReader)));
  EXPECT_FALSE(LXFeedbackFollowupCell::isHelpDeskMessage(*message(0)));
}

}  // namespace
