/*
 * Exercises the coupon list against a local publisher server, from the query it sends to the
 * coupons drawn in its page. show() signs in, pushes a list on a new root container and waits for
 * its first outcome; tests then trigger further loads, notifications, taps or scripted failures
 * and compare the server's request log, the pagination and the page's own elements. Scripted
 * replies must be queued before the load they are meant for, and the log is cleared before the
 * push, so request counts start with the list's first load. Network replies need pumping, while
 * animations and delays need the fixture's clock to advance.
 */
#include "gifts/coupons/LXCouponListViewController.h"

#include "gifts/LXGiftsNeighbours.h"
#include "gifts/coupons/LXCouponRedeemViewController.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/net/NSURLError.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIInfiniteScrolling.h"
#include "platform/uikit/UINavigationController.h"
#include "shell/root/LXRootViewController.h"
#include "tests/account/ProfileFixture.h"
#include "tests/support/FailedReplies.h"
#include "tests/support/LoadCap.h"
#include "tests/web/display/PageScript.h"
#include "tests/web/display/ProcessAppHome.h"
#include "web/base/LXWebTemplatesManager.h"

namespace {

// A list pushed on the root container's selected tab, "second" (1002: 25
// available and 3 expired coupons) signed in against the publisher server.
class LXCouponListViewControllerTest : public ProfileFixture {
 public:
  static void SetUpTestSuite() {
    useProcessAppHome();
    LXWebTemplatesManager::sharedManager();
  }
  void SetUp() override {
    // A fatal failure inside the base SetUp returns only from that function; the wrapper makes
    // this one stop too, before anything is registered on a half-built fixture.
    ASSERT_NO_FATAL_FAILURE(ProfileFixture::SetUp());
    LXGiftsRegisterNeighbours();
  }
  // Lets go of the list before the base fixture takes down what it was built on.
  void TearDown() override {
    list.reset();
    ProfileFixture::TearDown();
  }

  // Pushes a list of the kind and waits for its first page, or its error view.
  void show(LXCouponListKind kind) {
    // A test that signed in beforehand keeps its user, which lets it queue a failing reply between
    // the sign-in and the first load.
    if (!LXAppContext::sharedContext()->user()) {
      ASSERT_NO_FATAL_FAILURE(signIn("second", "fixture-pass-2"));
    }
    container = LXRootViewController::create();
    window->setRootViewController(container);
    advance(0.5);
    // Requests made while the container was starting are dropped here, so listQueries()[0] is the
    // first one sent by this list.
    server->clearRequests();
    list = LXCouponListViewController::initWithCouponListKind(kind);
    container->lx_pushViewController(list, true);
    advance(0.6);
    // A successful but empty reply leaves start at 0 and shows no error, so this wait would time
    // out. Tests of an empty list push it themselves.
    ASSERT_TRUE(pumpMainUntil([&] { return list->pagination().start > 0 || list->showsErrorView(); }, kLoadCapSeconds));
    advance(0.5);
  }
  std::string page(const std::string& script) { return evaluateInPage(*list->webView(), script); }
  size_t couponsShown() { return std::stoul(page("String(document.querySelectorAll('.coupon').length)")); }
  bool showsMore() { return showsInfiniteScrolling(*list->webView()->scrollView()); }
  // The queries of the list requests since the last mark.
  std::vector<std::string> listQueries() const {
    std::vector<std::string> queries;
    for (const auto& request : server->requests())
      if (request.path == "/api/v2/purchases/coupon") queries.push_back(request.target);
    return queries;
  }
  // Scripts the next count list requests to get this reply; later ones reach the server's normal
  // answer, which is what the retry tests count on. A status of 200 with an odd body makes a reply
  // that arrives but cannot be used.
  void failListRequests(int status, int count = 1, const std::string& body = "{}") {
    PublisherServer::ScriptedReply reply;
    reply.method = "GET";
    reply.path = "/api/v2/purchases/coupon";
    reply.status = status;
    reply.body = body;
    reply.count = count;
    server->scriptReply(reply);
  }

  Ref<LXRootViewController> container;
  Ref<LXCouponListViewController> list;
};

TEST_F(LXCouponListViewControllerTest, PagesOfTenUntilTheCountIsReached) {
  show(LXCouponListKindAvailable);
  ASSERT_EQ(listQueries().size(), 1u);
  EXPECT_NE(listQueries()[0].find("filter=available"), std::string::npos) << listQueries()[0];
  EXPECT_NE(listQueries()[0].find("limit=10"), std::string::npos) << listQueries()[0];
  EXPECT_NE(listQueries()[0].find("start=0"), std::string::npos) << listQueries()[0];
  EXPECT_EQ(couponsShown(), 10u);
  EXPECT_EQ(list->pagination().total, 25u);
  EXPECT_EQ(page("document.getElementById('count').textContent"), "25 available");
  EXPECT_TRUE(showsMore()) << "25 counted, 10 received";
  list->_loadMoreData();
  // start advances by the coupons received rather than by the page size: 0, 10, 20, then 25, as
  // the last page holds only 5. Loading stops being offered once start meets the total of 25.
  ASSERT_TRUE(pumpMainUntil([&] { return list->pagination().start == 20; }, 20));
  advance(0.3);
  EXPECT_TRUE(showsMore()) << "25 counted after two pages of 10";
  list->_loadMoreData();
  ASSERT_TRUE(pumpMainUntil([&] { return list->pagination().start == 25; }, 20));
  advance(0.3);
  EXPECT_FALSE(showsMore()) << "all 25 received";
  EXPECT_EQ(couponsShown(), 25u);
  // The third request starts where the second page ended, so no coupon is skipped or fetched
  // twice.
  EXPECT_NE(listQueries()[2].find("start=20"), std::string::npos) << listQueries()[2];
}

TEST_F(LXCouponListViewControllerTest, TheExpiredListAsksForUnavailableAndSaysSo) {
  show(LXCouponListKindInvalid);
  ASSERT_EQ(listQueries().size(), 1u);
  EXPECT_NE(listQueries()[0].find("filter=unavailable"), std::string::npos) << listQueries()[0];
  EXPECT_EQ(list->sectionsObject()["is_expired_list"].asInt64(), 1);
  EXPECT_EQ(page("document.body.className"), "expired");
  EXPECT_EQ(couponsShown(), 3u);
  EXPECT_FALSE(showsMore());
  EXPECT_EQ(list->titleBar()->titleLabel()->text(), "Expired Coupons");
}

TEST_F(LXCouponListViewControllerTest, ATabletAsksForTwenty) {
  ScopedDeviceProfile tablet{"ipad"};
  // The fixture's window was created under the earlier device profile, so a new one is needed once
  // the tablet profile is in force.
  window = UIWindow::create();
  window->makeKeyAndVisible();
  show(LXCouponListKindAvailable);
  ASSERT_EQ(listQueries().size(), 1u);
  EXPECT_NE(listQueries()[0].find("limit=20"), std::string::npos) << listQueries()[0];
  EXPECT_EQ(couponsShown(), 20u);
}

TEST_F(LXCouponListViewControllerTest, AFurtherPageAskedBeforeAReloadIsDropped) {
  show(LXCouponListKindAvailable);
  // Both requests are in flight together. With the first load that makes three queries, and if the
  // further page were still accepted, start would reach 20 and the page would show 20 coupons.
  list->_loadMoreData();
  list->_reloadData();
  ASSERT_TRUE(pumpMainUntil([&] { return listQueries().size() == 3; }, 20));
  // The reload's reply, then the dropped page's (or the other way round).
  ASSERT_TRUE(pumpMainUntil([&] { return list->pagination().start == 10 && couponsShown() == 10; }, 20));
  // A condition that is always false simply pumps for a full second, giving a late reply the time
  // to arrive and do its damage before the checks.
  pumpMainUntil([] { return false; }, 1);
  advance(0.5);
  EXPECT_EQ(list->pagination().start, 10u);
  EXPECT_EQ(couponsShown(), 10u);
}

TEST_F(LXCouponListViewControllerTest, CountsAreNullUntilLoadedAndWithoutAUser) {
  ASSERT_NO_FATAL_FAILURE(signIn("second", "fixture-pass-2"));
  // This screen is not pushed; its sections are read directly, so the counts come from the
  // signed-in user and not from a list reply.
  auto screen = LXCouponListViewController::initWithCouponListKind(0);
  Value counts = screen->sectionsObject()["coupon_count"];
  EXPECT_EQ(counts["available"].asUInt64(), 25u);
  EXPECT_EQ(counts["unavailable"].asUInt64(), 3u);
  // A count not yet loaded becomes null, which keeps it distinct from a true zero. The other count
  // is unaffected.
  LXAppContext::sharedContext()->user()->numberOfInvalidCoupons = LXUser::kNotLoaded;
  counts = screen->sectionsObject()["coupon_count"];
  EXPECT_TRUE(counts["unavailable"].isNull());
  EXPECT_EQ(counts["available"].asUInt64(), 25u);
  // Ending the session takes the user away, so both counts turn null while the links below stay
  // available.
  LXAppContext::sharedContext()->setApiSession(nullptr);
  pumpMainUntilIdle();
  ASSERT_FALSE(LXAppContext::sharedContext()->user());
  counts = screen->sectionsObject()["coupon_count"];
  EXPECT_TRUE(counts["available"].isNull());
  EXPECT_TRUE(counts["unavailable"].isNull());
  const Value sections = screen->sectionsObject();
  EXPECT_EQ(sections["redeem_uri"].string(), "qor://coupon_list_view_controller/redeem");
  EXPECT_EQ(sections["expired_coupons_uri"].string(), "qor://p/coupon-list?kind=invalid");
  EXPECT_EQ(sections["faq_uri"].string(), "qor://modal/coupon-faq");
  EXPECT_EQ(sections["is_expired_list"].asInt64(), 0);
}

TEST_F(LXCouponListViewControllerTest, AProfileRefreshReloadsSilentlyAndAFailureSaysNetworkFailure) {
  show(LXCouponListKindAvailable);
  // A refreshed profile triggers a second query, but no activity indicator covers the coupons
  // already on screen.
  NSNotificationCenter::defaultCenter()->postNotificationName(LXUserUpdatedNotification);
  ASSERT_TRUE(pumpMainUntil([&] { return listQueries().size() == 2; }, 20));
  advance(0.5);
  EXPECT_FALSE(list->showsActivityIndicatorView());
  EXPECT_EQ(couponsShown(), 10u);
  failListRequests(500);
  // Marked after the failure is queued and before the reload is triggered, so newStatus() can only
  // report what this reload caused.
  markStatuses();
  NSNotificationCenter::defaultCenter()->postNotificationName(LXCouponRedeemViewControllerDidFinishRedemptionNotification);
  ASSERT_TRUE(pumpMainUntil([&] { return !newStatus().empty(); }, 20));
  EXPECT_EQ(newStatus(), "Network failure");
  EXPECT_FALSE(list->showsErrorView());
  EXPECT_EQ(couponsShown(), 10u) << "the page keeps its list";
  // Only 10 of 25 coupons have arrived, yet a failed reload withdraws the offer of further pages.
  EXPECT_FALSE(showsMore());
}

// How a reload fails over a list with no coupon, a test each: each opens the list afresh.
class LXCouponListFailedReloadTest : public LXCouponListViewControllerTest,
                                     public ::testing::WithParamInterface<FailedReply> {};

// However the reload fails, it shows the error and its retry, never "No
// coupons yet"; the retry loads the list.
TEST_P(LXCouponListFailedReloadTest, ShowsTheErrorNeverTheEmptyList) {
  ASSERT_NO_FATAL_FAILURE(signIn("second", "fixture-pass-2"));
  // One valid reply with no coupons sets the starting point: the list has loaded successfully and
  // has nothing to keep on screen if the next load fails.
  failListRequests(200, 1, "[]");
  server->clearRequests();
  list = LXCouponListViewController::initWithCouponListKind(LXCouponListKindAvailable);
  container = LXRootViewController::create();
  window->setRootViewController(container);
  advance(0.5);
  container->lx_pushViewController(list, true);
  advance(0.6);
  // A recorded query only proves the request was sent; the hidden indicator shows that the load
  // has ended as well.
  ASSERT_TRUE(pumpMainUntil([&] { return !listQueries().empty() && !list->showsActivityIndicatorView(); }, 20));
  advance(0.5);
  ASSERT_NE(page("document.body.textContent").find("No coupons yet"), std::string::npos);
  ASSERT_FALSE(list->showsErrorView());

  // Limited to a single reply, so the reload fails and the retry further down gets real coupons.
  failListRequests(GetParam().status, 1, GetParam().body);
  NSNotificationCenter::defaultCenter()->postNotificationName(LXCouponRedeemViewControllerDidFinishRedemptionNotification);
  ASSERT_TRUE(pumpMainUntil([&] { return listQueries().size() == 2; }, 20));
  EXPECT_TRUE(pumpMainUntil([&] { return list->showsErrorView(); }, 20))
      << "no \"No coupons yet\" for a list that did not come";
  advance(0.5);
  // The page is made fully transparent, so its empty-list text cannot show beside the error.
  EXPECT_EQ(list->webView()->alpha(), 0);

  list->errorView()->refreshButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  advance(0.5);
  ASSERT_TRUE(pumpMainUntil([&] { return !list->showsErrorView() && !list->showsActivityIndicatorView(); }, 20));
  advance(0.5);
  EXPECT_EQ(couponsShown(), 10u);
}

// Adds two replies with status 200 and valid JSON that still yield no coupon: an array holding
// null, a number and a string, and an object where a list belongs. Neither may pass for an empty
// list.
INSTANTIATE_TEST_SUITE_P(AFailedReloadOverAnEmptyList, LXCouponListFailedReloadTest,
                         ::testing::ValuesIn(failedReplies({
                             {"coupons of the wrong types", 200, R"([null, 5, "coupon"])"},
                             {"a reply of another shape", 200, R"({"not": "a list"})"},
                         })),
                         failedReplyTestName);

class LXCouponListUnreadableTest : public LXCouponListViewControllerTest,
                                   public ::testing::WithParamInterface<FailedReply> {};

// Coupons none of which could be drawn are a failed load, never ten blank
// coupons; the retry brings the list.
TEST_P(LXCouponListUnreadableTest, ShowTheErrorViewAndItsRetryBringsTheCoupons) {
  // Some cases run after a good load. The second show() builds a new container and list, so the
  // failure is still that list's first load, but one that follows a successful reply for the same
  // user.
  if (GetParam().afterAGoodReply) {
    ASSERT_NO_FATAL_FAILURE(show(LXCouponListKindAvailable));
    ASSERT_EQ(couponsShown(), 10u);
  }
  failListRequests(GetParam().status, 1, GetParam().body);
  ASSERT_NO_FATAL_FAILURE(show(LXCouponListKindAvailable));
  EXPECT_TRUE(list->showsErrorView());
  // Prefixing "0" lets an empty script result parse as 0, where std::stoul would throw on an empty
  // string; a result of "10" still parses as 10.
  EXPECT_EQ(std::stoul("0" + page("String(document.querySelectorAll('.coupon').length)")), 0u);
  list->errorView()->refreshButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  advance(0.5);
  ASSERT_TRUE(pumpMainUntil([&] { return !list->showsErrorView() && !list->showsActivityIndicatorView(); }, 20));
  advance(0.5);
  EXPECT_EQ(couponsShown(), 10u);
}

// One complete, readable coupon is the base from which unreadableRows() makes its cases.
INSTANTIATE_TEST_SUITE_P(UnreadableCoupons, LXCouponListUnreadableTest,
                         ::testing::ValuesIn(unreadableRows(Value::dictionary({{"id", 1002001},
                                                                               {"title", "¥2 off any book"},
                                                                               {"amount", 200},
                                                                               {"description", "For orders of ¥10"},
                                                                               {"expire_time", "2027-06-30"},
                                                                               {"status", "available"}}))),
                         failedReplyTestName);

TEST_F(LXCouponListViewControllerTest, AFailedFirstLoadShowsTheErrorViewWhichANotificationLeavesInFront) {
  ASSERT_NO_FATAL_FAILURE(signIn("second", "fixture-pass-2"));
  // Fails only the first load. The reload that the notification sets off succeeds, which is what
  // makes the error view staying in front worth checking.
  failListRequests(500);
  show(LXCouponListKindAvailable);
  EXPECT_TRUE(list->showsErrorView());
  NSNotificationCenter::defaultCenter()->postNotificationName(LXUserUpdatedNotification);
  // The data has arrived by now, but the error view does not give way to a background reload; it
  // takes the retry button to bring the page back.
  ASSERT_TRUE(pumpMainUntil([&] { return list->pagination().start == 10; }, 20));
  advance(0.5);
  EXPECT_TRUE(list->showsErrorView());
  list->errorView()->refreshButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  advance(0.5);
  ASSERT_TRUE(pumpMainUntil([&] { return !list->showsErrorView() && !list->showsActivityIndicatorView(); }, 20));
  advance(0.5);
  EXPECT_EQ(couponsShown(), 10u);
}

TEST_F(LXCouponListViewControllerTest, ACancelledTemplateLoadShowsNoErrorView) {
  show(LXCouponListKindAvailable);
  // The callback is called directly, with no real load behind it. A cancelled load is no failure
  // for the user, whereas -1001, a timeout in the same domain, has to show the error.
  list->didFailLoadWithError(*list->webView(), NSError::create(NSURLErrorDomain, NSURLErrorCancelled));
  advance(0.5);
  EXPECT_FALSE(list->showsErrorView());
  list->didFailLoadWithError(*list->webView(), NSError::create(NSURLErrorDomain, -1001));
  advance(0.5);
  EXPECT_TRUE(list->showsErrorView());
}

TEST_F(LXCouponListViewControllerTest, TheRedeemLinkPushesTheRedeemScreenInTheListsStyle) {
  show(LXCouponListKindAvailable);
  // The style changes after the list is already on screen, so the redeem screen must take it at
  // the time of the push, not from when the list was created.
  list->setThemeStyle(ZKThemeStyleDark);
  ASSERT_TRUE(tapElement(*list->webView(), "#redeem"));
  ASSERT_TRUE(pumpMainUntil(
      [&] {
        auto top = container->selectedViewController()->topViewController();
        return top && top->className() == LXCouponRedeemViewController::kClassName;
      },
      20));
  advance(0.8);
  auto redeem =
      std::dynamic_pointer_cast<LXCouponRedeemViewController>(container->selectedViewController()->topViewController());
  ASSERT_TRUE(redeem);
  EXPECT_EQ(redeem->themeStyle(), ZKThemeStyleDark);
}

TEST_F(LXCouponListViewControllerTest, AnAnonymousUserIsOfferedToSignInAndSkippingRedeems) {
  show(LXCouponListKindAvailable);
  // Changes the type on the live user after the list has loaded, so the check has to happen when
  // the link is tapped.
  LXAppContext::sharedContext()->user()->setType(LXUser::kTypeAnonymous);
  ASSERT_TRUE(tapElement(*list->webView(), "#redeem"));
  Ref<UIAlertController> offer;
  // The tap reaches the screen once the page has seen it; the clock runs meanwhile.
  auto findOffer = [&] {
    // Follows the chain of presented controllers to the topmost one, since the offer may be
    // presented by a controller other than the container. Until an alert is on top, the cast
    // leaves offer null and the search goes on.
    Ref<UIViewController> top = container;
    while (top->presentedViewController()) top = top->presentedViewController();
    offer = std::dynamic_pointer_cast<UIAlertController>(top);
    return offer != nullptr;
  };
  // Alternates real waiting with clock steps: up to 100 turns of at most 0.2 seconds each, about
  // 20 seconds in all, with the clock advanced by 0.05 after each miss.
  for (int turn = 0; turn < 100 && !pumpMainUntil(findOffer, 0.2); ++turn) advance(0.05);
  ASSERT_TRUE(offer);
  advance(0.6);
  EXPECT_EQ(container->selectedViewController()->topViewController(), list) << "nothing pushed before an answer";
  ASSERT_EQ(offer->actions().size(), 2u);
  EXPECT_NE(offer->actions()[1]->title().find("Redeem"), std::string::npos) << offer->actions()[1]->title();
  // Holds the action itself, so its handler can still be called once the alert is dismissed.
  Ref<UIAlertAction> skip = offer->actions()[1];
  offer->dismissViewControllerAnimated(false);
  // Dismissing from code picks no action, so the choice is made by calling the handler, after the
  // alert has been told to go and no longer stands in the way of the push.
  skip->handler()(*skip);
  advance(0.8);
  EXPECT_EQ(container->selectedViewController()->topViewController()->className(),
            LXCouponRedeemViewController::kClassName);
}

}  // namespace
