/*
 * Drives the screen of a single review, opened by its route, against a scripted server and checks
 * it from three sides: the requests the server logged, the scripts the screen evaluated in its
 * page, and what the page's DOM then shows. Tests open the screen, wait until the review is in,
 * and then call the screen, hand it a web action URL or tap an element. Replies arrive
 * asynchronously, so a check of a result follows a capped wait, and a check that nothing happened
 * follows a pump that gives a stray request time to show. The request log and the script list keep
 * growing, so tests clear the one and count in the other.
 */
#include "notes/review/LXReviewDetailViewController.h"

#include "app/LXAPISessionTeleport.h"
#include "net/shared/HVKJSONSerialization.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIInfiniteScrolling.h"
#include "tests/notes/display/ReviewScreenTest.h"
#include "tests/web/display/PageScript.h"
#include "web/base/LXNumberValue.h"
#include "notes/review/LXReviewDetailActivityItemSource.h"
#include "notes/review/LXReviewWriteCommentViewController.h"
#include "ui/LXLocalizedString.h"

namespace {

class LXReviewDetailViewControllerTest : public ReviewScreenTest {
 protected:
  // The query is put behind the route as it stands, so a caller percent-encodes what a URL can't
  // hold, as in "title=The%20Harbour".
  Ref<LXReviewDetailViewController> showReview(const std::string& query) {
    return show<LXReviewDetailViewController>("qor:///review/?" + query);
  }
  // Waits for both the end of loading and the review itself. Comments may still be on their way
  // then, so a test about them has to wait further.
  static bool loaded(LXReviewDetailViewController& screen) {
    return pumpMainUntil([&] { return !screen.webView()->isLoading() && !screen.review().isNull(); }, kLoadCapSeconds);
  }
  // A web view without a scroll view counts as not paging, so the pointer is never followed when
  // it is null.
  static bool pagingOn(LXReviewDetailViewController& screen) {
    auto scrollView = screen.webView()->scrollView();
    return scrollView && showsInfiniteScrolling(*scrollView);
  }
  // The requests under the API root whose method and path start so ("PUT reviews/7/vote").
  std::vector<PublisherServer::LoggedRequest> sent(const std::string& method, const std::string& path) const {
    // rfind with position 0 matches only at the start of the target, so a query or a longer path
    // still counts: "reviews/5/comments" also finds "reviews/5/comments/12". The requests are
    // copied out, which keeps a result valid after clearRequests().
    std::vector<PublisherServer::LoggedRequest> out;
    for (const auto& request : server->requests())
      if (request.method == method && request.target.rfind("/api/v2/" + path, 0) == 0) out.push_back(request);
    return out;
  }
  // Goes straight to the screen's handler, so neither a link in the page nor a tap is needed; the
  // rule that only taps count is tested through the page itself.
  void act(LXReviewDetailViewController& screen, const std::string& url) {
    screen.handleWebViewActionWithURL(NSURL::URLWithString(url));
  }
  // Runs the action of that title of the alert the screen shows.
  static bool answerAlert(LXReviewDetailViewController& screen, const std::string& title) {
    // The cast gives null both when nothing is presented and when something other than an alert
    // is. The local reference also keeps the alert and its actions alive while the handler runs
    // and the screen dismisses it.
    auto alert = std::dynamic_pointer_cast<UIAlertController>(screen.presentedViewController());
    if (!alert) return false;
    for (const auto& action : alert->actions())
      if (action->title() == title) {
        // An action may have no handler and still closes the alert. The dismissal is done here
        // because running the handler directly bypasses the button that would close it.
        if (action->handler()) action->handler()(*action);
        screen.dismissViewControllerAnimated(false);
        return true;
      }
    return false;
  }
  // Counts by prefix, so a caller that looks for an id includes the closing bracket:
  // "removeComment(1);" does not match "removeComment(12);", while "removeComment(1" would.
  static size_t count(const std::vector<std::string>& scripts, const std::string& prefix) {
    size_t n = 0;
    for (const auto& script : scripts) n += script.rfind(prefix, 0) == 0;
    return n;
  }
};

TEST_F(LXReviewDetailViewControllerTest, CommentsComeInPagesOfTwentyWhileTheServerCountsMore) {
  auto screen = showReview("id=7&worksID=1&title=Sample");
  ASSERT_TRUE(loaded(*screen));
  // loaded() doesn't cover the comments. The offset grows by the number of comments received, so
  // 20 means that the first page is in.
  ASSERT_TRUE(pumpMainUntil([&] { return screen->startOffsetOfComment() == 20; }, kLoadCapSeconds));
  pumpMainUntilIdle();
  EXPECT_TRUE(pagingOn(*screen));
  // The globals are the first script the page gets. The title travels as a one-element JSON array
  // that the page parses, so the name arrives as a string value.
  const auto& globals = screen->evaluatedScripts()[0];
  EXPECT_EQ(globals,
            "window.myid='1001';window.vote_uri='qor://web_action/vote?is_useful=';"
            "window.unvote_uri='qor://web_action/unvote';window.profile_uri='qor://web_action/profile';"
            "window.share_uri='qor://web_action/share?rect=';window.edit_uri='qor://web_action/edit';"
            "window.delete_uri='qor://web_action/delete';window.delete_comment_uri='qor://web_action/delete_comment?id=';"
            "window.theme='light';window.works_name=JSON.parse('[\"Sample\"]')[0];");
  // Review 7 has 45 comments: the second page moves the offset from 20 to 40 and leaves paging on,
  // since 40 < 45; the third brings the last 5, and at 45 paging ends.
  for (uint64_t offset : {40u, 45u}) {
    screen->lx_loadCommentPage();
    ASSERT_TRUE(pumpMainUntil([&] { return screen->startOffsetOfComment() == offset; }, kLoadCapSeconds));
    pumpMainUntilIdle();
    EXPECT_EQ(pagingOn(*screen), offset < 45) << offset;
  }
  ASSERT_TRUE(waitForPage(*screen, "String(document.querySelectorAll('.comment').length)", "45"));
  // Three requests for 20, 20 and 5 comments. A fourth would mean the screen asked again to find
  // out that the list had ended.
  EXPECT_EQ(sent("GET", "reviews/7/comments").size(), 3u);
  EXPECT_FALSE(screen->replyButton()->isHidden());
}

TEST_F(LXReviewDetailViewControllerTest, AReviewWithoutCommentsAsksForNone) {
  auto screen = showReview("id=5&worksID=1&title=Sample");
  ASSERT_TRUE(loaded(*screen));
  // Lets a request for comments, if one were made, reach the log before the log is found empty.
  pumpMainUntilIdle();
  EXPECT_TRUE(sent("GET", "reviews/5/comments").empty());
  EXPECT_FALSE(pagingOn(*screen));
  ASSERT_TRUE(waitForPage(*screen, "document.querySelector('#review .review-author').textContent", "Reader 5"));
}

TEST_F(LXReviewDetailViewControllerTest, WithoutATitleThePageRendersOnceTheWorksNameIsKnown) {
  auto screen = showReview("id=5&worksID=1");
  ASSERT_TRUE(loaded(*screen));
  const auto& scripts = screen->evaluatedScripts();
  // The order is the point: globals, then the works name, then the rendering. A rendering before
  // the name would build the page without it. The size is asserted first because the next lines
  // index the list.
  ASSERT_GE(scripts.size(), 3u);
  EXPECT_EQ(scripts[1], "window.works_name=JSON.parse('[\"The Harbour and the Garden\"]')[0];");
  EXPECT_EQ(scripts[2].rfind("renderSections('", 0), 0u);
  EXPECT_EQ(screen->worksTitle(), "The Harbour and the Garden");
  ASSERT_TRUE(waitForPage(*screen, "document.querySelector('.review-works').textContent", "\u300aThe Harbour and the Garden\u300b"));
}

TEST_F(LXReviewDetailViewControllerTest, WithoutATitleOrProfileThePageRendersWithAnEmptyName) {
  // The request for the works fails, while the review itself still loads. The missing name must
  // not hold the review back, so the page gets an empty one and renders in the same order as with
  // a name.
  PublisherServer::ScriptedReply failed;
  failed.method = "GET";
  failed.path = "/api/v2/works/1";
  failed.status = 500;
  failed.body = "{}";
  server->scriptReply(failed);
  auto screen = showReview("id=6&worksID=1");
  ASSERT_TRUE(loaded(*screen));
  const auto& scripts = screen->evaluatedScripts();
  ASSERT_GE(scripts.size(), 3u);
  EXPECT_EQ(scripts[1], "window.works_name='';");
  EXPECT_EQ(scripts[2].rfind("renderSections('", 0), 0u);
  ASSERT_TRUE(waitForPage(*screen, "document.querySelector('#review .review-author').textContent", "Reader 6"));
}

TEST_F(LXReviewDetailViewControllerTest, VotesSayWhetherTheReviewWasUseful) {
  auto screen = showReview("id=7&worksID=1&title=Sample");
  ASSERT_TRUE(loaded(*screen));
  struct Case {
    const char* action;
    const char* method;
    const char* body;  // "" for none
  } cases[] = {
      {"qor://web_action/vote?is_useful=0", "PUT", "\"is_useful\":0"},
      {"qor://web_action/vote?is_useful=1", "PUT", "\"is_useful\":1"},
      {"qor://web_action/unvote", "DELETE", ""},
  };
  // Each pass clears the request log but not the script list, so it waits for one more
  // "voteDone();" than before: the first pass goes from 0 to 1, the second from 1 to 2. Taking the
  // vote back uses the same path with DELETE.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.action);
    server->clearRequests();
    size_t done = count(screen->evaluatedScripts(), "voteDone();");
    act(*screen, c.action);
    ASSERT_TRUE(pumpMainUntil([&] { return count(screen->evaluatedScripts(), "voteDone();") == done + 1; },
                              kLoadCapSeconds));
    auto votes = sent(c.method, "reviews/7/vote");
    ASSERT_EQ(votes.size(), 1u);
    // The unvote case has an empty body string, which skips this check.
    if (*c.body) { EXPECT_NE(votes[0].body.find(c.body), std::string::npos) << votes[0].body; }
  }
  // Scripted only after the three votes that succeed. The exact comparison of the HUD messages
  // below therefore also shows that those votes raised none.
  PublisherServer::ScriptedReply failed;
  failed.method = "PUT";
  failed.path = "/api/v2/reviews/7/vote";
  failed.status = 500;
  failed.body = "{}";
  server->scriptReply(failed);
  act(*screen, "qor://web_action/vote?is_useful=1");
  ASSERT_TRUE(pumpMainUntil([&] { return count(screen->evaluatedScripts(), "voteFail();") == 1; }, kLoadCapSeconds));
  EXPECT_EQ(screen->hudMessages(), std::vector<std::string>{"error: Network failure"});
}

TEST_F(LXReviewDetailViewControllerTest, ACommentLeavesThePageOnlyAfterTheServerLetItGo) {
  // The server lets a reader delete only their own comments (or any under their own review).
  std::vector<uint64_t> mine;
  // The comments are posted before the screen opens so that their ids are known. The callback
  // writes to locals by reference, and the wait in each pass lets it run before "added" goes out
  // of scope.
  for (const char* text : {"First thoughts", "Second thoughts"}) {
    bool added = false;
    Teleport::addComment(publisher.session, text, 5, [&](const auto&, const auto&, const Value& comment) {
      mine.push_back(comment["id"].asUInt64());
      added = true;
    }, nullptr);
    ASSERT_TRUE(pumpMainUntil([&] { return added; }, kLoadCapSeconds));
  }
  const std::string first = std::to_string(mine[0]), second = std::to_string(mine[1]);
  server->clearRequests();
  auto screen = showReview("id=5&worksID=1&title=Sample");
  ASSERT_TRUE(loaded(*screen));
  // Counts the comment's elements in the page. The wait for "1" has to come before the deletion,
  // or the later wait for "0" would also be met by a page that never showed the comment.
  const std::string shown = "String(document.querySelectorAll('[data-comment-id=\"" + first + "\"]').length)";
  ASSERT_TRUE(waitForPage(*screen, shown, "1"));
  act(*screen, "qor://web_action/delete_comment?id=" + first);
  auto alert = std::dynamic_pointer_cast<UIAlertController>(screen->presentedViewController());
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), "Delete this comment?");
  EXPECT_TRUE(sent("DELETE", "reviews/5/comments").empty()) << "nothing goes before the user confirms";
  ASSERT_TRUE(answerAlert(*screen, "Delete"));
  // The removal script goes to the page after the server's reply; the request count and the DOM
  // are then checked for the same comment.
  ASSERT_TRUE(pumpMainUntil([&] { return count(screen->evaluatedScripts(), "removeComment(" + first + ");") == 1; },
                            kLoadCapSeconds));
  EXPECT_EQ(sent("DELETE", "reviews/5/comments/" + first).size(), 1u);
  ASSERT_TRUE(waitForPage(*screen, shown, "0"));

  PublisherServer::ScriptedReply failed;
  failed.method = "DELETE";
  failed.path = "/api/v2/reviews/5/comments/" + second;
  failed.status = 500;
  failed.body = "{}";
  server->scriptReply(failed);
  act(*screen, "qor://web_action/delete_comment?id=" + second);
  ASSERT_TRUE(answerAlert(*screen, "Delete"));
  // The message marks the moment the failure has been handled. Only after it does a count of zero
  // removal scripts mean that the comment stays.
  ASSERT_TRUE(pumpMainUntil([&] { return !screen->hudMessages().empty(); }, kLoadCapSeconds));
  EXPECT_EQ(screen->hudMessages(), std::vector<std::string>{"error: Network failure"});
  EXPECT_EQ(count(screen->evaluatedScripts(), "removeComment(" + second + ");"), 0u);

  // Cancel sends nothing; an id that is no whole number asks nothing.
  server->clearRequests();
  act(*screen, "qor://web_action/delete_comment?id=" + second);
  ASSERT_TRUE(answerAlert(*screen, "Cancel"));
  ASSERT_TRUE(pumpMainUntil([&] { return !screen->presentedViewController(); }, kLoadCapSeconds));
  // Pasted unchecked into the script, this id would give "removeComment(1);alert(1);", two calls
  // instead of one. The screen doesn't even ask for confirmation.
  act(*screen, "qor://web_action/delete_comment?id=1);alert(1");
  EXPECT_FALSE(screen->presentedViewController());
  act(*screen, "qor://web_action/unknown");
  // An unknown action is ignored. The pump gives any request from the steps above the time to be
  // logged before the final check.
  pumpMainUntilIdle();
  EXPECT_TRUE(sent("DELETE", "reviews/5/comments").empty());
}

TEST_F(LXReviewDetailViewControllerTest, OnlyATapInThePageSendsItsActions) {
  auto screen = showReview("id=7&worksID=1&title=Sample");
  ASSERT_TRUE(loaded(*screen));
  // Makes sure the vote link exists, both for its address used below and for the later tap.
  ASSERT_TRUE(waitForPage(*screen, "String(document.querySelectorAll('a.vote').length)", "1"));
  server->clearRequests();
  page(*screen, "window.location.href = window.vote_uri + '1'");
  page(*screen, "window.location.href = window.delete_uri");
  // The condition never holds, so this pumps for the full half second: there is no event to wait
  // for when the expected result is that nothing happens.
  pumpMainUntil([] { return false; }, 0.5);
  EXPECT_TRUE(sent("PUT", "reviews/7/vote").empty()) << "a script's navigation is no tap";
  EXPECT_FALSE(screen->presentedViewController());
  // The same kind of address now comes from a tap and is let through. A total of one "voteDone();"
  // and one request shows that the scripted navigation before it added none.
  ASSERT_TRUE(tapElement(*screen->webView()->uiWebView(), "a.vote"));
  ASSERT_TRUE(pumpMainUntil([&] { return count(screen->evaluatedScripts(), "voteDone();") == 1; }, kLoadCapSeconds));
  EXPECT_EQ(sent("PUT", "reviews/7/vote").size(), 1u);
  ASSERT_TRUE(waitForPage(*screen, "document.querySelector('a.vote').textContent", "Voted useful"));
}

TEST_F(LXReviewDetailViewControllerTest, TheProfileNeedsAWorks) {
  // The screen is taken from the router without being shown. A worksID of 0 stands for no works,
  // and opening the profile then presents nothing.
  auto screen = std::dynamic_pointer_cast<LXReviewDetailViewController>(router->match("qor:///review/?id=7&worksID=0"));
  ASSERT_TRUE(screen);
  EXPECT_EQ(screen->worksID(), 0u);
  screen->lx_openProfile();
  EXPECT_FALSE(screen->presentingViewController());
  EXPECT_TRUE(screen->presentedScreens().empty());
}

TEST_F(LXReviewDetailViewControllerTest, TheReplyButtonSitsAboveTheBottomRightCorner) {
  // The margins differ by device. At 320 by 480 the button ends 13 points from the right edge (320
  // - 267 - 40) and 10 from the bottom (480 - 430 - 40); at 375 by 667 they are 15 and 12.
  struct Case {
    const char* device;
    CGRect window;
    CGRect button;
  } cases[] = {
      {"iphone-3.5", {0, 0, 320, 480}, {267, 430, 40, 40}},
      {"iphone-4.7", {0, 0, 375, 667}, {320, 615, 40, 40}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    // The profile and the window size are set before the screen is made, so that its layout uses
    // both; the profile ends with each pass of the loop.
    ScopedDeviceProfile device(c.device);
    window->setFrame(c.window);
    auto screen = showReview("id=7&worksID=1&title=Sample");
    window->layoutIfNeeded();
    EXPECT_TRUE(CGRectEqualToRect(screen->replyButton()->frame(), c.button))
        << NSStringFromCGRect(screen->replyButton()->frame());
  }
}

TEST_F(LXReviewDetailViewControllerTest, AReplyOpensTheCommentSheetWithWhatIsKnown) {
  auto screen = showReview("id=7&worksID=1&title=The%20Harbour%20and%20the%20Garden");
  // The sheet's title names the review's author, "Reader 7", which is known only once the review
  // has loaded.
  ASSERT_TRUE(loaded(*screen));
  screen->lx_reply();
  ASSERT_EQ(screen->presentedScreens().size(), 1u);
  auto sheet = std::dynamic_pointer_cast<LXReviewWriteCommentViewController>(screen->presentedScreens()[0]);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->reviewID(), 7u);
  // The works title is cut to seven characters here, ellipsis included: "The Harbour and the
  // Garden" becomes "The Ha" and the ellipsis.
  EXPECT_EQ(sheet->pageTitle(),
            lx_filledFormat(lx_localizedString("Comment %@'s review of <%@>"), {"Reader 7", "The Ha\u2026"}));
}

TEST_F(LXReviewDetailViewControllerTest, PostedCommentsAndEditsOfThisReviewReachThePage) {
  auto screen = showReview("id=7&worksID=1&title=Sample");
  ASSERT_TRUE(loaded(*screen));
  bool added = false;
  // The comment is posted through the session and not through the screen, which has to pick it up
  // by itself.
  Teleport::addComment(publisher.session, "<i>first</i>\n", 7, [&](auto&&...) { added = true; }, nullptr);
  ASSERT_TRUE(pumpMainUntil([&] { return added; }, kLoadCapSeconds));
  pumpMainUntilIdle();
  // One call brought the first page of comments and the second brings the posted one. The prefix
  // up to "[{" counts only lists that are not empty.
  EXPECT_EQ(count(screen->evaluatedScripts(), "renderComments('[{"), 2u);
  EXPECT_NE(screen->evaluatedScripts().back().find("', 'append', true);"), std::string::npos);
  // querySelector returns the first match, so this also shows that the new comment leads the list.
  // Its markup and line break come back as text, and no i element exists.
  ASSERT_TRUE(waitForPage(*screen, "document.querySelector('#comments .comment-content').textContent", "<i>first</i>\n"));
  EXPECT_EQ(page(*screen, "String(document.querySelectorAll('i').length)"), "0");

  // Starts from the screen's own review, so the id stays 7 and the screen can recognise the edit
  // as its own. Edits arrive under the same notification as new reviews.
  Value edited = screen->review();
  edited.set("content", "Edited");
  NSNotificationCenter::defaultCenter()->postNotification(NSNotification::create(
      LXTeleportDidAddReview, nullptr, Value::dictionary({{"worksID", lx_numberValue(1)}, {"ReviewJSONObject", edited}})));
  pumpMainUntilIdle();
  EXPECT_EQ(screen->evaluatedScripts().back().rfind("updateReview('", 0), 0u);
  ASSERT_TRUE(waitForPage(*screen, "document.querySelector('#review .review-content').textContent", "Edited"));
}

// The page's Share link and the bar's share button open one sheet with an
// item of copies: what a sheet does to them never reaches the page's review.
TEST_F(LXReviewDetailViewControllerTest, ThePagesShareLinkAndTheBarsButtonShareCopiesOfTheReview) {
  auto screen = showReview("id=7&worksID=1");
  ASSERT_TRUE(loaded(*screen));
  ASSERT_TRUE(waitForPage(*screen, "String(document.querySelectorAll('#review a.share').length)", "1"));
  // The route gives no title, so the name comes with the works request. Without this wait the
  // shared works could be compared with an empty title.
  ASSERT_TRUE(pumpMainUntil([&] { return !screen->worksTitle().empty(); }, kLoadCapSeconds));
  ASSERT_TRUE(tapElement(*screen->webView()->uiWebView(), "#review a.share"));
  ASSERT_TRUE(pumpMainUntil([&] { return screen->shareSheet() != nullptr; }, kLoadCapSeconds));
  auto sheet = screen->shareSheet();
  EXPECT_EQ(screen->presentedScreens().back(), sheet);
  ASSERT_EQ(sheet->activityItems().size(), 1u);
  auto item = std::dynamic_pointer_cast<_LXReviewDetailActivityItemSource>(sheet->activityItems()[0]);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->review()->id, 7u);
  EXPECT_EQ(item->review()->content, screen->review()["content"].string());
  ASSERT_TRUE(item->works());
  EXPECT_EQ(item->works()->title, screen->worksTitle());
  EXPECT_EQ(item->themeStyle(), ZKThemeStyleLight);
  // Changes the item's review in place; the screen's own JSON must still hold the old text.
  item->review()->content = "changed by a sheet";
  EXPECT_NE(screen->review()["content"].string(), "changed by a sheet");

  ASSERT_TRUE(screen->shareButton());
  EXPECT_EQ(screen->rightItemView(), screen->shareButton());
  // The first sheet has to leave before the button can present another. The test still holds that
  // sheet, so its address can't be reused and the pointer comparisons below really tell two
  // objects apart.
  screen->dismissViewControllerAnimated(false);
  pumpMainUntilIdle();
  screen->shareButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_NE(screen->shareSheet(), sheet);
  ASSERT_TRUE(screen->shareSheet());
  EXPECT_NE(screen->shareSheet()->activityItems()[0], sheet->activityItems()[0]);
}

// The route's title and the server's texts reach the page as text: a line
// break, U+2028 or markup in them runs nothing.
TEST_F(LXReviewDetailViewControllerTest, AHostileTitleAndReviewAreShownNeverRun) {
  PublisherServer::ScriptedReply hostile;
  hostile.method = "GET";
  hostile.path = "/api/v2/reviews/7";
  hostile.body = R"({"id":7,"works_id":1,"content":"<img src=x onerror=\"window.ran=1\">\u2028'</script>",)"
                 R"("rating":4,"comment_count":0,"author":{"id":9,"name":"<b>Nine</b>"}})";
  server->scriptReply(hostile);
  // Decodes to "a", a line feed, "b", U+2028 and "c');alert(1);//". Inside a quoted script string
  // the line feed or the quote would end the literal early, and the rest would run as code.
  auto screen = showReview("id=7&worksID=1&title=a%0Ab%E2%80%A8c%27%29%3Balert(1)%3B%2F%2F");
  ASSERT_TRUE(loaded(*screen));
  ASSERT_TRUE(waitForPage(*screen, "document.querySelector('#review .review-author').textContent", "<b>Nine</b>"));
  EXPECT_EQ(page(*screen, "window.works_name"), "a\nb\u2028c');alert(1);//");
  EXPECT_EQ(page(*screen, "document.querySelector('#review .review-content').textContent"),
            "<img src=x onerror=\"window.ran=1\">\u2028'</script>");
  // No img or b element means the texts were inserted as text, and an undefined window.ran shows
  // that the onerror handler never ran.
  EXPECT_EQ(page(*screen, "String(document.querySelectorAll('img, b').length)"), "0");
  EXPECT_EQ(page(*screen, "typeof window.ran"), "undefined");
}

}  // namespace
