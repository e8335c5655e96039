/*
 * Drives the screen that lists a works' reviews, opened by its route, and checks its requests, its
 * evaluated scripts and the page's DOM. The screen makes two independent requests, one for the
 * reader's own review and one for the first page of the list, and its loading view stays until
 * both are answered. Tests script the server's replies before the load they should affect, then
 * wait for the loading view to go or the error view to come. Later changes reach the screen as
 * further pages or as notifications of added and removed reviews, and each is followed by a pump
 * before the page is examined.
 */
#include "notes/review/LXReviewListViewController.h"

#include "app/LXAPISession.h"
#include "app/LXAPISessionTeleport.h"
#include "net/shared/HVKJSONSerialization.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIInfiniteScrolling.h"
#include "tests/notes/display/ReviewScreenTest.h"
#include "tests/support/FailedReplies.h"
#include "ui/controls/LXIconButton.h"
#include "web/base/LXWebErrorView.h"
#include "web/base/LXNumberValue.h"

namespace {

class LXReviewListViewControllerTest : public ReviewScreenTest {
 protected:
  // The default is works 1 with a title in the route, which spares the screen the fetch of the
  // name.
  Ref<LXReviewListViewController> showList(const std::string& query = "worksID=1&title=Sample") {
    return show<LXReviewListViewController>("qor:///review_list/?" + query);
  }
  // The loading view leaves once both the own review and the first page are in, so after this wait
  // a test can rely on either.
  static bool loadingViewGone(LXReviewListViewController& screen) {
    return pumpMainUntil([&] { return !screen.webView()->isLoading(); }, kLoadCapSeconds);
  }
  // Paging counts as off when there is no scroll view yet.
  static bool pagingOn(LXReviewListViewController& screen) {
    auto scrollView = screen.webView()->scrollView();
    return scrollView && showsInfiniteScrolling(*scrollView);
  }
  // Counts only inside #reviews; the own review sits in #mine and is left out. A result that is no
  // number makes stoul throw, which fails the test.
  static size_t reviewsShown(LXReviewListViewController& screen) {
    return std::stoul(page(screen, "String(document.querySelectorAll('#reviews .review').length)"));
  }
  // Waits for the next page the scroll asks for.
  void loadNextPage(LXReviewListViewController& screen, uint64_t offsetAfter) {
    // Calls the loader directly instead of scrolling. ASSERT needs a function that returns void,
    // and a failure leaves only this helper, so the calling test goes on.
    screen.lx_loadReviewList();
    ASSERT_TRUE(pumpMainUntil([&] { return screen.startOffsetOfReviews() == offsetAfter; }, kLoadCapSeconds));
    pumpMainUntilIdle();
  }
  // Posts without a sender, then pumps so that scripts the notification sets off are evaluated
  // before the caller looks.
  void post(const char* name, Value userInfo) {
    NSNotificationCenter::defaultCenter()->postNotification(NSNotification::create(name, nullptr, std::move(userInfo)));
    pumpMainUntilIdle();
  }
};

TEST_F(LXReviewListViewControllerTest, WithoutAnOwnReviewTheLinkToWriteOneShowsAndTheLoadingViewLeaves) {
  auto screen = showList();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(loadingViewGone(*screen));
  EXPECT_TRUE(screen->myReviewLoaded());
  EXPECT_TRUE(screen->firstReviewPageLoaded());
  const auto& scripts = screen->evaluatedScripts();
  ASSERT_GE(scripts.size(), 3u);
  EXPECT_EQ(scripts[0],
            "window.review_uri = 'qor://modal/review/?style=0&title=Sample&worksID=1&id=review_id';"
            "window.add_review_uri = 'qor://modal/review/add/?theme=0&worksID=1';window.theme = 'light';");
  // The two replies may come in either order, so the script for the empty own review has no fixed
  // place and the whole list is searched.
  bool sawEmptyOwnReview = false;
  for (const auto& script : scripts) sawEmptyOwnReview |= script == "renderMyReview('[]');";
  EXPECT_TRUE(sawEmptyOwnReview);
  ASSERT_TRUE(waitForPage(*screen, "document.querySelector('#mine a.review-add').getAttribute('href')",
                          "qor://modal/review/add/?theme=0&worksID=1"));
  EXPECT_EQ(reviewsShown(*screen), 20u);
  // The first page by score: the five-star reviews lead.
  EXPECT_EQ(page(*screen, "document.querySelector('#reviews .review-stars').textContent"), "\u2605\u2605\u2605\u2605\u2605");
  // The page puts the review's id in place of "review_id" in the link template from the globals,
  // here 5 for the first review.
  EXPECT_EQ(page(*screen, "document.querySelector('#reviews .review').getAttribute('href')"),
            "qor://modal/review/?style=0&title=Sample&worksID=1&id=5");
  auto lists = server->requests();
  // The question mark in the pattern keeps "/api/v2/reviews/mine" out of the count. The request
  // names an order but no limit, so the page size of 20 is the server's, and a total of one shows
  // that the second page isn't fetched unasked.
  size_t listRequests = 0;
  for (const auto& request : lists)
    if (request.target.find("/api/v2/reviews?") == 0) {
      ++listRequests;
      EXPECT_NE(request.target.find("order=score"), std::string::npos) << request.target;
      EXPECT_EQ(request.target.find("limit="), std::string::npos) << request.target;
    }
  EXPECT_EQ(listRequests, 1u);
}

TEST_F(LXReviewListViewControllerTest, ThePagesGoOnWhileTheServerCountsMore) {
  auto screen = showList();
  ASSERT_TRUE(loadingViewGone(*screen));
  // The works has 45 reviews. The offset grows by what came, 20, 40, then 45, and paging stays on
  // while it is below the total.
  EXPECT_EQ(screen->startOffsetOfReviews(), 20u);
  EXPECT_TRUE(pagingOn(*screen));
  loadNextPage(*screen, 40);
  EXPECT_TRUE(pagingOn(*screen));
  loadNextPage(*screen, 45);
  EXPECT_FALSE(pagingOn(*screen));
  EXPECT_EQ(reviewsShown(*screen), 45u);
  // Later pages are added to the list in the page rather than rendered anew, so the 45 reviews
  // counted above are all three pages together.
  EXPECT_EQ(screen->evaluatedScripts().back().rfind("appendReviews('", 0), 0u);
}

TEST_F(LXReviewListViewControllerTest, AReplyWithoutACountEndsPagingAfterOnePage) {
  // The scripted reply sets no count header, so the screen has no total to compare with. It shows
  // the one review, moves the offset to 1 and asks for nothing more.
  PublisherServer::ScriptedReply reply;
  reply.method = "GET";
  reply.path = "/api/v2/reviews";
  reply.body = R"([{"id":3,"content":"Only one","rating":4,"author":{"id":9,"name":"Nine"}}])";
  server->scriptReply(reply);
  auto screen = showList();
  ASSERT_TRUE(loadingViewGone(*screen));
  EXPECT_EQ(screen->startOffsetOfReviews(), 1u);
  EXPECT_FALSE(pagingOn(*screen));
}

TEST_F(LXReviewListViewControllerTest, TheFirstPageBeforeTheOwnReviewKeepsTheLoadingView) {
  // The page is loaded once first, so that the replies of the reload meet a ready page.
  auto screen = showList();
  ASSERT_TRUE(loadingViewGone(*screen));
  // A 404 means that the reader has no review of this works, which is an ordinary answer: the own
  // place is rendered empty. Other failures, such as a 500, lead to the error view.
  PublisherServer::ScriptedReply late;
  late.method = "GET";
  late.path = "/api/v2/reviews/mine";
  late.status = 404;
  late.body = "{}";
  // Long enough for the first page to come first on a loaded machine too.
  late.delaySeconds = 6;
  server->scriptReply(late);
  screen->reloadData();
  // The reload resets both flags at once, before any reply, so the waits below can't be met by the
  // state of the first load.
  EXPECT_FALSE(screen->myReviewLoaded());
  EXPECT_FALSE(screen->firstReviewPageLoaded());
  ASSERT_TRUE(pumpMainUntil([&] { return screen->firstReviewPageLoaded(); }, kLoadCapSeconds));
  EXPECT_FALSE(screen->myReviewLoaded());
  EXPECT_TRUE(screen->webView()->isLoading()) << "the own review is still on its way";
  ASSERT_TRUE(loadingViewGone(*screen));
  EXPECT_TRUE(screen->myReviewLoaded());
  // The own review was answered last, so its script is the last one evaluated.
  EXPECT_EQ(screen->evaluatedScripts().back(), "renderMyReview('[]');");
}

TEST_F(LXReviewListViewControllerTest, AFailedOwnReviewShowsTheErrorViewAndLaterRepliesAreDropped) {
  auto screen = showList();
  ASSERT_TRUE(loadingViewGone(*screen));
  // This time the own review fails with a 500 and no delay, while the list's reply is held back
  // for a second, so the error comes first.
  PublisherServer::ScriptedReply failed;
  failed.method = "GET";
  failed.path = "/api/v2/reviews/mine";
  failed.status = 500;
  failed.body = "{}";
  server->scriptReply(failed);
  PublisherServer::ScriptedReply late;
  late.method = "GET";
  late.path = "/api/v2/reviews";
  late.body = "[]";
  late.delaySeconds = 1;
  server->scriptReply(late);
  // Taken after the first load is complete, so the difference at the end holds only what the
  // reload evaluated.
  size_t before = screen->evaluatedScripts().size();
  screen->reloadData();
  ASSERT_TRUE(pumpMainUntil([&] { return screen->webView()->isShowingErrorView(); }, kLoadCapSeconds));
  ASSERT_TRUE(pumpMainUntil([&] { return server->requests().back().target.rfind("/api/v2/reviews?", 0) == 0; },
                            kLoadCapSeconds));
  pumpMainUntil([] { return false; }, 0.5);
  // Only the reload's globals went to the page.
  EXPECT_EQ(screen->evaluatedScripts().size(), before + 1);
}

TEST_F(LXReviewListViewControllerTest, AHugeListReplyEndsInTheErrorView) {
  // 200,000 reviews: no page of a real list comes near, and reading them in would keep the screen busy.
  std::string body = "[";
  // Each row is close to 100 bytes, so the body comes to nearly 20 million. The comma goes before
  // each row but the first, which keeps the array valid JSON: the reply can fail only for its
  // length.
  for (int id = 1; id <= 200000; ++id) {
    if (id > 1) body += ',';
    body += R"({"id":)" + std::to_string(id) +
            R"(,"content":"A review of a few words","rating":5,"author":{"id":1001,"name":"reader"}})";
  }
  body += "]";
  // Guards the test's premise: should the limit be raised above this body, the test stops here
  // instead of failing later for an unclear reason. It has to stand before the body is moved into
  // the reply.
  ASSERT_GT(body.size(), LXAPISession::kMaximumReplyLength);
  PublisherServer::ScriptedReply huge;
  huge.method = "GET";
  huge.path = "/api/v2/reviews";
  huge.body = std::move(body);
  server->scriptReply(huge);
  auto screen = showList();
  ASSERT_TRUE(pumpMainUntil([&] { return screen->webView()->isShowingErrorView(); }, kLoadCapSeconds));
  EXPECT_FALSE(screen->firstReviewPageLoaded());
}

// How the first review page fails, a test each: each opens the screen afresh.
class LXReviewListFailedPageTest : public LXReviewListViewControllerTest,
                                   public ::testing::WithParamInterface<FailedReply> {};

// A review page that fails to come, however it fails, shows the error view
// with its refresh button, never an empty list; the refresh, once the server
// is well, shows the reviews.
TEST_P(LXReviewListFailedPageTest, ShowsTheErrorWithARetry) {
  // Some cases want the failure to follow a good reply. A first screen is then opened and loaded
  // in full, so that a page of reviews has already been received when the failing request goes
  // out.
  if (GetParam().afterAGoodReply) {
    auto first = showList();
    ASSERT_TRUE(first && pumpMainUntil([&] { return first->firstReviewPageLoaded(); }, kLoadCapSeconds));
    ASSERT_TRUE(loadingViewGone(*first));
    ASSERT_EQ(reviewsShown(*first), 20u);
  }
  PublisherServer::ScriptedReply reply;
  reply.method = "GET";
  reply.path = "/api/v2/reviews";
  reply.status = GetParam().status;
  reply.body = GetParam().body;
  // The count is sent with the failing replies as well, so a plausible total in the header must
  // not make the screen take a bad body for a page.
  reply.headers = {{"X-Count", "45"}};
  server->scriptReply(reply);
  auto screen = showList();
  ASSERT_TRUE(screen);
  ASSERT_TRUE(pumpMainUntil([&] { return screen->webView()->isShowingErrorView(); }, kLoadCapSeconds));
  EXPECT_FALSE(screen->firstReviewPageLoaded());
  const Ref<LXWebErrorView>& error = screen->webView()->defaultErrorView();
  ASSERT_FALSE(error->refreshButton()->isHidden()) << "the only way back must not be leaving the screen";

  // Removes the scripted failure before the retry; otherwise the refresh could meet the same reply
  // again.
  server->clearScripts();
  // Sends the button's own action, as a finger lifted inside it would, so the test covers the
  // wiring of the button as well as the reload.
  error->refreshButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_TRUE(pumpMainUntil([&] { return screen->firstReviewPageLoaded(); }, kLoadCapSeconds));
  ASSERT_TRUE(loadingViewGone(*screen));
  EXPECT_FALSE(screen->webView()->isShowingErrorView());
  EXPECT_EQ(reviewsShown(*screen), 20u);
}

// The bodies listed here come with status 200, so only reading them shows the failure: JSON that
// breaks off, an array whose entries are not reviews, and an object where a list belongs.
INSTANTIATE_TEST_SUITE_P(AFailedPage, LXReviewListFailedPageTest,
                         ::testing::ValuesIn(failedReplies({
                             {"truncated JSON", 200, R"([{"id": 3, "content": "Only o)"},
                             {"reviews of the wrong types", 200, R"([null, 3, "a review"])"},
                             {"a reply of another shape", 200, R"({"id": 3})"},
                         })),
                         failedReplyTestName);
// The row passed in is a well-formed review, from which unreadableRows makes its cases. A second
// instantiation of the same test class needs a prefix of its own, or the test names would clash.
INSTANTIATE_TEST_SUITE_P(UnreadableReviews, LXReviewListFailedPageTest,
                         ::testing::ValuesIn(unreadableRows(Value::dictionary(
                             {{"id", 3},
                              {"content", "A review"},
                              {"rating", 4},
                              {"useful_count", 1},
                              {"author", Value::dictionary({{"id", 2003}, {"name", "Reader 3"}})}}))),
                         failedReplyTestName);

TEST_F(LXReviewListViewControllerTest, TheBarTitleIsCutWholeCharactersAtTheDevicesLimit) {
  // The limit is 8 characters on the phone and 20 on the iPad, ellipsis included: "123456789" has
  // 9, so 7 stay and the ellipsis makes 8. A family emoji joined from three counts as one, so with
  // eight letters it makes 9 and keeps six of them. Four flags are 4 characters although they take
  // 16 UTF-16 units, so they stay whole. An empty title leaves out the quotes as well.
  struct Case {
    const char* device;
    std::string title;
    std::string bar;
  } cases[] = {
      {"iphone-4.7", "12345678", "All reviews of “12345678”"},
      {"iphone-4.7", "123456789", "All reviews of “1234567\u2026”"},
      {"iphone-4.7", "\U0001F468\u200D\U0001F469\u200D\U0001F467abcdefgh", "All reviews of “\U0001F468\u200D\U0001F469\u200D\U0001F467abcdef\u2026”"},
      {"iphone-4.7", "\U0001F1E8\U0001F1F3\U0001F1E8\U0001F1F3\U0001F1E8\U0001F1F3\U0001F1E8\U0001F1F3",
       "All reviews of “\U0001F1E8\U0001F1F3\U0001F1E8\U0001F1F3\U0001F1E8\U0001F1F3\U0001F1E8\U0001F1F3”"},
      {"ipad", "12345678901234567890", "All reviews of “12345678901234567890”"},
      {"ipad", "123456789012345678901", "All reviews of “1234567890123456789\u2026”"},
      {"iphone-4.7", "", "All reviews"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device + (" " + c.title));
    // The limit depends on the device, so the profile is set before the title is given to the
    // screen.
    ScopedDeviceProfile device(c.device);
    // The screen is made without being shown; the bar title follows from the setter alone, with no
    // page or request involved.
    auto screen = LXReviewListViewController::initWithNibName();
    screen->setWorksTitle(c.title);
    EXPECT_EQ(screen->barTitle(), c.bar);
    // Only the bar's text is cut. The screen keeps the full title for other uses.
    EXPECT_EQ(screen->worksTitle(), c.title);
  }
}

TEST_F(LXReviewListViewControllerTest, WithoutARouteTitleTheBarFetchesIt) {
  auto screen = showList("worksID=1&style=1");
  // Until the name arrives the bar shows the form for an empty title.
  EXPECT_EQ(screen->barTitle(), "All reviews");
  ASSERT_TRUE(pumpMainUntil([&] { return screen->worksTitle() == "The Harbour and the Garden"; }, kLoadCapSeconds));
  // The fetched name is cut like one from the route: seven characters, "The Har", and the
  // ellipsis.
  EXPECT_EQ(screen->barTitle(), "All reviews of “The Har\u2026”");
  // Style 1 is the dark theme, which calls for light status bar text; the same 1 goes into the
  // links below as style and theme.
  EXPECT_EQ(screen->preferredStatusBarStyle(), UIStatusBarStyleLightContent);
  ASSERT_TRUE(loadingViewGone(*screen));
  // The links were built before the title came.
  EXPECT_EQ(screen->evaluatedScripts()[0],
            "window.review_uri = 'qor://modal/review/?style=1&worksID=1&id=review_id';"
            "window.add_review_uri = 'qor://modal/review/add/?theme=1&worksID=1';window.theme = 'dark';");
}

TEST_F(LXReviewListViewControllerTest, ATitleWithLineBreaksGoesIntoTheLinksAsText) {
  auto screen = showList("worksID=1&title=a%0Ab%E2%80%A8c%27%29%3Balert(1)%3B%2F%2F");
  ASSERT_TRUE(loadingViewGone(*screen));
  EXPECT_EQ(screen->worksTitle(), "a\nb\u2028c');alert(1);//");
  std::string href = page(*screen, "document.querySelector('#reviews .review').getAttribute('href')");
  // The line feed and U+2028 are percent-encoded again in the link, as %0A and %E2%80%A8, so
  // neither appears raw in the script that sets the template.
  EXPECT_EQ(href.rfind("qor://modal/review/?style=0&title=a%0Ab%E2%80%A8c", 0), 0u) << href;
  EXPECT_EQ(page(*screen, "typeof window.alerted"), "undefined");
}

TEST_F(LXReviewListViewControllerTest, APostedReviewTakesTheOwnPlaceOnlyForThisWorks) {
  auto screen = showList();
  ASSERT_TRUE(loadingViewGone(*screen));
  size_t before = screen->evaluatedScripts().size();
  Value review = Value::dictionary({{"id", lx_numberValue(7)},
                                    {"content", "Mine now"},
                                    {"rating", lx_numberValue(4)},
                                    {"author", Value::dictionary({{"id", lx_numberValue(1001)}, {"name", "reader"}})}});
  // The same review is first announced for works 2 and must leave the page alone; the script
  // count, unchanged after the pump, shows it.
  post(LXTeleportDidAddReview, Value::dictionary({{"worksID", lx_numberValue(2)}, {"ReviewJSONObject", review}}));
  EXPECT_EQ(screen->evaluatedScripts().size(), before) << "another works' review";
  post(LXTeleportDidAddReview, Value::dictionary({{"worksID", lx_numberValue(1)}, {"ReviewJSONObject", review}}));
  ASSERT_EQ(screen->evaluatedScripts().size(), before + 1);
  // One script does both steps, removal first: review 7 is in the list already and would otherwise
  // stand there and in the own place at once.
  EXPECT_EQ(screen->evaluatedScripts().back().rfind("removeReview(7); renderMyReview('[", 0), 0u);
  ASSERT_TRUE(waitForPage(*screen, "document.querySelector('#mine .review-content').textContent", "Mine now"));
  // Exactly one element carries the id, the one in the own place, so the list falls from 20 to 19.
  EXPECT_EQ(page(*screen, "String(document.querySelectorAll('[data-review-id=\"7\"]').length)"), "1");
  EXPECT_EQ(reviewsShown(*screen), 19u) << "review 7 left the list for the own place";

  // An id that is no whole number never reaches the page's script.
  review.set("id", "1);alert(1");
  // Pasted into "removeReview(...)" this id would close the call and start another. The whole
  // notification is dropped, so the script count stays where the valid post left it.
  post(LXTeleportDidAddReview, Value::dictionary({{"worksID", lx_numberValue(1)}, {"ReviewJSONObject", review}}));
  EXPECT_EQ(screen->evaluatedScripts().size(), before + 1);

  // Removing the own review empties the own place with the same pair of calls. The review doesn't
  // go back into the list, so no element with its id remains.
  post(LXTeleportDidRemoveReview, Value::dictionary({{"worksID", lx_numberValue(1)}, {"reviewID", lx_numberValue(7)}}));
  EXPECT_EQ(screen->evaluatedScripts().back(), "removeReview(7); renderMyReview('[]');");
  ASSERT_TRUE(waitForPage(*screen, "String(document.querySelectorAll('[data-review-id=\"7\"]').length)", "0"));
}

TEST_F(LXReviewListViewControllerTest, ReviewTextIsShownNeverRun) {
  PublisherServer::ScriptedReply hostile;
  hostile.method = "GET";
  hostile.path = "/api/v2/reviews";
  // The raw string passes the escapes on untouched, so the JSON reader produces the quotes and
  // U+2028 that could break a script string.
  hostile.body = R"([{"id":3,"content":"<img src=x onerror=\"window.ran=1\">\u2028'</script>","rating":4,)"
                 R"("author":{"id":9,"name":"<b>Nine</b>"}}])";
  server->scriptReply(hostile);
  auto screen = showList();
  ASSERT_TRUE(loadingViewGone(*screen));
  // Waiting for the author's literal tags shows that the list is rendered before the absence of
  // img and b elements is checked.
  ASSERT_TRUE(waitForPage(*screen, "document.querySelector('#reviews .review-author').textContent", "<b>Nine</b>"));
  EXPECT_EQ(page(*screen, "String(document.querySelectorAll('img, b').length)"), "0");
  EXPECT_EQ(page(*screen, "typeof window.ran"), "undefined");
  EXPECT_EQ(page(*screen, "document.querySelector('#reviews .review-content').textContent"),
            "<img src=x onerror=\"window.ran=1\">\u2028'</script>");
}

// The first review of a works without any: it takes the own place, and the
// list no longer says there is none; deleted, the list says so again.
TEST_F(LXReviewListViewControllerTest, TheFirstReviewOfAWorksEndsNoReviewsYet) {
  auto screen = showList("worksID=3&title=Gallery");
  ASSERT_TRUE(loadingViewGone(*screen));
  // Starts from the empty state on purpose: no review in the list and one notice in #reviews.
  // Without this check the later "0" could come from a page that never showed the notice.
  ASSERT_EQ(reviewsShown(*screen), 0u);
  ASSERT_EQ(page(*screen, "String(document.querySelectorAll('#reviews .empty').length)"), "1");
  Value review = Value::dictionary({{"id", lx_numberValue(70)},
                                    {"content", "The first word"},
                                    {"rating", lx_numberValue(5)},
                                    {"author", Value::dictionary({{"id", lx_numberValue(1001)}, {"name", "reader"}})}});
  post(LXTeleportDidAddReview, Value::dictionary({{"worksID", lx_numberValue(3)}, {"ReviewJSONObject", review}}));
  EXPECT_TRUE(waitForPage(*screen, "document.querySelector('#mine .review-content').textContent", "The first word"));
  // The notice is looked up without another wait: by the time the own place shows the review, the
  // notice must be gone too.
  EXPECT_EQ(page(*screen, "String(document.querySelectorAll('#reviews .empty').length)"), "0");
  // With the only review deleted, neither place holds one, and the notice has to return without a
  // reload.
  post(LXTeleportDidRemoveReview, Value::dictionary({{"worksID", lx_numberValue(3)}, {"reviewID", lx_numberValue(70)}}));
  EXPECT_TRUE(waitForPage(*screen, "String(document.querySelectorAll('#reviews .empty').length)", "1"));
}

}  // namespace
