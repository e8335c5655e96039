/*
 * Checks the manager that keeps bookmarks, annotations and reading progress in step with the
 * server. A round asks the server which works changed since the stored sync times, queues uploads
 * and refreshes by kind, and moves the times of works the answer does not name. Rounds start from
 * a 60-second timer, from synchronize() or when the app becomes active, while a local edit queues
 * an upload without a round. Tests wait on the count of answered queries and on isBusy(), then
 * read the server's request log, its stored notes and the local stats rows.
 */
#include "data/LXSyncManager.h"

#include <gtest/gtest.h>

#include <thread>

#include "data/LXLocalAnnotationManager.h"
#include "data/LXLocalBookmarkManager.h"
#include "data/LXSyncStats.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tests/data/SignedInFixture.h"
#include "tools/publisher/NoteRoutes.h"

namespace {

// The runtime's own manager, on a manual clock made before the sign-in so that
// its 60-second timer runs on it.
class LXSyncManagerTest : public SignedInTest {
 protected:
  // Set in the constructor so that it already holds when the base class's SetUp runs.
  LXSyncManagerTest() { keepsRuntimeSync = true; }

  void SetUp() override {
    SignedInTest::SetUp();
    sync = context->syncManager();
    ASSERT_TRUE(sync);
    // The sign-in starts a round of its own; tests begin only after it has settled.
    settleSync();
  }

  // A timeout fails the test but returns only from this helper, so the calling test goes on.
  void settleSync() { ASSERT_TRUE(pumpMainUntil([&] { return !sync->isBusy(); }, 30)); }

  // Finishes a round: one more change query answered and everything it queued done.
  void round() {
    // The count is read before the round is asked for, or an early answer would be missed and the
    // wait would run out. An answered query only queues work, hence the second wait.
    uint64_t before = sync->completedQueries();
    sync->synchronize();
    ASSERT_TRUE(pumpMainUntil([&] { return sync->completedQueries() > before; }, 30));
    settleSync();
  }

  std::vector<PublisherServer::LoggedRequest> changeQueries() { return requestsTo("people/ugc/updated_works"); }

  // The works named in the GETs of a list path ("bookmarks", "annotations").
  std::set<uint64_t> refreshedWorks(const std::string& path) {
    // A set, so repeated GETs of one works count once. Uploads to the same path are skipped by
    // their method.
    std::set<uint64_t> works;
    for (const auto& request : requestsTo(path)) {
      if (request.method != "GET") continue;
      size_t at = request.target.find("works_id=");
      // The 9 is the length of "works_id="; stoull stops at the first character that is no digit,
      // so "works_id=12&x=1" gives 12.
      if (at != std::string::npos) works.insert(std::stoull(request.target.substr(at + 9)));
    }
    return works;
  }

  std::optional<Date> syncTime(uint64_t worksID) {
    auto row = DBDatabase::shared().find<LXBookmarkSyncStats>(Value(worksID));
    return row ? row->syncTime() : std::nullopt;
  }

  // With an old sync time and a fresh refresh time the refresh operations pass the works by, so a
  // changed sync time can only come from the round itself.
  void setSyncTime(uint64_t worksID, Date time) {
    auto row = DBDatabase::shared().findOrCreate<LXBookmarkSyncStats>(Value(worksID));
    row->setSyncTime(time);
    row->setRefreshTime(Date::now());  // just refreshed: the operations skip it
    DBDatabase::shared().save(row);
  }

  void script(const std::string& path, int status, const std::string& body) {
    PublisherServer::ScriptedReply reply;
    reply.path = "/api/v2/" + path;
    reply.status = status;
    reply.body = body;
    server->scriptReply(reply);
  }

  ScopedManualClock clock{Date::now().timeIntervalSince1970()};
  Ref<LXSyncManager> sync;
};

TEST_F(LXSyncManagerTest, TheFirstRoundAsksWithoutTimesAndRefreshesEveryLocalWorks) {
  // The sign-in's round: no stats rows, so no parameters, and no local works yet.
  auto first = changeQueries();
  ASSERT_EQ(first.size(), 1u);
  // Comparing the whole target proves that no query parameter was sent.
  EXPECT_EQ(first[0].target, "/api/v2/people/ugc/updated_works");
  EXPECT_FALSE(first[0].header("X-Device-Time").empty());

  server->clearRequests();
  // Adding works queues their refresh by itself; no round is asked for here.
  context->shelfManager()->addItemsWithPublicationIDs({1, 2});
  settleSync();
  // New works are refreshed in every kind.
  EXPECT_EQ(refreshedWorks("bookmarks"), (std::set<uint64_t>{1, 2}));
  EXPECT_EQ(refreshedWorks("annotations"), (std::set<uint64_t>{1, 2}));
  // Progress has one path for each works, so it is counted by path and not by works_id.
  EXPECT_EQ(requestsTo("works/1/progress").size(), 1u);

  // Now every kind has rows: the query carries all three times.
  server->clearRequests();
  round();
  auto asked = changeQueries();
  ASSERT_EQ(asked.size(), 1u);
  for (const char* key : {"annotation=", "bookmark=", "progress="})
    EXPECT_NE(asked[0].target.find(key), std::string::npos) << asked[0].target;
}

TEST_F(LXSyncManagerTest, ARoundEverySixtySecondsOnTheMainRunLoop) {
  server->clearRequests();
  // One second short of the period; pumping gives a timer that fires too early the chance to show
  // itself.
  clock.advance(59);
  pumpMainUntilIdle();
  settleSync();
  EXPECT_EQ(changeQueries().size(), 0u);
  clock.advance(1);
  ASSERT_TRUE(pumpMainUntil([&] { return changeQueries().size() == 1; }));
  settleSync();
  clock.advance(60);
  // The request log is not cleared in between, so 2 is the total of both ticks.
  ASSERT_TRUE(pumpMainUntil([&] { return changeQueries().size() == 2; }));
  settleSync();
}

TEST_F(LXSyncManagerTest, SyncTimesMoveOnlyAfterAReadableAnswer) {
  context->shelfManager()->addItemsWithPublicationIDs({1, 2});
  settleSync();
  // A time in January 1970, which no round run now could write.
  const Date old(1'000'000);
  struct Case {
    const char* what;
    int status;
    const char* body;
    bool moves;
  } cases[] = {
      {"a failed query", 503, R"({"message":"busy"})", false},
      {"an answer that is no object", 200, "[1, 2]", false},
      {"an answer naming nothing", 200, "{}", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Set again for each case, so that an earlier case cannot lend its result to a later one.
    setSyncTime(1, old);
    setSyncTime(2, old);
    script("people/ugc/updated_works", c.status, c.body);
    round();
    EXPECT_EQ(syncTime(1) != old, c.moves);
    EXPECT_EQ(syncTime(2) != old, c.moves);
  }
  // Works the server names are refreshed, not advanced.
  setSyncTime(1, old);
  setSyncTime(2, old);
  // The text "2" is read as works 2. 1e30 is beyond a 64-bit integer and "x" is no number; both
  // must be passed over without spoiling the answer, so works 1, which is not named, still
  // advances.
  script("people/ugc/updated_works", 200, R"({"bookmark":["2", 1e30, "x"]})");
  round();
  EXPECT_NE(syncTime(1), old);
  EXPECT_EQ(syncTime(2), old);  // refreshed less than a minute ago: skipped, so still old
}

TEST_F(LXSyncManagerTest, UnsyncedWorksOffTheShelfAreUploadedAndRefreshed) {
  // Made while stopped, so that only the pass finds it.
  sync->stop();
  // Works 9 is never put on the shelf, so only its unsynced bookmark can bring it into the pass.
  auto store = LXLocalBookmarkManager::managerWithWorksID(9);
  store->createBookmarkWithPackageID(101, 1001, 0);
  sync->start();
  server->clearRequests();
  round();
  EXPECT_EQ(server->withNotes([](NoteRoutes& notes) { return notes.bookmarks(kReaderID, 9); }).count(), 1u);
  EXPECT_EQ(refreshedWorks("bookmarks").count(9), 1u);
  EXPECT_TRUE(LXLocalBookmarkManager::worksIDWithUnmergedChangesets().empty());
}

TEST_F(LXSyncManagerTest, AnEditQueuesAnUploadOfItsWorks) {
  context->shelfManager()->addItemsWithPublicationIDs({4});
  settleSync();
  server->clearRequests();
  auto notes = LXLocalAnnotationManager::managerWithWorksID(4);
  ASSERT_TRUE(notes->createUnderlineWithPackageID(101, 1001, 10, 1001, 20));
  // Neither synchronize() nor a clock tick happens here, so the request can only come from the
  // edit. The empty list of change queries at the end confirms it.
  ASSERT_TRUE(pumpMainUntil([&] { return !requestsTo("annotations").empty(); }));
  settleSync();
  EXPECT_EQ(server->withNotes([](NoteRoutes& n) { return n.annotations(kReaderID, 4); }).count(), 1u);
  EXPECT_TRUE(changeQueries().empty());
}

TEST_F(LXSyncManagerTest, AStoppedManagerIgnoresEditsAndStartsWithFreshQueues) {
  // Holding the old queues keeps them alive, so a new queue cannot happen to get the same address
  // and the comparisons below mean something.
  auto management = sync->managementQueue();
  auto bookmarks = sync->queueForKind(LXSyncManager::Bookmark);
  sync->stop();
  EXPECT_FALSE(sync->isRunning());
  EXPECT_FALSE(sync->managementQueue());
  server->clearRequests();
  LXLocalBookmarkManager::managerWithWorksID(5)->createBookmarkWithPackageID(101, 1001, 0);
  // While stopped, neither an edit nor an explicit call may send a request.
  sync->synchronize();
  pumpMainUntilIdle();
  EXPECT_TRUE(server->requests().empty());

  sync->start();
  EXPECT_TRUE(sync->isRunning());
  for (auto kind : {LXSyncManager::Annotation, LXSyncManager::Bookmark, LXSyncManager::Progress}) {
    ASSERT_TRUE(sync->queueForKind(kind));
    EXPECT_NE(sync->queueForKind(kind), bookmarks);
  }
  EXPECT_NE(sync->managementQueue(), management);
  // The app coming back synchronizes.
  sync->stop();
  NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidBecomeActiveNotification);
  // Checked without pumping: the manager must be running by the time the post returns.
  EXPECT_TRUE(sync->isRunning());
  ASSERT_TRUE(pumpMainUntil([&] { return !changeQueries().empty(); }));
  settleSync();
  // The bookmark made while the manager was stopped is not lost; it has reached the server once.
  EXPECT_EQ(server->withNotes([](NoteRoutes& n) { return n.bookmarks(kReaderID, 5); }).count(), 1u);
}

TEST_F(LXSyncManagerTest, EditsFromEightThreadsDuringPassesEndInStep) {
  // Eight threads edit four works while passes run on the main thread. Every edit must end up on
  // the server exactly once, with nothing left unsynced locally.
  context->shelfManager()->addItemsWithPublicationIDs({1, 2, 3, 4});
  settleSync();
  std::vector<std::thread> threads;
  std::atomic<int> running{8};
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([t, &running] {
      // Threads 0 and 4 share works 1, 1 and 5 share works 2, and so on, so each works is edited
      // by two threads at once.
      uint64_t works = 1 + t % 4;
      auto bookmarks = LXLocalBookmarkManager::managerWithWorksID(works);
      auto notes = LXLocalAnnotationManager::managerWithWorksID(works);
      for (int i = 0; i < 10; ++i) {
        // The paragraph is unique to thread and step: thread 3 at step 7 writes 1307. No two
        // bookmarks coincide, so the final count is exact.
        bookmarks->createBookmarkWithPackageID(101, 1000 + t * 100 + i, 0);
        notes->createNoteWithPackageID(102, 1000 + t * 100 + i, 0, 1000 + t * 100 + i, 5, "n", 0);
      }
      running--;
    });
  // Passes run while the threads edit.
  for (int i = 0; i < 3; ++i) {
    sync->synchronize();
    pumpMainUntilIdle();
  }
  // The main loop is pumped until the last thread has counted down, and only then are they joined,
  // so joining does not hold up the loop while edits are still going on.
  ASSERT_TRUE(pumpMainUntil([&] { return running == 0; }, 60));
  for (auto& thread : threads) thread.join();
  settleSync();
  // A last full round collects edits that the passes above did not send.
  round();
  EXPECT_TRUE(LXLocalBookmarkManager::worksIDWithUnmergedChangesets().empty());
  EXPECT_TRUE(LXLocalAnnotationManager::worksIDWithUnmergedChangesets().empty());
  size_t bookmarks = 0, notes = 0;
  for (uint64_t works = 1; works <= 4; ++works) {
    bookmarks += server->withNotes([&](NoteRoutes& n) { return n.bookmarks(kReaderID, works); }).count();
    notes += server->withNotes([&](NoteRoutes& n) { return n.annotations(kReaderID, works); }).count();
  }
  // Eight threads with ten steps each make 80 of either kind; fewer would mean a lost edit, more a
  // duplicate.
  EXPECT_EQ(bookmarks, 80u);
  EXPECT_EQ(notes, 80u);
}

// A context of the test's own, not the shared one: its manager must ask through
// that context's session and must not outlive it.
TEST(LXSyncManagerOfAContextTest, AsksThroughItsContextsSessionAndStopsWithIt) {
  NSUserDefaults::resetStandardUserDefaults();
  LXNeighbours::reset();
  ScopedAppHome home;
  std::string error;
  auto server = PublisherServer::start(PublisherServerOptions{}, &error);
  ASSERT_TRUE(server) << error;
  auto context = LXAppContext::init();
  // The environment has to be in place before the login, so that the requests go to the test
  // server.
  context->setEnv(std::make_shared<LXEnvProduction>(Value::Dictionary{}, server->baseURL()));
  bool done = false;
  LXUser::loginWithContext(
      context, "reader", "fixture-pass-1", [&] { done = true; }, [&](const Ref<NSError>&) { done = true; });
  ASSERT_TRUE(pumpMainUntil([&] { return done; }));
  // Held weakly, because a strong reference would itself keep the manager alive past its context.
  Weak<LXSyncManager> weak = context->syncManager();
  ASSERT_TRUE(weak.lock());
  ASSERT_TRUE(pumpMainUntil([&] { return weak.lock()->completedQueries() > 0; }, 30));
  size_t asked = 0;
  for (const auto& request : server->requests())
    if (request.path == "/api/v2/people/ugc/updated_works") {
      ++asked;
      EXPECT_NE(request.header("Authorization"), "");
    }
  EXPECT_GE(asked, 1u);

  pumpMainUntil([&] {
    // The strong reference lasts for one check only, so the wait does not extend the manager's
    // life.
    Ref<LXSyncManager> sync = weak.lock();
    return !sync || !sync->isBusy();
  }, 30);
  // Leaves fresh work with the manager just before its context goes, which is the harder case for
  // stopping.
  context->shelfManager()->addItemsWithPublicationIDs({1});
  context.reset();
  auto sync = weak.lock();
  // Something may still hold the manager for a moment; that is allowed as long as it has stopped
  // running.
  EXPECT_TRUE(!sync || !sync->isRunning());
  // Dropped before pumping, so that what remains can end without the test keeping the manager
  // alive.
  sync.reset();
  pumpMainUntilIdle();
  // The shared database, like the defaults and neighbours reset below, outlives this test and
  // would leak into the next one.
  if (DBDatabase::shared().isOpen()) DBDatabase::shared().close();
  LXNeighbours::reset();
  NSUserDefaults::resetStandardUserDefaults();
}

}  // namespace
