/*
 * Drives the app delegate with home-screen shortcuts and user activities, and the shelf's search
 * indexer with books and covers, then checks what reaches the tabs, the router, the URL opener and
 * the search index. The fixture puts a recording router and a fresh delegate in front of the
 * shell's window; the tests move time on with advance and settle. Indexing runs on a queue of its
 * own, so those tests must pump the main thread until the queue has caught up before they read the
 * index. Router, search index and reachability are shared by the process, so the fixture resets
 * them around each test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <mutex>

#include "app/LXScreenTracking.h"
#include "data/LXLocalShelfManager.h"
#include "data/LXLocalUserRuntime.h"
#include "data/LXWorksCover.h"
#include "net/kit/ZKNetworkReachability.h"
#include "platform/foundation/CSSearchableIndex.h"
#include "platform/foundation/CompilerWorkarounds.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSScanner.h"
#include "platform/foundation/NSUserActivity.h"
#include "platform/graphics/CGContext.h"
#include "platform/uikit/UIGraphics.h"
#include "shell/app/LXAppDelegate.h"
#include "shell/app/LXShellNeighbours.h"
#include "shell/continuity/LXShelfSearchIndexer.h"
#include "shell/continuity/LXShortcutItems.h"
#include "shell/continuity/LXUserActivities.h"
#include "shell/root/LXPlaceholderViewController.h"
#include "shell/root/LXWelcomeWait.h"
#include "tests/shell/ShellFixture.h"

namespace fs = std::filesystem;

namespace {

// Shortcut types, activity types and the index domain all begin with this identifier, so the tests
// build theirs from it.
std::string bundle() { return NSBundle::mainBundle()->bundleIdentifier(); }

// Offline, so that the download manager leaves the rows' states alone.
constexpr uint32_t kNoNetworkFlags = 0x4 | (977u << 20);

// Answers the routes the app shell opens with a plain screen and remembers
// every question.
class RecordingRouter : public LXRouter {
 public:
  struct Match {
    std::string route;
    Value params;
    Ref<UIViewController> screen;
  };
  Ref<UIViewController> matchURL(std::string_view url, const Value& params, uint64_t*) override {
    Ref<UIViewController> screen;
    if (url == "/reader/" || url == "/profile/" || url == "/composite_web_reader/")
      screen = std::make_shared<UIViewController>();
    // A question without an answer is recorded too, with a null screen, so an empty list proves
    // that the router was not asked at all.
    matches.push_back({std::string(url), params, screen});
    return screen;
  }
  std::vector<Match> matches;
};

// The scale is 1, so the width in points is also the width in pixels. Images of different widths
// therefore encode to different PNG data, which lets a test tell from a thumbnail which cover was
// used.
Ref<UIImage> solidImage(double width) {
  UIGraphicsBeginImageContextWithOptions(CGSizeMake(width, 4), true, 1);
  CGContext* ctx = UIGraphicsGetCurrentContext();
  ctx->setFillColor(CGColor{0.2, 0.4, 0.6, 1});
  ctx->fillRect(CGRectMake(0, 0, width, 4));
  Ref<UIImage> image = UIGraphicsGetImageFromCurrentImageContext();
  UIGraphicsEndImageContext();
  return image;
}

// The shell's window with the app delegate in front of it, signed in as 7
// unless a test restores a session under the welcome screen.
class LXContinuityTest : public ShellTest {
 protected:
  void SetUp() override {
    ShellTest::SetUp();
    LXLocalUserRuntime::registerWithAppContext();
    ZKNetworkReachability::sharedReachability()->_updateReachabilityFlags(kNoNetworkFlags);
    LXNeighbours::registerClass(LXURLOpener::kClassName, [] { return std::make_shared<LXURLOpener>(); });
    // Kept for TearDown: the context outlives the test, and the router put in below belongs to
    // this fixture.
    previousRouter = context->router();
    router = std::make_shared<RecordingRouter>();
    context->setRouter(router);
    CSSearchableIndex::defaultSearchableIndex()->reset();
    app->resetForTesting();
    delegate = std::make_shared<LXAppDelegate>();
    delegate->setWindow(window);
    app->setDelegate(delegate);
  }
  void TearDown() override {
    // The shell goes down first, while the router, the runtime maker and the offline flags it was
    // running with are still in place.
    ShellTest::TearDown();
    LXUserRuntime::registerMaker(nullptr);
    ZKNetworkReachability::sharedReachability()->_resetReachabilityFlags();
    context->setRouter(previousRouter);
    app->resetForTesting();
    CSSearchableIndex::defaultSearchableIndex()->reset();
  }

  void signInLeavingWelcome(uint64_t userID = 7) {
    signInAs(userID);
    advance(0.5);
  }
  // Restored after the intro, so that the welcome screen stays until dismissed.
  void restoreSession(uint64_t userID = 7) {
    // Waiting before the session is restored is what keeps the welcome screen up;
    // signInLeavingWelcome is the way to a shell without it.
    advance(2.1);
    context->setSessionIdentifier(sessionForUser(userID)->identifier());
    context->restorePreviousAPISession();
    settle();
  }

  // The books on the current shelf, each in its state.
  void addBooks(const std::vector<std::pair<uint64_t, uint64_t>>& idsAndStates) {
    Ref<LXLocalShelfManager> shelf = context->shelfManager();
    std::vector<uint64_t> ids;
    for (const auto& [id, state] : idsAndStates) ids.push_back(id);
    shelf->addItemsWithPublicationIDs(ids);
    LXLocalShelfManager::Items items;
    // The books have to be on the shelf before their rows can be fetched and given a state. The
    // final updateItems saves and announces the states together. State 0 is the downloaded one:
    // with {{12, 0}, {21, 1}} only book 12 can be opened or indexed.
    for (const auto& [id, state] : idsAndStates) {
      auto item = shelf->itemWithPublicationID(id);
      item->setState(state);
      item->setTitle("Book " + std::to_string(id));
      items.push_back(item);
    }
    shelf->updateItems(items);
    settle();
  }

  // A shortcut's answer, or nullopt while the handler has not been called.
  std::shared_ptr<std::optional<bool>> performShortcut(const std::string& type) {
    // The answer is shared with the handler because the handler may run long after this helper has
    // returned, as it does under the welcome screen. Empty means not called yet, which is
    // different from false, a refusal.
    auto answer = std::make_shared<std::optional<bool>>();
    app->deliverShortcutItem(UIApplicationShortcutItem::create(type), [answer](bool handled) { *answer = handled; });
    return answer;
  }

  bool continueActivity(const std::string& type, const Value& userInfo,
                        const std::optional<std::string>& page = std::nullopt) {
    auto activity = NSUserActivity::create(type);
    activity->setUserInfo(userInfo);
    activity->setWebpageURL(page);
    // The return value says whether the delegate took the activity. The restoration handler only
    // counts, so that tests can check it was never called.
    return app->deliverUserActivity(activity, [this](const std::vector<Ref<NSObject>>&) { ++restorations; });
  }

  Ref<CSSearchableIndex> index() const { return CSSearchableIndex::defaultSearchableIndex(); }

  Ref<UIApplication> app = UIApplication::sharedApplication();
  Ref<LXAppDelegate> delegate;
  Ref<LXRouter> previousRouter;
  Ref<RecordingRouter> router;
  int restorations = 0;
};

// --- Home-screen shortcuts ---------------------------------------------------------------

TEST_F(LXContinuityTest, ShortcutsOfAnotherBundleAreRefusedAndChangeNothing) {
  signInLeavingWelcome();
  root->openShelf();
  settle();
  // Near misses: another bundle's prefix, a longer suffix, other letter case, no prefix at all,
  // the empty type and one of 1,048,576 characters. The match must be exact, and a refusal is
  // still an answer, given at once.
  for (const std::string& type : {std::string("com.example.other.open-store"), bundle() + ".open-store2",
                                  bundle() + ".OPEN-STORE", std::string(".open-store"), std::string(),
                                  std::string(1 << 20, 'x')}) {
    auto answer = performShortcut(type);
    EXPECT_EQ(*answer, std::optional<bool>(false)) << type.substr(0, 40);
  }
  // Long enough for a delayed action, such as the one-second search push, to show itself if a
  // refused shortcut had started one.
  advance(2);
  EXPECT_EQ(root->selectedViewController(), root->shelfNavController());
}

TEST_F(LXContinuityTest, ShortcutsSelectTheirTabAtOnce) {
  signInLeavingWelcome();
  // The store comes first and again last, so that it is also reached from the shelf tab and not
  // only from wherever the shell started.
  struct Case {
    const char* suffix;
    Ref<UINavigationController> tab;
  } cases[] = {
      {".open-store", root->storeNavController()},
      {".open-mine", root->userCenterNavController()},
      {".open-shelf", root->shelfNavController()},
      {".open-store", root->storeNavController()},
  };
  for (const Case& c : cases) {
    auto answer = performShortcut(bundle() + c.suffix);
    EXPECT_EQ(*answer, std::optional<bool>(true)) << c.suffix;
    EXPECT_EQ(root->selectedViewController(), c.tab) << c.suffix;
    settle();
  }
}

TEST_F(LXContinuityTest, TheSearchShortcutPushesTheStoreSearchOneSecondLater) {
  signInLeavingWelcome();
  root->openShelf();
  settle();
  auto answer = performShortcut(bundle() + ".search-store");
  EXPECT_EQ(*answer, std::optional<bool>(true));
  EXPECT_EQ(root->selectedViewController(), root->storeNavController());
  // Taken after the tab switch and before the push, so that the growth by one below can only come
  // from the search screen.
  const size_t depth = root->storeNavController()->viewControllers().size();
  advance(0.9);
  EXPECT_EQ(root->storeNavController()->viewControllers().size(), depth);
  // 0.9 + 0.2 = 1.1 seconds, just past the delay of one second. The further half second lets the
  // push finish.
  advance(0.2);
  advance(0.5);
  ASSERT_EQ(root->storeNavController()->viewControllers().size(), depth + 1);
  EXPECT_EQ(root->storeNavController()->topViewController()->className(), "LXStoreSearchViewController");
}

TEST_F(LXContinuityTest, ShortcutsUnderTheWelcomeScreenWaitAndBothRun) {
  restoreSession();
  ASSERT_TRUE(LXWelcomeScreenIsUp());
  auto mine = performShortcut(bundle() + ".open-mine");
  auto search = performShortcut(bundle() + ".search-store");
  // Three seconds is well past the search delay, so what holds both shortcuts back is the welcome
  // screen and not a timer.
  advance(3);
  EXPECT_FALSE(*mine);
  EXPECT_FALSE(*search);
  ASSERT_TRUE(LXWelcomeScreenIsUp());

  root->dismissWelcomeViewControllerAnimated(false);
  settle();
  EXPECT_EQ(*mine, std::optional<bool>(true));
  EXPECT_EQ(*search, std::optional<bool>(true));
  // Both ran in the order they were delivered: the tab opened by the first shortcut gave way to
  // the store, which the second one selects.
  EXPECT_EQ(root->selectedViewController(), root->storeNavController());
  advance(1.5);
  EXPECT_EQ(root->storeNavController()->topViewController()->className(), "LXStoreSearchViewController");
}

// --- User activities -------------------------------------------------------------------------

TEST_F(LXContinuityTest, SearchResultIdentifiersFollowTheScannersRules) {
  // The prefix matches in any letter case and white space around the identifier is skipped, but
  // anything else after the digits refuses it. A number too large for 64 bits is not refused:
  // 99999999999999999999 becomes UINT64_MAX. A sign or a missing number is refused.
  struct Case {
    const char* identifier;
    std::optional<uint64_t> id;
  } cases[] = {
      {"LXLocalShelfItem#12", 12},
      {" lxlocalshelfitem#12 ", 12},
      {"LXLOCALSHELFITEM#12\n", 12},
      {"LXLocalShelfItem#12x", std::nullopt},
      {"Item#12", std::nullopt},
      {"LXLocalShelfItem#", std::nullopt},
      {"LXLocalShelfItem#-12", std::nullopt},
      {"LXLocalShelfItem#12#13", std::nullopt},
      {"LXLocalShelfItem#99999999999999999999", UINT64_MAX},
      {"", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(LXLocalShelfItemIDFromSearchableIdentifier(c.identifier), c.id) << c.identifier;
  // The scan has to consume all the digits even after the value has overflowed: a million sevens
  // give UINT64_MAX, and a single "!" behind them is still noticed.
  const std::string huge = "LXLocalShelfItem#" + std::string(1 << 20, '7');
  EXPECT_EQ(LXLocalShelfItemIDFromSearchableIdentifier(huge), UINT64_MAX);
  EXPECT_FALSE(LXLocalShelfItemIDFromSearchableIdentifier(huge + "!"));
}

TEST_F(LXContinuityTest, ASearchResultOpensOnlyADownloadedShelfBook) {
  signInLeavingWelcome();
  // Called by hand so that the delegate takes over the shelf of the user who has just signed in;
  // search results are looked up on that shelf.
  delegate->_lx_contextAPISessionDidChangeNotification(nullptr);
  addBooks({{12, 0}, {21, 1}, {22, 2}, {23, 3}, {24, 4}});
  auto spotlight = [&](const std::string& identifier) {
    return continueActivity(CSSearchableItemActionType,
                            Value::dictionary({{CSSearchableItemActivityIdentifier, identifier}}));
  };
  // States 1 to 4 are not downloaded, 99 is not on the shelf, and the last two are malformed.
  for (const char* declined : {"LXLocalShelfItem#21", "LXLocalShelfItem#22", "LXLocalShelfItem#23",
                               "LXLocalShelfItem#24", "LXLocalShelfItem#99", "LXLocalShelfItem#12x", "Item#12"})
    EXPECT_FALSE(spotlight(declined)) << declined;
  // Missing user info is declined, and so is an identifier given as the number 12 instead of a
  // string.
  EXPECT_FALSE(continueActivity(CSSearchableItemActionType, Value()));
  EXPECT_FALSE(continueActivity(CSSearchableItemActionType,
                                Value::dictionary({{CSSearchableItemActivityIdentifier, 12}})));
  settle();
  EXPECT_TRUE(router->matches.empty());

  EXPECT_TRUE(spotlight(" lxlocalshelfitem#12 "));
  advance(0.5);
  ASSERT_EQ(router->matches.size(), 1u);
  EXPECT_EQ(router->matches[0].route, "/reader/");
  // The router gets the parsed number 12, not the loosely written identifier.
  EXPECT_EQ(router->matches[0].params, Value::dictionary({{"worksID", 12}}));
  Ref<UIViewController> reader = router->matches[0].screen;
  EXPECT_EQ(lx_trackingInfo(*reader)["referrer"], Value("Spotlight"));
  EXPECT_NE(reader->presentingViewController(), nullptr);
  EXPECT_EQ(restorations, 0);

  // Before 9.0 the system search hands nothing over that the app knows.
  DeviceProfile profile = *DeviceProfile::named("iphone-4.7");
  profile.systemVersion = "8.4";
  ScopedDeviceProfile scoped(profile);
  EXPECT_FALSE(spotlight("LXLocalShelfItem#12"));
}

TEST_F(LXContinuityTest, ASearchResultWithoutAShelfIsDeclined) {
  // Nobody has signed in here, so there is no shelf on which book 12 could be found.
  EXPECT_FALSE(continueActivity(CSSearchableItemActionType,
                                Value::dictionary({{CSSearchableItemActivityIdentifier, "LXLocalShelfItem#12"}})));
}

TEST_F(LXContinuityTest, HandedOverActivitiesOpenTheirScreens) {
  signInLeavingWelcome();
  // An activity's publicationID reaches the router as worksID. The web reader is the exception: it
  // needs all three ids to be taken, yet passes on only columnID and chapterID. Ids must be
  // numbers, so "5" and [5] are declined, and so is another bundle's prefix.
  const Value whole = Value::dictionary({{"publicationID", 5}, {"columnID", 6}, {"chapterID", 7}});
  struct Case {
    std::string type;
    Value userInfo;
    bool taken;
    const char* route;  // nullptr: nothing asked of the router
    Value params;
    bool pushed;
  } cases[] = {
      {bundle() + ".activity-reading", Value::dictionary({{"publicationID", 5}}), true, "/reader/",
       Value::dictionary({{"worksID", 5}}), false},
      {bundle() + ".activity-reading", Value::dictionary({{"publicationID", "5"}}), false, nullptr, Value(), false},
      {bundle() + ".activity-reading", Value(), false, nullptr, Value(), false},
      {bundle() + ".activity-reading-web", whole, true, "/composite_web_reader/",
       Value::dictionary({{"columnID", 6}, {"chapterID", 7}}), false},
      {bundle() + ".activity-reading-web", Value::dictionary({{"columnID", 6}, {"chapterID", 7}}), false, nullptr,
       Value(), false},
      {bundle() + ".activity-reading-web", Value::dictionary({{"publicationID", 5}, {"columnID", 6}}), false, nullptr,
       Value(), false},
      {bundle() + ".activity-browsing-profile", Value::dictionary({{"publicationID", 5}}), true, "/profile/",
       Value::dictionary({{"worksID", 5}}), true},
      {bundle() + ".activity-browsing-profile", Value::dictionary({{"publicationID", Value::array({5})}}), false,
       nullptr, Value(), false},
      {"com.example.other.activity-reading", Value::dictionary({{"publicationID", 5}}), false, nullptr, Value(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type + " " + c.userInfo.description());
    // The router keeps its matches from case to case, so without this the count of one below would
    // fail from the second opened screen on.
    router->matches.clear();
    EXPECT_EQ(continueActivity(c.type, c.userInfo), c.taken);
    advance(0.5);
    if (!c.route) {
      EXPECT_TRUE(router->matches.empty());
      continue;
    }
    ASSERT_EQ(router->matches.size(), 1u);
    EXPECT_EQ(router->matches[0].route, c.route);
    EXPECT_EQ(router->matches[0].params, c.params);
    Ref<UIViewController> screen = router->matches[0].screen;
    EXPECT_EQ(lx_trackingInfo(*screen)["referrer"], Value("Continuity"));
    // A profile is pushed on the selected tab, while both readers are presented. A reader is
    // dismissed again so that the next case starts with nothing presented.
    if (c.pushed) {
      EXPECT_EQ(root->selectedViewController()->topViewController(), screen);
    } else {
      EXPECT_NE(screen->presentingViewController(), nullptr);
      screen->presentingViewController()->dismissViewControllerAnimated(false);
      settle();
    }
  }
  EXPECT_EQ(restorations, 0);
}

TEST_F(LXContinuityTest, WebPagesGoToTheURLOpener) {
  signInLeavingWelcome();
  EXPECT_TRUE(continueActivity(NSUserActivityTypeBrowsingWeb, Value(), "https://www.example.invalid/ebook/5/"));
  // An activity without a page is taken as well but opens nothing, which is why two accepted
  // activities leave a single request.
  EXPECT_TRUE(continueActivity(NSUserActivityTypeBrowsingWeb, Value()));
  settle();
  auto requests = LXURLOpener::sharedOpener()->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].url, "https://www.example.invalid/ebook/5/");
  EXPECT_EQ(requests[0].options, Value::dictionary({{LXOpenURLReferrerKey, "Continuity"}}));
  EXPECT_TRUE(router->matches.empty());
}

TEST_F(LXContinuityTest, AnActivityUnderTheWelcomeScreenIsTakenAndOpensAfterIt) {
  restoreSession();
  ASSERT_TRUE(LXWelcomeScreenIsUp());
  EXPECT_TRUE(continueActivity(bundle() + ".activity-reading", Value::dictionary({{"publicationID", 9}})));
  // Taking the activity and opening it are separate: the system gets its yes at once, while the
  // router is asked only after the welcome screen has gone.
  advance(2);
  EXPECT_TRUE(router->matches.empty());
  root->dismissWelcomeViewControllerAnimated(false);
  advance(0.5);
  ASSERT_EQ(router->matches.size(), 1u);
  EXPECT_EQ(router->matches[0].params, Value::dictionary({{"worksID", 9}}));
}

// --- The search index of the shelf ----------------------------------------------------------

// A cover loader whose replies the test gives, to any request, any number of times.
class ManualCovers {
 public:
  // The returned loader keeps a pointer to this object, so the object must outlive every request
  // made through it. Each request is recorded even when it is answered at once, so count sees both
  // kinds.
  LXShelfSearchIndexer::CoverLoader loader() {
    return [this](const Ref<LXWorks>& works, std::function<void(Ref<UIImage>)> completion) {
      Ref<UIImage> automatic;
      {
        std::lock_guard lock(mutex_);
        requests_.push_back({works->ID(), completion});
        automatic = automatic_;
      }
      // Called after the lock has been released: a completion that led to another request would
      // otherwise lock the same non-recursive mutex twice.
      if (automatic) completion(automatic);
    };
  }
  // Later requests are answered at once with the image.
  void answerFromNowOn(Ref<UIImage> image) {
    std::lock_guard lock(mutex_);
    automatic_ = std::move(image);
  }
  size_t count(uint64_t worksID) const {
    std::lock_guard lock(mutex_);
    return std::count_if(requests_.begin(), requests_.end(), [&](const auto& r) { return r.first == worksID; });
  }
  // Counts from the beginning of the test, so a repeated request for the same works needs a higher
  // number of times.
  bool waitFor(uint64_t worksID, size_t times = 1) const {
    return pumpMainUntil([&] { return count(worksID) >= times; }, 30);
  }
  // Replies to the latest request for the works (again, when asked twice).
  void reply(uint64_t worksID, const Ref<UIImage>& image) {
    std::function<void(Ref<UIImage>)> completion;
    {
      std::lock_guard lock(mutex_);
      // Goes from the newest request backwards and stops at the first match. The request stays in
      // the list, so a second reply calls the same completion again; that is how the tests produce
      // duplicate and late answers.
      for (auto it = requests_.rbegin(); it != requests_.rend() && !completion; ++it)
        if (it->first == worksID) completion = it->second;
    }
    ASSERT_TRUE(completion) << worksID;
    completion(image);
  }

 private:
  mutable std::mutex mutex_;
  std::vector<std::pair<uint64_t, std::function<void(Ref<UIImage>)>>> requests_;
  Ref<UIImage> automatic_;
};

QOR_BEGIN_IGNORING_GCC_BUG_105651
class LXShelfSearchIndexerTest : public LXContinuityTest {
 protected:
  void SetUp() override {
    LXContinuityTest::SetUp();
    indexer = std::make_shared<LXShelfSearchIndexer>();
    // Answers at once without an image, so that tests not concerned with covers never wait for
    // one.
    indexer->setCoverLoader([](const Ref<LXWorks>&, std::function<void(Ref<UIImage>)> completion) { completion(nullptr); });
  }
  void TearDown() override {
    // The indexer is released first and its queue is then emptied, so that no indexing work is
    // left running when the shell and the shared index are reset.
    indexer.reset();
    drain();
    LXContinuityTest::TearDown();
  }
  // Until the indexing queue has run everything asked of it so far.
  void drain() {
    // The marker is queued behind the work already asked for, so its turn means that work is done.
    // The main thread is pumped instead of blocked because covers may be answered there. The flag
    // is shared so that it still exists if the wait times out and the marker runs later.
    auto done = std::make_shared<std::atomic<bool>>(false);
    LXShelfSearchIndexer::indexingQueue()->async([done] { done->store(true); });
    ASSERT_TRUE(pumpMainUntil([&] { return done->load(); }, 30));
  }
  // The calls that asked for something: an indexing run whose books were
  // none of them downloaded hands over an empty list.
  std::vector<std::string> callLog() const {
    std::vector<std::string> log;
    for (const auto& call : index()->calls()) {
      if (call.identifiers.empty()) continue;
      std::string line = call.kind;
      // Cuts the common prefix from the identifiers: an index call for LXLocalShelfItem#2 reads
      // "index 2".
      for (const auto& id : call.identifiers) line += " " + id.substr(std::string("LXLocalShelfItem#").size());
      log.push_back(line);
    }
    return log;
  }
  void writeManifest(uint64_t id, const Value& manifest) {
    std::string path = *context->fileManager()->router()->pathForWorksID(id);
    fs::create_directories(path);
    writeTextFile(path + "manifest", manifest.description());
  }

  Ref<LXShelfSearchIndexer> indexer;
};
QOR_END_IGNORING_GCC_BUG_105651

TEST_F(LXShelfSearchIndexerTest, OnlyDownloadedBooksAreIndexedAndAFinishedDownloadFollows) {
  signInLeavingWelcome();
  addBooks({{1, 1}, {2, 2}, {3, 3}, {4, 4}});
  Ref<LXLocalShelfManager> shelf = context->shelfManager();
  indexer->follow(nullptr, shelf);
  drain();
  // Following a shelf indexes it straight away. None of these books is in state 0, so the one call
  // carries an empty list, which callLog leaves out.
  EXPECT_EQ(index()->calls().size(), 1u);
  EXPECT_TRUE(callLog().empty());
  EXPECT_TRUE(index()->entries().empty());

  auto item = shelf->itemWithPublicationID(2);
  item->setState(LXLocalShelfItemStateDownloaded);
  shelf->updateItem(item);
  settle();
  drain();
  // Only the book that changed is handed over, not the whole shelf again.
  EXPECT_EQ(callLog(), std::vector<std::string>{"index 2"});
  Ref<CSSearchableItem> entry = index()->entryWithIdentifier("LXLocalShelfItem#2");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->domainIdentifier(), bundle() + ".local-shelf-index");
  EXPECT_EQ(entry->attributeSet()->contentType(), kUTTypeContent);
  EXPECT_EQ(entry->attributeSet()->title, "Book 2");
  EXPECT_FALSE(entry->attributeSet()->thumbnailData);
  // Core Spotlight drops entries on their expiration date, so a far one keeps a book findable for
  // as long as it is on the shelf.
  EXPECT_EQ(entry->expirationDate, Date::distantFuture());

  // Removal deletes every id, whatever its state; the index is told even of
  // books it never held.
  shelf->removeItemsWithPublicationIDs({1, 2});
  settle();
  drain();
  ASSERT_EQ(callLog().size(), 2u);
  // The ids may come in either order, so both spellings are accepted.
  EXPECT_TRUE(callLog()[1] == "delete 1 2" || callLog()[1] == "delete 2 1") << callLog()[1];
  EXPECT_TRUE(index()->entries().empty());
}

TEST_F(LXShelfSearchIndexerTest, KeywordsAndDescriptionComeFromTheManifest) {
  signInLeavingWelcome();
  // Keywords are the title, subtitle, author and translator, in that order. The description takes
  // the first two present of subtitle, author and translator: with all three the translator is
  // left out, without a subtitle it moves up to the second line. A number or an empty string
  // counts as absent.
  struct Case {
    Value manifest;
    std::vector<std::string> keywords;
    std::string description;
  } cases[] = {
      {Value::dictionary({{"title", "T"}, {"subtitle", "S"}, {"author", "A"}, {"translator", "R"}}),
       {"T", "S", "A", "R"}, "S\nAuthor: A"},
      {Value::dictionary({{"title", "T"}, {"author", "A"}, {"translator", "R"}}), {"T", "A", "R"},
       "Author: A\nTranslator: R"},
      {Value::dictionary({{"translator", "R"}}), {"R"}, "Translator: R"},
      {Value::dictionary({{"title", "T"}}), {"T"}, ""},
      {Value::dictionary({{"title", 5}, {"subtitle", ""}}), {}, ""},
  };
  uint64_t id = 100;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.manifest.description());
    // Every case gets a new id, from 101 on, so no manifest is read in place of another. The
    // entry's title comes from the shelf and not from the manifest.
    writeManifest(++id, c.manifest);
    auto item = LXShelfSearchIndexer::searchableItemForEntry({id, 0, "Shelf title"}, context->fileManager(),
                                                            [](const Ref<LXWorks>&, auto completion) { completion(nullptr); });
    ASSERT_TRUE(item);
    EXPECT_EQ(item->uniqueIdentifier(), "LXLocalShelfItem#" + std::to_string(id));
    EXPECT_EQ(item->attributeSet()->title, "Shelf title");
    EXPECT_EQ(item->attributeSet()->keywords, c.keywords);
    EXPECT_EQ(item->attributeSet()->contentDescription, c.description);
  }
  // The id still names the last manifest written, so it is state 1 alone that makes the builder
  // return nothing.
  EXPECT_FALSE(LXShelfSearchIndexer::searchableItemForEntry({id, 1, "x"}, context->fileManager(), nullptr));
}

TEST_F(LXShelfSearchIndexerTest, AUserSwitchMovesTheIndexAndEachCoverWaitIsItsOwn) {
  ManualCovers covers;
  indexer->setCoverLoader(covers.loader());
  signInLeavingWelcome(7);
  addBooks({{1, 0}});
  Ref<LXLocalShelfManager> first = context->shelfManager();
  indexer->follow(nullptr, first);
  // The first book's build is now waiting for its cover. Replying only after the request is seen
  // makes sure there is a completion to call.
  ASSERT_TRUE(covers.waitFor(1));
  Ref<UIImage> coverA = solidImage(10), coverB = solidImage(20);
  covers.reply(1, coverA);
  drain();

  signInLeavingWelcome(8);
  Ref<LXLocalShelfManager> second = context->shelfManager();
  ASSERT_NE(first, second);
  // Passing the old shelf together with the new one is what takes the first user's book out of the
  // index, seen below as "delete 1".
  indexer->follow(first, second);
  addBooks({{2, 0}});
  ASSERT_TRUE(covers.waitFor(2));
  // A late second answer for the first book must not end the second book's
  // wait: the second book goes on only with its own first answer.
  covers.reply(1, coverB);
  // Requests made after this point no longer need a reply by hand, so a further build caused by
  // the same addBooks cannot stall the drain.
  covers.answerFromNowOn(coverA);
  covers.reply(2, coverB);
  covers.reply(2, coverA);
  drain();
  std::vector<std::string> log = callLog();
  // Adding books changes the shelf more than once, so more calls may follow; only the order of the
  // first three is fixed.
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 3),
            (std::vector<std::string>{"index 1", "delete 1", "index 2"}));
  auto entries = index()->entries();
  ASSERT_EQ(entries.size(), 1u);
  Ref<CSSearchableItem> entry = entries.begin()->second;
  EXPECT_EQ(entry->uniqueIdentifier(), "LXLocalShelfItem#2");
  ASSERT_TRUE(entry->attributeSet()->thumbnailData);
  // The first answer for book 2 was coverB, 20 pixels wide. The second answer, coverA, must not
  // replace it.
  EXPECT_EQ(*entry->attributeSet()->thumbnailData, UIImagePNGRepresentation(coverB));

}

TEST_F(LXShelfSearchIndexerTest, AStalledCoverGivesUpAfterThirtySeconds) {
  ManualCovers covers;
  indexer->setCoverLoader(covers.loader());
  signInLeavingWelcome();
  addBooks({{1, 0}});
  indexer->follow(nullptr, context->shelfManager());
  ASSERT_TRUE(covers.waitFor(1));
  // 29.9 seconds is just inside the limit and the next 0.2 passes it at 30.1. The book is then
  // indexed without a thumbnail instead of being left out.
  advance(29.9);
  EXPECT_TRUE(index()->calls().empty());
  advance(0.2);
  // Moving the clock only ends the wait; the entry is built on the indexing queue, so the test
  // still has to pump until the call arrives.
  ASSERT_TRUE(pumpMainUntil([&] { return !index()->calls().empty(); }, 30));
  ASSERT_TRUE(index()->entryWithIdentifier("LXLocalShelfItem#1"));
  EXPECT_FALSE(index()->entryWithIdentifier("LXLocalShelfItem#1")->attributeSet()->thumbnailData);
  // A reply after the give-up changes nothing; the next build waits on its own.
  covers.reply(1, solidImage(8));
  addBooks({{2, 0}});
  ASSERT_TRUE(covers.waitFor(2));
  // Book 2 gets its thumbnail from its own reply, while book 1 keeps the entry made without one.
  covers.reply(2, solidImage(8));
  drain();
  EXPECT_FALSE(index()->entryWithIdentifier("LXLocalShelfItem#1")->attributeSet()->thumbnailData);
  ASSERT_TRUE(index()->entryWithIdentifier("LXLocalShelfItem#2"));
  EXPECT_TRUE(index()->entryWithIdentifier("LXLocalShelfItem#2")->attributeSet()->thumbnailData);
}

TEST_F(LXShelfSearchIndexerTest, WithoutAnIndexOnlyTheNotificationsAreFollowed) {
  signInLeavingWelcome();
  addBooks({{1, 0}});
  Ref<LXLocalShelfManager> shelf = context->shelfManager();
  {
    DeviceProfile profile = *DeviceProfile::named("iphone-4.7");
    profile.systemVersion = "8.4";
    ScopedDeviceProfile scoped(profile);
    // On system 8.4 neither following a shelf nor changing it reaches the index. The shelf is let
    // go again inside this scope, so the next part starts following afresh.
    indexer->follow(nullptr, shelf);
    addBooks({{2, 0}});
    drain();
    EXPECT_TRUE(index()->calls().empty());
    indexer->follow(shelf, nullptr);
  }
  CSSearchableIndex::setIndexingAvailable(false);
  indexer->follow(nullptr, shelf);
  addBooks({{3, 0}});
  drain();
  EXPECT_TRUE(index()->calls().empty());

  // The notifications are still followed: once the index is back, a change lands.
  CSSearchableIndex::setIndexingAvailable(true);
  addBooks({{4, 0}});
  drain();
  // Nothing is caught up on: books 1 to 3 were passed over while the index was away, and only the
  // new change is indexed.
  EXPECT_EQ(callLog(), std::vector<std::string>{"index 4"});
}

TEST_F(LXShelfSearchIndexerTest, AShelfUpdateWithSomethingElseInItsSetIsIgnored) {
  signInLeavingWelcome();
  Ref<LXLocalShelfManager> shelf = context->shelfManager();
  indexer->follow(nullptr, shelf);
  addBooks({{1, 0}});
  drain();
  const size_t before = index()->calls().size();
  // The set holds one real book and one null. The whole update is dropped, not just the null, and
  // so is the second notification, which has no user info at all.
  auto rows = std::make_shared<DBRowSet>(std::vector<Ref<DBModel>>{shelf->itemWithPublicationID(1), nullptr});
  NSNotificationCenter::defaultCenter()->postNotification(NSNotification::create(
      LXLocalShelfManagerDidUpdateItemsNotification, shelf, {}, {{LXLocalShelfManagerItemsSetUserInfoKey, rows}}));
  NSNotificationCenter::defaultCenter()->postNotification(
      NSNotification::create(LXLocalShelfManagerDidUpdateItemsNotification, shelf));
  drain();
  EXPECT_EQ(index()->calls().size(), before);
}

TEST_F(LXShelfSearchIndexerTest, TenThousandDownloadedBooksAreIndexedInShelfOrderWhileTheMainThreadRuns) {
  // The real cover loader: no manifest names a cover, so each answer is an
  // empty one on the main queue, which must keep turning.
  indexer->setCoverLoader([](const Ref<LXWorks>& works, std::function<void(Ref<UIImage>)> completion) {
    lx_loadCoverImageForWorks(works, std::move(completion));
  });
  signInLeavingWelcome();
  std::vector<std::pair<uint64_t, uint64_t>> books;
  for (uint64_t id = 1; id <= 10000; ++id) books.push_back({id, 0});
  addBooks(books);
  Ref<LXLocalShelfManager> shelf = context->shelfManager();
  std::vector<std::string> expected;
  // The expected order is read from the shelf itself, because the order of its items need not be
  // that of the ids.
  for (const auto& item : shelf->items()) expected.push_back(std::to_string(item->publicationID()));
  ASSERT_EQ(expected.size(), 10000u);

  indexer->follow(nullptr, shelf);
  size_t mainTurns = 0;
  ASSERT_TRUE(pumpMainUntil(
      [&] {
        ++mainTurns;
        return !index()->calls().empty();
      },
      300));
  // More than one turn shows that the main thread kept running while the covers were fetched. Were
  // it blocked, the answers on the main queue could never arrive.
  EXPECT_GT(mainTurns, 1u);
  auto calls = index()->calls();
  // All 10,000 books go over in a single call, so their order within it can be compared directly.
  ASSERT_EQ(calls.size(), 1u);
  std::vector<std::string> indexed;
  for (const auto& id : calls[0].identifiers) indexed.push_back(id.substr(std::string("LXLocalShelfItem#").size()));
  EXPECT_EQ(indexed, expected);
}

// --- Through the app delegate ------------------------------------------------------------------

TEST_F(LXContinuityTest, TheDelegateFollowsTheSignedInUsersShelf) {
  signInLeavingWelcome(7);
  addBooks({{1, 0}});
  delegate->_lx_contextAPISessionDidChangeNotification(nullptr);
  EXPECT_EQ(delegate->localShelfManager(), context->shelfManager());
  // The delegate changes shelves at once, but the index follows on its own queue, so it has to be
  // waited for.
  ASSERT_TRUE(pumpMainUntil([&] { return index()->entries().count("LXLocalShelfItem#1"); }));

  context->setApiSession(nullptr);
  settle();
  // After signing out the context has no shelf. The delegate must drop the old one, which also
  // removes that user's books from the system search.
  delegate->_lx_contextAPISessionDidChangeNotification(nullptr);
  EXPECT_EQ(delegate->localShelfManager(), nullptr);
  ASSERT_TRUE(pumpMainUntil([&] { return index()->entries().empty(); }));
}

}  // namespace
