/*
 * Runs the upload and fetch operations for reading positions against a test server and checks what
 * they leave behind. An upload sends the current unsynced position and marks it synced on success;
 * a fetch stores another device's position as the remote one and records a sync time. Tests script
 * the server's reply or let it answer by itself, put an operation on the queue, pump the main loop
 * until it finishes, then look at requests, rows, sync time and log. Timing tests wait for the
 * operation's task to appear before they interfere.
 */
#include <gtest/gtest.h>

#include "data/LXProgressFetchOperation.h"
#include "data/LXProgressManager.h"
#include "data/LXProgressUploadOperation.h"
#include "data/LXSyncStats.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/net/NSJSONSerialization.h"
#include "tests/data/SignedInFixture.h"
#include "tests/support/ScopedCalendar.h"
#include "tests/support/ScopedLogCapture.h"

namespace {

constexpr uint64_t kProgressSyncWorks = 31;
const std::string kPath = "works/31/progress";

class LXProgressOperationsTest : public SignedInTest {
 protected:
  void TearDown() override {
    LXProgressManager::flushCachedManagers();
    SignedInTest::TearDown();
  }

  // A failed ASSERT returns from this helper only: the test is marked failed, but its body carries
  // on after the call.
  void run(const Ref<NSOperation>& operation) {
    queue->addOperation(operation);
    ASSERT_TRUE(pumpMainUntil([&] { return operation->isFinished(); }));
  }
  Ref<LXProgressManager> store() { return LXProgressManager::managerWithWorksID(kProgressSyncWorks); }
  // Empty both when there is no stats row and when the row has no time, so one check covers
  // either.
  std::optional<Date> syncTime() {
    auto stats = DBDatabase::shared().find<LXProgressSyncStats>(Value(kProgressSyncWorks));
    return stats ? stats->syncTime() : std::nullopt;
  }

  Ref<NSOperationQueue> queue = NSOperationQueue::create();
  // Captures for the whole test, so text from successive runs piles up and has to be counted or
  // searched from an offset.
  ScopedLogCapture log;
};

TEST_F(LXProgressOperationsTest, NothingToSendSendsNothing) {
  // The first run finds no position at all, the second finds one already synced. Both must take
  // the exit that sends no request.
  run(std::make_shared<LXProgressUploadOperation>(kProgressSyncWorks));
  auto row = store()->saveProgressWithPackageID(1, 2, 3);
  ASSERT_TRUE(store()->markProgressSynced(row, row->updateTime()));
  run(std::make_shared<LXProgressUploadOperation>(kProgressSyncWorks));

  EXPECT_TRUE(requestsTo(kPath).empty());
  std::string text = log.text();
  size_t starts = 0, idle = 0;
  for (size_t at = 0; (at = text.find("Start uploading progress for works 31", at)) != std::string::npos; ++at) ++starts;
  for (size_t at = 0; (at = text.find("Finish uploading progress for works 31 as no changeset", at)) != std::string::npos;
       ++at)
    ++idle;
  // One start and one idle finish for each of the two runs.
  EXPECT_EQ(starts, 2u);
  EXPECT_EQ(idle, 2u);
}

TEST_F(LXProgressOperationsTest, AnUploadedPositionIsSyncedAndServedToOtherDevices) {
  auto row = store()->saveProgressWithPackageID(4, 120, 17);
  run(std::make_shared<LXProgressUploadOperation>(kProgressSyncWorks));
  // The row is not reloaded: the operation's mark must show on the object the test already holds.
  EXPECT_TRUE(row->isSynced());
  EXPECT_TRUE(LXProgressManager::worksIDWithUnmergedChangesets().empty());
  EXPECT_TRUE(log.contains("Finish uploading progress for works 31"));
  // The idle finish line begins with the same words as the normal one, so the check above alone
  // could not tell them apart.
  EXPECT_FALSE(log.contains("as no changeset"));

  auto posts = requestsTo(kPath);
  ASSERT_EQ(posts.size(), 1u);
  EXPECT_EQ(posts[0].method, "POST");
  EXPECT_FALSE(posts[0].header("X-Device-Time").empty());
  auto body = NSJSONSerialization::JSONObjectWithData(Data(posts[0].body));
  ASSERT_TRUE(body);
  EXPECT_EQ(*body, row->syncEntity());

  // What the server now answers names this device and its kind.
  server->clearRequests();
  bool done = false;
  Value served;
  context->apiSession()->GET(
      kPath, Value(), [&](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        served = reply;
        done = true;
      },
      [&](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) { done = true; });
  // Both callbacks set the flag, so a failed request ends the wait too and then shows up as
  // missing fields below.
  ASSERT_TRUE(pumpMainUntil([&] { return done; }));
  EXPECT_EQ(served["device_id"].string(), context->UDID());
  EXPECT_EQ(served["paragraph_offset"].asInt64(), 17);
  EXPECT_EQ(served["update_time"], row->syncEntity()["update_time"]);

  // Fetched back on this device it is its own and ignored.
  run(std::make_shared<LXProgressFetchOperation>(kProgressSyncWorks));
  EXPECT_FALSE(store()->remoteProgress());
  // An ignored position still counts as an answer, so the sync time is recorded.
  EXPECT_TRUE(syncTime());
}

TEST_F(LXProgressOperationsTest, AFailedUploadLeavesThePositionForTheNextPass) {
  store()->saveProgressWithPackageID(4, 120, 17);
  server->scriptReply({"POST", "/api/v2/" + kPath, 503, "{}"});
  run(std::make_shared<LXProgressUploadOperation>(kProgressSyncWorks));
  // The works stays listed as unsynced, which is what lets a later pass pick it up again.
  EXPECT_EQ(LXProgressManager::worksIDWithUnmergedChangesets(), std::vector<uint64_t>{kProgressSyncWorks});
}

TEST_F(LXProgressOperationsTest, APositionSavedWhileItsPredecessorIsUploadedStaysUnsynced) {
  store()->saveProgressWithPackageID(4, 120, 17);
  server->scriptReply({"POST", "/api/v2/" + kPath, 200, "{}", /*delaySeconds=*/0.5});
  auto operation = std::make_shared<LXProgressUploadOperation>(kProgressSyncWorks);
  queue->addOperation(operation);
  // Once there is a task, the upload has taken paragraph 120. The reply is held back for half a
  // second, leaving room to save another position meanwhile.
  ASSERT_TRUE(pumpMainUntil([&] { return operation->task() != nullptr; }));
  {
    // The new calendar time sets the second position apart from the uploaded one. With equal times
    // the late acknowledgement would match the row and mark paragraph 121 as synced though it was
    // never sent.
    ScopedCalendar later(2'000'000'000);
    store()->saveProgressWithPackageID(4, 121, 0);
  }
  ASSERT_TRUE(pumpMainUntil([&] { return operation->isFinished(); }));
  EXPECT_FALSE(store()->currentProgress()->isSynced());
  EXPECT_EQ(store()->currentProgress()->paragraphID(), 121);
}

// The fetch may record a sync time only when the server has really answered about the position. A
// 404 does so by saying there is none; an error, a dropped connection or a reply of the wrong
// shape does not.
TEST_F(LXProgressOperationsTest, OnlyAPositionOrA404BringTheWorksInStep) {
  struct Case {
    const char* name;
    PublisherServer::ScriptedReply reply;
    bool inStep;
  } cases[] = {
      {"404", {"GET", "/api/v2/" + kPath, 404, R"({"message":"no position"})"}, true},
      {"503", {"GET", "/api/v2/" + kPath, 503, "{}"}, false},
      {"400", {"GET", "/api/v2/" + kPath, 400, R"({"code":125})"}, false},
      {"dropped", {"GET", "/api/v2/" + kPath, 200, "{}", 0, /*drop=*/true}, false},
      {"not an object", {"GET", "/api/v2/" + kPath, 200, "[1, 2]"}, false},
  };
  for (const auto& c : cases) {
    // Each case must start without a sync time, since the 404 case records one. Raw SQL goes
    // around the row layer, which therefore has to be told that the table changed.
    DBDatabase::shared().executeUpdate("delete from LXProgressSyncStats");
    DBDatabase::shared().tableChangedOutside(LXProgressSyncStats::table());
    server->scriptReply(c.reply);
    // Remembering the length limits the search below to what this case logs.
    const size_t logged = log.text().size();
    run(std::make_shared<LXProgressFetchOperation>(kProgressSyncWorks));
    EXPECT_EQ(syncTime().has_value(), c.inStep) << c.name;
    // "No position" is an answer, not a fault; the other statuses are faults.
    const bool reported = log.text().find("ZKNonFatal", logged) != std::string::npos;
    // The dropped and the non-object cases have status 200, so whether they are reported is left
    // open here. Of the others, 503 and 400 must be reported and 404 must not.
    if (c.reply.status != 200) { EXPECT_EQ(reported, c.reply.status != 404) << c.name; }
    EXPECT_FALSE(store()->remoteProgress()) << c.name;
  }
  EXPECT_TRUE(log.contains("Start fetching progress for works 31"));
  EXPECT_TRUE(log.contains("Finish fetching progress for works 31"));
}

// The fetch's sync time is the calendar's, as the sync manager's question
// and its X-Device-Time are, however far the app's clock ran ahead.
TEST_F(LXProgressOperationsTest, AFetchedPositionOfAnotherDeviceBecomesRemote) {
  ScopedManualClock clock;
  // Three days are 259,200 seconds, so a sync time read from the app clock could not equal the
  // calendar's.
  clock.advance(3 * 86400);
  ScopedCalendar calendar(1'790'000'000);
  server->scriptReply({"GET", "/api/v2/" + kPath, 200,
                       R"({"device_id":"B","device_type":"google","package_id":4,"paragraph_id":9,)"
                       R"("paragraph_offset":2,"update_time":"2026-03-01T08:00:00+0000"})"});
  run(std::make_shared<LXProgressFetchOperation>(kProgressSyncWorks));
  auto remote = store()->remoteProgress();
  ASSERT_TRUE(remote);
  EXPECT_EQ(remote->deviceID(), "B");
  EXPECT_EQ(remote->deviceType(), 2u);
  ASSERT_TRUE(syncTime());
  // The time recorded is that of the fetch, not the update_time inside the position.
  EXPECT_EQ(syncTime()->timeIntervalSince1970(), calendar.now());
}

TEST_F(LXProgressOperationsTest, ACancelledFetchKeepsTheOldTime) {
  // A 404 that arrived would record a sync time, so its absence below shows that the cancel won.
  // The 30-second delay keeps the request open until then.
  server->scriptReply({"GET", "/api/v2/" + kPath, 404, "{}", /*delaySeconds=*/30});
  auto operation = std::make_shared<LXProgressFetchOperation>(kProgressSyncWorks);
  queue->addOperation(operation);
  ASSERT_TRUE(pumpMainUntil([&] { return operation->task() != nullptr; }));
  operation->cancel();
  ASSERT_TRUE(pumpMainUntil([&] { return operation->isFinished(); }));
  EXPECT_FALSE(syncTime());
  EXPECT_TRUE(log.contains("Cancel fetching progress for works 31"));
}

TEST_F(LXProgressOperationsTest, OperationsOfATornDownRuntimeTouchNoDatabase) {
  // Both operations are made under the first runtime but run under the second. They must stay
  // bound to the one they were made in.
  auto upload = std::make_shared<LXProgressUploadOperation>(kProgressSyncWorks);
  auto fetch = std::make_shared<LXProgressFetchOperation>(kProgressSyncWorks);
  context->clearUserRuntime();
  context->setupUserRuntime();
  // The new runtime's own synchronization would rightly send the position
  // below, as soon as the machine lets it: it is stopped first.
  ASSERT_TRUE(context->syncManager());
  context->syncManager()->stop();
  server->clearRequests();
  // Gives the upload something to send; without it, the idle exit would also leave the request
  // list empty and the test would prove nothing.
  store()->saveProgressWithPackageID(1, 1, 1);
  run(upload);
  run(fetch);
  EXPECT_TRUE(requestsTo(kPath).empty());
  EXPECT_FALSE(syncTime());
}

}  // namespace
