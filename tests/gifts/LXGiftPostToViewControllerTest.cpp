/*
 * Drives the sheet that posts a gift or a gift pack to a social network, from creation through
 * typing, confirming and cancelling. The fixture answers both posting paths from a loopback server
 * and puts its own Weibo manager in place, so a test reads what was sent from the request log and
 * ends the token flow by hand. Handlers can be parked with hold() until release(), which opens a
 * window between a request and its reply. Replies come in from server threads while the test moves
 * its own clock, so outcomes are checked after advance() or waitFor().
 */
#include "gifts/LXGiftPostToViewController.h"

#include <condition_variable>
#include <fstream>
#include <mutex>
#include <sstream>

#include "gifts/LXGiftActivityItemSource.h"
#include "platform/net/NSJSONSerialization.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/LoopbackServer.h"
#include "tests/support/TempDir.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXReaderOneShotAlertController.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/look/ZKUIInterface.h"

namespace gift_post_to_test {

// Weibo manager under the test's control: it counts the requests for a token and keeps the
// completion, so the test decides when binding ends and whether it succeeded.
class PostToTestWeibo : public LXWeiboShareManager {
 public:
  std::string token() const override { return token_; }
  void requestForAccessTokenWithCompletion(std::function<void(bool)> completion) override {
    ++requests;
    // Stored, not run. A second request overwrites the first completion, so pending belongs to the
    // latest request.
    pending = std::move(completion);
  }
  // With a token set, a tap on confirm posts straight away; clearing it sends the sheet through
  // requestForAccessTokenWithCompletion() first.
  std::string token_ = "wb-token";
  int requests = 0;
  std::function<void(bool)> pending;
};

// Keeps the completed flag of each finish in call order: an empty list means the activity is still
// open, and a list holding one false means it was cancelled once.
class FinishRecorder : public NSObject, public ZKActivityObserving {
 public:
  void activityDidFinish(ZKActivity&, bool completed) override { finishes.push_back(completed); }
  std::vector<bool> finishes;
};

// Binary mode keeps the image bytes as they are on disk. A file that cannot be opened gives an
// empty string, not an error.
std::string fileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// The hash_code ends up in the request path: Ab12 gives gifts/packs/Ab12/rec. The title, alias,
// quantity and message feed the default text.
Value packInfo() {
  return Value::dictionary({{"hash_code", "Ab12"},
                            {"quantity", 45},
                            {"message", "Enjoy"},
                            {"event", Value::dictionary({{"gift_alias", "a spring gift"}})},
                            {"works", Value::dictionary({{"title", "The Quiet Tale"}})}});
}

// Has no event and so no gift_alias, which makes the default text use the localized default alias.
Value giftInfo() {
  return Value::dictionary({{"uuid", "0f3e-99aa"},
                            {"message", "For the train"},
                            {"giver", Value::dictionary({{"name", "Mira"}})},
                            {"works", Value::dictionary({{"title", "The Quiet Tale"}})}});
}

class LXGiftPostToViewControllerTest : public ShellTest {
 protected:
  void SetUp() override {
    // The pack path and the gift path share one handler, so hold() and status act on both.
    for (const char* path : {"/api/v2/gifts/packs/Ab12/rec", "/api/v2/gifts/0f3e-99aa/rec"})
      server.route(path, [this](const httplib::Request&, httplib::Response& response) {
        std::unique_lock lock(mutex);
        // The wait gives the mutex up while parked, so hold() and release() can still take it. The
        // predicate lets a request through at once when nothing is held and guards against
        // spurious wakeups.
        released.wait(lock, [this] { return !held; });
        // Read after the wait, so a held request is answered with the status in force when it is
        // released.
        response.status = status;
        response.set_content("{}", "application/json");
      });
    // This cover can be held back like the posts, while now.png below is answered at once; the
    // cover test needs one of each.
    server.route("/covers/late.png", [this](const httplib::Request&, httplib::Response& response) {
      std::unique_lock lock(mutex);
      released.wait(lock, [this] { return !held; });
      response.set_content(cover, "image/png");
    });
    server.route("/covers/now.png", [this](const httplib::Request&, httplib::Response& response) {
      response.set_content(cover, "image/png");
    });
    cover = fileBytes(sourceDir() + "/resources/app.bundle/ic_gift_box@2x.png");
    ShellTest::SetUp();
    // Hands out the same object at each lookup, so the token a test changes is the one the sheet
    // reads.
    LXNeighbours::registerClass(LXWeiboShareManager::kClassName, [this] { return weibo; });
    signInAs(1001);
  }
  void TearDown() override {
    // Comes first because a test that stopped while holding would leave a server thread parked in
    // its wait, and the server could not shut down.
    release();
    root->dismissViewControllerAnimated(false);
    LXSimpleProgressHUD::dismiss();
    // The list of bars is static, so a bar left showing would turn up in the next test's
    // barTitles().
    for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers()) bar->dismissAnimated(false, nullptr);
    advance(1);
    ShellTest::TearDown();
  }
  std::string serverURL() const override { return server.baseURL(); }

  void hold() {
    std::lock_guard lock(mutex);
    held = true;
  }
  void release() {
    {
      std::lock_guard lock(mutex);
      held = false;
    }
    // Notified after the lock is given up, so a woken handler does not run straight into it.
    // Several requests may be parked, hence all of them are woken.
    released.notify_all();
  }

  // Creates the sheet, watches its activity and shows it, then lets half a second pass. A call
  // makes a new recorder, so finishes of an earlier sheet are not counted for this one.
  Ref<LXGiftPostToViewController> present(const Ref<ZKActivity>& activity, bool pack, Value info) {
    auto sheet = LXGiftPostToViewController::initWithActivity(activity, pack, std::move(info));
    EXPECT_TRUE(sheet);
    // An ASSERT cannot be used in a function that returns a value, so null goes back to the
    // caller, which has to assert on it before use.
    if (!sheet) return nullptr;
    recorder = std::make_shared<FinishRecorder>();
    activity->addActivityObserver(recorder);
    root->presentViewController(sheet, false);
    advance(0.5);
    return sheet;
  }
  // Under UIKit's rules text set in code raises no change callback, so the one that updates the
  // counter and the confirm button is called by hand.
  static void type(LXGiftPostToViewController& sheet, const std::string& text) {
    sheet.textView()->setText(text);
    sheet.textViewDidChange(*sheet.textView());
  }
  static void tap(const Ref<UIButton>& button) { button->sendActionsForControlEvents(UIControlEventTouchUpInside); }
  // Takes the path without its /api/v2/ prefix and returns the bodies in the order they arrived. A
  // body that is not JSON becomes a null value and still counts, so the size is the number of
  // posts.
  std::vector<Value> bodies(const std::string& path) const {
    std::vector<Value> found;
    for (const auto& request : server.requests())
      if (request.method == "POST" && request.path == "/api/v2/" + path)
        found.push_back(NSJSONSerialization::JSONObjectWithData(Data(std::string_view(request.body))).value_or(Value()));
    return found;
  }
  // Moves the test clock by 0.05 at each poll, so timers run while a real reply is on its way. A
  // failed ASSERT here leaves only this helper, so callers go on and need checks of their own.
  void waitFor(const std::function<bool()>& condition) {
    ASSERT_TRUE(pumpMainUntil([&] {
      clock.advance(0.05);
      return condition();
    }));
    advance(0.5);
  }
  static std::vector<std::string> barTitles() {
    std::vector<std::string> titles;
    for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers()) titles.push_back(bar->title());
    return titles;
  }

  std::shared_ptr<PostToTestWeibo> weibo = std::make_shared<PostToTestWeibo>();
  Ref<FinishRecorder> recorder;
  std::mutex mutex;
  std::condition_variable released;
  // Guarded by mutex, because the server threads read it in their wait predicates.
  bool held = false;
  int status = 200;
  std::string cover;
  // Last, so that it stops before the state its handlers read goes.
  LoopbackServer server;
};

TEST_F(LXGiftPostToViewControllerTest, OnlyThePostingActivitiesMakeASheet) {
  // Copying and WeChat have no posting sheet, and neither has a null activity; all three give null
  // instead of a sheet without a network.
  EXPECT_FALSE(LXGiftPostToViewController::initWithActivity(std::make_shared<ZKCopyToPasteboardActivity>(), true, packInfo()));
  EXPECT_FALSE(LXGiftPostToViewController::initWithActivity(std::make_shared<ZKPostToWeChatActivity>(), false, giftInfo()));
  EXPECT_FALSE(LXGiftPostToViewController::initWithActivity(nullptr, true, packInfo()));

  // The share items hand posting to the sheet, with their kind.
  auto weiboActivity = std::make_shared<ZKPostToSinaWeiboActivity>();
  _LXGiftActivityItemSource gift(giftInfo());
  auto sheet = std::dynamic_pointer_cast<LXGiftPostToViewController>(gift.activityViewControllerForActivity(*weiboActivity));
  ASSERT_TRUE(sheet);
  EXPECT_FALSE(sheet->isGiftPack());
  EXPECT_EQ(sheet->requestPath(), "gifts/0f3e-99aa/rec");
  _LXGiftPackActivityItemSource pack(packInfo());
  auto packSheet = std::dynamic_pointer_cast<LXGiftPostToViewController>(pack.activityViewControllerForActivity(*weiboActivity));
  ASSERT_TRUE(packSheet);
  EXPECT_TRUE(packSheet->isGiftPack());
  EXPECT_EQ(packSheet->requestPath(), "gifts/packs/Ab12/rec");

  // A code that would change the path offers no posting at all.
  for (const Value& code : {Value(42), Value("../x"), Value()}) {
    // The number 42 is refused for its type, and an absent code is refused too. The text ../x
    // would have made the path gifts/../x/rec.
    _LXGiftActivityItemSource bad(Value::dictionary({{"uuid", code}}));
    EXPECT_FALSE(bad.canPerformActivity(*weiboActivity)) << code.description();
    EXPECT_FALSE(std::dynamic_pointer_cast<LXGiftPostToViewController>(bad.activityViewControllerForActivity(*weiboActivity)));
  }
}

TEST_F(LXGiftPostToViewControllerTest, TheNetworkCountsComposedCharactersAndPostsAnEmptyText) {
  auto sheet = present(std::make_shared<ZKPostToHalvikActivity>(), true, packInfo());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->titleLabel()->text(),
            lx_localizedFormat("gift-post-to-view-controller.title-label.text[giftPack=YES, activityTitle=%@]",
                               sheet->activity()->activityTitle()));
  // This network has no default text, so the field starts empty and the counter at the full 140.
  EXPECT_FALSE(sheet->defaultText());
  EXPECT_FALSE(sheet->messageLengthCounterLabel()->isHidden());
  EXPECT_EQ(sheet->messageLengthCounterLabel()->label()->text(), "140");
  EXPECT_TRUE(sheet->submitButton()->isEnabled());

  // The counter is 140 less the characters as a reader sees them: 140 letters leave 0 and may
  // still be posted, 141 give -1 and disable the button. The empty text stands last on purpose, as
  // it is what gets posted after the loop.
  struct Case {
    std::string text;
    const char* counter;
    bool enabled;
  } cases[] = {
      {std::string(140, 'a'), "0", true},
      {std::string(141, 'a'), "-1", false},
      // A letter outside the BMP and an e with a combining acute are one character each.
      {"\xF0\x9D\x92\x9C", "139", true},
      {"e\xCC\x81", "139", true},
      {"", "140", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.counter);
    type(*sheet, c.text);
    EXPECT_EQ(sheet->messageLengthCounterLabel()->label()->text(), c.counter);
    EXPECT_EQ(sheet->submitButton()->isEnabled(), c.enabled);
  }

  tap(sheet->submitButton());
  waitFor([&] { return root->presentedViewController() == nullptr; });
  const auto sent = bodies("gifts/packs/Ab12/rec");
  ASSERT_EQ(sent.size(), 1u);
  // Whole bodies are compared, which also shows that an empty text is left out and not sent as an
  // empty string.
  EXPECT_EQ(sent[0], Value::dictionary({{"tweet_to_broadcast", true}}));
  EXPECT_EQ(barTitles(), std::vector<std::string>{lx_localizedString("gift-post-to-view-controller.status.didPostTo[giftPack=YES]")});
  EXPECT_TRUE(recorder->finishes.empty()) << "a post does not finish the activity";
}

TEST_F(LXGiftPostToViewControllerTest, WeiboStartsWithTheDefaultTextSelectedAndPostsWithTheToken) {
  auto sheet = present(std::make_shared<ZKPostToSinaWeiboActivity>(), false, giftInfo());
  ASSERT_TRUE(sheet);
  ASSERT_TRUE(sheet->defaultText());
  EXPECT_EQ(*sheet->defaultText(),
            lx_filledFormat(lx_localizedString("gift-post-to-view-controller.defaultText[giftPack=NO, publicationTitle=%@, "
                                               "giftAlias=%@, giftSender=%@]"),
                            {"The Quiet Tale", lx_localizedString("gift-post-to-view-controller.defaultGiftAlias"), "Mira"}));
  EXPECT_EQ(sheet->textView()->text(), *sheet->defaultText());
  // The selection is counted in UTF-16 units, so it is compared with the UTF-16 size and not with
  // the byte length of the string. With everything selected, the first key typed replaces the
  // default.
  EXPECT_EQ(sheet->textView()->selectedRange().length, sheet->textView()->utf16Text().size());
  EXPECT_TRUE(sheet->textView()->isFirstResponder());
  EXPECT_TRUE(sheet->messageLengthCounterLabel()->isHidden());
  EXPECT_EQ(sheet->previewView()->previewTitle(),
            lx_filledFormat(lx_localizedString("gift-post-to-view-controller.preview-view.preview-title[giftPack=NO, "
                                               "publicationTitle=%@, publicationGiftSender=%@]"),
                            {"The Quiet Tale", "Mira"}));
  EXPECT_EQ(sheet->previewView()->previewDescription(), "For the train");

  type(*sheet, "");
  EXPECT_TRUE(sheet->submitButton()->isEnabled()) << "Weibo posts an emptied text";
  tap(sheet->submitButton());
  waitFor([&] { return root->presentedViewController() == nullptr; });
  const auto sent = bodies("gifts/0f3e-99aa/rec");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0], Value::dictionary({{"tweet_to_weibo", true}, {"weibo_access_token", "wb-token"}}));
}

TEST_F(LXGiftPostToViewControllerTest, WeiboWithoutATokenBindsAgainBeforePosting) {
  auto sheet = present(std::make_shared<ZKPostToSinaWeiboActivity>(), true, packInfo());
  ASSERT_TRUE(sheet);
  // Cleared once the sheet is up, so the token is found missing at the tap and not when the sheet
  // is made.
  weibo->token_.clear();
  tap(sheet->submitButton());
  advance(0.5);
  ASSERT_EQ(weibo->requests, 1);
  EXPECT_TRUE(bodies("gifts/packs/Ab12/rec").empty());
  // A refused binding posts nothing, keeps the sheet open and shows one bar, so the user can try
  // again.
  weibo->pending(false);
  advance(0.5);
  EXPECT_TRUE(bodies("gifts/packs/Ab12/rec").empty());
  EXPECT_EQ(root->presentedViewController(), sheet);
  EXPECT_EQ(barTitles(), std::vector<std::string>{lx_localizedString("Sign in to Weibo first")});

  tap(sheet->submitButton());
  advance(0.5);
  ASSERT_EQ(weibo->requests, 2);
  // Set before the completion runs, since the post reads the token at that point; finding fresh in
  // the body shows that no earlier value was kept.
  weibo->token_ = "fresh";
  weibo->pending(true);
  waitFor([&] { return root->presentedViewController() == nullptr; });
  const auto sent = bodies("gifts/packs/Ab12/rec");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_EQ(sent[0]["weibo_access_token"], Value("fresh"));
  EXPECT_EQ(sent[0]["text"], Value(*sheet->defaultText()));
}

TEST_F(LXGiftPostToViewControllerTest, DefaultTextsFallBackForAMissingQuantityAndAnEmptyAlias) {
  // The quantity and the message are absent and the alias is empty. They come out as 0, an empty
  // string and the default alias, while the preview gets no description at all.
  Value pack = Value::dictionary({{"hash_code", "Ab12"},
                                  {"event", Value::dictionary({{"gift_alias", ""}})},
                                  {"works", Value::dictionary({{"title", "Tale"}})}});
  auto sheet = LXGiftPostToViewController::initWithActivity(std::make_shared<ZKPostToSinaWeiboActivity>(), true, pack);
  // Builds the view without presenting the sheet, which is enough for the default text and the
  // preview to be filled in.
  sheet->loadViewIfNeeded();
  EXPECT_EQ(sheet->defaultText(),
            lx_filledFormat(lx_localizedString("gift-post-to-view-controller.defaultText[giftPack=YES, publicationTitle=%@, "
                                               "giftAlias=%@, giftPackQuantityNumber=%@, giftMessage=%@]"),
                            {"Tale", lx_localizedString("gift-post-to-view-controller.defaultGiftAlias"), "0", ""}));
  EXPECT_FALSE(sheet->previewView()->previewDescription());
}

TEST_F(LXGiftPostToViewControllerTest, CancellingAsksOnlyForAChangedText) {
  // Untouched: closes without asking, the activity finished unsuccessfully once closed.
  auto untouched = present(std::make_shared<ZKPostToSinaWeiboActivity>(), false, giftInfo());
  ASSERT_TRUE(untouched);
  tap(untouched->cancelButton());
  EXPECT_FALSE(untouched->unsavedContentsAlert());
  waitFor([&] { return root->presentedViewController() == nullptr; });
  EXPECT_EQ(recorder->finishes, std::vector<bool>{false});

  auto edited = present(std::make_shared<ZKPostToHalvikActivity>(), true, packInfo());
  ASSERT_TRUE(edited);
  // There is no default text on this network, so anything typed counts as a change.
  type(*edited, "Come and take one");
  tap(edited->cancelButton());
  settle();
  ASSERT_TRUE(edited->unsavedContentsAlert());
  EXPECT_TRUE(recorder->finishes.empty());
  // Action 1 goes back to editing and action 0 drops the text. The handlers are run directly, so
  // the same alert can be used for both choices.
  auto keep = edited->unsavedContentsAlert()->actions()[1];
  keep->handler()(*keep);
  EXPECT_TRUE(edited->textView()->isFirstResponder());
  EXPECT_EQ(edited->textView()->text(), "Come and take one");
  auto discard = edited->unsavedContentsAlert()->actions()[0];
  discard->handler()(*discard);
  waitFor([&] { return root->presentedViewController() == nullptr; });
  EXPECT_EQ(recorder->finishes, std::vector<bool>{false});
  EXPECT_TRUE(bodies("gifts/packs/Ab12/rec").empty());
}

TEST_F(LXGiftPostToViewControllerTest, ConfirmWaitsForTheReplyAndAFailureKeepsTheText) {
  auto sheet = present(std::make_shared<ZKPostToHalvikActivity>(), false, giftInfo());
  ASSERT_TRUE(sheet);
  type(*sheet, "Thank you!");
  status = 500;
  // Keeps the first request unanswered, so the second tap falls while it is still under way.
  hold();
  tap(sheet->submitButton());
  tap(sheet->submitButton());
  EXPECT_FALSE(sheet->submitButton()->isEnabled());
  release();
  waitFor([&] { return !barTitles().empty(); });
  EXPECT_EQ(bodies("gifts/0f3e-99aa/rec").size(), 1u) << "two taps, one request";
  EXPECT_EQ(barTitles(), std::vector<std::string>{lx_localizedString("Network failure")});
  EXPECT_EQ(root->presentedViewController(), sheet);
  EXPECT_EQ(sheet->textView()->text(), "Thank you!");
  EXPECT_TRUE(sheet->submitButton()->isEnabled());

  status = 200;
  tap(sheet->submitButton());
  waitFor([&] { return root->presentedViewController() == nullptr; });
  const auto sent = bodies("gifts/0f3e-99aa/rec");
  // Two posts in the log are the failed one and the retry, so index 1 is the retry.
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1], Value::dictionary({{"tweet_to_broadcast", true}, {"text", "Thank you!"}}));
}

TEST_F(LXGiftPostToViewControllerTest, TheKeyboardMovesThePreviewAndALateCoverIsIgnored) {
  Value info = packInfo();
  Value works = info["works"];
  works.set("cover_url", server.baseURL() + "/covers/now.png");
  info.set("works", works);
  auto sheet = present(std::make_shared<ZKPostToHalvikActivity>(), true, info);
  ASSERT_TRUE(sheet);
  auto preview = sheet->previewView();
  // The test tells a loaded cover from the placeholder by height alone: any height other than 30
  // means that a cover has arrived.
  const double placeholderHeight = 30;
  waitFor([&] { return preview->coverView()->image()->size().height != placeholderHeight; });
  EXPECT_EQ(preview->coverView()->image()->size().width, 20);

  // The address changes while the first cover is on its way.
  hold();
  preview->setPublicationCoverURL(server.baseURL() + "/covers/late.png");
  // The earlier cover goes as soon as the address changes, without waiting for the new image.
  EXPECT_EQ(preview->coverView()->image()->size().height, placeholderHeight);
  preview->setPublicationCoverURL(std::nullopt);
  release();
  // Leaves room for the released reply to come in, since the check that follows is that nothing
  // changes.
  advance(2);
  EXPECT_EQ(preview->coverView()->image()->size().height, placeholderHeight);

  const CGRect bounds = sheet->view()->bounds();
  sheet->zk_keyboardWillChangeToFrame({0, CGRectGetMaxY(bounds) - 200, bounds.size.width, 200}, nullptr);
  // The keyboard's top lies 200 above the bottom of the view, so the text view's bottom moves up
  // by 200.
  EXPECT_EQ(sheet->textViewBottomLayoutConstraint()->constant(), -200);
  sheet->zk_keyboardWillChangeToFrame({0, CGRectGetMaxY(bounds) + 10, bounds.size.width, 200}, nullptr);
  // A keyboard that starts 10 below the view overlaps nothing, and the constant stops at 0 instead
  // of becoming 10.
  EXPECT_EQ(sheet->textViewBottomLayoutConstraint()->constant(), 0);
  // A changed constraint constant reaches the frames at the next layout, so one is forced before
  // they are read.
  sheet->view()->layoutIfNeeded();
  // The preview's frame is measured inside the accessory view, so the accessory view's top is
  // added to get a position in the sheet. With the keyboard away the sum is the bottom edge.
  EXPECT_EQ(CGRectGetMaxY(preview->frame()) + CGRectGetMinY(sheet->accessoryView()->frame()), CGRectGetMaxY(bounds));
}

}  // namespace gift_post_to_test
