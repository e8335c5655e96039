#include "gifts/LXGiftMessageComposeViewController.h"
#include "gifts/LXGiftNoteViewController.h"
#include "gifts/LXGiftPackViewController.h"
#include "gifts/LXGiftViewController.h"
#include "gifts/LXGiftsNeighbours.h"

#include <atomic>
#include <mutex>

#include "app/LXAPISessionTeleport.h"
#include "commerce/purchase/LXPurchasablePlaceholders.h"
#include "commerce/purchase/LXPurchaseViewController.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/uikit/UIInfiniteScrolling.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIPopoverController.h"
#include "platform/web/WebEngine.h"
#include "shell/app/LXShellNeighbours.h"
#include "tests/shell/ShellFixture.h"
#include "tests/support/LoadCap.h"
#include "tests/support/LoopbackServer.h"
#include "tests/web/display/PageScript.h"
#include "tests/web/display/ProcessAppHome.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXReaderOneShotAlertController.h"
#include "ui/look/ZKUIInterface.h"
#include "ui/share/ZKActivityViewController.h"
#include "web/base/LXWebTemplatesManager.h"
#include "web/router/LXBlockRoutes.h"
#include "web/router/LXRouteScreens.h"

namespace {

// The signed-in account. The note test expects this number, as text, for the user's name.
constexpr uint64_t kGiver = 1001;

// The offset counts from 0 and the ids from 1: recipients(20, 20) gives ids 21 to 40. A count of 0
// gives an empty array and not null.
Value recipients(size_t from, size_t count) {
  Value list = Value::Array();
  for (size_t i = from; i < from + count; ++i)
    list.append(Value::dictionary({{"id", i + 1}, {"receiver", Value::dictionary({{"name", "Reader " + std::to_string(i + 1)}})}}));
  return list;
}

// The route handlers run on server threads and read the reply fields at the time of the request,
// so a test can change a reply between two loads without registering the route again.
class LXGiftScreensTest : public ShellTest {
 protected:
  static void SetUpTestSuite() {
    // The shared template manager stays in the process's home for every test.
    useProcessAppHome();
    LXWebTemplatesManager::sharedManager();
  }

  void SetUp() override {
    server.route("/api/v2/works/42", [](const httplib::Request&, httplib::Response& response) {
      response.set_content(R"({"id": 42, "title": "The Quiet Tale", "identities": 1, "author": "A. Writer", "agent_id": 3,
                               "kind": 1, "root_kind": 1, "is_salable": true, "is_on_pre": false, "has_subscribed": false})",
                           "application/json");
    });
    server.route("/api/v2/gifts/events/7", [this](const httplib::Request&, httplib::Response& response) {
      std::lock_guard lock(mutex);
      response.status = eventStatus;
      response.set_content(eventBody, "application/json");
    });
    server.route("/api/v2/credit/purchase_gift", [this](const httplib::Request&, httplib::Response& response) {
      std::lock_guard lock(mutex);
      response.status = purchaseStatus.load();
      response.set_content(purchaseBody, "application/json");
    });
    // Reading and updating share this route. A PUT sets a fixed new message without looking at its
    // body, and later replies carry that message.
    server.route("/api/v2/gifts/packs/901", [this](const httplib::Request& request, httplib::Response& response) {
      std::lock_guard lock(mutex);
      if (request.method == "PUT") packMessage = "Updated";
      response.set_content(Value::dictionary({{"id", 901},
                                              {"hash_code", "Ab12"},
                                              {"quantity", 45},
                                              {"message", packMessage},
                                              {"works", Value::dictionary({{"id", 42}, {"title", "The Quiet Tale"}})}})
                               .description(),
                           "application/json");
    });
    server.route("/api/v2/gifts", [this](const httplib::Request& request, httplib::Response& response) {
      // stoul throws on an empty string, so a request has to carry both start and limit to get a
      // page.
      const size_t start = std::stoul(request.get_param_value("start"));
      const size_t limit = std::stoul(request.get_param_value("limit"));
      std::lock_guard lock(mutex);
      // With 45 recipients, start 40 and limit 20 give 5. A start at or past the total is caught
      // first, because the unsigned subtraction would wrap to a huge count.
      const size_t count = start >= recipientTotal ? 0 : std::min(limit, recipientTotal - start);
      // The total travels in a header beside the list. Leaving it out makes the screen judge the
      // end of the list by page length.
      if (sendCount) response.set_header("X-Count", std::to_string(recipientTotal));
      response.set_content(recipients(start, count).description(), "application/json");
    });
    server.route("/api/v2/gifts/0f3e-99aa", [this](const httplib::Request&, httplib::Response& response) {
      std::lock_guard lock(mutex);
      response.set_content(giftBody, "application/json");
    });
    ShellTest::SetUp();
    LXNeighbours::registerClass(LXURLOpener::kClassName, [] { return std::make_shared<LXURLOpener>(); });
    LXGiftsRegisterNeighbours();
    signInAs(kGiver);
    // The screens' pages need a display to load. Without one the set-up stops here, before a test
    // spends its time in waits that cannot succeed.
    ASSERT_TRUE(WebEngine::shared().hasDisplay());
  }
  void TearDown() override {
    root->dismissViewControllerAnimated(false);
    settle();
    ShellTest::TearDown();
  }
  std::string serverURL() const override { return server.baseURL(); }

  // Polls with the test clock moving 0.05 at a time, up to the cap for page loads. A failed ASSERT
  // returns from this helper and not from the test, which is why tests check the awaited state
  // again afterwards.
  void waitUntil(const std::function<bool()>& condition) {
    ASSERT_TRUE(pumpMainUntil(
        [&] {
          clock.advance(0.05);
          return condition();
        },
        kLoadCapSeconds));
    advance(0.5);
  }
  // The logged path has no query string, so requests for different pages of recipients count
  // alike. The path is given without its /api/v2/ prefix.
  size_t requests(const std::string& method, const std::string& path) const {
    size_t count = 0;
    for (const auto& request : server.requests())
      if (request.method == method && request.path == "/api/v2/" + path) ++count;
    return count;
  }
  // Takes requests of any method, for tests that look into a body or a query string.
  std::vector<LoopbackServer::LoggedRequest> logged(const std::string& path) const {
    std::vector<LoopbackServer::LoggedRequest> found;
    for (const auto& request : server.requests())
      if (request.path == "/api/v2/" + path) found.push_back(request);
    return found;
  }
  // A script that yields no value reads as an empty string, the same as an empty result, so a test
  // has to compare with text it expects to find.
  std::string page(LXTemplateScreen& screen, const std::string& script) {
    return screen.webView()->stringByEvaluatingJavaScriptFromString(script).value_or("");
  }
  // Works 42 is the one the server knows. The note is only presented here; its loading is awaited
  // in waitForNote().
  Ref<LXGiftNoteViewController> presentNote(uint64_t eventID) {
    auto note = LXGiftNoteViewController::initWithPublicationID(42, eventID);
    root->lx_presentViewController(note, false);
    settle();
    return note;
  }
  // Until the page is shown or the error view is.
  void waitForNote(LXGiftNoteViewController& note) {
    // The title is read once the indicator has gone, and an empty title keeps the wait going, so a
    // page whose script has not filled it yet does not count as shown. An error view ends the wait
    // too, so callers check which of the two came.
    waitUntil([&] {
      return note.showsErrorView() ||
             (!note.showsActivityIndicatorView() && page(note, "document.getElementById('title').textContent") != "");
    });
  }
  Ref<LXGiftPackViewController> pushPack() {
    auto pack = LXGiftPackViewController::initWithGiftPackIdentifier("901");
    root->lx_pushViewController(pack, false);
    settle();
    // The recipients are a request of their own, so the wait also wants the first one in the log.
    // The half second at the end of waitUntil() leaves time for its reply to be taken in.
    waitUntil([&] { return pack->showsErrorView() || (!pack->showsActivityIndicatorView() && requests("GET", "gifts") > 0); });
    return pack;
  }

  // Returns on an error view as well as on a loaded page, so callers look at showsErrorView()
  // before they use the gift.
  Ref<LXGiftViewController> pushGift() {
    auto gift = LXGiftViewController::initWithGiftUUID("0f3e-99aa");
    root->lx_pushViewController(gift, false);
    settle();
    waitUntil([&] { return gift->showsErrorView() || !gift->showsActivityIndicatorView(); });
    return gift;
  }

  // Guards the reply fields below: handlers read them on server threads while a test may be
  // changing them.
  std::mutex mutex;
  std::string giftBody = R"({"uuid": "0f3e-99aa", "message": "For the long train ride", "giver": {"name": "Mira"},
                             "works": {"id": 42, "title": "The Quiet Tale", "author": "A. Writer"}})";
  int eventStatus = 200;
  std::string eventBody = R"({"available_amount": 5, "default_message": "Happy reading"})";
  std::string packMessage = "Enjoy";
  // At 20 recipients a page, 45 make two full pages and a short one of 5.
  size_t recipientTotal = 45;
  bool sendCount = true;
  std::atomic<int> purchaseStatus{200};
  // The id names the pack that was bought, and it is the pack the route for 901 answers for.
  std::string purchaseBody = R"({"id": 901})";
  // Last, so that it stops before the replies it reads go.
  LoopbackServer server;
};

TEST_F(LXGiftScreensTest, TheComposerFallsBackToTheDefaultAndCountsComposedCharacters) {
  // The first argument is the message being edited and the second the default used in its place;
  // here only the default is given.
  auto fresh = LXGiftMessageComposeViewController::initWithEditableMessage(std::nullopt, std::string("Default"));
  EXPECT_EQ(fresh->message(), "Default") << "before the view loads";
  root->lx_presentViewController(fresh, false);
  settle();
  EXPECT_TRUE(fresh->submitButton()->isEnabled()) << "empty text stands for the default";
  EXPECT_EQ(fresh->messageLengthCounterLabel()->label()->text(), "140");
  EXPECT_FALSE(fresh->messageLengthCounterLabel()->isHidden());

  // The counter is 140 less the characters as seen. The family is three emoji and two joiners, 18
  // bytes in all, yet it takes one place and leaves 139. At -1 the button is disabled.
  struct Case {
    std::string text;
    const char* counter;
    bool enabled;
  } cases[] = {
      {std::string(140, 'a'), "0", true},
      {std::string(141, 'a'), "-1", false},
      // A family joined by zero-width joiners is one character.
      {"\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7", "139", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.counter);
    fresh->textView()->setText(c.text);
    // The callback is called by hand, as text set in code does not count as typing.
    fresh->textViewDidChange(*fresh->textView());
    EXPECT_EQ(fresh->messageLengthCounterLabel()->label()->text(), c.counter);
    EXPECT_EQ(fresh->submitButton()->isEnabled(), c.enabled);
  }

  auto bare = LXGiftMessageComposeViewController::initWithEditableMessage(std::nullopt, std::nullopt);
  bare->loadViewIfNeeded();
  EXPECT_FALSE(bare->submitButton()->isEnabled()) << "nothing to send without a default";
}

// Records results and messages side by side, so the same index in both lists belongs to one
// report.
struct RecordingDelegate : LXGiftMessageComposeViewControllerDelegate {
  std::vector<LXGiftMessageComposeResult> results;
  std::vector<std::optional<std::string>> messages;
  void giftMessageComposeViewControllerDidFinishWithResult(LXGiftMessageComposeViewController& composer,
                                                           LXGiftMessageComposeResult result) override {
    results.push_back(result);
    // Read inside the callback, so it is the message the composer gives at the moment it reports.
    messages.push_back(composer.message());
  }
};

TEST_F(LXGiftScreensTest, TheComposerReportsChangedUnchangedAndAsksBeforeDroppingText) {
  auto delegate = std::make_shared<RecordingDelegate>();
  // All composers made here report to one delegate and the results add up, which is why later
  // checks use back() or compare sizes.
  auto composer = [&](std::optional<std::string> editable, std::optional<std::string> fallback) {
    auto sheet = LXGiftMessageComposeViewController::initWithEditableMessage(std::move(editable), std::move(fallback));
    sheet->setDelegate(delegate);
    root->lx_presentViewController(sheet, false);
    settle();
    return sheet;
  };
  auto fresh = composer(std::nullopt, std::string("Default"));
  fresh->didClickConfirmationButton();
  ASSERT_EQ(delegate->results.size(), 1u);
  // With no earlier message, confirming an untouched field counts as a change, and the default is
  // what gets reported.
  EXPECT_EQ(delegate->results[0], LXGiftMessageComposeResultChanged);
  EXPECT_EQ(delegate->messages[0], "Default");
  root->dismissViewControllerAnimated(false);
  settle();

  auto existing = composer(std::string("Hello"), std::nullopt);
  existing->didClickConfirmationButton();
  // The message is still Hello, the text it was opened with, so there is nothing to save.
  EXPECT_EQ(delegate->results.back(), LXGiftMessageComposeResultUnchanged);
  existing->didClickCancellationButton();
  EXPECT_EQ(delegate->results.back(), LXGiftMessageComposeResultCancelled) << "unchanged: no alert";
  EXPECT_FALSE(existing->unsavedContentsAlert());
  existing->textView()->setText("");
  existing->textViewDidChange(*existing->textView());
  EXPECT_FALSE(existing->submitButton()->isEnabled()) << "an emptied message without a default";
  // Counted before the cancel, to show that nothing is reported while the alert waits for an
  // answer.
  const size_t reported = delegate->results.size();
  existing->didClickCancellationButton();
  settle();
  ASSERT_TRUE(existing->unsavedContentsAlert()) << "a cleared message asks first";
  EXPECT_EQ(delegate->results.size(), reported);
  // Action 0 drops the text, and the cancellation is reported at that point.
  existing->unsavedContentsAlert()->actions()[0]->handler()(*existing->unsavedContentsAlert()->actions()[0]);
  EXPECT_EQ(delegate->results.back(), LXGiftMessageComposeResultCancelled);
}

TEST_F(LXGiftScreensTest, ANoteWithoutAnEventAsksNoEventAndBuysThroughThePurchaseSheet) {
  auto note = presentNote(LXGiftNoteViewController::kNoEvent);
  waitForNote(*note);
  ASSERT_FALSE(note->showsErrorView());
  EXPECT_EQ(requests("GET", "gifts/events/7"), 0u);
  const Value data = note->renderData();
  // Without an event the amount is null and not 0, since 0 would read as an offer that has run
  // out.
  EXPECT_TRUE(data["event"]["available_amount"].isNull());
  EXPECT_TRUE(data["message"].isNull());
  EXPECT_TRUE(data["message_time"].isNull());
  EXPECT_EQ(data["user"]["name"].string(), std::to_string(kGiver));
  EXPECT_EQ(page(*note, "document.getElementById('title').textContent"), "The Quiet Tale");
  EXPECT_EQ(page(*note, "qor_app.purchase_gift_uri(3)"), "qor://gift_note_view_controller/purchase_gift?quantity=3");

  // No event sets a limit here, yet 100 is refused as well as 0. A refusal returns false and
  // leaves no alert behind.
  for (uint64_t refused : {uint64_t{0}, uint64_t{100}, uint64_t{1000000}}) {
    SCOPED_TRACE(refused);
    EXPECT_FALSE(note->purchaseGift(refused));
    EXPECT_FALSE(note->purchaseAlert());
  }
  // A page asking by itself is refused; the user's tap on its link gets the
  // confirmation first, never a purchase.
  page(*note, "location.href = qor_app.purchase_gift_uri(3)");
  settle();
  EXPECT_FALSE(note->purchaseAlert());
  // tapLink() acts as the user's tap where the script above only set the location, so the same
  // address now brings up the confirmation.
  ASSERT_TRUE(tapLink(*note->webView(), page(*note, "qor_app.purchase_gift_uri(3)")));
  waitUntil([&] { return note->purchaseAlert() != nullptr; });
  ASSERT_TRUE(note->purchaseAlert());
  EXPECT_NE(note->purchaseAlert()->message().find("The Quiet Tale"), std::string::npos);
  // Action 1 is the one that buys. Its handler is run directly in place of a tap on the alert.
  auto buy = note->purchaseAlert()->actions()[1];
  buy->handler()(*buy);
  settle();
  // Starts at the root and follows the presented screens to the topmost one, so the sheet is found
  // whichever screen presented it.
  Ref<UIViewController> top = root;
  while (top->presentedViewController()) top = top->presentedViewController();
  auto sheet = std::dynamic_pointer_cast<LXPurchaseViewController>(top);
  ASSERT_TRUE(sheet);
  auto gift = std::dynamic_pointer_cast<LXPurchasablePlaceholderPublicationGift>(sheet->purchasable());
  ASSERT_TRUE(gift);
  EXPECT_EQ(gift->numberOfPublications(), 3u);
  EXPECT_EQ(gift->message(), note->defaultMessage()) << "the default stands for an unwritten message";
  // Without an event, confirming leads to the purchase sheet, and nothing has been posted by then.
  EXPECT_EQ(requests("POST", "credit/purchase_gift"), 0u);
}

TEST_F(LXGiftScreensTest, TheEventAmountMustBeACount) {
  // The amount may be the number 5 or the text "5". Trailing letters, an absent amount and an
  // array around the object each bring up the error view.
  struct Case {
    const char* body;
    bool accepted;
  } cases[] = {
      {R"({"available_amount": "5"})", true},   {R"({"available_amount": 5})", true},
      {R"({"available_amount": "5a"})", false}, {R"({"default_message": "x"})", false},
      {R"([{"available_amount": 5}])", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    {
      // The lock has a block of its own so that it is gone before the note loads. Held any longer,
      // it would block the event's handler and the wait would run into its cap.
      std::lock_guard lock(mutex);
      eventBody = c.body;
    }
    auto note = presentNote(7);
    waitForNote(*note);
    EXPECT_EQ(note->showsErrorView(), !c.accepted);
    if (c.accepted) { EXPECT_EQ(note->eventAvailableAmount(), 5u); }
    // Frees the root so that the next case can present its own note.
    root->dismissViewControllerAnimated(false);
    settle();
  }
}

TEST_F(LXGiftScreensTest, ARetryAsksOnlyWhatFailedAndAnEventPurchaseSendsTheDefaultMessage) {
  {
    std::lock_guard lock(mutex);
    // Only the event's reply fails; the works loads as usual, which leaves one half of the note
    // for the retry to fetch.
    eventStatus = 500;
  }
  auto note = presentNote(7);
  waitForNote(*note);
  ASSERT_TRUE(note->showsErrorView());
  EXPECT_EQ(requests("GET", "works/42"), 1u);
  {
    std::lock_guard lock(mutex);
    eventStatus = 200;
  }
  note->startLoading(true);
  waitForNote(*note);
  ASSERT_FALSE(note->showsErrorView());
  EXPECT_EQ(requests("GET", "works/42"), 1u) << "the works stays read";
  // The failed request and the retry make two, while the works stays at one.
  EXPECT_EQ(requests("GET", "gifts/events/7"), 2u);
  EXPECT_EQ(note->defaultMessage(), "Happy reading");
  // The event offers 5, so 6 is refused although a note without an event would not be bound by
  // that number.
  EXPECT_FALSE(note->purchaseGift(6)) << "more than the event offers";

  // Another event's purchase is not this note's.
  NSNotificationCenter::defaultCenter()->postNotificationName(
      LXTeleportDidPurchaseGiftNotification, nullptr,
      Value::dictionary({{"worksID", 42}, {LXTeleportEventIDUserInfoKey, 8}, {LXTeleportGiftPackIDUserInfoKey, 901}}));
  settle();
  // The notification had the right works and a pack id but named event 8, so the note for event 7
  // opens no pack page.
  EXPECT_FALSE(std::dynamic_pointer_cast<LXGiftPackViewController>(root->lx_topViewControlller()));

  ASSERT_TRUE(note->purchaseGift(3));
  auto buy = note->purchaseAlert()->actions()[1];
  buy->handler()(*buy);
  // Waits for the pack page on top of the root's stack, which follows the server's reply to the
  // purchase.
  waitUntil([&] { return std::dynamic_pointer_cast<LXGiftPackViewController>(root->lx_topViewControlller()) != nullptr; });
  auto posted = logged("credit/purchase_gift");
  ASSERT_EQ(posted.size(), 1u);
  auto body = NSJSONSerialization::JSONObjectWithData(Data(posted[0].body));
  ASSERT_TRUE(body && body->isDictionary()) << posted[0].body;
  // The ids are read as text and the quantity as a number. The message is the event's default,
  // because none was written.
  EXPECT_EQ((*body)["works_id"].string(), "42");
  EXPECT_EQ((*body)["quantity"].asUInt64(), 3u);
  EXPECT_EQ((*body)["event_id"].string(), "7");
  EXPECT_EQ((*body)["message"].string(), "Happy reading");
  auto pack = std::dynamic_pointer_cast<LXGiftPackViewController>(root->lx_topViewControlller());
  ASSERT_TRUE(pack);
  // The identifier comes from the purchase reply, whose id is 901.
  EXPECT_EQ(pack->giftPackIdentifier(), "901");
}

// The event's purchase is charged at once, so its confirmation names the
// amount; one copy reads as one.
TEST_F(LXGiftScreensTest, TheConfirmationNamesTheCopiesAndForAnEventTheAmount) {
  {
    std::lock_guard lock(mutex);
    // The price is in hundredths of a credit: 3 copies at 250 make 750, shown as 7.50, and one
    // copy is shown as 2.50.
    eventBody = R"({"available_amount": 5, "default_message": "Happy reading", "price": 250})";
  }
  struct Case {
    uint64_t eventID;
    uint64_t quantity;
    const char* text;
  };
  // Both kinds of note are asked for one copy and for more, so the singular and the plural are
  // seen with and without an amount.
  const Case cases[] = {
      {7, 3, "3 copies of “The Quiet Tale” will be bought as a gift for 7.50 credits."},
      {7, 1, "1 copy of “The Quiet Tale” will be bought as a gift for 2.50 credits."},
      {LXGiftNoteViewController::kNoEvent, 2, "2 copies of “The Quiet Tale” will be bought as a gift."},
      {LXGiftNoteViewController::kNoEvent, 1, "1 copy of “The Quiet Tale” will be bought as a gift."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    auto note = presentNote(c.eventID);
    waitForNote(*note);
    ASSERT_FALSE(note->showsErrorView());
    ASSERT_TRUE(note->purchaseGift(c.quantity));
    EXPECT_EQ(note->purchaseAlert()->message(), c.text);
    root->dismissViewControllerAnimated(false);
    settle();
  }
}

// An event's gift bought without a pack named: no pack page can follow, so the
// note says the gift was bought and where it is kept.
TEST_F(LXGiftScreensTest, AnEventGiftWithoutAPackIDSaysWhereTheGiftIs) {
  {
    std::lock_guard lock(mutex);
    // The purchase succeeds, but the reply has no id, so there is nothing to open a pack page
    // with.
    purchaseBody = R"({"quantity": 2})";
  }
  auto note = presentNote(7);
  waitForNote(*note);
  ASSERT_TRUE(note->purchaseGift(2));
  auto buy = note->purchaseAlert()->actions()[1];
  buy->handler()(*buy);
  const std::string message = lx_localizedString("purchase-view-controller.gift-completion-alert.title");
  waitUntil([&] {
    // Looks through all the bars showing, so another bar on screen does not hide the one expected.
    for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers())
      if (bar->title() == message) return true;
    return false;
  });
  EXPECT_EQ(logged("credit/purchase_gift").size(), 1u);
  EXPECT_FALSE(std::dynamic_pointer_cast<LXGiftPackViewController>(root->lx_topViewControlller()));
}

TEST_F(LXGiftScreensTest, RecipientsArePagedUntilTheTotalOrAShortPage) {
  auto pack = pushPack();
  ASSERT_FALSE(pack->showsErrorView());
  // After the first page start is 20, the offset of the next request; the total of 45 comes from
  // the X-Count header.
  EXPECT_EQ(pack->recipientsPagination().start, 20u);
  EXPECT_EQ(pack->recipientsPagination().total, 45u);
  EXPECT_TRUE(pack->showsInfiniteScrolling());
  auto first = logged("gifts");
  ASSERT_EQ(first.size(), 1u);
  // The query string is part of the target and not of the path, so the pack's id is looked for
  // there.
  EXPECT_NE(first[0].target.find("pack_id=901"), std::string::npos) << first[0].target;

  // Two asks in a row: only the newer counts.
  pack->loadMoreRecipients();
  pack->loadMoreRecipients();
  // Three requests are the first page and the two asks. Had both replies been added, start would
  // stand at 60 or the list would hold rows twice.
  waitUntil([&] { return requests("GET", "gifts") == 3 && pack->recipientsPagination().start > 20; });
  EXPECT_EQ(pack->recipientsPagination().start, 40u);
  EXPECT_TRUE(pack->showsInfiniteScrolling());
  pack->loadMoreRecipients();
  waitUntil([&] { return pack->recipientsPagination().start > 40; });
  // Twenty more are asked for and 5 come, so start goes from 40 to 45, reaches the total and ends
  // the scrolling.
  EXPECT_EQ(pack->recipientsPagination().start, 45u);
  EXPECT_FALSE(pack->showsInfiniteScrolling());
  // The page holds 45 rows, one for each recipient, so the dropped reply left no duplicates in it.
  EXPECT_EQ(page(*pack, "document.querySelectorAll('.recipient').length"), "45");
}

TEST_F(LXGiftScreensTest, WithoutACountTheShortPageEndsPaging) {
  {
    std::lock_guard lock(mutex);
    sendCount = false;
    // With no total, a full first page of 20 means there may be more, and the second page of 5 is
    // short and ends the list.
    recipientTotal = 25;
  }
  auto pack = pushPack();
  EXPECT_TRUE(pack->showsInfiniteScrolling());
  pack->loadMoreRecipients();
  waitUntil([&] { return pack->recipientsPagination().start > 20; });
  EXPECT_EQ(pack->recipientsPagination().start, 25u);
  EXPECT_FALSE(pack->showsInfiniteScrolling());
}

TEST_F(LXGiftScreensTest, ThePackPageActsOnItsOwnLinksAndSendsTheRestToTheOpener) {
  auto pack = pushPack();
  ASSERT_FALSE(pack->showsErrorView());
  // The address is in capitals on purpose: the screen has to know its own links whatever their
  // letter case.
  ASSERT_TRUE(tapLink(*pack->webView(), "QOR://GIFT_PACK_VIEW_CONTROLLER/UPDATE_MESSAGE"));
  waitUntil([&] { return pack->composer() != nullptr; });
  ASSERT_TRUE(pack->composer());
  // The composer starts from the pack's present message as text to edit, not as a default.
  EXPECT_EQ(pack->composer()->editableMessage(), "Enjoy");
  root->dismissViewControllerAnimated(false);
  settle();

  auto opener = LXURLOpener::sharedOpener();
  // The width of 0 makes the rectangle empty, so the link is not taken as a share and goes to the
  // opener.
  const std::string zero = pack->webView()->stringByEvaluatingJavaScriptFromString(
      "qor_app.share_uri(JSON.stringify({x: 10, y: 20, width: 0, height: 40}))").value_or("");
  ASSERT_TRUE(tapLink(*pack->webView(), zero));
  waitUntil([&] { return !opener->requests().empty(); });
  ASSERT_FALSE(opener->requests().empty()) << "an empty rectangle is no action";
  EXPECT_FALSE(opener->requests().back().options["LXOpenURLShouldIgnoreHTTPKey"].asBool()) << "a tapped link";
  EXPECT_FALSE(pack->shareSheet());

  const std::string share = pack->webView()->stringByEvaluatingJavaScriptFromString(
      "qor_app.share_uri(JSON.stringify({x: 10, y: 20, width: 30, height: 40}))").value_or("");
  // Decoded, the frame reads {{10, 20}, {30, 40}}: the origin first, then the size.
  EXPECT_EQ(share, "qor://gift_pack_view_controller/send_gift?shareButtonFrame=%7B%7B10%2C%2020%7D%2C%20%7B30%2C%2040%7D%7D");
  ASSERT_TRUE(tapLink(*pack->webView(), share));
  waitUntil([&] { return pack->shareSheet() != nullptr; });
  EXPECT_TRUE(pack->shareSheet());

  // A clicked web link leaves the page for the opener, allowed to go to the web.
  page(*pack, "var a = document.createElement('a'); a.href = 'https://example.com/x'; document.body.appendChild(a); a.click()");
  // Reading back() here relies on the request that the empty rectangle above has already left in
  // the list.
  waitUntil([&] { return opener->requests().back().url == "https://example.com/x"; });
  EXPECT_FALSE(opener->requests().back().options["LXOpenURLShouldIgnoreHTTPKey"].asBool());
  EXPECT_TRUE(pack->isShowingTemplate()) << "the page stays";
}

TEST_F(LXGiftScreensTest, CopyingPutsThePacksAddressAsAURL) {
  _LXGiftPackActivityItemSource item(Value::dictionary({{"hash_code", "Ab12"}}));
  item.setThemeStyle(ZKThemeStyleDark);
  auto activity = std::make_shared<ZKCopyToPasteboardActivity>();
  item.performActivity(*activity);
  // Looks for the path alone, so the check does not depend on the host in front of it.
  EXPECT_NE(UIPasteboard::generalPasteboard()->URL().find("/gift/pack/Ab12"), std::string::npos);
  EXPECT_EQ(item.themeStyle(), ZKThemeStyleDark);

  // A code that would alter the path, one of the wrong type, an absent one and an empty one all
  // give no address, and copying is then not offered.
  for (const Value& code : {Value("../x"), Value(42), Value(), Value("")}) {
    _LXGiftPackActivityItemSource bad(Value::dictionary({{"hash_code", code}}));
    EXPECT_FALSE(bad.webURL()) << code.description();
    EXPECT_FALSE(bad.canPerformActivity(*activity));
  }
}

TEST_F(LXGiftScreensTest, AnIdentifierThatIsNoCodeMakesNoScreen) {
  // The texts hold characters that would change a path or query once put into an address; %2e%2e
  // is the encoded form of two dots.
  for (const char* identifier : {"../../people", "", "a b", "%2e%2e", "x/y"}) {
    SCOPED_TRACE(identifier);
    EXPECT_FALSE(LXBlockRoutes::isGiftPackCode(identifier));
    // The identifier arrives in a dictionary, as it would from a route, and a refused one gives no
    // screen at all.
    EXPECT_FALSE(LXRouteScreens::make(LXGiftPackViewController::kClassName, LXGiftPackViewController::kInitializer,
                                      Value::dictionary({{"giftPackIdentifier", identifier}})));
  }
  // Codes may be up to 64 characters long; one more is refused.
  EXPECT_TRUE(LXBlockRoutes::isGiftPackCode(std::string(64, 'a')));
  EXPECT_FALSE(LXBlockRoutes::isGiftPackCode(std::string(65, 'a')));
  // Refusing an identifier must happen before any loading, so the log may hold no request for
  // gifts.
  for (const auto& request : server.requests()) EXPECT_EQ(request.path.find("/api/v2/gifts"), std::string::npos);
}

}  // namespace

namespace {

TEST_F(LXGiftScreensTest, TheChromeFollowsThemeKeyboardAndSendsOtherActionsToTheOpener) {
  auto pack = LXGiftPackViewController::initWithGiftPackIdentifier("901");
  // A style set before the view loads shows once the screen is pushed.
  pack->setThemeStyle(ZKThemeStyleDark);
  root->lx_pushViewController(pack, false);
  settle();
  waitUntil([&] { return !pack->showsActivityIndicatorView() && requests("GET", "gifts") > 0; });
  EXPECT_EQ(pack->view()->backgroundColor()->CGColor(), zk_darkBackgroundColor()->CGColor());
  EXPECT_EQ(pack->preferredStatusBarStyle(), UIStatusBarStyleLightContent);
  // The same style again repaints nothing.
  pack->view()->setBackgroundColor(UIColor::redColor());
  pack->setThemeStyle(ZKThemeStyleDark);
  // Red belongs to neither theme, so it is still there only if setting the same style again was
  // skipped.
  EXPECT_EQ(pack->view()->backgroundColor()->CGColor(), UIColor::redColor()->CGColor());
  pack->setThemeStyle(ZKThemeStyleLight);
  EXPECT_EQ(pack->view()->backgroundColor()->CGColor(), zk_lightBackgroundColor()->CGColor());

  const CGRect bounds = pack->view()->bounds();
  pack->zk_keyboardWillChangeToFrame({0, CGRectGetMaxY(bounds) + 10, bounds.size.width, 216}, nullptr);
  // The keyboard starts 10 below the view, and the constant stops at 0 instead of stretching the
  // page past the bottom.
  EXPECT_EQ(pack->webViewBottomConstant(), 0) << "a keyboard below the view";
  pack->zk_keyboardWillChangeToFrame({0, CGRectGetMaxY(bounds) - 216, bounds.size.width, 216}, nullptr);
  // A keyboard 216 tall that ends at the bottom edge covers 216 of the page, which is shortened by
  // as much.
  EXPECT_EQ(pack->webViewBottomConstant(), -216);

  // A form's submission is no action of the screen.
  NSURLRequest form(NSURL::URLWithString("qor://gift_pack_view_controller/update_message"));
  // As a tapped link this address opens the composer. The kind of navigation decides, so as a form
  // it is passed on, and the page does not load it either.
  EXPECT_FALSE(pack->shouldStartLoadWithRequest(*pack->webView(), form, UIWebViewNavigationType::FormSubmitted));
  EXPECT_FALSE(pack->composer());
  auto opener = LXURLOpener::sharedOpener();
  ASSERT_FALSE(opener->requests().empty());
  EXPECT_EQ(opener->requests().back().url, "qor://gift_pack_view_controller/update_message");
  // The option is set here because nobody tapped a link; for tapped links the other tests find it
  // false.
  EXPECT_TRUE(opener->requests().back().options["LXOpenURLShouldIgnoreHTTPKey"].asBool());

  auto button = pack->errorView()->refreshButton();
  button->setFrame({0, 0, 260, 37});
  button->layoutSubviews();
  // Half the height of 37 is 18.5, and the radius is rounded up to 19.
  EXPECT_EQ(button->layer()->cornerRadius(), 19);
}

}  // namespace

namespace {

TEST_F(LXGiftScreensTest, TheGiftPageRendersTheGiftAndSharesItFromTheButtonOrThePage) {
  auto gift = pushGift();
  ASSERT_FALSE(gift->showsErrorView());
  EXPECT_TRUE(gift->isShowingTemplate());
  EXPECT_EQ(page(*gift, "document.getElementById('title').textContent"), "The Quiet Tale");
  EXPECT_EQ(page(*gift, "document.getElementById('from').textContent"), "A gift from Mira");
  // Counted before the refresh below, so that a second request would show.
  EXPECT_EQ(requests("GET", "gifts/0f3e-99aa"), 1u);
  // A refresh once the gift is in hand loads the template again and asks nothing.
  gift->startLoading(true);
  waitUntil([&] { return !gift->showsActivityIndicatorView(); });
  EXPECT_EQ(requests("GET", "gifts/0f3e-99aa"), 1u);
  EXPECT_EQ(page(*gift, "document.getElementById('title').textContent"), "The Quiet Tale");
  ASSERT_TRUE(gift->shareButton());
  EXPECT_TRUE(gift->shareButton()->isEnabled());

  EXPECT_EQ(page(*gift, "qor_app.owned_list_uri()"), "qor://p/purchased");
  // The whole address is encoded so that its own ? and = cannot be taken for parts of the outer
  // query. An empty referrer leaves that parameter out.
  EXPECT_EQ(page(*gift, "qor_app.open_uri('https://a.b/c?d=1', '')"), "qor://open_url?url=https%3A%2F%2Fa.b%2Fc%3Fd%3D1");
  EXPECT_EQ(page(*gift, "qor_app.open_uri('https://a.b/', 'gift')"),
            "qor://open_url?url=https%3A%2F%2Fa.b%2F&referrer=gift");

  // Frames that are no rectangle, or an empty one, go to the opener.
  auto opener = LXURLOpener::sharedOpener();
  // Taken here because the screen may already have sent requests to the opener; the later checks
  // count from this number.
  const size_t before = opener->requests().size();
  // No query, an empty frame, text that is no frame, and {{10, 20}, {0, 40}}, whose width is 0.
  const char* unusable[] = {"", "?shareButtonFrame=", "?shareButtonFrame=abc",
                            "?shareButtonFrame=%7B%7B10%2C%2020%7D%2C%20%7B0%2C%2040%7D%7D"};
  for (const char* query : unusable) {
    SCOPED_TRACE(query);
    NSURLRequest request(NSURL::URLWithString(std::string("qor://gift_view_controller/share") + query));
    EXPECT_FALSE(gift->shouldStartLoadWithRequest(*gift->webView(), request, UIWebViewNavigationType::LinkClicked));
    EXPECT_FALSE(gift->shareSheet());
  }
  // Each of the four links reached the opener once and none was dropped.
  EXPECT_EQ(opener->requests().size(), before + std::size(unusable));

  // The page's own share link, in any letter case.
  const std::string share =
      page(*gift, "qor_app.share_uri(JSON.stringify({x: 10, y: 20, width: 30, height: 40}))");
  EXPECT_EQ(share, "qor://gift_view_controller/share?shareButtonFrame=%7B%7B10%2C%2020%7D%2C%20%7B30%2C%2040%7D%7D");
  // Only the part before the query is put in capitals. The query is taken from the page's link
  // unchanged, since the parameter's name and the encoded frame have to stay readable.
  NSURLRequest upper(NSURL::URLWithString("QOR://GIFT_VIEW_CONTROLLER/SHARE" + share.substr(share.find('?'))));
  EXPECT_FALSE(gift->shouldStartLoadWithRequest(*gift->webView(), upper, UIWebViewNavigationType::LinkClicked));
  EXPECT_TRUE(gift->shareSheet());
  // The count has not moved, so the link was handled by the screen and not passed on as well.
  EXPECT_EQ(opener->requests().size(), before + std::size(unusable));
  root->dismissViewControllerAnimated(false);
  settle();

  // And the title bar's button.
  auto first = gift->shareSheet();
  gift->shareButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  settle();
  EXPECT_TRUE(gift->shareSheet());
  // The gift may still hold the sheet that was just dismissed, so a non-null one proves little; a
  // different one shows that the button made it. Keeping the old sheet in first also stops a new
  // one from landing at the same address.
  EXPECT_NE(gift->shareSheet(), first);
}

TEST_F(LXGiftScreensTest, AGiftReplyThatIsNoObjectShowsTheErrorViewAndLeavesSharingOff) {
  // Both replies are valid JSON and arrive with success, so it is the shape of the value that has
  // to be checked.
  for (const char* body : {R"([{"uuid": "0f3e-99aa"}])", "null"}) {
    SCOPED_TRACE(body);
    {
      std::lock_guard lock(mutex);
      giftBody = body;
    }
    auto gift = pushGift();
    EXPECT_TRUE(gift->showsErrorView());
    EXPECT_FALSE(gift->isShowingTemplate()) << "no template without a gift";
    EXPECT_FALSE(gift->shareButton()->isEnabled());
    // The action is sent although the button is disabled, to show that it opens no sheet without a
    // gift.
    gift->shareButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    EXPECT_FALSE(gift->shareSheet());
    // Takes the failed screen off the stack so that the next case pushes onto a clean root.
    if (auto* navigation = gift->navigationController()) navigation->popViewControllerAnimated(false);
    settle();
  }
}

TEST_F(LXGiftScreensTest, ARefreshAfterATemplateFailureLoadsTheTemplateAgainWithoutAskingForTheGift) {
  auto gift = pushGift();
  ASSERT_TRUE(gift->isShowingTemplate());
  ASSERT_EQ(requests("GET", "gifts/0f3e-99aa"), 1u);
  // The failure is handed to the screen directly after a good load, so the gift is already in hand
  // when the template is reported as failed.
  gift->didFailLoadWithError(*gift->webView(), NSError::withDescription(NSURLErrorDomain, -1004, "refused"));
  advance(0.5);
  ASSERT_TRUE(gift->showsErrorView());
  gift->errorView()->refreshButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  waitUntil([&] { return !gift->showsActivityIndicatorView(); });
  EXPECT_FALSE(gift->showsErrorView());
  EXPECT_EQ(page(*gift, "document.getElementById('title').textContent"), "The Quiet Tale");
  // Still the one request from the first load: the refresh button reloads the template and uses
  // the gift it has.
  EXPECT_EQ(requests("GET", "gifts/0f3e-99aa"), 1u);
  EXPECT_TRUE(gift->shareButton()->isEnabled());
}

TEST_F(LXGiftScreensTest, OnATabletTheSharePopoverPointsAtThePagesRectLessTheScrollOffset) {
  // The profile has to be in force before the window and root below are made, and it lasts until
  // the end of the test.
  ScopedDeviceProfile tablet{"ipad"};
  window = UIWindow::create();  // of the tablet's size
  makeRoot();
  auto gift = pushGift();
  ASSERT_TRUE(gift->isShowingTemplate());
  auto scroll = gift->webView()->scrollView();
  const CGPoint offset{0, 140};
  scroll->setContentOffset(offset);
  const CGRect frame{{24, 600}, {44, 30}};
  // The rectangle is written as {{24, 600}, {44, 30}} and then encoded, the same form the page's
  // own share link has.
  NSURLRequest share(NSURL::URLWithString("qor://gift_view_controller/share?shareButtonFrame=" +
                                          zk_stringByAddingPercentEncoding(NSStringFromCGRect(frame))));
  EXPECT_FALSE(gift->shouldStartLoadWithRequest(*gift->webView(), share, UIWebViewNavigationType::LinkClicked));
  auto sheet = std::dynamic_pointer_cast<ZKActivityViewController>(gift->shareSheet());
  ASSERT_TRUE(sheet);
  auto popover = sheet->popoverController();
  ASSERT_TRUE(popover);
  EXPECT_TRUE(popover->isPopoverVisible());
  EXPECT_EQ(popover->sourceView(), gift->view());
  // The page fills the view under the title bar, so the view's rect is the page's less the scroll.
  ASSERT_EQ(gift->webView()->frame().origin, CGPointZero);
  // Scrolled down by 140, the button at 600 on the page stands at 460 in the view, so the popover
  // points at {{24, 460}, {44, 30}}.
  EXPECT_EQ(popover->sourceRect(), CGRectOffset(frame, -offset.x, -offset.y));
  // TearDown() dismisses what the root presents, so the popover is closed here.
  popover->dismissPopoverAnimated(false);
  settle();
}

TEST_F(LXGiftScreensTest, AGiftUUIDThatIsNoUUIDOffersNeitherScreenNorPostingNorCopying) {
  // The text xyz has no character that would harm a path; it is refused because its letters are
  // not hexadecimal digits.
  for (const char* uuid : {"../x", "", "0f3e 99aa", "xyz", "%2e%2e"}) {
    SCOPED_TRACE(uuid);
    EXPECT_FALSE(LXBlockRoutes::isGiftUUID(uuid));
    EXPECT_FALSE(LXRouteScreens::make(LXGiftViewController::kClassName, LXGiftViewController::kInitializer,
                                      Value::dictionary({{"giftUUID", uuid}})));
  }
  // The check is on the characters and the length: 64 capital hexadecimal digits pass without any
  // hyphens, and 65 digits do not.
  EXPECT_TRUE(LXBlockRoutes::isGiftUUID(std::string(64, 'F')));
  EXPECT_FALSE(LXBlockRoutes::isGiftUUID(std::string(65, 'f')));

  auto copy = std::make_shared<ZKCopyToPasteboardActivity>();
  // The share item makes its own check of the uuid, as its dictionary may hold a value of any
  // type.
  for (const Value& uuid : {Value(42), Value("../x"), Value(), Value("")}) {
    _LXGiftActivityItemSource bad(Value::dictionary({{"uuid", uuid}}));
    EXPECT_FALSE(bad.webURL()) << uuid.description();
    EXPECT_FALSE(bad.canPerformActivity(*copy));
  }
  _LXGiftActivityItemSource item(Value::dictionary({{"uuid", "0f3e-99aa"}}));
  item.setThemeStyle(ZKThemeStyleDark);
  item.performActivity(*copy);
  EXPECT_NE(UIPasteboard::generalPasteboard()->URL().find("/gift/0f3e-99aa"), std::string::npos);
  // The style set on the item is still there after copying.
  EXPECT_EQ(item.themeStyle(), ZKThemeStyleDark);
  // Neither the refused screens nor the copying may ask the server for a gift.
  for (const auto& request : server.requests()) EXPECT_EQ(request.path.find("/api/v2/gifts/"), std::string::npos);
}

}  // namespace
