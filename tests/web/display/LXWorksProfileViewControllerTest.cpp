#include "web/profile/LXWorksProfileViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <thread>

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXMemoryAPISessionStorage.h"
#include "app/LXUserRuntime.h"
#include "data/LXDownloadManager.h"
#include "data/LXDownloadOperation.h"
#include "data/LXLocalShelfItem.h"
#include "data/LXLocalShelfManager.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIAlertController.h"
#include "platform/uikit/UIPasteboard.h"
#include "platform/uikit/UIWindow.h"
#include "platform/web/WebEngine.h"
#include "tests/support/TempDir.h"
#include "tests/web/display/ProcessAppHome.h"
#include "tests/web/SignedInPublisher.h"
#include "ui/share/ZKActivityViewController.h"
#include "web/profile/LXWorksProfileActivityItemSource.h"
#include "web/profile/LXWorksProfileNeighbours.h"
#include "web/profile/LXWorksProfilePage.h"
#include "web/router/LXAppRouter.h"

namespace {

constexpr double kCap = 15;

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
    screen = LXWorksProfileViewController::create();
    auto router = std::make_shared<LXAppRouter>(std::vector<std::string>{"127.0.0.1"});
    router->addValidScheme("qor");
    screen->setRouter(router);
    auto query = LXRouteQueryDictionary::create();
    query->updateWithDictionary(params);
    screen->setParams(query);
    window->setRootViewController(screen);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
  }

  std::optional<std::string> page(const std::string& script) {
    std::optional<std::string> result;
    bool done = false;
    screen->webView()->eval(script, [&](const std::optional<std::string>& r) {
      result = r;
      done = true;
    });
    pumpMainUntil([&] { return done; }, kCap);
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
        kCap);
  }

  size_t asked(const std::string& method, const std::string& path) const {
    size_t n = 0;
    for (const auto& request : server->requests()) n += request.method == method && request.path == "/api/v2" + path;
    return n;
  }

  void answerAlert(const std::string& button) {
    ASSERT_TRUE(pumpMainUntil([&] { return UIAlertController::selectActionInWindow(*window, button); }, kCap))
        << button;
  }

  // Waits for the script to be handed to the page after the first `from` scripts.
  bool waitForScript(const std::string& script, size_t from = 0) {
    return pumpMainUntil(
        [&] {
          const auto& all = screen->evaluatedScripts();
          return all.size() > from && std::find(all.begin() + from, all.end(), script) != all.end();
        },
        kCap);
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
  ASSERT_TRUE(waitForTitle("The Sample Book"));
  EXPECT_EQ(screen->worksID(), 1u);
  EXPECT_EQ(screen->publicationTitle(), "The Sample Book");
  // The hand-off activity names the works and its page on the web.
  const Value& activity = screen->userActivity();
  ASSERT_TRUE(activity.isDictionary());
  EXPECT_TRUE(activity["activityType"].string().ends_with(".activity-browsing-profile"));
  EXPECT_EQ(activity["userInfo"]["publicationID"].asUInt64(), 1u);
  EXPECT_TRUE(activity["webpageURL"].string().ends_with("/ebook/1/")) << activity["webpageURL"].string();
  EXPECT_EQ(activity["title"].string(), "The Sample Book");
  ASSERT_TRUE(pumpMainUntil(
      [&] {
        return (page("document.getElementById('author-section').textContent") == "AuthorSample House") &&
               page("document.querySelectorAll('.tag').length") == "2";
      },
      kCap));
  EXPECT_EQ(page("window.read_uri"), "qor://web_action/read");
  EXPECT_EQ(page("qor_app.gift_note_uri('3','','x')"), "qor://modal/gift-note?publicationID=3&referrer=x");
  EXPECT_EQ(page("typeof qor_app.open_uri"), "function");
  // Not on the shelf: the page offers the download.
  EXPECT_TRUE(waitForScript("changeDownloadStatus('download');"));
  EXPECT_EQ(asked("GET", "/works/1"), 1u);
  EXPECT_EQ(asked("GET", "/agents/7"), 1u);
  EXPECT_EQ(asked("GET", "/works/1/similar"), 1u);
  EXPECT_EQ(asked("GET", "/works/1/tags"), 1u);
}

TEST_F(LXWorksProfileViewControllerTest, TheShareButtonSharesTheWorksWithItsAbstract) {
  open(Value::dictionary({{"worksID", "1"}}));
  ASSERT_TRUE(waitForTitle("The Sample Book"));
  screen->recommendButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_FALSE(screen->presentedScreens().empty());
  EXPECT_EQ(screen->presentedScreens().back(), "ZKActivityViewController");
  auto sheet = std::dynamic_pointer_cast<ZKActivityViewController>(screen->presentedViewController());
  ASSERT_TRUE(sheet);
  ASSERT_EQ(sheet->activityItems().size(), 1u);
  auto item = std::dynamic_pointer_cast<LXWorksProfileActivityItemSource>(sheet->activityItems()[0]);
  ASSERT_TRUE(item);
  EXPECT_EQ(item->works().worksID, 1u);
  EXPECT_EQ(item->works().title, "The Sample Book");
  EXPECT_EQ(item->abstract(), std::optional<std::string>("Two chapters of sample text."));
  screen->dismissViewControllerAnimated(false, nullptr);
}

TEST_F(LXWorksProfileViewControllerTest, AColumnShowsItsWorksOnceMappedAndAFailedMappingShowsTheErrorView) {
  open(Value::dictionary({{"columnID", "502"}}));
  ASSERT_TRUE(waitForTitle("A Serial Column"));
  EXPECT_EQ(screen->worksID(), 2u);

  open(Value::dictionary({{"columnID", "999"}}));
  ASSERT_TRUE(pumpMainUntil([&] { return screen->webView()->isShowingErrorView(); }, kCap));
  EXPECT_EQ(screen->worksID(), 0u);
}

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

// Each account action: what the server is asked, what the HUD says and which
// page function answers, for a confirmation accepted, refused, or a failure.
TEST_F(LXWorksProfileViewControllerTest, AccountActionsAskTheServerAndAnswerThePage) {
  open(Value::dictionary({{"worksID", "2"}}));
  ASSERT_TRUE(waitForTitle("A Serial Column"));
  struct Case {
    const char* action;
    const char* alertButton;  // "" none
    int failStatus;           // 0: the server agrees
    const char* method;       // "" nothing asked
    const char* path;
    const char* hud;
    const char* script;
  } cases[] = {
      {"subscribe", "", 0, "PUT", "/works/2/subscription", "success: Subscribe successfully", "subscribeDone()"},
      {"subscribe", "", 500, "PUT", "/works/2/subscription", "error: Failed to subscribe", "subscribeFail()"},
      {"unsubscribe", "Unsubscribe", 0, "DELETE", "/works/2/subscription", "success: Unsubscribe successfully",
       "subscribeDone()"},
      {"unsubscribe", "Keep subscription", 0, "", "", "", "subscribeFail()"},
      {"add_reminder", "", 0, "PUT", "/works/2/notifiee", "success: Add reminder successfully.", "reminderDone();"},
      {"add_reminder", "", 500, "PUT", "/works/2/notifiee", "error: Failed to add reminder.", "reminderFail();"},
      {"remove_reminder", "Remove Reminder", 0, "DELETE", "/works/2/notifiee", "success: Remove reminder successfully.",
       "reminderDone();"},
      {"remove_reminder", "Keep Reminder", 0, "", "", "", "reminderFail();"},
      {"add_to_cart", "", 0, "", "", "success: LXWorksProfileViewController.status.didAddToCart", "addingCartDone();"},
      {"remove_from_cart", "LXWorksProfileViewController.alert.removeFromCart.removalButtonTitle", 0, "", "",
       "success: LXWorksProfileViewController.status.didRemoveFromCart", "addingCartDone();"},
      {"remove_from_cart", "LXWorksProfileViewController.alert.removeFromCart.cancellationButtonTitle", 0, "", "", "",
       "addingCartFail();"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.action) + " " + c.alertButton + " " + std::to_string(c.failStatus));
    server->clearRequests();
    if (c.failStatus) {
      PublisherServer::ScriptedReply failing;
      failing.path = "/api/v2" + std::string(c.path);
      failing.status = c.failStatus;
      failing.body = "{}";
      server->scriptReply(failing);
    }
    size_t scriptsBefore = screen->evaluatedScripts().size();
    size_t hudBefore = screen->hudMessages().size();
    // The page's own link, as a tap on its button sends it.
    screen->webView()->eval(std::string("location.href = 'qor://web_action/") + c.action + "'");
    if (*c.alertButton) answerAlert(c.alertButton);
    ASSERT_TRUE(waitForScript(c.script, scriptsBefore));
    if (*c.hud) {
      ASSERT_EQ(screen->hudMessages().size(), hudBefore + 1);
      EXPECT_EQ(screen->hudMessages().back(), c.hud);
    } else {
      EXPECT_EQ(screen->hudMessages().size(), hudBefore);
    }
    if (*c.method) EXPECT_EQ(asked(c.method, c.path), 1u);
    else EXPECT_EQ(asked("PUT", "/works/2/subscription") + asked("DELETE", "/works/2/subscription") +
                       asked("PUT", "/works/2/notifiee") + asked("DELETE", "/works/2/notifiee"),
                   0u);
  }
  EXPECT_EQ(LXSignInOffer::shared()->actionTitles().back(), "LXWorksProfileViewController.action.addToCart");
}

TEST_F(LXWorksProfileViewControllerTest, TheDownloadButtonAddsPausesAndResumesAndThePageFollows) {
  open(Value::dictionary({{"worksID", "2"}}));
  ASSERT_TRUE(waitForTitle("A Serial Column"));
  auto shelf = LXAppContext::sharedContext()->shelfManager();
  auto tap = [&] { screen->handleWebViewActionWithURL(NSURL::URLWithString("qor://web_action/download")); };
  ASSERT_TRUE(waitForScript("changeDownloadStatus('download');"));
  size_t before = screen->evaluatedScripts().size();
  tap();
  auto item = shelf->itemWithPublicationID(2);
  ASSERT_TRUE(item);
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
}

TEST_F(LXWorksProfileViewControllerTest, AnotherThreadsProgressReachesThePageOnMain) {
  open(Value::dictionary({{"worksID", "1"}}));
  ASSERT_TRUE(waitForTitle("The Sample Book"));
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

}  // namespace
