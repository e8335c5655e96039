/*
 * Drives the profile loader against a local publisher server and checks two things: what reaches
 * the completion, and which requests the server saw. Replies arrive on the main loop, so a test
 * starts a load with recordInto, pumps until the answer has been counted, and only then looks at
 * the reply. The server's request log shows which route a load took and whether it asked again.
 * Scripted replies stand in for failures and odd bodies.
 */
#include "web/profile/LXWorksProfileManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXMemoryAPISessionStorage.h"
#include "foundation/HVKLogger.h"
#include "platform/dispatch/PumpMain.h"
#include "tests/support/TempDir.h"
#include "tests/web/SignedInPublisher.h"
#include "tools/publisher/PublisherServer.h"

namespace {

// The loader against the publisher server, through the shared context's
// session signed in as "reader".
class LXWorksProfileManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error = publisher.start();
    // A fatal failure here leaves SetUp before the pointers below are taken, and gtest then skips
    // the test body, so no test runs with a null server.
    ASSERT_EQ(error, "");
    server = publisher.server.get();
    session = publisher.session;
  }

  // The paths asked so far, "GET /works/1".
  std::vector<std::string> asked() const {
    std::vector<std::string> out;
    for (const auto& request : server->requests()) {
      // rfind with position 0 matches only at the start, so this is a prefix test:
      // "/api/v2/works/1" becomes "/works/1", while a path outside the API root is kept whole.
      std::string path = request.path.rfind(kAPIRoot, 0) == 0 ? request.path.substr(kAPIRoot.size()) : request.path;
      out.push_back(request.method + " " + path);
    }
    return out;
  }
  // Compares whole strings, so "GET /works/1" does not also count "GET /works/1/agent".
  size_t count(const std::string& request) const {
    auto all = asked();
    return std::count(all.begin(), all.end(), request);
  }

  static inline const std::string kAPIRoot = "/api/v2";
  // Members are built in this order and destroyed in reverse, so the app home exists before the
  // publisher starts and outlasts it.
  ScopedAppHome home;
  SignedInPublisher publisher;
  // Borrowed from publisher, which keeps ownership; null until SetUp has run.
  PublisherServer* server = nullptr;
  Ref<LXAPISession> session;
};

// The call counter separates "answered with null" from "not answered yet", and exposes a
// completion that runs twice.
struct Answer {
  int calls = 0;
  Value reply;
};

// The lambda holds its own share of the answer, so a reply that comes late still writes to live
// memory.
LXWorksProfileManager::Completion recordInto(std::shared_ptr<Answer> answer) {
  return [answer](const Value& reply) {
    ++answer->calls;
    answer->reply = reply;
  };
}

TEST_F(LXWorksProfileManagerTest, WorksLoadsByIDOrThroughItsColumn) {
  struct Case {
    const char* name;
    // A factory rather than a ready manager, so each one is created inside the loop, when its case
    // runs.
    std::function<Ref<LXWorksProfileManager>()> make;
    uint64_t worksID;  // 0: the load fails
    const char* title;
  } cases[] = {
      {"by works id", [] { return LXWorksProfileManager::initWithWorksID(1); }, 1, "The Harbour and the Garden"},
      {"by column", [] { return LXWorksProfileManager::initWithColumnID(502); }, 2, "A Serial Column"},
      {"unknown works", [] { return LXWorksProfileManager::initWithWorksID(999); }, 0, nullptr},
      {"unknown column", [] { return LXWorksProfileManager::initWithColumnID(999); }, 0, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto manager = c.make();
    auto answer = std::make_shared<Answer>();
    manager->loadWorksMetaWithCompletion(recordInto(answer));
    ASSERT_TRUE(pumpMainUntil([&] { return answer->calls > 0; }));
    // The wait above stops at the first call; pumping on to idle gives a duplicate call the chance
    // to show up in the counter.
    pumpMainUntilIdle();
    EXPECT_EQ(answer->calls, 1);
    if (c.worksID == 0) {
      // A failed works load does answer, with null, unlike the widget loads tested at the end.
      EXPECT_TRUE(answer->reply.isNull());
      EXPECT_EQ(manager->works(), nullptr);
      continue;
    }
    EXPECT_EQ(manager->worksID(), c.worksID);
    EXPECT_EQ(answer->reply["title"].string(), c.title);
    ASSERT_NE(manager->works(), nullptr);
    EXPECT_EQ(manager->works()->title, c.title);
  }
}

TEST_F(LXWorksProfileManagerTest, AFailedColumnMappingIsAskedAgainOnTheNextLoad) {
  auto manager = LXWorksProfileManager::initWithColumnID(999);
  for (int round = 1; round <= 2; ++round) {
    auto answer = std::make_shared<Answer>();
    manager->loadWorksMetaWithCompletion(recordInto(answer));
    ASSERT_TRUE(pumpMainUntil([&] { return answer->calls > 0; }));
    EXPECT_TRUE(answer->reply.isNull());
    EXPECT_EQ(manager->worksID(), 0u);
    // The count must grow with the round: 1 after the first load, 2 after the second. A remembered
    // failure would leave it at 1.
    EXPECT_EQ(count("GET /column/mapping"), static_cast<size_t>(round));
  }
}

TEST_F(LXWorksProfileManagerTest, AColumnLoaderThatWentAwayIsNotCalledBack) {
  auto answer = std::make_shared<Answer>();
  {
    // The test's only reference ends with this block, while the mapping request is still under
    // way.
    auto manager = LXWorksProfileManager::initWithColumnID(502);
    manager->loadWorksMetaWithCompletion(recordInto(answer));
  }
  // Waiting for the request to reach the server proves the load had really begun, so the silence
  // checked afterwards means something.
  ASSERT_TRUE(pumpMainUntil([&] { return count("GET /column/mapping") == 1; }));
  pumpMainUntilIdle();
  EXPECT_EQ(answer->calls, 0);
  // Column 502 maps to works 2, so this is the request a load that carried on would make next.
  EXPECT_EQ(count("GET /works/2"), 0u);
}

TEST_F(LXWorksProfileManagerTest, OnlyTheNewestOfOverlappingWorksLoadsAnswers) {
  auto manager = LXWorksProfileManager::initWithWorksID(1);
  auto first = std::make_shared<Answer>();
  auto second = std::make_shared<Answer>();
  manager->loadWorksMetaWithCompletion(recordInto(first));
  manager->loadWorksMetaWithCompletion(recordInto(second));
  ASSERT_TRUE(pumpMainUntil([&] { return second->calls > 0; }));
  // The predicate is never true, so this pumps for the whole time limit and leaves room for a late
  // answer to the first load.
  pumpMainUntil([&] { return false; }, 0.2);
  EXPECT_EQ(first->calls, 0);
  EXPECT_EQ(second->calls, 1);
}

TEST_F(LXWorksProfileManagerTest, ReviewsAreTheFirstThreeByScoreWithTheServersCount) {
  bool written = false;
  // Both callbacks set the flag, so the wait ends on failure too; the content checks below then
  // reveal a review that was not stored.
  Teleport::writeReviewWithComment(
      session, "Good", 4, 5, false, false, [&](auto&&...) { written = true; }, [&](auto&&...) { written = true; });
  ASSERT_TRUE(pumpMainUntil([&] { return written; }));
  // Drops the write from the log, so the single request expected below is the load's own.
  server->clearRequests();
  auto manager = LXWorksProfileManager::initWithWorksID(4);
  auto answer = std::make_shared<Answer>();
  manager->loadReviewsWithCompletion(recordInto(answer));
  ASSERT_TRUE(pumpMainUntil([&] { return answer->calls > 0; }));
  ASSERT_EQ(answer->reply["reviews"].count(), 1u);
  EXPECT_EQ(answer->reply["reviews"].at(0)["content"].string(), "Good");
  EXPECT_EQ(answer->reply["reviews_count"].asUInt64(), 1u);
  auto requests = server->requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_NE(requests[0].target.find("limit=3"), std::string::npos) << requests[0].target;
  EXPECT_NE(requests[0].target.find("order=score"), std::string::npos) << requests[0].target;
  EXPECT_NE(requests[0].target.find("start=0"), std::string::npos) << requests[0].target;
}

TEST_F(LXWorksProfileManagerTest, ReviewRepliesWithoutCountOrBodyGiveZeroAndAnEmptyList) {
  struct Case {
    const char* name;
    std::string body;
    std::multimap<std::string, std::string> headers;
    // Independent of the list: an empty body with X-Count 12 still reports 12, while a missing or
    // non-numeric header gives 0.
    uint64_t count;
  } cases[] = {
      {"no X-Count", "[{\"id\":5}]", {}, 0},
      {"empty body", "", {{"X-Count", "12"}}, 12},
      {"not a list", "{\"id\":5}", {{"X-Count", "x"}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    PublisherServer::ScriptedReply scripted;
    scripted.path = "/api/v2/reviews";
    scripted.body = c.body;
    scripted.headers = c.headers;
    server->scriptReply(scripted);
    auto manager = LXWorksProfileManager::initWithWorksID(1);
    auto answer = std::make_shared<Answer>();
    manager->loadReviewsWithCompletion(recordInto(answer));
    ASSERT_TRUE(pumpMainUntil([&] { return answer->calls > 0; }));
    ASSERT_TRUE(answer->reply["reviews"].isArray());
    // Only the first body is a JSON list, holding one entry; the other two must still yield an
    // array, but an empty one.
    EXPECT_EQ(answer->reply["reviews"].count(), c.body == "[{\"id\":5}]" ? 1u : 0u);
    EXPECT_EQ(answer->reply["reviews_count"].asUInt64(), c.count);
  }
}

TEST_F(LXWorksProfileManagerTest, TheAgentComesByItsIDOnceTheWorksIsKnownElseByTheWorks) {
  auto manager = LXWorksProfileManager::initWithWorksID(1);
  auto before = std::make_shared<Answer>();
  manager->loadAgentInfoWithCompletion(recordInto(before));
  ASSERT_TRUE(pumpMainUntil([&] { return before->calls > 0; }));
  EXPECT_EQ(before->reply["name"].string(), "Sample House");
  // The works has not been loaded, so its agent is unknown and the request goes through the works.
  EXPECT_EQ(count("GET /works/1/agent"), 1u);

  auto works = std::make_shared<Answer>();
  manager->loadWorksMetaWithCompletion(recordInto(works));
  ASSERT_TRUE(pumpMainUntil([&] { return works->calls > 0; }));
  auto after = std::make_shared<Answer>();
  manager->loadAgentInfoWithCompletion(recordInto(after));
  ASSERT_TRUE(pumpMainUntil([&] { return after->calls > 0; }));
  EXPECT_EQ(after->reply["name"].string(), "Sample House");
  EXPECT_EQ(count("GET /agents/7"), 1u);
  // Still 1 from the first load, which shows that the second went by agent id alone.
  EXPECT_EQ(count("GET /works/1/agent"), 1u);
}

TEST_F(LXWorksProfileManagerTest, WidgetsAnswerOnlyOnSuccess) {
  using Loader = void (LXWorksProfileManager::*)(LXWorksProfileManager::Completion);
  struct Case {
    const char* name;
    Loader load;
    const char* path;
    const char* logged;
  } cases[] = {
      {"reviews", &LXWorksProfileManager::loadReviewsWithCompletion, "/reviews",
       "Failed to load review list for works 1"},
      {"agent", &LXWorksProfileManager::loadAgentInfoWithCompletion, "/works/1/agent",
       "Failed to load agent info for works 1"},
      {"similar", &LXWorksProfileManager::loadSimilarWorksWithCompletion, "/works/1/similar",
       "Failed to load similar works for works 1"},
      {"tags", &LXWorksProfileManager::loadTagsWithCompletion, "/works/1/tags", "Failed to load tags for works 1"},
  };
  TempDir logs;
  const std::string logPath = logs.file("debug.log");
  HVKLogger::sharedLogger()->addFileWithPath(logPath);
  // Reads the file afresh on each call and gives an empty string if it cannot be opened, so
  // polling may begin before anything is logged.
  auto logText = [&] {
    std::ifstream in(logPath);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The failure first: successful replies of these requests are cached.
    auto manager = LXWorksProfileManager::initWithWorksID(1);
    PublisherServer::ScriptedReply failing;
    failing.path = "/api/v2" + std::string(c.path);
    failing.status = 500;
    failing.body = "{\"message\":\"down\"}";
    // Meant for the first request only: the second load below asks the same path and must succeed.
    server->scriptReply(failing);
    auto failed = std::make_shared<Answer>();
    (manager.get()->*c.load)(recordInto(failed));
    // The failure's log line is the sign that the reply has been handled.
    ASSERT_TRUE(pumpMainUntil([&] { return logText().find(c.logged) != std::string::npos; })) << logText();
    EXPECT_EQ(failed->calls, 0);

    // A separate answer on the same manager shows that a failure does not block a later load.
    auto ok = std::make_shared<Answer>();
    (manager.get()->*c.load)(recordInto(ok));
    ASSERT_TRUE(pumpMainUntil([&] { return ok->calls > 0; }));
    EXPECT_FALSE(ok->reply.isNull());
  }
  // The shared logger outlives this test, so the file is detached while its directory still
  // exists.
  HVKLogger::sharedLogger()->removeFileWithPath(logPath);
}

}  // namespace
