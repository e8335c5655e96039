/*
 * Runs the search manager against a publisher server and judges it by what its completions
 * deliver, by the offset in start() and by the requests the server logged. A query is set with
 * setSearchText(), then pages are asked for and the main queue is pumped, since completions come
 * on later turns. Hot words and the user's history are loaded through completions of their own in
 * the same way. Where no callback may come, the test first waits until the server has logged the
 * request, then drains the queue.
 */
#include "store/search/LXStoreSearchManager.h"

#include <gtest/gtest.h>

#include "app/LXAPISessionTeleport.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/sqlite/DBDatabase.h"
#include "tests/store/StorePublisher.h"
#include "tests/support/LocalUserRuntime.h"
#include "tests/support/TempDir.h"

namespace {

// Collects what one page request delivered. Counting the completions lets a test tell none from
// one and one from several.
struct Page {
  int calls = 0;
  std::string query;
  Value works;
  bool hasMore = false;
};

// The manager against the publisher, signed in as "reader" with the user's
// own database open.
class LXStoreSearchManagerTest : public ::testing::Test {
 protected:
  // A failed ASSERT in SetUp() keeps the test body from running, so the tests use server without a
  // null check.
  void SetUp() override {
    ASSERT_EQ(publisher.start(), "");
    server = publisher.server.get();
    ASSERT_TRUE(DBDatabase::shared().isOpen());
  }

  // Starts a request and returns without waiting. The completion shares ownership of the Page, so
  // a reply that comes after the test dropped its pointer still has somewhere to write.
  std::shared_ptr<Page> ask() {
    auto page = std::make_shared<Page>();
    manager->nextResultPageWithCompletion([page](const std::string& query, const Value& works, bool hasMore) {
      ++page->calls;
      page->query = query;
      page->works = works;
      page->hasMore = hasMore;
    });
    return page;
  }
  std::shared_ptr<Page> next() {
    auto page = ask();
    EXPECT_TRUE(pumpMainUntil([&] { return page->calls > 0; }));
    // Draining the queue after the first call lets a second call of the same completion show up in
    // page->calls.
    pumpMainUntilIdle();
    return page;
  }

  std::vector<std::string> histories() {
    // The optional tells a history that loaded empty from one that has not loaded yet.
    std::optional<std::vector<std::string>> words;
    manager->loadHistoriesWithCompletion([&](const std::vector<std::string>& loaded) { words = loaded; });
    EXPECT_TRUE(pumpMainUntil([&] { return words.has_value(); }));
    return words.value_or(std::vector<std::string>{});
  }

  ScopedAppHome home;
  SignedInPublisher publisher;
  PublisherServer* server = nullptr;
  // Declared last, so it is destroyed first, while the publisher and the app home still exist. It
  // is built with the fixture, before SetUp() starts the server.
  Ref<LXStoreSearchManager> manager = LXStoreSearchManager::init();
};

TEST_F(LXStoreSearchManagerTest, PagesOfTwentyUntilTheCount) {
  // "tale" matches the store's 45 tales: 20, 40, then the last 5.
  manager->setSearchText("tale");
  struct Step {
    size_t works;
    bool hasMore;
    uint64_t start;
  } steps[] = {{20, true, 20}, {20, true, 40}, {5, false, 45}};
  // start() moves on by the number of works received, and each request sends the value from
  // before: 0, 20, 40. After the last page 40 + 5 = 45 reaches the count, so hasMore turns false.
  for (const auto& step : steps) {
    auto page = next();
    EXPECT_EQ(page->calls, 1);
    EXPECT_EQ(page->query, "tale");
    EXPECT_EQ(page->works.count(), step.works);
    EXPECT_EQ(page->hasMore, step.hasMore);
    EXPECT_EQ(manager->start(), step.start);
  }
  auto asked = storeRequests(*server, "search");
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[0].query.at("word"), "tale");
  EXPECT_EQ(asked[0].query.at("start"), "0");
  EXPECT_EQ(asked[2].query.at("start"), "40");
  // The page size is left to the server.
  EXPECT_EQ(asked[0].query.count("limit"), 0u);
  EXPECT_EQ(asked[0].query.at("x_includes"), LXTeleportStoreListFields);
}

TEST_F(LXStoreSearchManagerTest, EndsOfPaging) {
  struct Case {
    const char* name;
    std::string word;
    PublisherServer::ScriptedReply reply;  // path "" serves the route's own
    bool hasMore;
  } cases[] = {
      {"no match", "nothing-matches-this", PublisherServer::ScriptedReply(), false},
      {"an empty page ends it whatever the count", "tale", scriptedGET("search", 200, "[]", {{"X-Count", "45"}}), false},
      {"no count ends it", "tale", scriptedGET("search", 200, R"([{"id": 1}])"), false},
      {"a failure reports an empty page", "tale", scriptedGET("search", 500, "{}"), false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A scripted reply serves one request, so each case that needs one sets its own just before
    // asking.
    if (!c.reply.path.empty()) server->scriptReply(c.reply);
    manager->setSearchText(c.word);
    auto page = next();
    EXPECT_EQ(page->query, c.word);
    EXPECT_EQ(page->hasMore, c.hasMore);
  }
}

TEST_F(LXStoreSearchManagerTest, NoQueryAsksNothingAndAnswersOnALaterTurn) {
  // First with no query ever set, then with an empty one; both must end the same way.
  for (bool set : {false, true}) {
    if (set) manager->setSearchText("");
    auto page = ask();
    // Checked before the queue runs: a completion called from inside
    // nextResultPageWithCompletion() would already count 1 here.
    EXPECT_EQ(page->calls, 0);
    pumpMainUntilIdle();
    EXPECT_EQ(page->calls, 1);
    EXPECT_EQ(page->query, "");
    EXPECT_EQ(page->works.count(), 0u);
    EXPECT_FALSE(page->hasMore);
  }
  EXPECT_TRUE(storeRequests(*server, "search").empty());
}

TEST_F(LXStoreSearchManagerTest, ANewerRequestCancelsTheOlderWhichMovesNothing) {
  manager->setSearchText("tale");
  next();
  // The older request cannot have been answered before the newer one cancels it.
  manager->setSearchText("harbour");
  auto old = ask();
  manager->setSearchText("tale");
  auto current = ask();
  ASSERT_TRUE(pumpMainUntil([&] { return old->calls > 0 && current->calls > 0; }));
  pumpMainUntilIdle();
  // The cancelled request still answers its caller, with its own query and an empty page, so
  // whoever asked is not left waiting.
  EXPECT_EQ(old->query, "harbour");
  EXPECT_EQ(old->works.count(), 0u);
  EXPECT_FALSE(old->hasMore);
  EXPECT_EQ(current->query, "tale");
  EXPECT_EQ(current->works.count(), 20u);
  // Only the current query's reply moved the offset.
  EXPECT_EQ(manager->start(), 20u);
}

TEST_F(LXStoreSearchManagerTest, SettingTheSameQueryStartsOver) {
  manager->setSearchText("tale");
  next();
  manager->setSearchText("tale");
  // Without this reset the second request would carry start 20 and miss the first page.
  EXPECT_EQ(manager->start(), 0u);
  next();
  auto asked = storeRequests(*server, "search");
  ASSERT_EQ(asked.size(), 2u);
  EXPECT_EQ(asked[1].query.at("start"), "0");
}

TEST_F(LXStoreSearchManagerTest, DestructionCancelsAndCallsNothing) {
  // Holds the reply for 2 seconds, which leaves time to destroy the manager in between.
  server->scriptReply(scriptedGET("search", 200, "[]", {}, 2));
  manager->setSearchText("tale");
  auto page = ask();
  // Destroyed while the server holds the request: a request cancelled before
  // it went out would show nothing of what destruction must do.
  ASSERT_TRUE(pumpMainUntil([&] { return server->scriptedRepliesLeft() == 0; }));
  manager = nullptr;
  // The server logs the request once it has answered it, to nobody.
  ASSERT_TRUE(pumpMainUntil([&] { return !storeRequests(*server, "search").empty(); }));
  pumpMainUntilIdle();
  EXPECT_EQ(page->calls, 0);
}

TEST_F(LXStoreSearchManagerTest, HotWordsComeOnceAnHour) {
  int calls = 0;
  // Both calls must answer, yet the server may see just one request: the second answer comes from
  // the words kept by the first.
  for (int i = 0; i < 2; ++i) {
    manager->loadHotWordsWithCompletion([&](const std::vector<std::string>& words) {
      ++calls;
      EXPECT_FALSE(words.empty());
    });
    ASSERT_TRUE(pumpMainUntil([&] { return calls == i + 1; }));
  }
  ASSERT_TRUE(manager->hotWords().has_value());
  EXPECT_EQ(manager->hotWords()->front(), "sample");
  EXPECT_EQ(storeRequests(*server, "search/hot_words").size(), 1u);
}

TEST_F(LXStoreSearchManagerTest, AFailedHotWordLoadChangesNothing) {
  server->scriptReply(scriptedGET("search/hot_words", 500, "{}"));
  bool called = false;
  manager->loadHotWordsWithCompletion([&](const auto&) { called = true; });
  // A failed load does not call back, so the wait is on the server's log; draining the queue then
  // gives an unwanted completion its chance to run.
  ASSERT_TRUE(pumpMainUntil([&] { return !storeRequests(*server, "search/hot_words").empty(); }));
  pumpMainUntilIdle();
  EXPECT_FALSE(called);
  EXPECT_FALSE(manager->hotWords().has_value());
}

TEST_F(LXStoreSearchManagerTest, HistoryIsTheUsersOwn) {
  EXPECT_EQ(histories(), std::vector<std::string>{});
  manager->recordHistoryWithSearchText("abc");
  manager->recordHistoryWithSearchText("xyz");
  // A repeated query moves to the front and is not stored twice: xyz, abc becomes abc, xyz.
  manager->recordHistoryWithSearchText("abc");
  EXPECT_EQ(histories(), (std::vector<std::string>{"abc", "xyz"}));
  // The manager's own list must agree with the one its completion has just delivered.
  EXPECT_EQ(manager->histories(), (std::vector<std::string>{"abc", "xyz"}));
  manager->clearHistory();
  EXPECT_EQ(histories(), std::vector<std::string>{});
}

}  // namespace
