/*
 * Runs a small operation on a queue against the fixture's scripted server and checks how its
 * blocking request ends: with a success, an error status, a cancel or no session. The queue thread
 * waits inside performRequest while the test thread pumps the main loop, and the operation's plain
 * fields are read once it reports finished. The cancel case also looks at it earlier, through the
 * atomic flag and task().
 */
#include "data/LXSyncOperation.h"

#include <gtest/gtest.h>

#include <atomic>

#include "foundation/ZKISO8601DateFormatting.h"
#include "platform/foundation/NSOperationQueue.h"
#include "tests/data/SignedInFixture.h"

namespace {

// Sends one GET and keeps what the wait answered.
class OneRequest : public LXSyncOperation {
 public:
  OneRequest(std::string path) : LXSyncOperation(7), path_(std::move(path)) {}
  void main() override {
    reply = performRequest([this](LXAPISession& session, LXAPITask::Success success, LXAPITask::Failure failure) {
      auto task = session.GET(path_, Value(), deviceTimeHeaders(), std::move(success), std::move(failure));
      // Set when the sender runs, so it stays false if performRequest gives up before calling it.
      sent = true;
      return task;
    });
    // Read after performRequest has returned, to show whether the operation still holds its task.
    taskAfterReply = task();
  }

  std::optional<Reply> reply;
  Ref<LXAPITask> taskAfterReply;
  std::atomic<bool> sent{false};

 private:
  std::string path_;
};

class LXSyncOperationTest : public SignedInTest {
 protected:
  Ref<OneRequest> run(const std::string& path) {
    auto operation = std::make_shared<OneRequest>(path);
    queue->addOperation(operation);
    EXPECT_TRUE(pumpMainUntil([&] { return operation->isFinished(); }));
    return operation;
  }

  Ref<NSOperationQueue> queue = NSOperationQueue::create();
};

TEST_F(LXSyncOperationTest, WaitsForTheReplyOnAQueueThreadAndClearsTheTask) {
  auto operation = run("people");
  ASSERT_TRUE(operation->reply);
  EXPECT_TRUE(operation->reply->isSuccess());
  EXPECT_EQ(operation->reply->statusCode(), 200);
  EXPECT_TRUE(operation->reply->JSON.isDictionary());
  EXPECT_FALSE(operation->taskAfterReply);

  auto logged = requestsTo("people");
  ASSERT_FALSE(logged.empty());
  EXPECT_TRUE(zk_dateByParsingISO8601Representation(logged.back().header("X-Device-Time")));
}

TEST_F(LXSyncOperationTest, AFailureCarriesItsStatusAndBody) {
  server->scriptReply({"GET", "/api/v2/people", 503, R"({"message":"busy"})"});
  auto operation = run("people");
  ASSERT_TRUE(operation->reply);
  EXPECT_FALSE(operation->reply->isSuccess());
  EXPECT_EQ(operation->reply->statusCode(), 503);
  EXPECT_EQ(operation->reply->JSON["message"].string(), "busy");
  EXPECT_FALSE(operation->taskAfterReply);
}

TEST_F(LXSyncOperationTest, ACancelWhileWaitingEndsTheWaitWithoutAReply) {
  // The 30-second delay leaves the operation waiting when the cancel comes.
  server->scriptReply({"GET", "/api/v2/people", 200, "{}", /*delaySeconds=*/30});
  auto operation = std::make_shared<OneRequest>("people");
  queue->addOperation(operation);
  // Both checks are needed: the flag turns true before the sender has returned its task, so task()
  // may still be null then.
  ASSERT_TRUE(pumpMainUntil([&] { return operation->sent.load() && operation->task(); }));
  operation->cancel();
  ASSERT_TRUE(pumpMainUntil([&] { return operation->isFinished(); }));
  EXPECT_FALSE(operation->reply);
}

TEST_F(LXSyncOperationTest, WithoutASessionTheRequestFailsWithoutAReply) {
  context->setApiSession(nullptr);
  auto operation = run("people");
  // Unlike a cancel, which leaves the optional empty, this gives a Reply with status 0.
  ASSERT_TRUE(operation->reply);
  EXPECT_FALSE(operation->reply->isSuccess());
  EXPECT_EQ(operation->reply->statusCode(), 0);
  EXPECT_FALSE(operation->sent);
}

}  // namespace
