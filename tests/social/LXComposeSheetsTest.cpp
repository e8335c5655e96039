/*
 * Drives the compose sheets against a loopback HTTP server: a test presents a sheet on the shell's
 * root, types, taps, and then reads the JSON bodies the server received. Requests arrive over a
 * real connection while the tests move a manual clock, so the waiting helpers pump the main queue
 * and advance that clock together. The routes share one status and one gate, guarded by a mutex,
 * which lets a test fail a request or keep it in flight while it looks at the buttons. A sheet
 * closes after a post that succeeds, and stays open with its text after one that fails.
 */
#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>

#include "data/LXWorks.h"
#include "platform/net/NSJSONSerialization.h"
#include "social/compose/LXErratumViewController.h"
#include "social/compose/LXShareLinkSheets.h"
#include "social/LXSocialNeighbours.h"
#include "social/compose/LXWorksShareViewController.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/LoopbackServer.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/look/ZKImageUtilities.h"
#include "ui/share/LXShareComposeSheets.h"
#include "web/router/LXRouteScreens.h"

namespace {

class ComposeSheetsTest : public ShellTest {
 protected:
  // The routes go in before the base set-up and the sign-in, so that anything either of them sends
  // to these paths already finds an answer.
  void SetUp() override {
    for (const char* path : {"/api/v2/url/rec", "/api/v2/works/2001/rec", "/api/v2/works/9/share_piece", "/api/v2/works/9/rec", "/api/v2/works/9/erratum",
                             "/api/v2/works/12/share_piece"})
      server.route(path, [this](const httplib::Request&, httplib::Response& response) { answer(response, "{}"); });
    // The one route here whose answer has content. It goes through answer() too, so failWith()
    // breaks loading the profile as well as the posts.
    server.route("/api/v2/works/9", [this](const httplib::Request&, httplib::Response& response) {
      answer(response, R"({"id": 9, "title": "The Long Way Round the Lighthouse", "author": "Ada Reed"})");
    });
    ShellTest::SetUp();
    signInAs(7);
  }
  // The gate opens first: a handler still waiting in answer() would otherwise keep its request
  // unanswered while the rest is torn down. The HUD is dismissed before the clock moves, so that
  // its closing work can run within those two seconds.
  void TearDown() override {
    release();
    LXSimpleProgressHUD::dismiss();
    advance(2);
    ShellTest::TearDown();
  }
  std::string serverURL() const override { return server.baseURL(); }

  // Every answer waits while the test holds the server, then answers with the set status.
  void answer(httplib::Response& response, const std::string& body) {
    // Handlers run off the test's thread. The wait gives the mutex up while it sleeps, so the test
    // can still call failWith() or release() in the meantime.
    std::unique_lock lock(mutex);
    released.wait(lock, [this] { return !held; });
    // Read after the wait, not on arrival: a status set while a request is held applies to that
    // request too.
    response.status = status;
    response.set_content(status < 300 ? body : R"({"message": "no"})", "application/json");
  }
  void hold() {
    std::lock_guard lock(mutex);
    held = true;
  }
  void release() {
    {
      std::lock_guard lock(mutex);
      held = false;
    }
    // Notified once the lock is gone, so a woken handler can take the mutex at once, and to all,
    // since several requests may be waiting at the gate.
    released.notify_all();
  }
  // Holds for all the routes above until the next call. Despite the name it also restores success:
  // failWith(200) makes the following answers good again.
  void failWith(int code) {
    std::lock_guard lock(mutex);
    status = code;
  }

  // Presents without animation, then lets half a second pass, so that work the presentation put
  // off has run before the test looks at the sheet.
  void present(const Ref<UIViewController>& sheet) {
    root->presentViewController(sheet, false);
    advance(0.5);
  }
  // Waits for at least count posts, so a test that must rule out an extra one has to check the
  // exact size itself. The condition moves the clock at each check, because delayed work in the
  // program would not come due by pumping alone. A failed ASSERT_TRUE returns from this helper but
  // not from the test, which is why callers assert the size or use at() before they read a body.
  void waitForRequests(const std::string& path, size_t count) {
    ASSERT_TRUE(pumpMainUntil([&] {
      clock.advance(0.05);
      return requests(path).size() >= count;
    }));
    // The server may list a request before the sheet has dealt with the reply. The extra time lets
    // that happen, and lets a second post show itself.
    advance(0.5);
  }
  // Closed means that root presents nothing, so this also waits for an alert or another sheet on
  // top of root to go.
  void waitUntilClosed() {
    ASSERT_TRUE(pumpMainUntil([&] {
      clock.advance(0.05);
      return root->presentedViewController() == nullptr;
    }));
  }
  // The path is given without its prefix: "url/rec" finds posts to /api/v2/url/rec. Matching the
  // method keeps the loading of a profile out of the count. A body that is not JSON becomes a null
  // Value instead of being dropped, so the size still equals the number of posts.
  std::vector<Value> requests(const std::string& path) const {
    std::vector<Value> bodies;
    for (const auto& request : server.requests())
      if (request.method == "POST" && request.path == "/api/v2/" + path)
        bodies.push_back(NSJSONSerialization::JSONObjectWithData(Data(std::string_view(request.body))).value_or(Value()));
    return bodies;
  }
  // Sets the manifest by hand, which gives a sheet the title and packages with no answer from the
  // server.
  static Ref<LXWorks> worksWithManifest(uint64_t worksID, Value manifest) {
    Ref<LXWorks> works = LXWorks::worksWithID(worksID);
    works->setManifest(std::move(manifest));
    return works;
  }
  // Text enters through the text view and the tests read it back with message(), so the way from
  // one to the other is tested along with the rest.
  static void type(LXComposeViewController& sheet, const std::string& text) {
    sheet.textView()->insertText(text);
  }
  // Sends the event without asking isEnabled(), so the tests can send a second tap to a button
  // that has just been disabled.
  static void tap(const Ref<UIButton>& button) { button->sendActionsForControlEvents(UIControlEventTouchUpInside); }

  LoopbackServer server;
  // Guards held and status, which the test writes and the server's handlers read.
  std::mutex mutex;
  std::condition_variable released;
  bool held = false;
  int status = 200;
};

TEST_F(ComposeSheetsTest, APassageOfACompositeWorksPostsItsChaptersPackageID) {
  // Three packages with ids unlike their positions, so that a chapter number sent in place of a
  // package id would show.
  auto works = worksWithManifest(9, Value::dictionary({{"title", "Serial"},
                                                       {"identities", Value(uint64_t{0x80})},
                                                       {"packages", Value::array({Value::dictionary({{"id", 501}}),
                                                                                  Value::dictionary({{"id", 502}}),
                                                                                  Value::dictionary({{"id", 503}})})}}));
  // The location reads chapter, start paragraph, start offset, end paragraph, end offset. The
  // chapter counts from one: 3 picks the third package, id 503.
  auto sheet = LXUnderlineShareViewController::create(std::make_shared<ZKPostToHalvikActivity>(), works,
                                                      "the passage", {3, 40, 2, 41, 7});
  EXPECT_EQ(sheet->chapterID(), 503u);
  present(sheet);
  EXPECT_TRUE(sheet->shouldLimitMessageLength());
  type(*sheet, "a comment");
  tap(sheet->submitButton());
  waitForRequests("works/9/share_piece", 1);
  const auto bodies = requests("works/9/share_piece");
  ASSERT_EQ(bodies.size(), 1u);
  const Value& body = bodies[0];
  EXPECT_EQ(body["chapter_id"].asUInt64(), 503u);
  EXPECT_EQ(body["start_paragraph_id"].asUInt64(), 40u);
  EXPECT_EQ(body["start_offset"].asUInt64(), 2u);
  EXPECT_EQ(body["end_paragraph_id"].asUInt64(), 41u);
  EXPECT_EQ(body["end_offset"].asUInt64(), 7u);
  EXPECT_EQ(body["text"].string(), "a comment");
  // Checks that the flag is there, not its value: a missing key reads as null, which is neither a
  // number nor a bool.
  EXPECT_TRUE(body["tweet_to_broadcast"].isNumber() || body["tweet_to_broadcast"].isBool());
  waitUntilClosed();
}

TEST_F(ComposeSheetsTest, APlainBookSendsNoChapterAndTheLabelUnderlinesOnlyThePassage) {
  auto works = worksWithManifest(9, Value::dictionary({{"title", "A Book With A Title Too Long"},
                                                       {"packages", Value::array({Value::dictionary({{"id", 501}})})}}));
  // The location names chapter 1 and the manifest has package 501, but a plain book still gets no
  // chapter. All bits set is the value for none, and it must not reach the server: the body below
  // has no chapter_id.
  auto sheet = LXUnderlineShareViewController::create(std::make_shared<ZKPostToSinaWeiboActivity>(), works,
                                                      "passage", {1, 40, 0, 40, 7});
  EXPECT_EQ(sheet->chapterID(), ~0ull);
  // The title has 28 characters; the first 15 are kept and an ellipsis follows.
  EXPECT_EQ(sheet->worksTitle(), "A Book With A T…");
  Ref<NSAttributedString> label = sheet->attributedContentLabelText();
  const std::string head = lx_localizedFormat("<%@>", "A Book With A T…") + "\n";
  EXPECT_EQ(label->string(), head + "passage");
  NSRange underlined{0, 0};
  const NSAttributes atStart = label->attributesAtIndex(0, &underlined);
  EXPECT_EQ(atStart.count(NSUnderlineStyleAttributeName), 0u);
  // "passage" is seven characters long, so it starts seven before the end. The range reported for
  // the attributes there must start at that very place and be seven long, which proves that the
  // underline does not spill onto the title or the line break.
  const uint64_t passageStart = label->length() - 7;
  NSRange passageRange{0, 0};
  EXPECT_EQ(label->attributesAtIndex(passageStart, &passageRange).count(NSUnderlineStyleAttributeName), 1u);
  EXPECT_EQ(passageRange.location, passageStart);
  EXPECT_EQ(passageRange.length, 7u);
  present(sheet);
  // Weibo has no limit.
  EXPECT_FALSE(sheet->shouldLimitMessageLength());
  type(*sheet, std::string(200, 'w'));
  EXPECT_TRUE(sheet->submitButton()->isEnabled());
  tap(sheet->submitButton());
  waitForRequests("works/9/share_piece", 1);
  const Value body = requests("works/9/share_piece").at(0);
  EXPECT_TRUE(body["chapter_id"].isNull());
  EXPECT_FALSE(body["tweet_to_weibo"].isNull());
}

TEST_F(ComposeSheetsTest, AnIllustrationPostsOneParagraphAndFitsTheWidth) {
  // The odd height makes the rounding visible: at a width of 345 the height is 301 * 345 / 600 =
  // 173.075, which must become 174.
  auto wide = zk_imageWithSize({600, 301}, 1, [](CGContext&, CGRect) {});
  auto sheet = LXIllusPageShareViewController::create(std::make_shared<ZKPostToHalvikActivity>(), 77, ~0ull, 12,
                                                      "Pictures", wide);
  EXPECT_EQ(sheet->shareTitle(), lx_localizedFormat("Taken from <%@>", "Pictures"));
  present(sheet);
  sheet->view()->layoutIfNeeded();
  EXPECT_DOUBLE_EQ(sheet->illusView()->frame().size.width, 345);
  EXPECT_DOUBLE_EQ(sheet->illusView()->frame().size.height, std::ceil(301 * 345 / 600.0));
  // The accessory view stays at 80 although the picture in it is 174 high.
  EXPECT_DOUBLE_EQ(sheet->accessoryView()->frame().size.height, 80);
  type(*sheet, "look");
  tap(sheet->submitButton());
  waitForRequests("works/12/share_piece", 1);
  const Value body = requests("works/12/share_piece").at(0);
  // An illustration is one whole paragraph: the same id goes out as start and end, with both
  // offsets zero.
  EXPECT_EQ(body["start_paragraph_id"].asUInt64(), 77u);
  EXPECT_EQ(body["end_paragraph_id"].asUInt64(), 77u);
  EXPECT_EQ(body["start_offset"].asUInt64(), 0u);
  EXPECT_EQ(body["end_offset"].asUInt64(), 0u);

  // A picture narrower than the space keeps its own 120 by 90; fitting shrinks but does not
  // enlarge.
  auto narrow = LXIllusPageShareViewController::create(std::make_shared<ZKPostToHalvikActivity>(), 77, ~0ull, 12,
                                                       "Pictures", zk_imageWithSize({120, 90}, 1, [](CGContext&, CGRect) {}));
  present(narrow);
  narrow->view()->layoutIfNeeded();
  EXPECT_EQ(narrow->illusView()->frame().size, CGSizeMake(120, 90));
  auto none = LXIllusPageShareViewController::create(std::make_shared<ZKPostToHalvikActivity>(), 77, ~0ull, 12,
                                                     "Pictures", nullptr);
  // Asking for the view loads it, which is enough here: with no picture, no scroll view is made
  // and the sheet need not be presented.
  none->view();
  EXPECT_EQ(none->illusScrollView(), nullptr);
}

TEST_F(ComposeSheetsTest, AHeldReplyAndTwoTapsPostOnceAndAFailureKeepsTheText) {
  auto works = worksWithManifest(9, Value::dictionary({{"title", "Book"}}));
  auto sheet = LXUnderlineShareViewController::create(std::make_shared<ZKPostToHalvikActivity>(), works, "p",
                                                      {1, 1, 0, 1, 1});
  present(sheet);
  type(*sheet, "twice");
  failWith(500);
  // With the gate shut the first post cannot be answered, so the second tap surely falls while it
  // is in flight. The 500 is already set and is what the held request gets on release.
  hold();
  tap(sheet->submitButton());
  EXPECT_FALSE(sheet->submitButton()->isEnabled());
  EXPECT_FALSE(sheet->cancelButton()->isEnabled());
  tap(sheet->submitButton());
  release();
  // The cancel button coming back is the sign that the failure has been handled, since both
  // buttons are off while a post is under way.
  ASSERT_TRUE(pumpMainUntil([&] {
    clock.advance(0.05);
    return sheet->cancelButton()->isEnabled();
  }));
  // Time for a wrongly sent second post to arrive before the count is taken.
  advance(1);
  EXPECT_EQ(requests("works/9/share_piece").size(), 1u);
  EXPECT_EQ(root->presentedViewController(), sheet);
  EXPECT_EQ(sheet->message(), "twice");
  EXPECT_TRUE(sheet->submitButton()->isEnabled());
  EXPECT_TRUE(sheet->cancelButton()->isEnabled());
}

TEST_F(ComposeSheetsTest, AHugeCommentPostsOnceWhole) {
  auto works = worksWithManifest(9, Value::dictionary({{"title", "Book"}}));
  // Weibo, since a sheet for Halvik limits the length of the message.
  auto sheet = LXUnderlineShareViewController::create(std::make_shared<ZKPostToSinaWeiboActivity>(), works, "p",
                                                      {1, 1, 0, 1, 1});
  present(sheet);
  // Grows by five bytes up to exactly 100000. The text ends in a space, so comparing sizes would
  // also catch a trimmed end.
  std::string huge;
  while (huge.size() < 100000) huge += "word ";
  type(*sheet, huge);
  tap(sheet->submitButton());
  tap(sheet->submitButton());
  waitForRequests("works/9/share_piece", 1);
  const auto bodies = requests("works/9/share_piece");
  ASSERT_EQ(bodies.size(), 1u);
  EXPECT_EQ(bodies[0]["text"].string().size(), huge.size());
}

TEST_F(ComposeSheetsTest, TheWorksSheetWaitsForTheProfileAndRetriesAFailedOne) {
  // Set before the sheet appears, so that its first request for the profile is the one that fails.
  failWith(500);
  auto sheet = LXWorksShareViewController::initWithActivity(std::make_shared<ZKPostToHalvikActivity>(), 9);
  present(sheet);
  type(*sheet, "read it");
  // There is text, so the missing profile is what keeps the button off.
  EXPECT_FALSE(sheet->submitButton()->isEnabled());
  // The indicator stops on failure too, so it tells that loading has ended but not how;
  // isPreparedToSubmit() tells that.
  ASSERT_TRUE(pumpMainUntil([&] {
    clock.advance(0.05);
    return !sheet->activityIndicatorView()->isAnimating();
  }));
  EXPECT_FALSE(sheet->isPreparedToSubmit());
  EXPECT_EQ(sheet->sectionTitleLabel()->text(), "…");
  EXPECT_FALSE(sheet->submitButton()->isEnabled());
  // The next appearance asks again.
  failWith(200);
  sheet->viewDidAppear(false);
  ASSERT_TRUE(pumpMainUntil([&] {
    clock.advance(0.05);
    return sheet->isPreparedToSubmit();
  }));
  // The comment typed before the failure is still there, so the profile's arrival alone enables
  // the button.
  EXPECT_TRUE(sheet->submitButton()->isEnabled());
  EXPECT_EQ(sheet->sectionTitleLabel()->text(), "The Long Way Round the Lighthouse");
  EXPECT_EQ(sheet->authorLabel()->text(), lx_localizedFormat("author:%@", "Ada Reed"));
  tap(sheet->submitButton());
  waitForRequests("works/9/rec", 1);
  EXPECT_EQ(requests("works/9/rec").at(0)["text"].string(), "read it");
}

TEST_F(ComposeSheetsTest, TheErratumRouteSheetReportsTheLocationAndTheNote) {
  // make() finds the sheet by its class name, so the registration has to come first.
  LXSocialRegisterNeighbours();
  // The works is not handed to the sheet. Its title must reach the label through the id 9 in the
  // parameters.
  auto works = worksWithManifest(9, Value::dictionary({{"title", "Book of Errors"}}));
  auto sheet = LXNeighbours::make<LXErratumViewController>(LXErratumViewController::kClassName);
  ASSERT_TRUE(sheet);
  auto params = LXRouteQueryDictionary::create();
  // A route's query carries text, so the numbers are strings here. They must be posted as numbers:
  // "4" arrives as 4.
  params->updateWithDictionary(Value::dictionary({{"worksID", "9"},
                                                  {"content", "teh word"},
                                                  {"startParagraphID", "4"},
                                                  {"startOffset", "1"},
                                                  {"endParagraphID", "5"},
                                                  {"endOffset", "2"}}));
  sheet->setParams(params);
  present(sheet);
  EXPECT_EQ(sheet->placeholderText(), lx_localizedString("Erratum"));
  EXPECT_EQ(sheet->titleLabel()->text(), "");
  EXPECT_EQ(sheet->contentLabel()->attributedText()->string(), lx_localizedFormat("<%@>", "Book of Errors") + "\nteh word");
  // An erratum needs a note, unlike the link sheet, which may be sent with an empty comment.
  EXPECT_FALSE(sheet->submitButton()->isEnabled());
  type(*sheet, "the word");
  tap(sheet->submitButton());
  waitForRequests("works/9/erratum", 1);
  const Value body = requests("works/9/erratum").at(0);
  EXPECT_EQ(body["start_paragraph_id"].asUInt64(), 4u);
  EXPECT_EQ(body["start_offset"].asUInt64(), 1u);
  EXPECT_EQ(body["end_paragraph_id"].asUInt64(), 5u);
  EXPECT_EQ(body["end_offset"].asUInt64(), 2u);
  EXPECT_EQ(body["note"].string(), "the word");
  waitUntilClosed();
}

TEST_F(ComposeSheetsTest, TheWorksShareItemMakesTheRealSheet) {
  LXSocialRegisterNeighbours();
  // The initializer's arguments come as a dictionary. The Weibo activity type turns into
  // destination 2, and theme style 2 into the dark one.
  Ref<UIViewController> made = LXRouteScreens::make(
      LXWorksShareViewController::kClassName, LXWorksShareViewController::kInitializer,
      Value::dictionary({{"activity", ZKActivityTypePostToSinaWeibo}, {"worksID", Value(uint64_t{9})},
                         {"themeStyle", Value(uint64_t{2})}}));
  auto sheet = std::dynamic_pointer_cast<LXWorksShareViewController>(made);
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->destination(), 2u);
  EXPECT_EQ(sheet->themeStyle(), ZKThemeStyleDark);
  // An activity type the sheet does not know yields null instead of a sheet with no destination.
  EXPECT_EQ(LXRouteScreens::make(LXWorksShareViewController::kClassName, LXWorksShareViewController::kInitializer,
                                 Value::dictionary({{"activity", "ZKActivityTypeOther"}, {"worksID", Value(uint64_t{9})}})),
            nullptr);
}

TEST_F(ComposeSheetsTest, TheLinkSheetPostsTheAddressAndAsksBeforeLosingText) {
  // An address with the scheme javascript or file gives no sheet at all, so callers must expect
  // null.
  EXPECT_EQ(LXShareURLViewController::initWithActivity(std::make_shared<ZKPostToHalvikActivity>(),
                                                       "javascript:alert(1)", "x"),
            nullptr);
  EXPECT_EQ(LXShareURLViewController::initWithActivity(std::make_shared<ZKPostToHalvikActivity>(), "file:///etc/passwd",
                                                       ""),
            nullptr);
  auto sheet = LXShareURLViewController::initWithActivity(std::make_shared<ZKPostToHalvikActivity>(),
                                                          "https://example.org/topic/5", "");
  ASSERT_TRUE(sheet);
  present(sheet);
  // With an empty title the label shows the address itself.
  EXPECT_EQ(sheet->linkLabel()->text(), "https://example.org/topic/5");
  EXPECT_TRUE(sheet->submitButton()->isEnabled());  // an empty comment may go
  EXPECT_TRUE(sheet->messageLengthCounterLabel()->isHidden());
  type(*sheet, "worth a look");
  tap(sheet->cancelButton());
  advance(0.5);
  Ref<UIAlertController> alert = sheet->unsavedContentsAlert();
  ASSERT_TRUE(alert);
  ASSERT_EQ(alert->actions().size(), 2u);
  // Keep writing: the caret comes back, the text stays.
  Ref<UIAlertAction> keep = alert->actions()[1];
  // No button of the alert is tapped here, so the test does both halves by hand: it takes the
  // alert down, then runs the action's handler. Dismissing on the sheet removes what the sheet
  // presents, not the sheet, as the checks below confirm.
  sheet->dismissViewControllerAnimated(false);
  keep->handler()(*keep);
  advance(0.5);
  EXPECT_EQ(root->presentedViewController(), sheet);
  EXPECT_EQ(sheet->message(), "worth a look");
  EXPECT_TRUE(sheet->textView()->isFirstResponder());
  tap(sheet->submitButton());
  waitForRequests("url/rec", 1);
  waitUntilClosed();
  const Value body = requests("url/rec").at(0);
  EXPECT_EQ(body["url"].string(), "https://example.org/topic/5");
  EXPECT_EQ(body["text"].string(), "worth a look");
}

TEST_F(ComposeSheetsTest, AnEmptyCommentIsSentWithoutTextAndAnEmptySheetClosesAtOnce) {
  auto sheet = LXShareURLViewController::initWithActivity(std::make_shared<ZKPostToHalvikActivity>(),
                                                          "http://example.org/a", "A Page");
  present(sheet);
  EXPECT_EQ(sheet->linkLabel()->text(), "A Page");
  tap(sheet->submitButton());
  waitForRequests("url/rec", 1);
  waitUntilClosed();
  // An empty comment is left out of the body, or sent as null, and not as an empty string.
  EXPECT_TRUE(requests("url/rec").at(0)["text"].isNull());
  auto other = LXShareURLViewController::initWithActivity(std::make_shared<ZKPostToHalvikActivity>(),
                                                          "http://example.org/a", "A Page");
  present(other);
  tap(other->cancelButton());
  waitUntilClosed();
  // With nothing typed there is nothing to lose, so cancel closes without asking.
  EXPECT_EQ(other->unsavedContentsAlert(), nullptr);
}

TEST_F(ComposeSheetsTest, WeiboWithoutATokenSendsNothingAndKeepsTheSheet) {
  auto sheet = LXShareCompositeChapterViewController::initWithActivity(std::make_shared<ZKPostToSinaWeiboActivity>(),
                                                                       2001, "Chapter Two", "", "abstract");
  present(sheet);
  type(*sheet, "so good");
  tap(sheet->submitButton());
  // Nothing is expected to arrive, so there is no request to wait for; a second passes and the
  // list must still be empty.
  advance(1);
  EXPECT_TRUE(requests("works/2001/rec").empty());
  EXPECT_EQ(root->presentedViewController(), sheet);
  EXPECT_EQ(sheet->message(), "so good");
  // A missing author is an empty line under the title.
  EXPECT_EQ(sheet->attributedAbstractText()->string(), "Chapter Two\n");
}

TEST_F(ComposeSheetsTest, TheChapterSheetPostsToTheChapterAndAFailureKeepsTheText) {
  LXSocialRegisterNeighbours();
  auto sheet = std::dynamic_pointer_cast<LXShareCompositeChapterViewController>(LXRouteScreens::make(
      LXShareCompositeChapterViewController::kClassName, LXShareCompositeChapterViewController::kInitializer,
      Value::dictionary({{"activity", ZKActivityTypePostToHalvik},
                         {"chapterID", Value(uint64_t{2001})},
                         {"chapterTitle", "Chapter Two"},
                         {"chapterAuthor", "Ada Reed"},
                         {"chapterAbstract", "What happened next"}})));
  ASSERT_TRUE(sheet);
  present(sheet);
  // The label holds the title and the author; the abstract passed in is not part of it.
  EXPECT_EQ(sheet->abstractLabel()->attributedText()->string(), "Chapter Two\nAda Reed");
  // The abstract view may take up to half the text view's height. The small addend absorbs
  // floating-point rounding.
  EXPECT_LE(sheet->abstractView()->frame().size.height, sheet->textView()->frame().size.height * 0.5 + 1e-9);
  type(*sheet, "read this");
  failWith(500);
  tap(sheet->submitButton());
  ASSERT_TRUE(pumpMainUntil([&] {
    clock.advance(0.05);
    return sheet->cancelButton()->isEnabled();
  }));
  EXPECT_EQ(root->presentedViewController(), sheet);
  EXPECT_EQ(sheet->message(), "read this");
  failWith(200);
  tap(sheet->submitButton());
  waitUntilClosed();
  const auto bodies = requests("works/2001/rec");
  // The failed attempt was posted too, so the retry is the second body.
  ASSERT_EQ(bodies.size(), 2u);
  EXPECT_EQ(bodies[1]["text"].string(), "read this");
}

}  // namespace
