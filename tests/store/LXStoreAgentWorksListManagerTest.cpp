/*
 * Checks how an author's works are loaded page by page and how the author's information is
 * fetched, with a local publisher server giving the answers. A manager is made for an agent id,
 * load() asks it for a page and runs the main loop until the callback comes, and the test then
 * compares the page, the manager's offset and the queries the server recorded. The offset ties the
 * calls together: it grows by the works received and is sent as the next request's start, until
 * reset() returns it to 0.
 */
#include "store/home/LXStoreAgentWorksListManager.h"

#include <gtest/gtest.h>

#include "platform/dispatch/PumpMain.h"
#include "tests/store/StorePublisher.h"
#include "tests/support/TempDir.h"

namespace {

class LXStoreAgentWorksListManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(publisher.start(), "");
    server = publisher.server.get();
  }

  struct Page {
    // Set by any callback, a failed load included, so that load() can tell a reply without works
    // from no reply yet.
    bool answered = false;
    Value works;
    bool hasMore = false;
  };
  Page load(LXStoreAgentWorksListManager& manager) {
    Page page;
    // The callback writes into load()'s own local page, so the main loop has to run here until the
    // answer is in.
    manager.loadPageWithCompletion([&](const Value& works, bool hasMore) {
      page.answered = true;
      page.works = works;
      page.hasMore = hasMore;
    });
    EXPECT_TRUE(pumpMainUntil([&] { return page.answered; }));
    return page;
  }

  ScopedAppHome home;
  SignedInPublisher publisher;
  PublisherServer* server = nullptr;
};

TEST_F(LXStoreAgentWorksListManagerTest, AuthorSevenHasOnePageOfTwenty) {
  auto manager = LXStoreAgentWorksListManager::initWithAgentID(7);
  EXPECT_EQ(manager->params(), Value::dictionary({{"id", Value(7ull)}, {"type", "agent"}}));
  Page page = load(*manager);
  EXPECT_EQ(page.works.count(), 20u);
  EXPECT_FALSE(page.hasMore);
  EXPECT_EQ(manager->offset(), 20u);
  auto asked = storeRequests(*server, "works");
  ASSERT_EQ(asked.size(), 1u);
  EXPECT_EQ(asked[0].query.at("id"), "7");
  EXPECT_EQ(asked[0].query.at("type"), "agent");
  EXPECT_EQ(asked[0].query.at("start"), "0");
  // No page size is sent; the twenty works are the server's own choice.
  EXPECT_EQ(asked[0].query.count("limit"), 0u);
}

TEST_F(LXStoreAgentWorksListManagerTest, TheHasMoreRule) {
  struct Case {
    const char* name;
    PublisherServer::ScriptedReply reply;
    uint64_t offset;
    bool hasMore;
    // Unlike Page::answered, this says whether works is an array. A 500 still calls back, but with
    // something other than an array.
    bool answered;  // a page at all
  } cases[] = {
      {"a count beyond the page goes on", scriptedGET("works", 200, R"([{"id": 1}, {"id": 2}])", {{"X-Count", "45"}}), 2, true, true},
      {"no count ends it", scriptedGET("works", 200, R"([{"id": 1}])"), 1, false, true},
      {"an empty page ends it", scriptedGET("works", 200, "[]", {{"X-Count", "45"}}), 0, false, true},
      {"a failure gives no page", scriptedGET("works", 500, "{}"), 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto manager = LXStoreAgentWorksListManager::initWithAgentID(8);
    // The scripted reply takes the place of the publisher's own answer to the next matching
    // request.
    server->scriptReply(c.reply);
    Page page = load(*manager);
    EXPECT_EQ(manager->offset(), c.offset);
    EXPECT_EQ(page.hasMore, c.hasMore);
    EXPECT_EQ(page.works.isArray(), c.answered);
  }
}

// Author 8 has 29 works in the publisher: the first page brings 20 and promises more, the second
// starts at 20 and brings the last 9. After reset() the third request starts at 0 again.
TEST_F(LXStoreAgentWorksListManagerTest, AuthorEightPagesOnFromTheOffsetAndResets) {
  auto manager = LXStoreAgentWorksListManager::initWithAgentID(8);
  EXPECT_TRUE(load(*manager).hasMore);
  Page second = load(*manager);
  EXPECT_EQ(second.works.count(), 9u);
  EXPECT_FALSE(second.hasMore);
  manager->reset();
  load(*manager);
  auto asked = storeRequests(*server, "works");
  ASSERT_EQ(asked.size(), 3u);
  EXPECT_EQ(asked[1].query.at("start"), "20");
  EXPECT_EQ(asked[2].query.at("start"), "0");
}

TEST_F(LXStoreAgentWorksListManagerTest, InformationOrNull) {
  for (uint64_t agent : {7, 999}) {
    SCOPED_TRACE(agent);
    auto manager = LXStoreAgentWorksListManager::initWithAgentID(agent);
    // Empty until the callback runs, which keeps "not answered yet" apart from the null value that
    // the unknown agent 999 gets.
    std::optional<Value> info;
    manager->fetchListInfoWithCompletion([&](const Value& reply) { info = reply; });
    ASSERT_TRUE(pumpMainUntil([&] { return info.has_value(); }));
    if (agent == 7) EXPECT_EQ((*info)["name"].string(), "Sample House");
    else EXPECT_TRUE(info->isNull());
  }
  EXPECT_EQ(storeRequests(*server, "agents/7").size(), 1u);
}

}  // namespace
