#include "account/mine/LXMineViewController.h"

#include <gtest/gtest.h>

#include "app/LXCreditManager.h"
#include "data/LXLocalShelfManager.h"
#include "net/shared/HVKJSONSerialization.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/CompilerWorkarounds.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIWindow.h"
#include "platform/web/WebEngine.h"
#include "shell/root/LXRefreshControl.h"
#include "tests/account/UnreadableUserProfile.h"
#include "tests/data/SignedInFixture.h"
#include "tests/support/FailedReplies.h"
#include "tests/support/LoadCap.h"
#include "tests/support/ParamName.h"
#include "tests/support/ScopedLogCapture.h"
#include "tests/web/display/PageScript.h"
#include "tests/web/display/ProcessAppHome.h"
#include "tools/publisher/CatalogueRoutes.h"
#include "web/base/LXWebTemplatesManager.h"
#include "web/router/LXWebNeighbours.h"

namespace {

constexpr const char* kMineLink = "qor://mine_view_controller";
constexpr const char* kMinePath = "/api/v2/mine";

// The user's name and avatar as the page received them.
Value pageJSON(const std::string& text) { return hvk_objectFromJSONString(text).value_or(Value()); }

// The Mine page of the signed-in reader in a window, its page the built-in
// template in WebKit, links the screen does not keep recorded.
class LXMineViewControllerTest : public SignedInTest {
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
  void TearDown() override {
    window->setRootViewController(nullptr);
    mine.reset();
    SignedInTest::TearDown();
  }

  void show() {
    present();
    // The first render: the user, then the lists.
    ASSERT_TRUE(pumpMainUntil([&] { return page("document.querySelectorAll('#library .works').length") == "1"; },
                              kLoadCapSeconds));
  }
  // The screen in the window, its page loaded, whatever its lists became.
  void present() {
    mine = std::make_shared<LXMineViewController>();
    mine->setOpener([this](const std::string& url, const Value&) {
      opened.push_back(url);
      return true;
    });
    window->setRootViewController(mine);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    ASSERT_TRUE(pumpMainUntil([&] { return mine->isWebViewLoaded(); }, kLoadCapSeconds));
  }
  // The next `times` "mine" requests get this reply in place of the lists.
  void scriptMine(int status, const std::string& body, int times) {
    PublisherServer::ScriptedReply reply;
    reply.method = "GET";
    reply.path = kMinePath;
    reply.status = status;
    reply.body = body;
    reply.count = times;
    server->scriptReply(reply);
  }
  size_t answeredMineRequests() const {
    size_t count = 0;
    for (const auto& request : server->requests())
      if (request.path == kMinePath && request.status != 0) ++count;
    return count;
  }
  std::string page(const std::string& script) { return evaluateInPage(*mine->webView(), script); }
  std::string state(uint64_t id) {
    return page("(document.querySelector('#library .state[data-id=\"" + std::to_string(id) +
                "\"]')||{}).className||''");
  }
  // The link as the page's own tap hands it over.
  bool follow(const std::string& url, UIWebViewNavigationType type = UIWebViewNavigationType::LinkClicked) {
    return mine->shouldStartLoadWithRequest(*mine->webView(), NSURLRequest(NSURL::URLWithString(url)), type);
  }
  Ref<LXLocalShelfManager> shelf() { return context->shelfManager(); }

  ScopedManualClock clock;
  Ref<UIWindow> window = UIWindow::create(CGRect{0, 0, 375, 667});
  Ref<LXMineViewController> mine;
  std::vector<std::string> opened;
};

TEST(LXMineViewControllerWords, AnonymousUserInfoHasNoNameAndAGreenPNG) {
  // No user object at all: the shared context without a session.
  ASSERT_FALSE(LXAppContext::sharedContext()->user());
  const Value info = pageJSON(LXMineViewController::userInfoJSON());
  EXPECT_TRUE(info["name"].isNull());
  EXPECT_EQ(info["is_anonym"], Value(true));
  EXPECT_EQ(info["is_author"], Value(uint64_t(0)));
  EXPECT_TRUE(info["balance"].isNull());
  EXPECT_TRUE(info["coupon"].isNull());
  EXPECT_TRUE(info["gift"].isNull());
  EXPECT_EQ(info["has_unread"], Value(uint64_t(0)));
  const std::string avatar = info["avatar"].string();
  const std::string prefix = "data:image/png;base64,";
  ASSERT_EQ(avatar.rfind(prefix, 0), 0u);
  std::optional<Data> png = dataFromBase64String(avatar.substr(prefix.size()));
  ASSERT_TRUE(png);
  EXPECT_TRUE(png->size() > 8 && UIImage::imageWithData(*png)) << "the avatar is a PNG";
}

TEST(LXMineViewControllerWords, TheListsAskForTwoFourFourOnPhonesAndSixOnTablets) {
  for (const auto& [device, feed, library] : {std::tuple{"iphone-4.7", 2, 4}, {"ipad", 6, 6}}) {
    ScopedDeviceProfile profile{device};
    const Value parameters = LXMineViewController::mineRequestParameters();
    EXPECT_EQ(parameters["feed_limit"].asUInt64(), uint64_t(feed)) << device;
    EXPECT_EQ(parameters["library_limit"].asUInt64(), uint64_t(library)) << device;
    EXPECT_EQ(parameters["agent_limit"].asUInt64(), uint64_t(library)) << device;
  }
}

QOR_BEGIN_IGNORING_GCC_BUG_105651
TEST(LXMineViewControllerWords, DownloadListsAreStrictTrimmedAndCut) {
  const std::pair<std::string, std::vector<uint64_t>> cases[] = {
      {"worksID=3,%205,x", {3, 5}},
      {"worksID=3, 5,x", {3, 5}},
      {"worksID=18446744073709551616,-1,4x2,%2042%0A", {42}},
      {"worksID=", {}},
      {"other=3", {}},
  };
  for (const auto& [query, ids] : cases)
    EXPECT_EQ(LXMineViewController::downloadIDs(std::string(kMineLink) + "/download?" + query), ids) << query;
  std::string many;
  for (int i = 1; i <= 300; ++i) many += (i > 1 ? "," : "") + std::to_string(i);
  const auto cut = LXMineViewController::downloadIDs(std::string(kMineLink) + "/download?worksID=" + many);
  ASSERT_EQ(cut.size(), LXMineViewController::kMaxDownloadIDs);
  EXPECT_EQ(cut.front(), 1u);
  EXPECT_EQ(cut.back(), 200u);
}
QOR_END_IGNORING_GCC_BUG_105651

TEST_F(LXMineViewControllerTest, TheLoadRendersTheUserTheListsAndEveryVariable) {
  mine = std::make_shared<LXMineViewController>();
  // Before the view loads, nothing reaches any page.
  EXPECT_FALSE(mine->renderWebViewSections("document.title = 'early';"));
  // The reader follows the serial, whose chapters are the feed.
  server->withCatalogue([](CatalogueRoutes& catalogue) { catalogue.subscribe(1001, 2); });
  show();
  EXPECT_NE(page("document.title"), "early");
  EXPECT_EQ(page("document.getElementById('name').textContent"), "reader");
  const std::string variables[] = {"setting_uri", "user_profile_uri", "author_uri", "shopping_cart_uri",
                                   "purchased_uri", "login_uri", "account_balance_uri", "notification_uri",
                                   "coupon_list_uri", "gift_list_uri", "subscription_uri", "works_uri",
                                   "chapter_reader_uri", "download_uri"};
  for (const auto& name : variables) EXPECT_NE(page("typeof window." + name + " === 'string' && window." + name), "false") << name;
  EXPECT_EQ(page("window.download_uri"), "qor://mine_view_controller/download?worksID=works_id");
  // The reader owns works 1; the feed's two column chapters are unread.
  EXPECT_EQ(state(1), "state download");
  ASSERT_TRUE(mine->feedUnreadStates());
  EXPECT_EQ(mine->feedUnreadStates()->size(), 2u);
  EXPECT_EQ(page("document.querySelectorAll('.feed.unread').length"), "2");
  EXPECT_EQ(page("document.querySelector('.feed').getAttribute('href')"),
            "qor://mine_view_controller/chapter_reader?worksID=2&chapterID=202&feedID=9002");
  EXPECT_EQ(requestsTo("mine").back().target.find("library_limit=4") != std::string::npos, true);
}

TEST_F(LXMineViewControllerTest, ABalanceNotYetLoadedIsNullThenTheNumber) {
  show();
  if (!LXCreditManager::defaultManager()->balance()) {
    context->user()->credit = LXUser::kNotLoaded;
    EXPECT_TRUE(pageJSON(LXMineViewController::userInfoJSON())["balance"].isNull());
  }
  LXCreditManager::defaultManager()->refreshBalance();
  ASSERT_TRUE(pumpMainUntil([&] { return page("document.getElementById('balance').textContent") == "50.00"; },
                            kLoadCapSeconds));
}

TEST_F(LXMineViewControllerTest, FeedIDsAreNumbersOrTrimmedStrings) {
  show();
  ScopedLogCapture log;
  mine->renderListSectionsWithReply(Value::dictionary({{"feed", Value::array({
      Value::dictionary({{"id", " 42\n"}, {"has_read", true}}),
      Value::dictionary({{"id", "4x2"}}),
  })}}));
  ASSERT_TRUE(mine->feedUnreadStates());
  const std::map<uint64_t, bool> expected = {{42, false}};
  EXPECT_EQ(*mine->feedUnreadStates(), expected);
  EXPECT_TRUE(log.contains("Unrecognized feed id value \"4x2\"."));
  // The page links only whole numbers: neither entry becomes a link there.
  EXPECT_EQ(page("document.querySelectorAll('.feed[href]').length"), "0");
  EXPECT_EQ(page("document.querySelectorAll('#library .works').length"), "0");
  // A reply that is no object forgets the marks and leaves the page as it was.
  mine->renderListSectionsWithReply(Value::array({Value(uint64_t(1))}));
  EXPECT_FALSE(mine->feedUnreadStates());
  EXPECT_EQ(page("document.querySelector('#library .empty').textContent"), "Nothing bought yet.");
}

TEST_F(LXMineViewControllerTest, ChapterLinksMarkTheFeedReadOnceAndOpenTheChapter) {
  // The reader follows the serial, whose chapters are the feed.
  server->withCatalogue([](CatalogueRoutes& catalogue) { catalogue.subscribe(1001, 2); });
  show();
  const size_t before = requestsTo("feeds/9002/read").size();
  // Without a numeric feed id the link goes on unchanged and nothing is marked.
  const std::string loose = std::string(kMineLink) + "/chapter_reader?worksID=2&chapterID=202&feedID=x";
  EXPECT_FALSE(follow(loose));
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened.back(), loose);
  // An unread entry: the PUT, the page's mark, then the chapter.
  EXPECT_FALSE(follow(std::string(kMineLink) + "/CHAPTER_READER?worksID=2&chapterID=202&feedID=9002"));
  EXPECT_EQ(opened.back(), "qor://open_composite_web_reader?worksID=2&chapterID=202");
  ASSERT_TRUE(pumpMainUntil([&] { return requestsTo("feeds/9002/read").size() == before + 1; }, kLoadCapSeconds));
  EXPECT_EQ(page("document.querySelectorAll('.feed.unread').length"), "1");
  // Once the reply says read, no second PUT, but the chapter opens.
  mine->renderListSections();
  ASSERT_TRUE(pumpMainUntil([&] { return mine->feedUnreadStates() && !mine->feedUnreadStates()->at(9002); },
                            kLoadCapSeconds));
  EXPECT_FALSE(follow(std::string(kMineLink) + "/chapter_reader?worksID=2&chapterID=202&feedID=9002"));
  EXPECT_EQ(opened.size(), 3u);
  pumpMainUntilIdle();
  EXPECT_EQ(requestsTo("feeds/9002/read").size(), before + 1);
}

TEST_F(LXMineViewControllerTest, OutsideLinksGoToTheOpenerAndFormsLoadInPlace) {
  show();
  EXPECT_FALSE(follow("https://example.invalid/page"));
  EXPECT_EQ(opened.back(), "https://example.invalid/page");
  EXPECT_FALSE(follow(std::string(kMineLink) + "/unknown"));
  EXPECT_EQ(opened.back(), std::string(kMineLink) + "/unknown");
  // The opener declines a form's address: the page loads it.
  mine->setOpener([](const std::string&, const Value&) { return false; });
  EXPECT_TRUE(follow("https://example.invalid/form", UIWebViewNavigationType::FormSubmitted));
}

TEST_F(LXMineViewControllerTest, TheDownloadLinkTogglesEachWorksAndTheWordComesBack) {
  show();
  // Off the shelf -> pending; upper-case host; a word skipped.
  EXPECT_FALSE(follow("qor://MINE_VIEW_CONTROLLER/download?worksID=3,%201,x"));
  ASSERT_TRUE(shelf()->itemWithPublicationID(1));
  ASSERT_TRUE(shelf()->itemWithPublicationID(3));
  EXPECT_EQ(shelf()->itemWithPublicationID(1)->state(), LXLocalShelfItemStatePending);
  ASSERT_TRUE(pumpMainUntil([&] { return state(1) == "state pending" || state(1) == "state downloading"; },
                            kLoadCapSeconds));
  // Pending or downloading -> paused.
  follow(std::string(kMineLink) + "/download?worksID=1");
  EXPECT_EQ(shelf()->itemWithPublicationID(1)->state(), LXLocalShelfItemStatePaused);
  ASSERT_TRUE(pumpMainUntil([&] { return state(1) == "state pause"; }, kLoadCapSeconds));
  // Paused -> pending.
  follow(std::string(kMineLink) + "/download?worksID=1");
  EXPECT_NE(shelf()->itemWithPublicationID(1)->state(), LXLocalShelfItemStatePaused);
  // Downloaded -> nothing.
  auto item = shelf()->itemWithPublicationID(3);
  item->setState(LXLocalShelfItemStateDownloaded);
  shelf()->updateItem(item);
  follow(std::string(kMineLink) + "/download?worksID=3");
  EXPECT_EQ(shelf()->itemWithPublicationID(3)->state(), LXLocalShelfItemStateDownloaded);
}

TEST_F(LXMineViewControllerTest, SignInReloadsOnlyWhenMigrationWasDeclined) {
  show();
  page("window.marker = 1;");
  auto* center = NSNotificationCenter::defaultCenter().get();
  center->postNotificationName(LXAppContextDidSignInNotification, nullptr, Value::Dictionary{});
  center->postNotificationName(LXAppContextDidSignInNotification, nullptr,
                               Value::dictionary({{LXAppContextMigrationDidCancelUserInfoKey, true}}));
  pumpMainUntilIdle();
  EXPECT_TRUE(mine->isWebViewLoaded());
  EXPECT_EQ(page("String(window.marker)"), "1");
  center->postNotificationName(LXAppContextDidSignInNotification, nullptr,
                               Value::dictionary({{LXAppContextMigrationDidCancelUserInfoKey, false}}));
  ASSERT_TRUE(pumpMainUntil([&] { return mine->isWebViewLoaded() && page("String(window.marker)") == "undefined"; },
                            kLoadCapSeconds));
}

// The tabs make the screen long before it is shown: what it hears meanwhile
// (a purchase in the store, a sign-in) neither asks the server nor fails.
TEST_F(LXMineViewControllerTest, NewsBeforeThePageExistsIsLeftForItsFirstLoad) {
  mine = std::make_shared<LXMineViewController>();
  auto* center = NSNotificationCenter::defaultCenter().get();
  for (const char* name : {"LXTeleportDidPurchase", LXAppContextDidSignInNotification})
    center->postNotificationName(name, nullptr,
                                 Value::dictionary({{LXAppContextMigrationDidCancelUserInfoKey, false}}));
  pumpMainUntil([] { return false; }, 0.5);
  EXPECT_FALSE(mine->isViewLoaded());
  show();
  EXPECT_TRUE(mine->isWebViewLoaded());
}

TEST_F(LXMineViewControllerTest, PullingPastTheTopTurnsTheBackgroundWhiteOnlyOnCrossing) {
  show();
  clock.advance(0.1);
  pumpMainUntilIdle();
  Ref<UIScrollView> scroll = mine->webView()->scrollView();
  const double top = scroll->contentInset().top;
  EXPECT_EQ(top, CGRectGetMaxY(mine->topOverlayView()->frame()));
  double white[4], grey[4];
  scroll->setContentOffset({0, -top - 40});
  mine->view()->backgroundColor()->getRed(&white[0], &white[1], &white[2], &white[3]);
  EXPECT_EQ(white[0], 1);
  scroll->setContentOffset({0, -top + 10});
  mine->view()->backgroundColor()->getRed(&grey[0], &grey[1], &grey[2], &grey[3]);
  EXPECT_NEAR(grey[0], 228 / 255.0, 1e-9);
  EXPECT_NEAR(grey[2], 238 / 255.0, 1e-9);
  // No crossing, no change: a colour set meanwhile stays.
  mine->view()->setBackgroundColor(UIColor::redColor());
  scroll->setContentOffset({0, -top + 30});
  EXPECT_EQ(mine->view()->backgroundColor(), UIColor::redColor());
}

TEST_F(LXMineViewControllerTest, HostileRepliesRenderNothingExecutable) {
  show();
  ScopedLogCapture log;
  Value library = Value::Array();
  for (uint64_t i = 0; i < 100000; ++i) library.append(Value::dictionary({{"id", Value(i + 1)}}));
  library.append(Value::dictionary({{"id", "18446744073709551616"}}));
  library.append(Value::dictionary({{"id", "-1"}}));
  Value reply = Value::dictionary({
      {"feed", Value::array({Value::dictionary({{"id", Value(uint64_t(1))},
                                                {"title", "</script><script>window.owned=1</script>"}})})},
      {"library", Value::array({Value::dictionary({{"id", "18446744073709551616"}}),
                                Value::dictionary({{"id", 7}, {"title", "<img src=x onerror=window.owned=1>"}})})},
      {"agent", library},
  });
  mine->renderListSectionsWithReply(reply);
  EXPECT_EQ(page("String(window.owned)"), "undefined");
  EXPECT_EQ(page("document.querySelectorAll('img').length"), "1");  // the avatar alone
  EXPECT_EQ(page("document.querySelector('.feed').textContent"), "</script><script>window.owned=1</script>");
  EXPECT_EQ(page("document.querySelectorAll('#agent .works').length"), "4");
  EXPECT_EQ(page("document.querySelector('#library .title').textContent"), "<img src=x onerror=window.owned=1>");
  // Ids that are no whole numbers leave their works out; the rest is cut to what was asked for.
  EXPECT_TRUE(log.contains("Bought works 0 of 2 cannot be read (\"id\" is not a whole number)")) << log.text();
  EXPECT_TRUE(log.contains("Authors' works 100000 of 100002 cannot be read")) << log.text();
  EXPECT_TRUE(log.contains("100000 entries"));
  // A name that closes the script reaches the page as text.
  context->user()->setName(std::string("</script><script>window.owned=1</script>'\\"));
  mine->renderUserInfo();
  EXPECT_EQ(page("document.getElementById('name').textContent"), "</script><script>window.owned=1</script>'\\");
  EXPECT_EQ(page("String(window.owned)"), "undefined");
}

// How a first load fails, a test each: each opens the page afresh.
class LXMineViewControllerFailedLoadTest : public LXMineViewControllerTest,
                                           public ::testing::WithParamInterface<FailedReply> {};

// Lists that never came are not empty ones: however the first load fails, the
// error and its retry stand in for the page, never "Nothing bought yet"; the
// retry loads the lists.
TEST_P(LXMineViewControllerFailedLoadTest, ShowsTheErrorWithARetryNeverTheEmptyState) {
  if (GetParam().afterAGoodReply) {
    show();
    window->setRootViewController(nullptr);
    mine.reset();
    pumpMainUntilIdle();
  }
  // Every ask of the first load fails: the one as the screen appears and the page's own.
  scriptMine(GetParam().status, GetParam().body, 10);
  present();
  ASSERT_TRUE(pumpMainUntil([&] { return !mine->errorView()->isHidden(); }, kLoadCapSeconds));
  EXPECT_FALSE(mine->areListsLoaded());
  EXPECT_TRUE(mine->webView()->isHidden()) << "no blank sections under the error";
  EXPECT_EQ(page("document.querySelectorAll('#library .empty').length"), "0") << "no \"Nothing bought yet\"";
  EXPECT_EQ(page("document.querySelectorAll('#agent .empty').length"), "0") << "no \"No works from your authors\"";
  EXPECT_EQ(mine->errorView()->refreshButton()->titleForState(UIControlStateNormal), "Reload");

  server->clearScripts();
  mine->errorView()->refreshButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_TRUE(pumpMainUntil([&] { return page("document.querySelectorAll('#library .works').length") == "1"; },
                            kLoadCapSeconds));
  EXPECT_TRUE(mine->areListsLoaded());
  EXPECT_TRUE(mine->errorView()->isHidden());
  EXPECT_FALSE(mine->webView()->isHidden());
}

INSTANTIATE_TEST_SUITE_P(AFailedLoad, LXMineViewControllerFailedLoadTest,
                         ::testing::ValuesIn(failedReplies({
                             {"a reply of another shape", 200, R"([{"id": 5}])"},
                             {"lists of another type", 200, R"({"feed": [], "library": {"id": 1}, "agent": []})"},
                             {"no lists at all", 200, R"({"id": 5})"},
                         })),
                         failedReplyTestName);

// The works of both shelves twisted alike, the lists around them as sent.
std::vector<FailedReply> unreadableShelves() {
  std::vector<FailedReply> replies =
      unreadableRows(Value::dictionary({{"id", 9701}, {"title", "Works"}, {"author", "An author"}}));
  for (FailedReply& reply : replies)
    reply.body = R"({"feed": [], "library": )" + reply.body + R"(, "agent": )" + reply.body + "}";
  return replies;
}
INSTANTIATE_TEST_SUITE_P(UnreadableWorks, LXMineViewControllerFailedLoadTest, ::testing::ValuesIn(unreadableShelves()),
                         failedReplyTestName);

class LXMineUnreadableUserTest : public LXMineViewControllerTest,
                                 public ::testing::WithParamInterface<FailedReply> {};

// A user whose own profile could not be read is not asked to sign in: Mine
// tells a failed load, and its retry asks for the profile again.
TEST_P(LXMineUnreadableUserTest, ShowsTheErrorViewNeverSignInAndItsRetryShowsTheUser) {
  if (GetParam().afterAGoodReply) {
    ASSERT_NO_FATAL_FAILURE(show());
    ASSERT_EQ(pageJSON(page("JSON.stringify({name: document.getElementById('name').textContent})"))["name"],
              Value("reader"));
  }
  failTheUsersProfile(*server, context, GetParam().body);
  Ref<LXUser> user = context->user();
  ASSERT_TRUE(user->profileLoadFailed());
  ASSERT_NO_FATAL_FAILURE(present());
  ASSERT_TRUE(pumpMainUntil([&] { return mine->errorView() && !mine->errorView()->isHidden(); }, kLoadCapSeconds));
  EXPECT_TRUE(mine->webView()->isHidden()) << "no \"Sign in\" for a signed-in user";

  server->clearScripts();
  mine->errorView()->refreshButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_TRUE(pumpMainUntil([&] { return user->isAuthorized(); }, kLoadCapSeconds));
  ASSERT_TRUE(pumpMainUntil([&] { return mine->errorView()->isHidden(); }, kLoadCapSeconds));
  EXPECT_FALSE(mine->webView()->isHidden());
  EXPECT_TRUE(pumpMainUntil([&] { return page("document.getElementById('name').textContent") == "reader"; },
                            kLoadCapSeconds));
}

INSTANTIATE_TEST_SUITE_P(UnreadableUser, LXMineUnreadableUserTest,
                         ::testing::ValuesIn(unreadableUserProfiles()), failedReplyTestName);

// A pull that fails over lists already shown keeps them: no error over them.
TEST_F(LXMineViewControllerTest, AFailedPullKeepsTheListsShown) {
  show();
  // Both asks of the first load: the one as the screen appears and the page's own.
  ASSERT_TRUE(pumpMainUntil([&] { return answeredMineRequests() >= 2; }, kLoadCapSeconds));
  pumpMainUntilIdle();
  const size_t before = answeredMineRequests();
  scriptMine(500, R"({"message": "failure"})", 1);
  lx_triggerPullToRefresh(*mine->webView()->scrollView());
  ASSERT_TRUE(pumpMainUntil([&] { return answeredMineRequests() > before; }, kLoadCapSeconds));
  pumpMainUntilIdle();
  EXPECT_TRUE(!mine->errorView() || mine->errorView()->isHidden());
  EXPECT_FALSE(mine->webView()->isHidden());
  EXPECT_EQ(page("document.querySelectorAll('#library .works').length"), "1");
  EXPECT_FALSE(lx_isRefreshing(*mine->webView()->scrollView()));
}

TEST_F(LXMineViewControllerTest, ASubframeCannotSignIn) {
  show();
  ScopedLogCapture log;
  page("var f=document.createElement('iframe');f.src=window.login_uri;document.body.appendChild(f);"
       "var g=document.createElement('iframe');document.body.appendChild(g);"
       "g.contentWindow.location.href='qor://mine_view_controller/login';");
  pumpMainUntil([&] { return log.contains("refused"); }, 5);
  pumpMainUntilIdle();
  EXPECT_FALSE(mine->presentedViewController());
  EXPECT_TRUE(opened.empty());
}

}  // namespace
