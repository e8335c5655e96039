/*
 * Exercises the purchased list, first as a bare view and then inside its screen, with the template
 * page running in WebKit. Most tests feed it from a fake library that counts requests, while the
 * failed-load tests send real requests to the fixture's server and script its reply. The bare view
 * asks for nothing until reloadData is called, whereas the screen makes its first request itself.
 * Results are read both from the page, through scripts, and from the native hint, error view and
 * toolbar around it.
 */
#include "library/LXPurchasedView.h"

#include <gtest/gtest.h>

#include <cmath>

#include "app/LXAPISessionTeleport.h"
#include "library/LXPurchasedViewController.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIWindow.h"
#include "platform/web/WebEngine.h"
#include "tests/data/SignedInFixture.h"
#include "tests/library/FakeLibrary.h"
#include "tests/support/FailedReplies.h"
#include "tests/support/LoadCap.h"
#include "tests/web/display/PageScript.h"
#include "tests/web/display/ProcessAppHome.h"
#include "ui/controls/LXScreenErrorView.h"
#include "web/base/LXWebTemplatesManager.h"
#include "web/router/LXWebNeighbours.h"

namespace {

// Keeps the URLs the view hands out instead of opening them, so an empty list proves that nothing
// was passed on.
struct RecordingPurchasedDelegate : LXPurchasedViewDelegate {
  std::vector<std::string> opened;
  void purchasedViewShouldOpenURL(LXPurchasedView&, const std::string& url, UIWebViewNavigationType) override {
    opened.push_back(url);
  }
};

// The signed-in reader's purchased list in a window, its works from a fake
// library, its page the built-in template in WebKit.
class LXPurchasedViewTest : public SignedInTest {
 protected:
  static void SetUpTestSuite() {
    useProcessAppHome();
    LXWebTemplatesManager::sharedManager();
  }
  void SetUp() override {
    SignedInTest::SetUp();
    ASSERT_TRUE(WebEngine::shared().hasDisplay()) << "run under scripts/with-display";
    LXWebRegisterNeighbours();
  }
  // Tests of the whole screen never set view and use the window's root instead, so both routes are
  // undone here before the signed-in state goes.
  void TearDown() override {
    if (view) view->removeFromSuperview();
    view.reset();
    window->setRootViewController(nullptr);
    SignedInTest::TearDown();
  }

  void show() { show(library->requestsInterface()); }
  // Taking the requests as an argument lets the failed-load tests use the app's own requests in
  // place of the fake.
  void show(LXPurchasedLibraryRequests requests) {
    // Only the reference to an earlier view is replaced here. A test that shows twice first takes
    // the old view out of the window, or both would stand in it.
    view = LXPurchasedView::create(CGRectZero, std::move(requests));
    view->setDelegate(delegate);
    view->setFrame(window->bounds());
    window->addSubview(view);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    ASSERT_TRUE(pumpMainUntil([&] { return view->isWebViewLoaded(); }, kLoadCapSeconds));
  }
  std::string page(const std::string& script) { return evaluateInPage(*view->webView(), script); }
  size_t cards() { return std::stoul(page("String(document.querySelectorAll('.owned').length)")); }

  std::shared_ptr<FakeLibrary> library = std::make_shared<FakeLibrary>();
  std::shared_ptr<RecordingPurchasedDelegate> delegate = std::make_shared<RecordingPurchasedDelegate>();
  Ref<UIWindow> window = UIWindow::create(CGRect{0, 0, 375, 667});
  Ref<LXPurchasedView> view;
};

TEST_F(LXPurchasedViewTest, PagesReachThePageAndTheLoadMoreLinkAsksForTheNext) {
  // Short pages keep the end row on screen for a finger.
  library->count = 5;
  library->pageSize = 2;
  show();
  view->reloadData();
  // Five works in pages of two arrive as 2, 2 and 1, so the cards go 2, 4, 5 and the end link
  // disappears with the last page.
  ASSERT_TRUE(pumpMainUntil([&] { return view->isLoaded() && cards() == 2; }, kLoadCapSeconds));
  EXPECT_EQ(page("document.querySelector('.owned .title').textContent"), "Works 1");
  EXPECT_EQ(page("document.querySelector('.owned .state').textContent"), "Download");
  EXPECT_EQ(page("document.querySelector('.owned .title').getAttribute('href')"), "qor:///profile/?worksID=1");
  ASSERT_TRUE(tapElement(*view->webView(), "a.end"));
  ASSERT_TRUE(pumpMainUntil([&] { return cards() == 4; }, kLoadCapSeconds));
  ASSERT_TRUE(tapElement(*view->webView(), "a.end"));
  ASSERT_TRUE(pumpMainUntil([&] { return cards() == 5; }, kLoadCapSeconds));
  EXPECT_EQ(page("String(document.querySelectorAll('a.end').length)"), "0");
  // One reload and two taps make three requests, which also shows that opening the view made none.
  EXPECT_EQ(library->requests.size(), 3u);
  // The works' own link goes to the opener, and the page stays.
  EXPECT_TRUE(delegate->opened.empty());
  // The delegate receives the link, and the five cards still standing afterwards show that the
  // page itself did not navigate.
  ASSERT_TRUE(tapElement(*view->webView(), ".owned .title"));
  ASSERT_TRUE(pumpMainUntil([&] { return !delegate->opened.empty(); }, kLoadCapSeconds));
  EXPECT_EQ(delegate->opened.back(), "qor:///profile/?worksID=1");
  pumpMainUntilIdle();
  EXPECT_EQ(cards(), 5u);
}

TEST_F(LXPurchasedViewTest, AnEmptyLibraryShowsTheHintAndItGoesOnTheNextRefresh) {
  library->count = 0;
  show();
  view->reloadData();
  ASSERT_TRUE(pumpMainUntil([&] { return view->isLoaded(); }, kLoadCapSeconds));
  // The result of this wait is left unchecked on purpose: if the hint does not finish appearing
  // within two seconds, the next line reports the alpha it reached.
  pumpMainUntil([&] { return view->emptyHintLabel()->alpha() == 1; }, 2);
  EXPECT_EQ(view->emptyHintLabel()->alpha(), 1);
  EXPECT_EQ(view->openStoreButton()->alpha(), 1);
  // The block stands in the middle of the page below the toolbar, the button 25 points under the text.
  const double T = view->webView()->scrollView()->contentInset().top;
  // Frames in the page's scroll view count from below its top inset, which is why T is added to
  // the label's origin to get its place on screen.
  const CGRect label = view->emptyHintLabel()->frame();
  const CGRect button = view->openStoreButton()->frame();
  // What remains below the inset after label, gap and button is halved above and below. With T =
  // 64 and a label 21 high, (667 - 25 - 64 - 21 - 39) / 2 gives 259.
  EXPECT_EQ(T + label.origin.y, T + std::round((667 - 25 - T - label.size.height - button.size.height) / 2));
  EXPECT_EQ(button.origin.y, CGRectGetMaxY(label) + 25);
  EXPECT_EQ(button.size.width, 260);
  EXPECT_EQ(button.size.height, 39);  // a 4.7-inch phone's large button
  library->count = 3;
  view->reloadData();
  ASSERT_TRUE(pumpMainUntil([&] { return cards() == 3; }, kLoadCapSeconds));
  pumpMainUntil([&] { return view->emptyHintLabel()->alpha() == 0; }, 2);
  EXPECT_EQ(view->emptyHintLabel()->alpha(), 0);
}

// How the library fails to come, a test each: each opens the page afresh.
class LXPurchasedViewFailedLoadTest : public LXPurchasedViewTest, public ::testing::WithParamInterface<FailedReply> {};

// A library that fails to come, however it fails, shows the error and its
// retry, never a blank page or the empty library's hint; the retry, once the
// server is well again, brings the works.
TEST_P(LXPurchasedViewFailedLoadTest, ShowsTheErrorWithARetryNeverTheEmptyState) {
  // Some cases first load the library properly in another view, so that the failure also meets
  // whatever a success leaves behind. An earlier success must not hide the later error.
  if (GetParam().afterAGoodReply) {
    show(LXPurchasedLibraryRequests::appContext());
    view->reloadData();
    ASSERT_TRUE(pumpMainUntil([&] { return view->isLoaded() && cards() > 0; }, kLoadCapSeconds));
    view->removeFromSuperview();
  }
  PublisherServer::ScriptedReply reply;
  reply.method = "GET";
  reply.path = "/api/v2/works/library";
  reply.status = GetParam().status;
  reply.body = GetParam().body;
  // The header announces three works in every case, so the failure has to be recognised from the
  // status or the body.
  reply.headers = {{"X-Count", "3"}};
  // Scripted before reloadData, since that is the call that sends the request.
  server->scriptReply(reply);
  show(LXPurchasedLibraryRequests::appContext());
  view->reloadData();
  ASSERT_TRUE(pumpMainUntil([&] { return !view->errorView()->isHidden(); }, kLoadCapSeconds));
  // The error must leave the view unloaded, with no cards and without the hint that is meant for a
  // library with no works.
  EXPECT_FALSE(view->isLoaded());
  EXPECT_EQ(cards(), 0u);
  EXPECT_EQ(view->emptyHintLabel()->alpha(), 0) << "a library that never came is not an empty one";
  EXPECT_EQ(view->errorView()->refreshButton()->titleForState(UIControlStateNormal), "Reload");
  // Centred below the toolbar, over the page.
  window->layoutIfNeeded();
  // Read after a layout pass, because the error view has only just been revealed and its frame may
  // not be settled before that.
  const CGRect error = view->errorView()->frame();
  EXPECT_GT(error.size.height, 0);
  EXPECT_GE(CGRectGetMinY(error), CGRectGetMaxY(view->toolbar()->frame()));
  EXPECT_NEAR(CGRectGetMidX(error), 375.0 / 2, 1);

  // Without this the retry could meet the same bad reply again.
  server->clearScripts();
  view->errorView()->refreshButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  // Checked without pumping the queue: the tap itself has to hide the error, before any reply can
  // arrive.
  EXPECT_TRUE(view->errorView()->isHidden()) << "the spinner stands in while it tries again";
  ASSERT_TRUE(pumpMainUntil([&] { return view->isLoaded() && cards() > 0; }, kLoadCapSeconds));
  EXPECT_TRUE(view->errorView()->isHidden());
}

// These three bodies come with status 200, so only reading them reveals the failure: JSON cut off
// in the middle, an array whose elements are no objects, and an object where an array is due.
INSTANTIATE_TEST_SUITE_P(AFailedLoad, LXPurchasedViewFailedLoadTest,
                         ::testing::ValuesIn(failedReplies({
                             {"truncated JSON", 200, R"([{"id": 9701, "title": "Wo)"},
                             {"works of the wrong types", 200, R"([null, 9701, "works"])"},
                             {"a reply of another shape", 200, R"({"id": 9701})"},
                         })),
                         failedReplyTestName);
// Runs the same test over rows that unreadableRows makes from this one works entry, so a row the
// list cannot read has to end in the error view too.
INSTANTIATE_TEST_SUITE_P(UnreadableWorks, LXPurchasedViewFailedLoadTest,
                         ::testing::ValuesIn(unreadableRows(
                             Value::dictionary({{"id", 9701}, {"title", "Works"}, {"author", "An author"}}))),
                         failedReplyTestName);

// A failed refresh over works on the page keeps them: the error stands in only for a list that never came.
TEST_F(LXPurchasedViewTest, AFailedRefreshKeepsTheWorksShown) {
  library->count = 3;
  show();
  view->reloadData();
  ASSERT_TRUE(pumpMainUntil([&] { return view->isLoaded() && cards() == 3; }, kLoadCapSeconds));
  // Set only after the first load has succeeded, so it is the refresh that fails.
  library->failures = 1;
  view->reloadData();
  // Both conditions are needed: the session is already idle from the first load, and the second
  // request is recorded before its reply has been dealt with.
  ASSERT_TRUE(pumpMainUntil([&] { return library->requests.size() == 2 && !view->loadingSession()->isLoading(); },
                            kLoadCapSeconds));
  pumpMainUntilIdle();
  EXPECT_TRUE(view->errorView()->isHidden());
  EXPECT_EQ(cards(), 3u);
}

TEST_F(LXPurchasedViewTest, ServerTextStaysTextAndOnlyTapsInThePageAct) {
  library->count = 3;
  // Inserted as markup, the first title would make an image whose error handler asks for a
  // download. The second tries to close a script element and carries a quote, the line separator
  // U+2028 and a NUL, which is appended as a counted string because a plain literal would end
  // there.
  library->titles = {
      {1, Value("<img src=x onerror=\"location='qor://purchased_view/download?worksID=1'\">")},
      {2, Value(std::string("</script>'\xE2\x80\xA8") + std::string(1, '\0') + "end")},
  };
  show();
  view->reloadData();
  ASSERT_TRUE(pumpMainUntil([&] { return cards() == 3; }, kLoadCapSeconds));
  EXPECT_EQ(page("String(document.querySelectorAll('.owned img').length)"), "0");
  EXPECT_EQ(page("document.querySelectorAll('.owned .title')[0].textContent"),
            "<img src=x onerror=\"location='qor://purchased_view/download?worksID=1'\">");
  EXPECT_EQ(page("JSON.stringify(document.querySelectorAll('.owned .title')[1].textContent)"),
            "\"</script>'\xE2\x80\xA8\\u0000end\"");
  // A script steering the page acts for nobody.
  page("location.href = 'qor://purchased_view/download?worksID=3'");
  page("location.href = 'http://127.0.0.1:9/elsewhere'");
  pumpMainUntilIdle();
  // Neither address set by script may have any effect: the shelf stays empty, the delegate hears
  // nothing, and the web view still shows the list template.
  EXPECT_TRUE(context->shelfManager()->items().empty());
  EXPECT_TRUE(delegate->opened.empty());
  EXPECT_NE(view->webView()->request()->URL()->absoluteString().find("owned-list.html"), std::string::npos);
  // Nor does a tapped web link load in the page.
  page("var a = document.createElement('a'); a.id = 'web'; a.href = 'http://127.0.0.1:9/elsewhere';"
       "a.textContent = 'web'; a.style.cssText = 'position:fixed;left:0;top:300px;padding:20px;background:#fff';"
       "document.body.appendChild(a); 'ok'");
  // Unlike the scripted addresses above, this is a tap, on a link fixed in view so that the finger
  // can hit it. Being tapped is not enough for a web address to replace the list.
  ASSERT_TRUE(tapElement(*view->webView(), "#web"));
  pumpMainUntilIdle();
  EXPECT_EQ(cards(), 3u);
  EXPECT_NE(view->webView()->request()->URL()->absoluteString().find("owned-list.html"), std::string::npos);
}

TEST_F(LXPurchasedViewTest, ATappedStateButtonPutsTheWorksOnTheShelfAndThePageFollows) {
  library->count = 3;
  show();
  view->reloadData();
  ASSERT_TRUE(pumpMainUntil([&] { return cards() == 3; }, kLoadCapSeconds));
  // Taps the button of the second card only; the shelf count at the end shows that no other works
  // came along.
  ASSERT_TRUE(tapElement(*view->webView(), ".owned[data-id='2'] .state"));
  ASSERT_TRUE(pumpMainUntil([&] { return context->shelfManager()->itemWithPublicationID(2) != nullptr; },
                            kLoadCapSeconds));
  // The shelf changes first and the page follows. Any text other than "Download" will do, since
  // the entry may already have moved on to a further state.
  ASSERT_TRUE(pumpMainUntil(
      [&] { return page("document.querySelector(\".owned[data-id='2'] .state\").textContent") != "Download"; },
      kLoadCapSeconds));
  EXPECT_EQ(context->shelfManager()->items().size(), 1u);
}

TEST_F(LXPurchasedViewTest, TheModeIsRememberedAndThePageOpensInIt) {
  // Stored before the view is made, because the page has to open in the remembered mode.
  NSUserDefaults::standardUserDefaults()->setObject(Value(1), LXPurchasedViewPersistentViewMode);
  show();
  EXPECT_EQ(view->toolbar()->mode(), 1u);
  EXPECT_EQ(page("document.body.className"), "list-view");
  EXPECT_EQ(view->toolbar()->coverModeButton()->alpha(), 1);
  // The button must switch the page at once, as the next line reads the body class without
  // waiting, and must store 0 in place of the 1 set above.
  view->toolbar()->coverModeButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_EQ(page("document.body.className"), "detail-view");
  EXPECT_EQ(NSUserDefaults::standardUserDefaults()->objectForKey(LXPurchasedViewPersistentViewMode).asUInt64(), 0u);
  // Another type under the key leaves the covers.
  NSUserDefaults::standardUserDefaults()->setObject(Value("1"), LXPurchasedViewPersistentViewMode);
  // The string "1" is now stored where a number is expected. A lenient conversion would open the
  // list again, whereas the check below wants mode 0.
  view->removeFromSuperview();
  show();
  EXPECT_EQ(view->toolbar()->mode(), 0u);
}

// --- The screen

class LXPurchasedViewControllerTest : public LXPurchasedViewTest {
 protected:
  // Returns without waiting for the page or the works, so the caller pumps the queue until what it
  // needs is there. The fixture's view stays null, and page() and cards() cannot be used with this
  // screen.
  Ref<LXPurchasedViewController> showScreen() {
    auto screen = LXPurchasedViewController::initWithNibName(library->requestsInterface());
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    return screen;
  }
};

TEST_F(LXPurchasedViewControllerTest, ChangesInOneTurnReloadOnceAndAnotherAccountClearsTheList) {
  auto screen = showScreen();
  ASSERT_TRUE(pumpMainUntil([&] { return screen->purchasedView()->isLoaded(); }, kLoadCapSeconds));
  // The screen asked for its works without any call to reloadData.
  EXPECT_EQ(library->requests.size(), 1u);
  auto* center = NSNotificationCenter::defaultCenter().get();
  // Both notices are posted before the queue runs again, so they must share one reload: the count
  // goes from 1 to 2, not to 3.
  center->postNotificationName(LXTeleportDidPurchase);
  center->postNotificationName(LXTeleportDidAddReview);
  pumpMainUntilIdle();
  EXPECT_EQ(library->requests.size(), 2u);
  // A sign-in that kept the anonymous data apart reloads nothing; one that moved it does.
  center->postNotificationName(LXAppContextDidSignInNotification, nullptr,
                               Value::dictionary({{LXAppContextMigrationDidCancelUserInfoKey, true}}));
  // A sign-in notice that carries no user info reloads nothing either; only the one below, with
  // the key present and false, brings the third request.
  center->postNotificationName(LXAppContextDidSignInNotification);
  pumpMainUntilIdle();
  EXPECT_EQ(library->requests.size(), 2u);
  center->postNotificationName(LXAppContextDidSignInNotification, nullptr,
                               Value::dictionary({{LXAppContextMigrationDidCancelUserInfoKey, false}}));
  pumpMainUntilIdle();
  EXPECT_EQ(library->requests.size(), 3u);
  // Signed out: the list goes and nothing is asked.
  context->setApiSession(nullptr);
  // Lets the sign-out reach the screen. A reload for the missing account would raise the count
  // past three, and a list left standing would still have cards.
  pumpMainUntilIdle();
  EXPECT_EQ(library->requests.size(), 3u);
  EXPECT_FALSE(screen->purchasedView()->isLoaded());
  EXPECT_EQ(evaluateInPage(*screen->purchasedView()->webView(), "String(document.querySelectorAll('.owned').length)"),
            "0");
  // The toolbar must also be reachable by key path, and it must be the same object the accessor
  // returns.
  EXPECT_EQ(screen->objectValueForKeyPath("purchasedView.toolbar"), screen->toolbar());
}

}  // namespace
