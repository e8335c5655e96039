// The write-review, review comment and review share sheets of a signed-in
// reader against the publisher: the stars, the text and the two toggles sent,
// presets from the caller or the reader's own review, refusals and failures
// that keep the sheet; the review's share item on each activity.
#include <gtest/gtest.h>

#include "app/LXAPISessionTeleport.h"
#include "app/LXNeighbours.h"
#include "notes/LXNotesNeighbours.h"
#include "notes/review/LXReviewDetailActivityItemSource.h"
#include "notes/review/LXReviewShareViewController.h"
#include "notes/review/LXReviewWriteCommentViewController.h"
#include "notes/review/LXWriteReviewViewController.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSBundle.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/WeChatClient.h"
#include "social/bridges/LXWeixinBridge.h"
#include "tests/data/SignedInFixture.h"
#include "tests/platform/uikit/ShownWindow.h"
#include "tools/publisher/ServerFaults.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXReaderOneShotAlertController.h"
#include "ui/alerts/LXSimpleProgressHUD.h"

namespace review_sheet_test {
namespace {

using ReviewSheet = LXWriteReviewViewController;

class ReviewTestWeibo : public LXWeiboShareManager {
 public:
  std::string token() const override { return token_; }
  // Holds the completion until the test calls it, so the sheet can be looked at before and after
  // the binding is answered.
  void requestForAccessTokenWithCompletion(std::function<void(bool)> completion) override {
    pending = std::move(completion);
  }
  std::string token_;
  std::function<void(bool)> pending;
};

// Runs the sheets against the publisher's recorded requests. Network replies arrive on the main
// queue while dismissals run on the manual clock, so waits that need both must pump the one and
// advance the other.
class LXWriteReviewViewControllerTest : public SignedInTest {
 protected:
  void SetUp() override {
    SignedInTest::SetUp();
    // An ASSERT that fails in the base SetUp leaves only that function, so this one has to stop by
    // itself.
    if (HasFatalFailure()) return;
    LXNotesRegisterNeighbours();
    LXNeighbours::registerClass(LXWeiboShareManager::kClassName, [this] { return weibo; });
  }
  void TearDown() override {
    // The progress HUD and the bars are reached through static functions and outlive a sheet, so
    // both are cleared before the window goes and the next test starts.
    LXSimpleProgressHUD::dismiss();
    for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers()) bar->dismissAnimated(false, nullptr);
    window->setRootViewController(nullptr);
    settleOnClock(clock.clock());
    SignedInTest::TearDown();
  }

  // The route's sheet, presented, once the works profile has answered.
  Ref<ReviewSheet> open(uint64_t worksID, const Ref<LXRemoteReview>& preset = nullptr, Value route = Value::Dictionary{}) {
    auto sheet = LXNeighbours::make<ReviewSheet>(ReviewSheet::kClassName);
    EXPECT_TRUE(sheet);
    // ASSERT macros need a function returning void, so a missing sheet is reported with EXPECT and
    // handed back as null. Callers assert on the result.
    if (!sheet) return nullptr;
    sheet->setPresetReview(preset);
    auto params = LXRouteQueryDictionary::create();
    // Written into the route after the caller's own entries, as text, the form the other route
    // values here have too.
    route.set("worksID", std::to_string(worksID));
    params->updateWithDictionary(route);
    // Each sheet asks the server, not the profile an earlier sheet left in the cache.
    Teleport::flushWorksProfileCacheWithID(context->apiSession(), worksID);
    // The count is taken before setParams, so the wait below is met by a request of this sheet and
    // not by one that an earlier sheet made.
    const size_t profiles = requestsTo("works/" + std::to_string(worksID)).size();
    sheet->setParams(params);
    root->presentViewController(sheet, false);
    // This shows that the server has received the request, not that the sheet has handled the
    // reply. Tests that depend on the profile wait again.
    EXPECT_TRUE(pumpMainUntil([&] { return requestsTo("works/" + std::to_string(worksID)).size() > profiles; }));
    settleOnClock(clock.clock());
    window->layoutIfNeeded();
    return sheet;
  }
  // Presses the real button and waits until a review has been posted and the sheet is gone. The
  // result of the wait is not returned, so callers check the posted bodies and the presentation
  // themselves.
  void submit(ReviewSheet& sheet) {
    sheet.submitButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The dismissal runs on the manual clock.
    pumpMainUntil([&] {
      // Each poll moves the clock by 0.05. Pumping alone would bring in the reply but leave the
      // dismissal standing.
      clock.clock().advance(0.05);
      return !posted().empty() && root->presentedViewController() == nullptr;
    });
    settleOnClock(clock.clock());
  }
  // Collects the bodies of all posts since the test began. A body that is not JSON becomes a null
  // value instead of being skipped, so the size still equals the number of posts.
  std::vector<Value> posted() const {
    std::vector<Value> bodies;
    for (const auto& request : requestsTo("reviews"))
      if (request.method == "POST")
        bodies.push_back(NSJSONSerialization::JSONObjectWithData(Data(std::string_view(request.body))).value_or(Value()));
    return bodies;
  }
  // Gives the titles of all bars now open. Tests compare the whole list, so an unexpected extra
  // bar fails them just as a wrong title does.
  static std::vector<std::string> statuses() {
    std::vector<std::string> titles;
    for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers()) titles.push_back(bar->title());
    return titles;
  }
  Ref<UIAlertController> alertOver(UIViewController& controller) {
    // Null means that no alert is up, whether nothing is presented or something else is.
    return std::dynamic_pointer_cast<UIAlertController>(controller.presentedViewController());
  }
  // Fills in just the two fields that a preset is checked for; the rest keep their defaults.
  static Ref<LXRemoteReview> review(uint64_t rating, const std::string& content) {
    auto made = std::make_shared<LXRemoteReview>();
    made->rating = rating;
    made->content = content;
    return made;
  }

  ScopedDeviceProfile phone{"iphone-4.7"};
  ScopedManualClock clock;
  Ref<UIViewController> root = std::make_shared<UIViewController>();
  // showInWindow uses root while the members are being built, so root has to be declared above it,
  // as do the device profile and the clock.
  Ref<UIWindow> window = showInWindow(root);
  Ref<ReviewTestWeibo> weibo = std::make_shared<ReviewTestWeibo>();
};

TEST_F(LXWriteReviewViewControllerTest, AnEmptyTextWithThreeStarsPostsThenClosesAndSaysSo) {
  auto sheet = open(1);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->ratingView()->value(), 0.0f);
  // The button is enabled with neither stars nor text. Missing stars are refused on pressing,
  // which the next test relies on.
  EXPECT_TRUE(sheet->submitButton()->isEnabled());
  sheet->ratingView()->setNumberOfHighlightedPentagrams(3);
  submit(*sheet);
  const auto bodies = posted();
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]["comment"].string(), "");
  EXPECT_EQ(bodies[0]["rating"].asUInt64(), 3u);
  EXPECT_EQ(bodies[0]["works_id"].asUInt64(), 1u);
  // Both toggles are sent as 0 when off; the keys hold numbers, not true and false.
  EXPECT_EQ(bodies[0]["tweet_to_broadcast"].asUInt64(), 0u);
  EXPECT_EQ(bodies[0]["tweet_to_weibo"].asUInt64(), 0u);
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(statuses(), std::vector<std::string>{lx_localizedString("Post review succeeded")});
}

TEST_F(LXWriteReviewViewControllerTest, NoStarIsRefusedAndAFailedPostKeepsTheSheet) {
  auto sheet = open(1);
  ASSERT_TRUE(sheet);
  // The text view takes focus first, so that insertText reaches it the way typing does.
  sheet->textView()->becomeFirstResponder();
  sheet->textView()->insertText("Slow in the middle.");
  ASSERT_EQ(sheet->message(), "Slow in the middle.");
  sheet->submitButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  settleOnClock(clock.clock());
  // The missing rating is caught before any request is made, so the server has seen nothing.
  EXPECT_TRUE(posted().empty());
  EXPECT_EQ(statuses(), std::vector<std::string>{lx_localizedString("Please rating the work")});

  // From here on, posts to this path are answered with 500. The two stars set next get past the
  // local check, so the failure that follows comes from the server.
  server->addFault(*ServerFault::failureFromText("POST reviews=500", nullptr));
  sheet->ratingView()->setNumberOfHighlightedPentagrams(2);
  sheet->submitButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  // Cancel being enabled is taken as the sign that the post has ended and the sheet can be used
  // again.
  ASSERT_TRUE(pumpMainUntil([&] { return sheet->cancelButton()->isEnabled(); }));
  settleOnClock(clock.clock());
  EXPECT_EQ(root->presentedViewController(), sheet);
  EXPECT_EQ(sheet->message(), "Slow in the middle.");
  EXPECT_TRUE(sheet->submitButton()->isEnabled());
  // The single entry also shows that the bar from the earlier refusal is gone.
  EXPECT_EQ(statuses(), std::vector<std::string>{lx_localizedString("Post review failed")});
}

TEST_F(LXWriteReviewViewControllerTest, StarsComeFromThePresetElseFromTheReadersOwnReview) {
  struct Case {
    const char* name;
    bool ownReview;
    Ref<LXRemoteReview> preset;
    Value route;
    uint64_t stars;
    std::string text;
  };
  // A preset review wins over the reader's own: the edited row shows 5 although the stored review
  // has 2. Without a preset a rating in the route is used, but 6 gives 0 stars and is not cut down
  // to 5.
  const Case cases[] = {
      // The reader's ending page rated the book 0.8.
      {"rating preset", false, review(4, ""), Value::Dictionary{}, 4, ""},
      {"rating by route", false, nullptr, Value::dictionary({{"rating", "4"}}), 4, ""},
      {"rating out of range", false, nullptr, Value::dictionary({{"rating", "6"}}), 0, ""},
      // Edit from the detail: text and stars.
      {"edited review", true, review(5, "Better the second time."), Value::Dictionary{}, 5, "Better the second time."},
      // From the list: only the stars of the own review, never its text.
      {"own review", true, nullptr, Value::Dictionary{}, 2, ""},
      {"nothing", false, nullptr, Value::Dictionary{}, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The own review is written for works 1, and the other rows use works 2, so its two stars
    // cannot turn up where none are expected.
    const uint64_t worksID = c.ownReview ? 1 : 2;
    // The review is written once, by the first row that needs it. Later rows find a post already
    // recorded and reuse it.
    if (c.ownReview && posted().empty()) {
      bool done = false;
      // Both callbacks set `done`, so a failed write ends the wait too and then shows up as wrong
      // stars. The arguments 1 and 2 are the works and the rating.
      Teleport::writeReviewWithComment(
          context->apiSession(), "Two stars of mine.", 1, 2, false, false,
          [&](const auto&, const auto&, const Value&) { done = true; },
          [&](const auto&, const auto&, const auto&, const Value&) { done = true; });
      ASSERT_TRUE(pumpMainUntil([&] { return done; }));
    }
    auto sheet = open(worksID, c.preset, c.route);
    ASSERT_TRUE(sheet);
    // The profile's reply may still be on its way.
    pumpMainUntil([&] { return sheet->ratingView()->numberOfHighlightedPentagrams() == c.stars; }, 5);
    EXPECT_EQ(sheet->ratingView()->numberOfHighlightedPentagrams(), c.stars);
    EXPECT_EQ(sheet->message(), c.text);
    sheet->lx_dismiss();
    settleOnClock(clock.clock());
  }
}

TEST_F(LXWriteReviewViewControllerTest, TheNetworkToggleNeedsAnAccountAndWeiboItsToken) {
  auto sheet = open(1);
  ASSERT_TRUE(sheet);
  UIButton& halvik = *sheet->halvikButton();
  UIButton& weiboToggle = *sheet->weiboButton();
  // Alpha mirrors the toggle: 0.5 when off, 1.0 when on. Both are checked together because they
  // are separate properties.
  EXPECT_EQ(halvik.alpha(), 0.5);
  halvik.sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_TRUE(halvik.isSelected());
  EXPECT_EQ(halvik.alpha(), 1.0);

  // No token: asked to bind; a bind that works is reported and leaves the toggle off.
  weiboToggle.sendActionsForControlEvents(UIControlEventTouchUpInside);
  Ref<UIAlertController> alert = alertOver(*sheet);
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), lx_localizedString("You have not binded a Weibo account"));
  ASSERT_TRUE(alert->selectActionWithTitle(lx_localizedString("Bind")));
  settleOnClock(clock.clock());
  // The authorisation is asked for only after "Bind" has been chosen, not when the alert appears.
  ASSERT_TRUE(weibo->pending);
  // The token is set before the completion runs, so that whatever the sheet reads while handling
  // the success already finds a bound account.
  weibo->token_ = "token";
  weibo->pending(true);
  settleOnClock(clock.clock());
  EXPECT_EQ(statuses(), std::vector<std::string>{lx_localizedString("Bind succesfully")});
  // Binding by itself does not choose to share. A second tap is needed, unlike in the annotation
  // sheet, where a successful binding also selects the item.
  EXPECT_FALSE(weiboToggle.isSelected());
  weiboToggle.sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_TRUE(weiboToggle.isSelected());

  sheet->ratingView()->setNumberOfHighlightedPentagrams(5);
  submit(*sheet);
  ASSERT_EQ(posted().size(), 1u);
  EXPECT_EQ(posted()[0]["tweet_to_broadcast"].asUInt64(), 1u);
  EXPECT_EQ(posted()[0]["tweet_to_weibo"].asUInt64(), 1u);
  EXPECT_EQ(posted()[0]["rating"].asUInt64(), 5u);
}

TEST_F(LXWriteReviewViewControllerTest, AnAnonymousReaderIsAskedToSignInAndTheToggleStaysOff) {
  auto sheet = open(1);
  ASSERT_TRUE(sheet);
  // The session is dropped after the sheet has opened, so the toggle has to look at the account
  // when tapped and not rely on what held at the start.
  context->setApiSession(nullptr);
  pumpMainUntilIdle();
  sheet->halvikButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  Ref<UIAlertController> alert = alertOver(*sheet);
  ASSERT_TRUE(alert);
  EXPECT_EQ(alert->title(), lx_localizedString("Sign in"));
  EXPECT_EQ(alert->message(), lx_localizedString("Would you like to sign in first"));
  // Asking must not switch the toggle on in advance: both its state and its look stay off while
  // the alert is up.
  EXPECT_FALSE(sheet->halvikButton()->isSelected());
  EXPECT_EQ(sheet->halvikButton()->alpha(), 0.5);
}


using CommentSheet = LXReviewWriteCommentViewController;

// Inherits the window, the clock, the server and the helpers. GoogleTest does not repeat the base
// fixture's tests for a derived one.
class LXReviewWriteCommentViewControllerTest : public LXWriteReviewViewControllerTest {
 protected:
  Ref<CommentSheet> openComment(const Value& route) {
    auto sheet = LXNeighbours::make<CommentSheet>(CommentSheet::kClassName);
    EXPECT_TRUE(sheet);
    if (!sheet) return nullptr;
    auto params = LXRouteQueryDictionary::create();
    params->updateWithDictionary(route);
    // The route is applied before the sheet is presented, so that the label can be built from the
    // author and the title when the view loads.
    sheet->setParams(params);
    root->presentViewController(sheet, false);
    settleOnClock(clock.clock());
    sheet->textView()->becomeFirstResponder();
    return sheet;
  }
  // Reads the posts to review 7, the id that each route in these tests carries, in the order in
  // which they were recorded.
  std::vector<std::string> commentsSent() const {
    std::vector<std::string> sent;
    for (const auto& request : requestsTo("reviews/7/comments"))
      if (request.method == "POST")
        sent.push_back(NSJSONSerialization::JSONObjectWithData(Data(std::string_view(request.body)))
                           .value_or(Value())["content"]
                           .string());
    return sent;
  }
  // Types the text anew and submits; true when the sheet closed.
  bool comment(CommentSheet& sheet, const std::string& text) {
    sheet.textView()->setText(text);
    // Text set from code is not reported as typing, so the counter and the button are brought up
    // to date by hand before the press.
    sheet.updateMessageLengthCounterThenEnableOrDisableSubmitButtonAccordingly();
    sheet.submitButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    pumpMainUntil([&] {
      clock.clock().advance(0.05);
      // Ends on either outcome: the sheet has closed, or Cancel can be used again. A text refused
      // on the spot meets the second at once. isViewLoaded is asked first, so that the button is
      // not touched on a sheet without a view.
      return root->presentedViewController() == nullptr || (!sheet.isViewLoaded() || sheet.cancelButton()->isEnabled());
    });
    settleOnClock(clock.clock());
    return root->presentedViewController() == nullptr;
  }
};

TEST_F(LXReviewWriteCommentViewControllerTest, TheTitleNamesTheAuthorAndACutWorksTitle) {
  // Each wave is one code point but two UTF-16 units. Seven waves must keep six, so the cut counts
  // whole characters; counting units would keep three.
  const std::pair<const char*, const char*> titles[] = {
      {"Harbour", "Harbou\u2026"},  // seven characters keep six
      {"Harbou", "Harbou"},
      {"\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A", "\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A\U0001F30A\u2026"},
  };
  for (const auto& [title, shown] : titles) {
    SCOPED_TRACE(title);
    auto sheet = openComment(Value::dictionary({{"reviewID", "7"}, {"author", "Reader 7"}, {"works_title", title}}));
    ASSERT_TRUE(sheet);
    EXPECT_EQ(sheet->reviewID(), 7u);
    EXPECT_EQ(sheet->contentLabel()->text(),
              lx_filledFormat(lx_localizedString("Comment %@'s review of <%@>"), {"Reader 7", shown}));
    sheet->lx_dismiss();
    settleOnClock(clock.clock());
  }
}

TEST_F(LXReviewWriteCommentViewControllerTest, BlankAndTooLongCommentsAreRefusedLineBreaksAndTheLongestAreSent) {
  // The limit counts UTF-16 units. The longest text allowed has 4999, so one more "a" makes 5000,
  // and 4998 plus a surrogate pair also makes 5000.
  const std::string longest(CommentSheet::kLongestComment, 'a');
  struct Case {
    const char* name;
    std::string text;
    bool sent;
    std::string status;
  };
  // Spaces and tabs alone count as empty, but line breaks do not: "\n\n" is sent as it stands.
  const Case cases[] = {
      {"three blanks", " \t ", false, "Content must not be null"},
      {"5000 units", longest + "a", false, "Content must be shorter than 5000"},
      // A character outside the basic plane takes two units.
      {"4998 units and a pair", std::string(CommentSheet::kLongestComment - 1, 'a') + "\U0001F30A", false,
       "Content must be shorter than 5000"},
      {"two line breaks", "\n\n", true, "Add comment succeeded"},
      {"4999 units", longest, true, "Add comment succeeded"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto sheet = openComment(Value::dictionary({{"reviewID", "7"}, {"author", "Reader 7"}, {"works_title", "Book"}}));
    ASSERT_TRUE(sheet);
    // Requests pile up over the rows, so each row is judged by the growth of the list and not by
    // its size.
    const size_t before = commentsSent().size();
    EXPECT_EQ(comment(*sheet, c.text), c.sent);
    EXPECT_EQ(commentsSent().size(), before + (c.sent ? 1 : 0));
    if (c.sent) { EXPECT_EQ(commentsSent().back(), c.text); }
    EXPECT_EQ(statuses(), std::vector<std::string>{lx_localizedString(c.status)});
    LXSimpleProgressHUD::dismiss();
    for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers()) bar->dismissAnimated(false, nullptr);
    // A refused sheet is still up and would block the next row's presentation; one that was sent
    // has closed already.
    if (!c.sent) sheet->lx_dismiss();
    settleOnClock(clock.clock());
  }
}

TEST_F(LXReviewWriteCommentViewControllerTest, AFailedOrEmptyReplyKeepsTheSheetAndItsText) {
  // Two ways to fail, told apart by the message: a 500 counts as a network failure, while a 200
  // whose body is an empty list means that the comment was not added.
  const std::pair<const char*, const char*> faults[] = {
      {"POST reviews/7/comments=500", "Network failure"},
      {"POST reviews/7/comments=200 []", "Add comment failed"},
  };
  for (const auto& [fault, status] : faults) {
    SCOPED_TRACE(fault);
    // Takes away the previous row's fault, so that it cannot answer this row's request.
    server->clearFaults();
    std::string error;
    auto parsed = ServerFault::failureFromText(fault, &error);
    ASSERT_TRUE(parsed) << error;
    server->addFault(*parsed);
    auto sheet = openComment(Value::dictionary({{"reviewID", "7"}, {"author", "Reader 7"}, {"works_title", "Book"}}));
    ASSERT_TRUE(sheet);
    EXPECT_FALSE(comment(*sheet, "Agreed."));
    // The reader can try again without retyping: the sheet stays and so does the text.
    EXPECT_EQ(sheet->message(), "Agreed.");
    EXPECT_EQ(statuses(), std::vector<std::string>{lx_localizedString(status)});
    LXSimpleProgressHUD::dismiss();
    for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers()) bar->dismissAnimated(false, nullptr);
    sheet->lx_dismiss();
    settleOnClock(clock.clock());
  }
}

// Ann's review 7 of works 1, in two lines.
Ref<LXRemoteReview> annsReview() {
  auto made = std::make_shared<LXRemoteReview>();
  made->id = 7;
  made->worksID = 1;
  made->rating = 4;
  // Holds three kinds of line break: a line feed, a carriage return with line feed, and U+2028.
  // The preview has to turn each into a single space. Every call builds a new review, so a test
  // can compare a used one with a fresh one.
  made->content = "The harbour chapters\ncarry it.\r\nThe rest\u2028drifts.";
  made->author = std::make_shared<LXRemoteUser>();
  made->author->name = "Ann";
  return made;
}

// Tells how an activity ended.
class FinishWatcher : public NSObject, public ZKActivityObserving {
 public:
  void activityDidFinish(ZKActivity&, bool completed) override { finished = completed; }
  // Stays empty until the activity reports its end, which keeps "not finished" apart from
  // "finished without success".
  std::optional<bool> finished;
};

using ShareSheet = LXReviewShareViewController;

class LXReviewShareViewControllerTest : public LXWriteReviewViewControllerTest {
 protected:
  // The default title has eleven characters, fewer than the fifteen that are kept, so it is shown
  // uncut.
  Ref<ShareSheet> openShare(const Ref<ZKActivity>& activity, const std::string& worksTitle = "The Harbour") {
    auto sheet = ShareSheet::create(activity, annsReview(), worksTitle);
    root->presentViewController(sheet, false);
    settleOnClock(clock.clock());
    return sheet;
  }
  // Sets the text and then refreshes the counter and the button, since the length limit is applied
  // in that second call.
  void type(ShareSheet& sheet, const std::string& text) {
    sheet.textView()->setText(text);
    sheet.updateMessageLengthCounterThenEnableOrDisableSubmitButtonAccordingly();
  }
  // Submits as the button does; true when the sheet closed.
  bool submit(ShareSheet& sheet) {
    sheet.lx_submit();
    // A sheet that closes has succeeded, while one whose Cancel is enabled again has failed.
    // Waiting for either keeps a failed post from running into the timeout.
    pumpMainUntil([&] {
      clock.clock().advance(0.05);
      return root->presentedViewController() == nullptr || sheet.cancelButton()->isEnabled();
    });
    settleOnClock(clock.clock());
    return root->presentedViewController() == nullptr;
  }
  // Reads the posts that share review 7, a different path from the one for writing a review, so
  // posted() does not serve here.
  std::vector<Value> shared() const {
    std::vector<Value> bodies;
    for (const auto& request : requestsTo("reviews/7/rec"))
      if (request.method == "POST")
        bodies.push_back(NSJSONSerialization::JSONObjectWithData(Data(std::string_view(request.body))).value_or(Value()));
    return bodies;
  }
  void clearStatuses() {
    LXSimpleProgressHUD::dismiss();
    for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers()) bar->dismissAnimated(false, nullptr);
    settleOnClock(clock.clock());
  }
};

TEST_F(LXReviewShareViewControllerTest, ThePreviewNamesTheReviewOnOneRunOfTextAndLeavesTheCallersReviewAlone) {
  const std::string flag = "\U0001F1EB\U0001F1F7";  // one character of two code points
  // Sixteen flags are 32 code points. The cut must keep fifteen whole flags, which a count of code
  // points would not do; it could also split a flag in two.
  std::string sixteenFlags, fifteenFlags;
  for (int i = 0; i < 16; ++i) sixteenFlags += flag;
  for (int i = 0; i < 15; ++i) fifteenFlags += flag;
  const std::pair<std::string, std::string> titles[] = {
      {"The Harbour Keep", "The Harbour Kee\u2026"},  // sixteen characters keep fifteen
      {"The Harbour Kee", "The Harbour Kee"},
      {sixteenFlags, fifteenFlags + "\u2026"},
      {"", ""},
  };
  for (const auto& [title, shown] : titles) {
    SCOPED_TRACE(title);
    // A fresh review per row, so that the comparison with the untouched content below is not
    // affected by earlier rows.
    Ref<LXRemoteReview> review = annsReview();
    auto sheet = ShareSheet::create(std::make_shared<ZKPostToHalvikActivity>(), review, title);
    EXPECT_EQ(sheet->worksTitle(), shown);
    root->presentViewController(sheet, false);
    settleOnClock(clock.clock());
    ASSERT_TRUE(sheet->contentLabel());
    EXPECT_EQ(sheet->contentLabel()->numberOfLines(), 3);
    // The heading comes first, then one line break, then the content as a single run of text. The
    // carriage return and line feed together give one space, not two.
    EXPECT_EQ(sheet->contentLabel()->attributedText()->string(),
              lx_filledFormat(lx_localizedString("%@'s review of <%@>"), {"Ann", shown}) +
                  "\nThe harbour chapters carry it. The rest drifts.");
    // The caller's review, which the detail later hands to the edit sheet, keeps its lines.
    EXPECT_EQ(review->content, annsReview()->content);
    // The sheet works on its own copy, which is why flattening the lines does not reach the
    // caller's object.
    EXPECT_NE(sheet->review(), review);
    sheet->lx_dismiss();
    settleOnClock(clock.clock());
  }
  // No review at all previews an empty name.
  auto sheet = ShareSheet::create(std::make_shared<ZKPostToSinaWeiboActivity>(), nullptr, "Book");
  // Read without presenting the sheet. With a null review both the name and the content are empty,
  // so the text ends right after the line break.
  EXPECT_EQ(sheet->attributedContentLabelText()->string(),
            lx_filledFormat(lx_localizedString("%@'s review of <%@>"), {"", "Book"}) + "\n");
}

TEST_F(LXReviewShareViewControllerTest, TheNetworkTakesAtMost140CharactersWeiboMore) {
  // Each "e" with its combining accent is one character of two code points.
  std::string composed140;
  // 140 visible characters are 280 code points here, so a limit that counted code points would
  // refuse the first row.
  for (int i = 0; i < 140; ++i) composed140 += "e\u0301";
  const struct {
    const char* name;
    Ref<ZKActivity> activity;
    std::string text;
    bool canSubmit;
  } cases[] = {
      {"network, 140", std::make_shared<ZKPostToHalvikActivity>(), composed140, true},
      {"network, 141", std::make_shared<ZKPostToHalvikActivity>(), composed140 + "e\u0301", false},
      {"weibo, 141", std::make_shared<ZKPostToSinaWeiboActivity>(), composed140 + "e\u0301", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sheet = openShare(c.activity);
    EXPECT_EQ(sheet->titleLabel()->text(),
              lx_filledFormat(lx_localizedString("LXReviewShareViewController.titleLabel.text[activityTitle=%@]"),
                              {c.activity->activityTitle()}));
    type(*sheet, c.text);
    EXPECT_EQ(sheet->canSubmit(), c.canSubmit);
    // The button has to agree with canSubmit, which is what decides; checking both catches a
    // button that was not refreshed.
    EXPECT_EQ(sheet->submitButton()->isEnabled(), c.canSubmit);
    sheet->lx_dismiss();
    settleOnClock(clock.clock());
  }
}

TEST_F(LXReviewShareViewControllerTest, APostNamesItsDestinationAndSendsTheTextOnlyWhenThereIsOne) {
  // The token is present in both rows, so the network post must leave it out by choice and not
  // because there is none.
  weibo->token_ = "weibo-token";
  const struct {
    const char* name;
    Ref<ZKActivity> activity;
    std::string text;
    int64_t broadcast, toWeibo;
  } cases[] = {
      {"network with a text", std::make_shared<ZKPostToHalvikActivity>(), "Worth a read.", 1, 0},
      {"weibo without a text", std::make_shared<ZKPostToSinaWeiboActivity>(), "", 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto sheet = openShare(c.activity);
    type(*sheet, c.text);
    const size_t before = shared().size();
    EXPECT_TRUE(submit(*sheet));
    ASSERT_EQ(shared().size(), before + 1);
    const Value body = shared().back();
    EXPECT_EQ(body["tweet_to_broadcast"].asInt64(), c.broadcast);
    EXPECT_EQ(body["tweet_to_weibo"].asInt64(), c.toWeibo);
    // With no text the key is left out altogether instead of being sent with an empty value.
    EXPECT_EQ(body.find("text") != nullptr, !c.text.empty());
    if (!c.text.empty()) {
      EXPECT_EQ(body["text"].string(), c.text);
    }
    // The access token goes along only when Weibo is the destination.
    EXPECT_EQ(body.find("weibo_access_token") != nullptr, c.toWeibo == 1);
    EXPECT_EQ(statuses(), std::vector<std::string>{lx_localizedString("Share succeeded")});
    // Closes this row's bar, because the check above expects exactly one.
    clearStatuses();
  }
}

TEST_F(LXReviewShareViewControllerTest, AFailedPostKeepsTheSheetAndItsText) {
  std::string error;
  auto fault = ServerFault::failureFromText("POST reviews/7/rec=500", &error);
  ASSERT_TRUE(fault) << error;
  // The fault concerns the sharing path only, so the sheet opens normally and fails on submitting.
  server->addFault(*fault);
  auto sheet = openShare(std::make_shared<ZKPostToHalvikActivity>());
  type(*sheet, "Worth a read.");
  EXPECT_FALSE(submit(*sheet));
  EXPECT_EQ(sheet->message(), "Worth a read.");
  EXPECT_EQ(statuses(), std::vector<std::string>{lx_localizedString("Network failure")});
  clearStatuses();
}

// The review's item on each activity of the share sheet: its sheet for the two
// posts, the review's message to WeChat, the review's page to the pasteboard.
TEST_F(LXReviewShareViewControllerTest, TheReviewsItemOnEachActivity) {
  // The bridge sends through this client, so the messages can be read back from it afterwards.
  // WeChat is marked as installed before the app registers.
  WeChatClient client;
  client.setWeChatInstalled(true);
  auto bridge = std::make_shared<LXWeixinBridge>(client);
  bridge->registerApp();
  LXNeighbours::registerClass(LXWeixinShareManager::kClassName, [bridge] { return bridge; });
  auto works = std::make_shared<LXJSONWorks>();
  works->ID = 1;
  // Longer than fifteen characters on purpose: the share sheet shows it cut, while the message to
  // WeChat carries it whole.
  works->title = "The Harbour Keep and Other Tales";
  Ref<LXRemoteReview> review = annsReview();
  auto item = std::make_shared<_LXReviewDetailActivityItemSource>(review, works);
  // Set before any sheet is asked for, since the item passes its theme on to the sheets it
  // creates.
  item->setThemeStyle(ZKThemeStyleDark);
  const std::string page = item->reviewPageURL();
  // rfind with position 0 matches at the very start only, so this is a "begins with" test. The
  // next line tests the end, where 7 is the review's id.
  EXPECT_EQ(page.rfind("https://", 0), 0u) << page;
  EXPECT_EQ(page.substr(page.size() - std::string("/rating/7/").size()), "/rating/7/") << page;

  // The rows with a sheet have no result, because the sheet itself does the posting later. The
  // others finish within performActivity and say which WeChat scene was used or whether the page
  // was copied.
  const struct {
    const char* name;
    Ref<ZKActivity> activity;
    bool sheet;
    std::optional<bool> finished;
    std::optional<int> scene;  // of the WeChat message sent
    bool copied;
  } rows[] = {
      {"network", std::make_shared<ZKPostToHalvikActivity>(), true, std::nullopt, std::nullopt, false},
      {"weibo", std::make_shared<ZKPostToSinaWeiboActivity>(), true, std::nullopt, std::nullopt, false},
      {"moments", std::make_shared<ZKPostToWeChatMomentsActivity>(), false, true, WeChatSceneTimeline, false},
      {"chat", std::make_shared<ZKPostToWeChatActivity>(), false, true, WeChatSceneSession, false},
      {"copy", std::make_shared<ZKCopyToPasteboardActivity>(), false, true, std::nullopt, true},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(item->canPerformActivity(*row.activity));
    // A known value is put in first, so that a page left by an earlier copy cannot pass for this
    // row's.
    UIPasteboard::generalPasteboard()->setString("before");
    const size_t sentBefore = client.sentRequests().size();
    auto screen = std::dynamic_pointer_cast<ShareSheet>(item->activityViewControllerForActivity(*row.activity));
    EXPECT_EQ(screen != nullptr, row.sheet);
    if (screen) {
      EXPECT_EQ(screen->activity(), row.activity);
      EXPECT_EQ(screen->review()->id, 7u);
      EXPECT_NE(screen->review(), review);
      EXPECT_EQ(screen->worksTitle(), "The Harbour Kee\u2026");
      EXPECT_EQ(screen->themeStyle(), ZKThemeStyleDark);
      // A row with a sheet ends here: performActivity is not called for it.
      continue;
    }
    auto watcher = std::make_shared<FinishWatcher>();
    // The watcher must be added before performActivity, which reports the end before it returns;
    // the result is read with no pumping in between.
    row.activity->addActivityObserver(watcher);
    item->performActivity(*row.activity);
    EXPECT_EQ(watcher->finished, row.finished);
    if (row.scene) {
      ASSERT_EQ(client.sentRequests().size(), sentBefore + 1);
      const WeChatSendMessageRequest& sent = client.sentRequests().back();
      EXPECT_EQ(sent.scene, *row.scene);
      EXPECT_EQ(sent.message.title,
                lx_filledFormat(lx_localizedString("%@'s review of <%@>"), {"Ann", works->title}));
      // The message links the page the copy gives.
      EXPECT_EQ(sent.message.webpageURL, page);
    } else {
      // Copying must not send anything to WeChat as well.
      EXPECT_EQ(client.sentRequests().size(), sentBefore);
    }
    if (row.copied) {
      EXPECT_EQ(UIPasteboard::generalPasteboard()->URL(), page);
      EXPECT_EQ(statuses(), std::vector<std::string>{NSBundle::mainBundle()->localizedStringForKey("Copy succeeded", "")});
    }
    clearStatuses();
  }
  // An activity the item does not know ends unsuccessfully.
  class OtherActivity : public ZKActivity {
   public:
    // Only the title and the image are given; the type is left to the base class, and the item
    // does not recognise it.
    std::string activityTitle() const override { return "Other"; }
    Ref<UIImage> activityImage() const override { return nullptr; }
  };
  auto other = std::make_shared<OtherActivity>();
  auto watcher = std::make_shared<FinishWatcher>();
  other->addActivityObserver(watcher);
  EXPECT_EQ(item->activityViewControllerForActivity(*other), nullptr);
  item->performActivity(*other);
  // The end is reported as false instead of nothing being reported, so an observer waiting for the
  // activity is not left hanging.
  EXPECT_EQ(watcher->finished, std::optional<bool>(false));
}

}  // namespace
}  // namespace review_sheet_test
