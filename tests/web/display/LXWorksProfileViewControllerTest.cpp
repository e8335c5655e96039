#include "web/profile/LXWorksProfileViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>
#include <thread>

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXMemoryAPISessionStorage.h"
#include "app/LXNeighbours.h"
#include "app/LXUser.h"
#include "app/LXUserRuntime.h"
#include "data/LXDownloadManager.h"
#include "data/LXDownloadOperation.h"
#include "data/LXLocalShelfItem.h"
#include "data/LXLocalShelfManager.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "platform/web/WebEngine.h"
#include "tests/support/FailedReplies.h"
#include "tests/support/LoadCap.h"
#include "tests/support/ScopedMainBundleLanguage.h"
#include "tests/support/TempDir.h"
#include "tests/web/SignedInPublisher.h"
#include "tests/web/display/PageScript.h"
#include "tests/web/display/ProcessAppHome.h"
#include "tools/publisher/CatalogueRoutes.h"
#include "ui/LXLocalizedString.h"
#include "ui/ZKKitInstall.h"
#include "ui/alerts/LXReaderOneShotAlertController.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/look/ZKThemeStyle.h"
#include "ui/share/ZKActivityViewController.h"
#include "ui/tabbar/ZKTabBarPresentation.h"
#include "web/base/LXNumberValue.h"
#include "web/base/LXWebErrorView.h"
#include "web/profile/LXWorksProfileActivityItemSource.h"
#include "web/profile/LXWorksProfileNeighbours.h"
#include "web/profile/LXWorksProfilePage.h"
#include "web/router/LXAppRouter.h"
#include "web/router/LXRoutePlaceholderViewController.h"

namespace {

// A cart manager that answers every call with `error`.
class FailingCart : public LXStoreCartManager {
 public:
  explicit FailingCart(std::string error) : error_(std::move(error)) {}
  void addCartItemWithPublicationID(uint64_t publicationID, Completion completion) override {
    LXStoreCartManager::addCartItemWithPublicationID(publicationID, answer(std::move(completion)));
  }
  void removeCartItemWithPublicationID(uint64_t publicationID, Completion completion) override {
    LXStoreCartManager::removeCartItemWithPublicationID(publicationID, answer(std::move(completion)));
  }

 private:
  Completion answer(Completion completion) {
    return [error = error_, completion](const std::optional<std::string>&) { completion(error); };
  }
  std::string error_;
};

// A signed-in user's shelf without downloads or sync, so shelf states stay
// where the test puts them.
class ShelfOnlyRuntime : public LXUserRuntime {
 public:
  ShelfOnlyRuntime() : shelf_(LXLocalShelfManager::create()) {}
  const Ref<LXLocalShelfManager>& shelfManager() const override { return shelf_; }
  const Ref<LXDownloadManager>& downloadManager() const override { return downloads_; }
  const Ref<LXSyncManager>& syncManager() const override { return sync_; }
  void stopSync() override {}
  void tearDown() override {}
  void removeEveryShelfItem() override {}

 private:
  Ref<LXLocalShelfManager> shelf_;
  Ref<LXDownloadManager> downloads_;
  Ref<LXSyncManager> sync_;
};

// The root container as far as the profile sees it: the owner of the tab bar.
class TabBarRoot : public UIViewController, public ZKTabBarOwner {
 public:
  Ref<ZKTabBar> zk_tabBar() const override { return bar; }
  Ref<ZKLayoutGuide> zk_tabBarLayoutGuide() const override { return guide; }

  Ref<ZKTabBar> bar = ZKTabBar::create();
  Ref<ZKLayoutGuide> guide = ZKLayoutGuide::create();
};

class LXWorksProfileViewControllerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { useProcessAppHome(); }

  void SetUp() override {
    setenv("HOME", home.path().c_str(), 1);
    ASSERT_TRUE(WebEngine::shared().hasDisplay()) << "run under xvfb-run -a";
    LXUserRuntime::registerMaker([](const Ref<LXAppContext>&) { return std::make_shared<ShelfOnlyRuntime>(); });
    ASSERT_EQ(publisher.start(), "");
    server = publisher.server.get();
    ASSERT_TRUE(LXAppContext::sharedContext()->shelfManager());
    // The user's profile answers some time after the sign-in, and a profile
    // screen that learns the cart from it loads its page again: the tests
    // start once it is known, so that no such reload comes amid what they check.
    ASSERT_TRUE(pumpMainUntil(
        [] {
          Ref<LXUser> user = LXAppContext::sharedContext()->user();
          return user && user->numberOfStoreCartItems != LXUser::kNotLoaded;
        },
        kLoadCapSeconds));
    server->clearRequests();
  }

  void TearDown() override {
    window->setRootViewController(nullptr);
    screen.reset();
    LXAppContext::sharedContext()->setApiSession(nullptr);
    pumpMainUntilIdle();
    LXUserRuntime::registerMaker(nullptr);
  }

  // Opens the profile as the route does and waits until the works is on the page.
  void open(const Value& params) {
    make(params);
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
  }

  void make(const Value& params) {
    screen = LXWorksProfileViewController::create();
    auto router = std::make_shared<LXAppRouter>(std::vector<std::string>{"127.0.0.1"});
    router->addValidScheme("qor");
    router->setupRoutes();
    screen->setRouter(router);
    auto query = LXRouteQueryDictionary::create();
    query->updateWithDictionary(params);
    screen->setParams(query);
  }

  std::optional<std::string> page(const std::string& script) {
    std::optional<std::string> result;
    bool done = false;
    screen->webView()->eval(script, [&](const std::optional<std::string>& r) {
      result = r;
      done = true;
    });
    pumpMainUntil([&] { return done; }, kLoadCapSeconds);
    return result;
  }

  bool waitForTitle(const std::string& title) {
    return pumpMainUntil(
        [&] {
          auto shown = screen->webView()->uiWebView()
                           ? screen->webView()->uiWebView()->stringByEvaluatingJavaScriptFromString(
                                 "(document.getElementById('title')||{}).textContent||''")
                           : std::nullopt;
          return shown == title;
        },
        kLoadCapSeconds);
  }

  size_t asked(const std::string& method, const std::string& path) const {
    size_t n = 0;
    for (const auto& request : server->requests()) n += request.method == method && request.path == "/api/v2" + path;
    return n;
  }

  void answerAlert(const std::string& button) {
    ASSERT_TRUE(
        pumpMainUntil([&] { return UIAlertController::selectActionInWindow(*window, button); }, kLoadCapSeconds))
        << button;
  }

  // Waits for the script to be handed to the page after the first `from` scripts.
  bool waitForScript(const std::string& script, size_t from = 0) {
    return pumpMainUntil(
        [&] {
          const auto& all = screen->evaluatedScripts();
          return all.size() > from && std::find(all.begin() + from, all.end(), script) != all.end();
        },
        kLoadCapSeconds);
  }

  TempDir home;
  SignedInPublisher publisher;
  PublisherServer* server = nullptr;
  Ref<LXAPISession> session;
  Ref<UIWindow> window = UIWindow::create(CGRect{0, 0, 375, 667});
  Ref<LXWorksProfileViewController> screen;
};

TEST_F(LXWorksProfileViewControllerTest, TheWorksAndItsWidgetsReachThePage) {
  open(Value::dictionary({{"worksID", "1"}}));
  ASSERT_TRUE(waitForTitle("The Harbour and the Garden"));
  EXPECT_EQ(screen->worksID(), 1u);
  EXPECT_EQ(screen->publicationTitle(), "The Harbour and the Garden");
  // The hand-off activity names the works and its page on the web.
  Ref<NSUserActivity> activity = screen->userActivity();
  ASSERT_TRUE(activity);
  EXPECT_TRUE(activity->activityType().ends_with(".activity-browsing-profile"));
  EXPECT_TRUE(activity->isCurrent());
  EXPECT_EQ(activity->userInfo()["publicationID"].asUInt64(), 1u);
  ASSERT_TRUE(activity->webpageURL());
  EXPECT_TRUE(activity->webpageURL()->ends_with("/ebook/1/")) << *activity->webpageURL();
  EXPECT_EQ(activity->title(), "The Harbour and the Garden");
  EXPECT_TRUE(activity->needsSave());
  ASSERT_TRUE(pumpMainUntil(
      [&] {
        return (page("document.getElementById('author-section').textContent") == "AuthorSample House") &&
               page("document.querySelectorAll('.tag').length") == "2";
      },
      kLoadCapSeconds));
  EXPECT_EQ(page("window.read_uri"), "qor://web_action/read");
  EXPECT_EQ(page("qor_app.gift_note_uri('3','','x')"), "qor://modal/gift-note?publicationID=3&referrer=x");
  EXPECT_EQ(page("typeof qor_app.open_uri"), "function");
  // Not on the shelf: the page offers the download.
  ASSERT_TRUE(waitForScript("changeDownloadStatus('download');"));
  EXPECT_EQ(asked("GET", "/works/1"), 1u);
  EXPECT_EQ(asked("GET", "/agents/7"), 1u);
  EXPECT_EQ(asked("GET", "/works/1/similar"), 1u);
  EXPECT_EQ(asked("GET", "/works/1/tags"), 1u);
}

TEST_F(LXWorksProfileViewControllerTest, TheShareButtonSharesTheWorksWithItsAbstract) {
  open(Value::dictionary({{"worksID", "1"}}));
  ASSERT_TRUE(waitForTitle("The Harbour and the Garden"));
  screen->recommendButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_FALSE(screen->presentedScreens().empty());
  EXPECT_EQ(screen->presentedScreens().back(), "ZKActivityViewController");
  auto sheet = std::dynamic_pointer_cast<ZKActivityViewController>(screen->presentedViewController());
  ASSERT_TRUE(sheet);
  ASSERT_EQ(sheet->activityItems().size(), 1u);
  auto item = std::dynamic_pointer_cast<LXWorksProfileActivityItemSource>(sheet->activityItems()[0]);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->works().worksID, 1u);
  EXPECT_EQ(item->works().title, "The Harbour and the Garden");
  EXPECT_EQ(item->abstract(), std::optional<std::string>("Two chapters of sample text."));
  screen->dismissViewControllerAnimated(false, nullptr);
}

TEST_F(LXWorksProfileViewControllerTest, AColumnShowsItsWorksOnceMappedAndAFailedMappingShowsTheErrorView) {
  open(Value::dictionary({{"columnID", "502"}}));
  ASSERT_TRUE(waitForTitle("A Serial Column"));
  EXPECT_EQ(screen->worksID(), 2u);

  open(Value::dictionary({{"columnID", "999"}}));
  ASSERT_TRUE(pumpMainUntil([&] { return screen->webView()->isShowingErrorView(); }, kLoadCapSeconds));
  EXPECT_EQ(screen->worksID(), 0u);
}

// A works the server does not serve: the error view with its refresh
// button, which asks the server again; no read button floats over it.
TEST_F(LXWorksProfileViewControllerTest, AWorksTheServerDoesNotServeShowsTheErrorViewThatLoadsAgain) {
  open(Value::dictionary({{"worksID", "8999"}}));
  ASSERT_TRUE(pumpMainUntil([&] { return screen->webView()->isShowingErrorView(); }, kLoadCapSeconds));
  EXPECT_TRUE(screen->readButton()->isHidden());
  window->layoutIfNeeded();
  const Ref<LXWebErrorView>& error = screen->webView()->defaultErrorView();
  EXPECT_FALSE(error->refreshButton()->isHidden());
  EXPECT_EQ(error->refreshButton()->titleForState(UIControlStateNormal), "Try again");
  const size_t asks = asked("GET", "/works/8999");
  error->refreshButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_TRUE(pumpMainUntil([&] { return asked("GET", "/works/8999") > asks; }, kLoadCapSeconds));
  ASSERT_TRUE(pumpMainUntil([&] { return screen->webView()->isShowingErrorView(); }, kLoadCapSeconds));
}

// Profiles whose fields are all there yet the page could not name the works by.
class LXWorksProfileUnreadableTest : public LXWorksProfileViewControllerTest,
                                     public ::testing::WithParamInterface<FailedReply> {};

// A profile without the works' id and title is a failed load: the error view,
// no live read button over a blank page, and its retry shows the works.
TEST_P(LXWorksProfileUnreadableTest, ShowsTheErrorViewAndItsRetryShowsTheWorks) {
  if (GetParam().afterAGoodReply) {
    open(Value::dictionary({{"worksID", "1"}}));
    ASSERT_TRUE(waitForTitle("The Harbour and the Garden"));
  }
  PublisherServer::ScriptedReply reply;
  reply.method = "GET";
  reply.path = "/api/v2/works/1";
  reply.body = GetParam().body;
  server->scriptReply(reply);
  Teleport::flushWorksProfileCacheWithID(LXAppContext::sharedContext()->apiSession(), 1);
  open(Value::dictionary({{"worksID", "1"}}));
  ASSERT_TRUE(pumpMainUntil([&] { return screen->webView()->isShowingErrorView(); }, kLoadCapSeconds));
  EXPECT_TRUE(screen->readButton()->isHidden());
  EXPECT_EQ(screen->manager()->works(), nullptr);
  screen->webView()->defaultErrorView()->refreshButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_TRUE(waitForTitle("The Harbour and the Garden"));
  EXPECT_FALSE(screen->webView()->isShowingErrorView());
}

INSTANTIATE_TEST_SUITE_P(UnreadableProfiles, LXWorksProfileUnreadableTest,
                         ::testing::ValuesIn(unreadableObjects(Value::dictionary({{"id", 1},
                                                                                  {"title", "The Harbour and the Garden"},
                                                                                  {"author", "A. Writer"},
                                                                                  {"price", 1299}}))),
                         failedReplyTestName);

TEST_F(LXWorksProfileViewControllerTest, TwoProfilesOfOneWorksAreEqual) {
  auto make = [](const char* key, const char* id) {
    auto profile = LXWorksProfileViewController::create();
    auto query = LXRouteQueryDictionary::create();
    query->updateWithDictionary(Value::dictionary({{key, id}}));
    profile->setParams(query);
    return profile;
  };
  EXPECT_TRUE(make("worksID", "4")->lx_isEqualToViewController(*make("worksID", "4")));
  EXPECT_FALSE(make("worksID", "4")->lx_isEqualToViewController(*make("worksID", "3")));
  EXPECT_FALSE(make("worksID", "4")->lx_isEqualToViewController(UIViewController()));
}

// One action of the page's, tapped: what is set up first, the confirmation
// answered, and what the user and the server see after.
struct ProfileAction {
  std::string action;
  std::function<void()> setUp;        // before the action, may be empty
  std::string alertButton;            // "" no confirmation
  std::vector<std::string> requests;  // every request that changes something, "METHOD path" under /api/v2
  std::string hud;                    // "" none
  std::string script;                 // "" none
  std::string screen;                 // the screen opened, "" none
  std::function<void()> check;        // after, may be empty
};

// The page's actions a kind at a time, each kind on a profile of its own:
// the requests the server sees, the HUD's text in the dark bar of theme 1, the
// page function that answers and the screen that opens; confirmations
// accepted and refused, and failures of the server or the cart.
class LXWorksProfileActionsTest : public LXWorksProfileViewControllerTest {
 protected:
  void TearDown() override {
    if (auto shelved = shelf()) shelved->removeItemWithPublicationID(2);
    LXNeighbours::reset();
    LXWorksProfileViewControllerTest::TearDown();
  }

  void show() {
    // The reader and the notes are later layers' screens.
    for (std::string name : {"LXExtendedReaderViewController", "LXNotesViewController"})
      LXNeighbours::registerClass(name, [name] { return std::make_shared<LXRoutePlaceholderViewController>(name); });
    open(Value::dictionary({{"worksID", "2"}}));
    ASSERT_TRUE(waitForTitle("A Serial Column"));
  }

  std::vector<ProfileAction> subscriptionActions() {
    return {
        {"subscribe", {}, "", {"PUT /works/2/subscription"}, "success: Subscribe successfully", "subscribeDone()", "",
         {}},
        {"subscribe", failing("PUT", "/works/2/subscription"), "", {"PUT /works/2/subscription"},
         "error: Failed to subscribe", "subscribeFail()", "", {}},
        {"unsubscribe", {}, "Unsubscribe", {"DELETE /works/2/subscription"}, "success: Unsubscribe successfully",
         "subscribeDone()", "", {}},
        {"unsubscribe", failing("DELETE", "/works/2/subscription"), "Unsubscribe", {"DELETE /works/2/subscription"},
         "error: Failed to unsubscribe", "subscribeFail()", "", {}},
        {"unsubscribe", {}, "Keep subscription", {}, "", "subscribeFail()", "", {}},
    };
  }
  std::vector<ProfileAction> reminderActions() {
    return {
        {"add_reminder", {}, "", {"PUT /works/2/notifiee"}, "success: Add reminder successfully.", "reminderDone();",
         "", {}},
        {"add_reminder", failing("PUT", "/works/2/notifiee"), "", {"PUT /works/2/notifiee"},
         "error: Failed to add reminder.", "reminderFail();", "", {}},
        {"remove_reminder", {}, "Remove Reminder", {"DELETE /works/2/notifiee"},
         "success: Remove reminder successfully.", "reminderDone();", "", {}},
        {"remove_reminder", failing("DELETE", "/works/2/notifiee"), "Remove Reminder", {"DELETE /works/2/notifiee"},
         "error: Failed to remove reminder.", "reminderFail();", "", {}},
        {"remove_reminder", {}, "Keep Reminder", {}, "", "reminderFail();", "", {}},
    };
  }
  // The cart is the cart manager's: the page's actions reach it, not the server.
  std::vector<ProfileAction> cartActions() {
    const std::string added = lx_localizedString("LXWorksProfileViewController.status.didAddToCart");
    const std::string removed = lx_localizedString("LXWorksProfileViewController.status.didRemoveFromCart");
    const std::string removal =
        lx_localizedString("LXWorksProfileViewController.alert.removeFromCart.removalButtonTitle");
    const std::string keep =
        lx_localizedString("LXWorksProfileViewController.alert.removeFromCart.cancellationButtonTitle");
    return {
        {"add_to_cart", cartAnswering(std::nullopt), "", {}, "success: " + added, "addingCartDone();", "",
         inCart(true)},
        {"add_to_cart", cartAnswering("The cart is full."), "", {}, "error: The cart is full.", "addingCartFail();", "",
         {}},
        {"add_to_cart", cartAnswering(std::nullopt), "", {}, "success: " + added, "addingCartDone();", "",
         inCart(true)},
        {"remove_from_cart", cartAnswering(std::nullopt), removal, {}, "success: " + removed, "addingCartDone();", "",
         inCart(false)},
        {"remove_from_cart", cartAnswering("No such item."), removal, {}, "error: No such item.", "addingCartFail();",
         "", {}},
        {"remove_from_cart", cartAnswering(std::nullopt), keep, {}, "", "addingCartFail();", "", {}},
    };
  }
  std::vector<ProfileAction> screenActions() {
    return {
        {"read", {}, "", {}, "", "", "LXExtendedReaderViewController", {}},
        {"purchase", {}, "", {}, "", "", "LXPurchaseViewController", {}},
        {"chapter_list", {}, "", {}, "", "", "LXChapterListViewController", {}},
    };
  }
  std::vector<ProfileAction> shelfActions() {
    auto offShelf = [this] { shelf()->removeItemWithPublicationID(2); };
    return {
        {"note", offShelf, "Cancel", {}, "", "", "", onShelf(std::nullopt)},
        {"note", offShelf, "Download now", {}, "success: Download started", "changeDownloadStatus('pending');", "",
         onShelf(LXLocalShelfItemStatePending)},
        {"note",
         [this] {
           auto item = shelf()->itemWithPublicationID(2);
           item->setState(LXLocalShelfItemStateDownloaded);
           shelf()->updateItem(item);
         },
         "", {}, "", "", "LXNotesViewController", {}},
        {"download", offShelf, "", {}, "", "changeDownloadStatus('pending');", "",
         onShelf(LXLocalShelfItemStatePending)},
    };
  }

  // Taps each action in turn on the profile shown, and checks what came of it.
  void take(const std::vector<ProfileAction>& actions) {
    for (const auto& c : actions) {
      SCOPED_TRACE(c.action + " " + c.alertButton + " " + c.hud);
      takeOne(c);
      if (HasFatalFailure()) return;
    }
  }

  // Each account action offered the sign-in under its own title first.
  static void expectSignInOfferedUnder(const char* title) {
    auto titles = LXSignInOffer::shared()->actionTitles();
    EXPECT_NE(std::find(titles.begin(), titles.end(), lx_localizedString(title)), titles.end()) << title;
  }

  static Ref<LXLocalShelfManager> shelf() { return LXAppContext::sharedContext()->shelfManager(); }

 private:
  std::function<void()> failing(const char* method, const char* path) {
    return [=, this] {
      PublisherServer::ScriptedReply reply;
      reply.method = method;
      reply.path = std::string("/api/v2") + path;
      reply.status = 500;
      reply.body = "{}";
      server->scriptReply(reply);
    };
  }
  // The default cart, or one that answers with this error.
  static std::function<void()> cartAnswering(std::optional<std::string> error) {
    return [error] {
      LXNeighbours::Factory failing;
      if (error) failing = [error]() -> Ref<NSObject> { return std::make_shared<FailingCart>(*error); };
      LXNeighbours::registerClass(LXStoreCartManager::kClassName, failing);
    };
  }
  static std::function<void()> inCart(bool expected) {
    return [expected] {
      auto items = LXStoreCartManager::shared()->items();
      EXPECT_EQ(std::count(items.begin(), items.end(), 2u), expected ? 1 : 0);
    };
  }
  static std::function<void()> onShelf(std::optional<uint64_t> state) {
    return [state] {
      auto item = shelf()->itemWithPublicationID(2);
      ASSERT_EQ(item != nullptr, state.has_value());
      if (item) { EXPECT_EQ(item->state(), *state); }
    };
  }

  void takeOne(const ProfileAction& c) {
    // The last confirmation has gone.
    ASSERT_TRUE(pumpMainUntil([&] { return !screen->presentedViewController(); }, kLoadCapSeconds));
    if (c.setUp) c.setUp();
    pumpMainUntilIdle();
    server->clearRequests();
    size_t scriptsBefore = screen->evaluatedScripts().size();
    size_t hudBefore = screen->hudMessages().size();
    size_t presentedBefore = screen->presentedScreens().size();
    auto barsBefore = LXReaderOneShotAlertController::oneShotAlertControllers();
    ASSERT_TRUE(tapLink(*screen->webView()->uiWebView(), "qor://web_action/" + c.action));
    if (!c.alertButton.empty()) answerAlert(c.alertButton);
    if (!c.script.empty()) { ASSERT_TRUE(waitForScript(c.script, scriptsBefore)); }
    if (!c.hud.empty()) {
      ASSERT_TRUE(pumpMainUntil([&] { return screen->hudMessages().size() > hudBefore; }, kLoadCapSeconds));
    }
    if (!c.screen.empty()) {
      ASSERT_TRUE(pumpMainUntil([&] { return screen->presentedScreens().size() > presentedBefore; }, kLoadCapSeconds));
    }
    pumpMainUntilIdle();
    if (c.action == "read" || c.action == "note") {
      // The reader and the notes open on this works.
      auto opened = std::dynamic_pointer_cast<LXRoutePlaceholderViewController>(screen->presentedViewController());
      if (!c.screen.empty() && opened) { EXPECT_EQ(opened->params()->objectForKey("worksID").asUInt64(), 2u); }
    }

    for (const auto& request : c.requests) {
      auto space = request.find(' ');
      EXPECT_EQ(asked(request.substr(0, space), request.substr(space + 1)), 1u) << request;
    }
    size_t changes = 0;
    for (const auto& request : server->requests()) changes += request.method != "GET";
    EXPECT_EQ(changes, c.requests.size());
    // The page answers through its functions; the profile shown is not loaded again.
    EXPECT_EQ(asked("GET", "/works/2"), 0u);

    if (c.hud.empty()) {
      EXPECT_EQ(screen->hudMessages().size(), hudBefore);
    } else {
      ASSERT_EQ(screen->hudMessages().size(), hudBefore + 1);
      EXPECT_EQ(screen->hudMessages().back(), c.hud);
      // The bar shows the text; theme 1 is a light screen, so the bar is dark.
      Ref<LXReaderOneShotAlertController> bar;
      for (const auto& shown : LXReaderOneShotAlertController::oneShotAlertControllers())
        if (std::find(barsBefore.begin(), barsBefore.end(), shown) == barsBefore.end()) bar = shown;
      ASSERT_TRUE(bar);
      EXPECT_EQ(bar->title(), c.hud.substr(c.hud.find(": ") + 2));
      EXPECT_EQ(bar->style(), LXReaderAlertControllerStyleDark);
    }
    if (c.script.empty()) { EXPECT_EQ(screen->evaluatedScripts().size(), scriptsBefore); }
    if (c.screen.empty()) {
      EXPECT_EQ(screen->presentedScreens().size(), presentedBefore);
    } else {
      ASSERT_EQ(screen->presentedScreens().size(), presentedBefore + 1);
      EXPECT_EQ(screen->presentedScreens().back(), c.screen);
      screen->dismissViewControllerAnimated(false, nullptr);
    }
    if (c.check) c.check();
  }
};

TEST_F(LXWorksProfileActionsTest, TheKindsTakeEveryActionOfThePage) {
  std::set<std::string> seen;
  for (const auto& kind :
       {subscriptionActions(), reminderActions(), cartActions(), screenActions(), shelfActions()})
    for (const auto& c : kind) seen.insert(c.action);
  EXPECT_EQ(seen.size(), 11u) << "every action of the page";
  // The cart's texts read as texts, never as their keys.
  EXPECT_NE(lx_localizedString("LXWorksProfileViewController.status.didAddToCart"),
            "LXWorksProfileViewController.status.didAddToCart");
  EXPECT_NE(lx_localizedString("LXWorksProfileViewController.alert.removeFromCart.removalButtonTitle"),
            "LXWorksProfileViewController.alert.removeFromCart.removalButtonTitle");
}

TEST_F(LXWorksProfileActionsTest, SubscribingAsksTheServerAnswersThePageAndShowsItsHUD) {
  show();
  take(subscriptionActions());
  expectSignInOfferedUnder("Subscribe");
}

TEST_F(LXWorksProfileActionsTest, RemindersAskTheServerAnswerThePageAndShowTheirHUD) {
  show();
  take(reminderActions());
  expectSignInOfferedUnder("Add Reminder");
}

TEST_F(LXWorksProfileActionsTest, TheCartAnswersThePageAndShowsItsHUDInTheProfilesTheme) {
  show();
  take(cartActions());
  // The cart's working overlay took the profile's theme.
  EXPECT_EQ(zk_ownThemeStyle(*_LXSimpleProgressHUDView::sharedHUDView()), ZKThemeStyle(1));
  expectSignInOfferedUnder("LXWorksProfileViewController.action.addToCart");
}

TEST_F(LXWorksProfileActionsTest, ReadingBuyingAndTheChaptersOpenTheirScreens) {
  show();
  take(screenActions());
}

TEST_F(LXWorksProfileActionsTest, NotesAndDownloadsFollowTheShelf) {
  show();
  take(shelfActions());
}

TEST_F(LXWorksProfileViewControllerTest, TheDownloadButtonAddsPausesAndResumesAndThePageFollows) {
  LXAppContext::sharedContext()->shelfManager()->removeItemWithPublicationID(2);
  open(Value::dictionary({{"worksID", "2"}}));
  ASSERT_TRUE(waitForTitle("A Serial Column"));
  auto shelf = LXAppContext::sharedContext()->shelfManager();
  auto tap = [&] { screen->handleWebViewActionWithURL(NSURL::URLWithString("qor://web_action/download")); };
  ASSERT_TRUE(waitForScript("changeDownloadStatus('download');"));
  size_t before = screen->evaluatedScripts().size();
  tap();
  auto item = shelf->itemWithPublicationID(2);
  ASSERT_TRUE(item);
  // Named and covered by the page's works until its manifest comes, so a
  // download failing first still shows what it was.
  EXPECT_EQ(item->title(), "A Serial Column");
  EXPECT_EQ(item->coverURL(), screen->manager()->works()->coverURL);
  ASSERT_TRUE(waitForScript("changeDownloadStatus('" + LXWorksProfileDownloadStatusWord(item->state()) + "');", before));
  before = screen->evaluatedScripts().size();
  item->setState(LXLocalShelfItemStateDownloading);
  shelf->updateItem(item);
  ASSERT_TRUE(waitForScript("changeDownloadStatus('downloading');", before));
  struct Step {
    uint64_t state;
    const char* word;
  } steps[] = {{LXLocalShelfItemStatePaused, "pause"}, {LXLocalShelfItemStatePending, "pending"}};
  for (const auto& step : steps) {
    size_t before = screen->evaluatedScripts().size();
    tap();
    ASSERT_TRUE(waitForScript(std::string("changeDownloadStatus('") + step.word + "');", before));
    EXPECT_EQ(shelf->itemWithPublicationID(2)->state(), step.state);
  }
  // A failed download starts again; a finished one stays as it is.
  item = shelf->itemWithPublicationID(2);
  item->setState(LXLocalShelfItemStateError);
  shelf->updateItem(item);
  ASSERT_TRUE(waitForScript("changeDownloadStatus('error');", before));
  before = screen->evaluatedScripts().size();
  tap();
  ASSERT_TRUE(waitForScript("changeDownloadStatus('pending');", before));
  item = shelf->itemWithPublicationID(2);
  item->setState(LXLocalShelfItemStateDownloaded);
  shelf->updateItem(item);
  ASSERT_TRUE(waitForScript("changeDownloadStatus('downloaded');", before));
  before = screen->evaluatedScripts().size();
  tap();
  pumpMainUntilIdle();
  EXPECT_EQ(shelf->itemWithPublicationID(2)->state(), LXLocalShelfItemStateDownloaded);
  EXPECT_EQ(screen->evaluatedScripts().size(), before);
}

// The notes of a works not on the shelf offer its download; the HUD that
// follows speaks the reader's language, never its key.
TEST_F(LXWorksProfileViewControllerTest, TheStartedDownloadsHUDReadsInEnglishAndChinese) {
  struct Case {
    const char* lang;
    const char* downloadNow;  // the alert's button
    const char* hud;
  } cases[] = {
      {"en_US.UTF-8", "Download now", "success: Download started"},
      {"zh_CN.UTF-8", "\u73b0\u5728\u4e0b\u8f7d", "success: \u5df2\u5f00\u59cb\u4e0b\u8f7d"},
  };
  auto shelf = LXAppContext::sharedContext()->shelfManager();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lang);
    ScopedMainBundleLanguage language(c.lang);
    shelf->removeItemWithPublicationID(2);
    open(Value::dictionary({{"worksID", "2"}}));
    // The works reached the page, in any language.
    ASSERT_TRUE(waitForScript("changeDownloadStatus('download');"));
    const size_t before = screen->hudMessages().size();
    screen->handleWebViewActionWithURL(NSURL::URLWithString("qor://web_action/note"));
    answerAlert(c.downloadNow);
    ASSERT_TRUE(pumpMainUntil([&] { return screen->hudMessages().size() > before; }, kLoadCapSeconds));
    EXPECT_EQ(screen->hudMessages().back(), c.hud);
    window->setRootViewController(nullptr);
    pumpMainUntilIdle();
  }
  shelf->removeItemWithPublicationID(2);
}

// The notes screen as the profile opens it: the location handler it is given.
class NotesPlaceholder : public LXRoutePlaceholderViewController, public LXNotesScreen {
 public:
  NotesPlaceholder() : LXRoutePlaceholderViewController("LXNotesViewController") {}
  uint64_t worksID() const override { return params() ? params()->objectForKey("worksID").asUInt64() : 0; }
  void setDidSelectExternalLocation(ExternalLocationHandler handler) override { didSelect = std::move(handler); }
  ExternalLocationHandler didSelect;
};

// A note chosen in the notes opened from the profile closes them and opens the
// reader at it. The notes used to come without a handler, so a tap did nothing.
TEST_F(LXWorksProfileViewControllerTest, ANoteChosenInItsNotesOpensTheReaderThere) {
  LXNeighbours::registerClass("LXNotesViewController", [] { return std::make_shared<NotesPlaceholder>(); });
  LXNeighbours::registerClass("LXExtendedReaderViewController", [] {
    return std::make_shared<LXRoutePlaceholderViewController>("LXExtendedReaderViewController");
  });
  open(Value::dictionary({{"worksID", "2"}}));
  ASSERT_TRUE(waitForTitle("A Serial Column"));
  auto shelf = LXAppContext::sharedContext()->shelfManager();
  shelf->addItemWithPublicationID(2);
  auto item = shelf->itemWithPublicationID(2);
  ASSERT_TRUE(item);
  item->setState(LXLocalShelfItemStateDownloaded);
  shelf->updateItem(item);
  pumpMainUntilIdle();
  screen->handleWebViewActionWithURL(NSURL::URLWithString("qor://web_action/note"));
  ASSERT_TRUE(pumpMainUntil([&] { return screen->presentedViewController() != nullptr; }, kLoadCapSeconds));
  auto notes = std::dynamic_pointer_cast<NotesPlaceholder>(screen->presentedViewController());
  ASSERT_TRUE(notes);
  EXPECT_EQ(notes->worksID(), 2u);
  ASSERT_TRUE(notes->didSelect);
  notes->didSelect(LXReaderExternalLocation{3, 14, 15, 92, 65}, Value("a-note"));
  std::shared_ptr<LXRoutePlaceholderViewController> reader;
  ASSERT_TRUE(pumpMainUntil(
      [&] {
        reader = std::dynamic_pointer_cast<LXRoutePlaceholderViewController>(screen->presentedViewController());
        return reader && reader->className() == "LXExtendedReaderViewController";
      },
      kLoadCapSeconds));
  ASSERT_TRUE(reader->params());
  EXPECT_EQ(reader->params()->objectForKey("worksID").asUInt64(), 2u);
  EXPECT_EQ(reader->params()->objectForKey("annotation"), Value("a-note"));
  const Value::Array* location = reader->params()->objectListForKey("location");
  ASSERT_TRUE(location);
  std::vector<uint64_t> fields;
  for (const Value& field : *location) fields.push_back(field.asUInt64());
  EXPECT_EQ(fields, (std::vector<uint64_t>{3, 14, 15, 92, 65}));
  LXNeighbours::reset();
  shelf->removeItemWithPublicationID(2);
}

// A profile whose works came without a price is stale: the purchase says so,
// drops the cached profile and loads it again, and then the sheet opens.
TEST_F(LXWorksProfileViewControllerTest, APurchaseOnAProfileWithoutAPriceReloadsIt) {
  Value works;
  Teleport::getWorksProfileWithID(
      publisher.session, 4, [&](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& json) { works = json; },
      nullptr);
  ASSERT_TRUE(pumpMainUntil([&] { return works.isDictionary(); }, kLoadCapSeconds));
  Teleport::flushWorksProfileCacheWithID(publisher.session, 4);
  works.dictionaryItems().erase("price");
  PublisherServer::ScriptedReply stale;
  stale.method = "GET";
  stale.path = "/api/v2/works/4";
  stale.body = NSJSONSerialization::dataWithJSONObject(works).value_or("");
  server->scriptReply(stale);
  open(Value::dictionary({{"worksID", "4"}}));
  ASSERT_TRUE(waitForTitle("A Priced Novel"));
  ASSERT_TRUE(screen->manager()->works());
  EXPECT_FALSE(screen->manager()->works()->currentPrice());
  size_t loads = asked("GET", "/works/4");

  screen->handleWebViewActionWithURL(NSURL::URLWithString("qor://web_action/purchase"));
  ASSERT_FALSE(screen->hudMessages().empty());
  EXPECT_EQ(screen->hudMessages().back(), "error: Network failure");
  EXPECT_TRUE(screen->presentedScreens().empty());
  ASSERT_TRUE(pumpMainUntil([&] { return screen->manager()->works() && screen->manager()->works()->currentPrice(); },
                            kLoadCapSeconds));
  EXPECT_EQ(asked("GET", "/works/4"), loads + 1) << "asked again, past the cache";

  screen->handleWebViewActionWithURL(NSURL::URLWithString("qor://web_action/purchase"));
  ASSERT_EQ(screen->presentedScreens().size(), 1u);
  EXPECT_EQ(screen->presentedScreens().back(), "LXPurchaseViewController");
  auto sheet = std::dynamic_pointer_cast<LXRoutePlaceholderViewController>(screen->presentedViewController());
  ASSERT_TRUE(sheet);
  EXPECT_EQ(sheet->arguments()["worksID"].asUInt64(), 4u);
  screen->dismissViewControllerAnimated(false, nullptr);
}

// A profile whose works was flushed while it was off screen lets its page go
// and loads the works again once it is back.
TEST_F(LXWorksProfileViewControllerTest, AFlushedProfileOffScreenLoadsAgainWhenBack) {
  open(Value::dictionary({{"worksID", "1"}}));
  ASSERT_TRUE(waitForTitle("The Harbour and the Garden"));
  const size_t loads = asked("GET", "/works/1");
  window->setRootViewController(std::make_shared<UIViewController>());
  window->layoutIfNeeded();
  Teleport::flushWorksProfileCacheWithID(publisher.session, 1);
  ASSERT_TRUE(pumpMainUntil([&] { return !screen->webView()->uiWebView(); }, kLoadCapSeconds)) << "the page let go";
  EXPECT_EQ(asked("GET", "/works/1"), loads);
  window->setRootViewController(screen);
  window->layoutIfNeeded();
  ASSERT_TRUE(waitForTitle("The Harbour and the Garden"));
  EXPECT_EQ(asked("GET", "/works/1"), loads + 1);
}

TEST_F(LXWorksProfileViewControllerTest, AnotherThreadsProgressReachesThePageOnMain) {
  open(Value::dictionary({{"worksID", "1"}}));
  ASSERT_TRUE(waitForTitle("The Harbour and the Garden"));
  auto progress = NSProgress::create(nullptr, Value::dictionary({{LXDownloadProgressWorksIDUserInfoKey, 1}}));
  progress->setTotalUnitCount(4);
  NSNotificationCenter::defaultCenter()->postNotification(NSNotification::create(
      LXDownloadProgressDidBecomeActiveNotification, nullptr, {}, {{LXDownloadProgressUserInfoKey, progress}}));
  ASSERT_TRUE(waitForScript("updateDownloadProgress(0);"));
  std::thread worker([progress] { progress->setCompletedUnitCount(2); });
  worker.join();
  ASSERT_TRUE(waitForScript("updateDownloadProgress(50);"));
  EXPECT_EQ(page("updateDownloadProgress(50)"), "50");
  // Once resigned, the page hears no more of it.
  NSNotificationCenter::defaultCenter()->postNotification(
      NSNotification::create(LXDownloadProgressWillResignActiveNotification, progress));
  pumpMainUntilIdle();
  std::thread([progress] { progress->setCompletedUnitCount(4); }).join();
  pumpMainUntilIdle();
  const auto& all = screen->evaluatedScripts();
  EXPECT_EQ(std::find(all.begin(), all.end(), "updateDownloadProgress(100);"), all.end());
}

TEST_F(LXWorksProfileViewControllerTest, LeavingInvalidatesTheHandOffAndComingBackMakesANewOne) {
  open(Value::dictionary({{"worksID", "1"}}));
  ASSERT_TRUE(waitForTitle("The Harbour and the Garden"));
  Ref<NSUserActivity> first = screen->userActivity();
  ASSERT_TRUE(first);
  window->setRootViewController(std::make_shared<UIViewController>());
  window->layoutIfNeeded();
  EXPECT_TRUE(first->isInvalidated());
  EXPECT_FALSE(screen->userActivity());
  window->setRootViewController(screen);
  window->layoutIfNeeded();
  Ref<NSUserActivity> second = screen->userActivity();
  ASSERT_TRUE(second);
  EXPECT_NE(second, first);
  EXPECT_TRUE(second->isCurrent());
  EXPECT_EQ(second->title(), "The Harbour and the Garden");
}

// On the phone the read button rests under the page's header, rises with the
// page, narrows on the last stretch and docks beside the bar's left item; a
// drag folds the tab bar away, and a stop half-way through the narrowing
// snaps to its nearer end.
// A presented profile keeps the kit tab bar in view; a plain screen
// presented the same way fades it out.
TEST_F(LXWorksProfileViewControllerTest, APresentedProfileKeepsTheTabBar) {
  ZKKitInstall();
  auto root = std::make_shared<TabBarRoot>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  root->view()->addSubview(root->bar);
  make(Value::dictionary({{"worksID", "1"}}));
  root->presentViewController(screen, false);
  pumpMainUntilIdle();
  EXPECT_FALSE(zk_hidesTabBarWhenPresented(*screen));
  EXPECT_DOUBLE_EQ(root->bar->alpha(), 1);
  root->dismissViewControllerAnimated(false, nullptr);
  pumpMainUntilIdle();
  auto plain = std::make_shared<UIViewController>();
  root->presentViewController(plain, false);
  pumpMainUntilIdle();
  EXPECT_DOUBLE_EQ(root->bar->alpha(), 0);
  root->dismissViewControllerAnimated(false, nullptr);
  pumpMainUntilIdle();
}

TEST_F(LXWorksProfileViewControllerTest, OnThePhoneTheReadButtonDocksUnderTheBarAsThePageScrolls) {
  ZKKitInstall();
  auto root = std::make_shared<TabBarRoot>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  root->view()->addSubview(root->bar);
  make(Value::dictionary({{"worksID", "1"}}));
  root->presentViewController(screen, false);
  pumpMainUntilIdle();
  window->layoutIfNeeded();
  ASSERT_TRUE(waitForTitle("The Harbour and the Garden"));
  ASSERT_TRUE(pumpMainUntil([&] { return !screen->readButton()->isHidden() && screen->toolbarController(); },
                            kLoadCapSeconds));
  Ref<UIScrollView> scroll = screen->webView()->scrollView();
  ASSERT_TRUE(scroll);
  const double width = screen->view()->bounds().size.width;
  const double side = screen->barInsets().left;
  const CGRect left = screen->leftItemView()->convertRectToView(screen->leftItemView()->bounds(), screen->view().get());
  const double restY = screen->toolbarController()->initialY();
  const double restOffset = scroll->contentOffset().y;
  EXPECT_EQ(screen->readButton()->frame(), (CGRect{side, restY, width - 2 * side, 37}));

  // Ten points up it keeps its width.
  scroll->setContentOffset({0, restOffset + 10});
  EXPECT_EQ(screen->readButton()->frame(), (CGRect{side, restY - 10, width - 2 * side, 37}));
  // Far up it docks in the bar, between the left item and the share button.
  scroll->setContentOffset({0, restOffset + restY + 500});
  const CGRect docked{CGRectGetMaxX(left) + 6, CGRectGetMinY(left), width - 62 - CGRectGetMaxX(left), 37};
  EXPECT_EQ(screen->readButton()->frame(), docked);
  EXPECT_LT(CGRectGetMaxX(docked), CGRectGetMinX(screen->recommendButton()->frame()));

  // A drag that stops just past the start of the narrowing: the page moves
  // back so that the button ends at the start, at its full width.
  const double midY = CGRectGetMaxY(left) + 6;
  // A page long enough that the drag does not spring back, and a bar that
  // folds only when told to.
  screen->webView()->uiWebView()->evaluateJavaScript("document.body.style.minHeight = '4000px'", nullptr);
  ASSERT_TRUE(pumpMainUntil([&] { return scroll->contentSize().height >= 3000; }, kLoadCapSeconds));
  root->bar->setIdleTimerDisabled(true);
  root->bar->setCollapsed(false);
  scroll->setContentOffset({0, restOffset + restY - midY - 10});
  ScopedManualClock clock;
  UITouchDriver touch(window, clock.clock());
  touch.drag({width / 2, 420}, {width / 2, 400}, 1.0, 20);
  // The page slows down, then snaps: each starts when the last has ended.
  for (int second = 0; second < 4; ++second) touch.wait(1.0);
  EXPECT_TRUE(root->bar->isCollapsed());
  EXPECT_FALSE(scroll->isDecelerating());
  EXPECT_EQ(screen->readButton()->frame(), (CGRect{side, midY, width - 2 * side, 37}));
  root->dismissViewControllerAnimated(false, nullptr);
  pumpMainUntilIdle();
}

// On the tablet the profile fills the screen: its buttons follow that frame,
// the read button across it under the header, the share button at its right.
TEST_F(LXWorksProfileViewControllerTest, OnThePadTheButtonsFollowTheFrameTheProfileIsShownIn) {
  ScopedDeviceProfile pad{"ipad"};
  window = UIWindow::create(CGRect{0, 0, 768, 1024});
  open(Value::dictionary({{"worksID", "1"}}));
  ASSERT_TRUE(waitForTitle("The Harbour and the Garden"));
  ASSERT_TRUE(pumpMainUntil([&] { return !screen->readButton()->isHidden(); }, kLoadCapSeconds));
  ASSERT_EQ(screen->view()->bounds().size.width, 768);
  const CGRect left = screen->leftItemView()->convertRectToView(screen->leftItemView()->bounds(), screen->view().get());
  const CGRect read = screen->readButton()->frame();
  EXPECT_EQ(read.origin.x, 13);
  EXPECT_EQ(read.size.width, 768 - 26);
  EXPECT_EQ(screen->recommendButton()->frame(), (CGRect{768 - 50, CGRectGetMinY(left), 37, 37}));
  // The page spans the same frame.
  EXPECT_EQ(page("String(document.documentElement.clientWidth)"), "768");
  // Scrolled, it rides with the header, then docks in the bar: it never
  // stays over the page's text.
  Ref<UIScrollView> scroll = screen->webView()->scrollView();
  ASSERT_TRUE(scroll);
  const double restOffset = scroll->contentOffset().y;
  scroll->setContentOffset({0, restOffset + 10});
  EXPECT_EQ(screen->readButton()->frame(), (CGRect{13, read.origin.y - 10, 768 - 26, 37}));
  scroll->setContentOffset({0, restOffset + read.origin.y + 500});
  const CGRect docked{CGRectGetMaxX(left) + 6, CGRectGetMinY(left), 768 - 62 - CGRectGetMaxX(left), 37};
  EXPECT_EQ(screen->readButton()->frame(), docked);
  EXPECT_LT(CGRectGetMaxX(docked), CGRectGetMinX(screen->recommendButton()->frame()));
}

// The texts of the page's buttons.
const char* const kButtons = "String(document.getElementById('buttons').textContent)";

// A works already in the server's cart says so on a fresh launch; the cart
// changed elsewhere and a review written elsewhere reach the open profile.
TEST_F(LXWorksProfileViewControllerTest, TheCartAndTheReviewsFollowTheServerAndTheNotifications) {
  server->withCatalogue([](CatalogueRoutes& catalogue) {
    catalogue.setCart(1001, {4});
    return 0;
  });
  open(Value::dictionary({{"worksID", "4"}}));
  ASSERT_TRUE(waitForTitle("A Priced Novel"));
  ASSERT_TRUE(pumpMainUntil([&] { return page(kButtons).value_or("").find("In the cart") != std::string::npos; },
                            kLoadCapSeconds))
      << page(kButtons).value_or("");

  // The cart screen took it out: the profile asks the server again.
  server->withCatalogue([](CatalogueRoutes& catalogue) {
    catalogue.setCart(1001, {});
    return 0;
  });
  const size_t profiles = asked("GET", "/works/4");
  const size_t beforeReload = screen->evaluatedScripts().size();
  // The user's profile told of another cart, then announced it.
  Ref<LXUser> user = LXAppContext::sharedContext()->user();
  ASSERT_TRUE(user);
  user->numberOfStoreCartItems += 1;
  NSNotificationCenter::defaultCenter()->postNotificationName(LXUserNumberOfStoreCartItemsDidUpdateNotification);
  ASSERT_TRUE(pumpMainUntil([&] { return page(kButtons).value_or("").find("Add to cart") != std::string::npos; },
                            kLoadCapSeconds))
      << page(kButtons).value_or("");
  EXPECT_GT(asked("GET", "/works/4"), profiles);

  // The reload's own reviews first, so that only the notification asks again below.
  auto reviewsRendered = [&](size_t from) {
    return pumpMainUntil(
        [&] {
          const auto& all = screen->evaluatedScripts();
          return all.size() > from && std::any_of(all.begin() + from, all.end(), [](const std::string& s) {
                   return s.rfind("renderReviewSection(", 0) == 0;
                 });
        },
        kLoadCapSeconds);
  };
  ASSERT_TRUE(reviewsRendered(beforeReload));
  pumpMainUntilIdle();
  // A review sent from the review screen: the section and its count again.
  const size_t before = screen->evaluatedScripts().size();
  const size_t reviews = asked("GET", "/reviews");
  NSNotificationCenter::defaultCenter()->postNotificationName(
      LXTeleportDidAddReview, nullptr, Value::dictionary({{"worksID", lx_numberValue(4)}}));
  ASSERT_TRUE(reviewsRendered(before));
  EXPECT_GT(asked("GET", "/reviews"), reviews);
}

// The page offers a priced works as a gift through its bridge; the entry asks
// for an account before the gift note opens.
TEST_F(LXWorksProfileViewControllerTest, TheGiftEntryOffersTheSignInThenOpensTheGiftNote) {
  open(Value::dictionary({{"worksID", "1"}}));
  ASSERT_TRUE(waitForTitle("The Harbour and the Garden"));
  ASSERT_TRUE(pumpMainUntil([&] { return page(kButtons).value_or("").find("Give as a gift") != std::string::npos; },
                            kLoadCapSeconds))
      << page(kButtons).value_or("");
  const std::optional<std::string> href = page(
      "Array.from(document.querySelectorAll('#buttons a')).filter(function (a) {"
      " return a.textContent === 'Give as a gift'; })[0].getAttribute('href')");
  ASSERT_TRUE(href);
  EXPECT_NE(href->find("qor://modal/gift-note?publicationID=1"), std::string::npos) << *href;
  const auto titlesBefore = LXSignInOffer::shared()->actionTitles().size();
  // The user's own tap: a script's click on an app address is refused.
  page("Array.from(document.querySelectorAll('#buttons a')).filter(function (a) {"
       " return a.textContent === 'Give as a gift'; })[0].id = 'gift-entry'; true");
  ASSERT_TRUE(tapElement(*screen->webView()->uiWebView(), "#gift-entry"));
  ASSERT_TRUE(pumpMainUntil([&] { return LXSignInOffer::shared()->actionTitles().size() > titlesBefore; },
                            kLoadCapSeconds));
  EXPECT_EQ(LXSignInOffer::shared()->actionTitles().back(), lx_localizedString("Give as a Gift"));
}

}  // namespace
