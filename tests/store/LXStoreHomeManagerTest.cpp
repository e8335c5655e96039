/*
 * Loads store pages through the manager from a publisher started for each test, then checks what
 * the completion handler receives and which requests reached the server. Slice loads go through a
 * helper that starts one load, pumps the main queue until the handler has run and returns what it
 * was given. Failing cases queue a scripted reply on the server before the load. The last test
 * uses the overload that takes a load type, whose whole page is kept between calls, while slices
 * are asked for again each time.
 */
#include "store/home/LXStoreHomeManager.h"

#include <gtest/gtest.h>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/PumpMain.h"
#include "tests/store/StorePublisher.h"
#include "tests/support/TempDir.h"

namespace {

// What a handler was given, with a count of its runs, so that an answer given twice can be told
// from a single one.
struct SliceAnswer {
  int calls = 0;
  bool onMain = false;
  std::optional<std::string> templateName;
  Value sections;
  uint64_t total = 0;
};

class LXStoreHomeManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(publisher.start(), "");
    server = publisher.server.get();
  }

  // The record is shared with the handler, so a reply that comes after the wait has given up still
  // writes to live memory.
  std::shared_ptr<SliceAnswer> slice(uint64_t tab, uint64_t start, uint64_t limit) {
    auto answer = std::make_shared<SliceAnswer>();
    manager->loadDataWithIdentitier(tab, start, limit, [answer](const auto& name, const Value& sections, uint64_t total) {
      ++answer->calls;
      answer->onMain = pthread_main_np_compatible();
      answer->templateName = name;
      answer->sections = sections;
      answer->total = total;
    });
    EXPECT_TRUE(pumpMainUntil([&] { return answer->calls > 0; }));
    // Draining the queue after the first answer lets a second one show up in the count; without it
    // a count of 1 would prove little.
    pumpMainUntilIdle();
    return answer;
  }

  static bool pthread_main_np_compatible() { return DispatchQueue::currentLabel() == DispatchQueue::kMainQueueLabel; }

  ScopedAppHome home;
  SignedInPublisher publisher;
  PublisherServer* server = nullptr;
  // Members are built in order and destroyed in reverse: the app home and publisher exist before
  // the manager and outlive it.
  Ref<LXStoreHomeManager> manager = LXStoreHomeManager::init();
};

TEST(LXStoreHomeManagerTableTest, TabsMapToStorePagesAndTheirTemplate) {
  EXPECT_EQ(LXStoreHomeManager::storeNameWithIdentifier(0), "origin_works");
  EXPECT_EQ(LXStoreHomeManager::storeNameWithIdentifier(1), "book");
  EXPECT_EQ(LXStoreHomeManager::storeNameWithIdentifier(2), "magazine");
  // An identifier past the last tab gives no name, not a default page.
  EXPECT_EQ(LXStoreHomeManager::storeNameWithIdentifier(3), std::nullopt);
  for (uint64_t tab : {0, 1, 2}) EXPECT_EQ(LXStoreHomeManager::lx_templateNameWithIdentifier(tab), "store-index");
  EXPECT_EQ(LXStoreHomeManager::lx_templateNameWithIdentifier(3), std::nullopt);
}

TEST_F(LXStoreHomeManagerTest, SlicesOfAStorePageOfSevenSections) {
  // The Article tab's page has 7 sections: 5 from 0, then the 2 left.
  auto first = slice(0, 0, 5);
  EXPECT_EQ(first->calls, 1);
  EXPECT_TRUE(first->onMain);
  EXPECT_EQ(first->templateName, "store-index");
  EXPECT_EQ(first->sections.count(), 5u);
  EXPECT_EQ(first->total, 7u);
  auto second = slice(0, 5, 5);
  EXPECT_EQ(second->sections.count(), 2u);
  EXPECT_EQ(second->total, 7u);

  auto asked = storeRequests(*server, "store/index");
  ASSERT_EQ(asked.size(), 2u);
  // The whole query is compared, so an extra parameter fails as well as a missing one.
  EXPECT_EQ(asked[0].query, (std::map<std::string, std::string>{{"name", "origin_works"}, {"start", "0"}, {"limit", "5"}}));
  EXPECT_EQ(asked[1].query.at("start"), "5");
  // Slices are never kept: the same slice asks again.
  slice(0, 0, 5);
  EXPECT_EQ(storeRequests(*server, "store/index").size(), 3u);
}

TEST_F(LXStoreHomeManagerTest, RepliesWithoutBothKeysFail) {
  struct Case {
    const char* name;
    std::string body;
    int status;
    bool succeeds;
    size_t sections;
  } cases[] = {
      {"an empty page succeeds with no sections", R"({"widget_list": [], "total": 0})", 200, true, 0},
      {"no total fails", R"({"widget_list": [{"title": "x"}]})", 200, false, 0},
      {"no sections fail", R"({"total": 3})", 200, false, 0},
      {"a reply that is no object fails", R"([1, 2])", 200, false, 0},
      {"sections that are no list fail", R"({"widget_list": "sections", "total": 1})", 200, false, 0},
      {"sections of the wrong types fail", R"({"widget_list": [null, 5, {"title": "x"}], "total": 3})", 200, false,
       0},
      {"a server error fails", R"({"code": 1})", 500, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    server->scriptReply(scriptedGET("store/index", c.status, c.body));
    auto answer = slice(1, 0, 5);
    EXPECT_EQ(answer->calls, 1);
    EXPECT_EQ(answer->templateName.has_value(), c.succeeds);
    EXPECT_EQ(answer->sections.isArray(), c.succeeds);
    EXPECT_EQ(answer->sections.count(), c.sections);
    // The total is 0 in the failing rows too, even where the body says 3 or 1: a failed load
    // passes on no part of its reply.
    EXPECT_EQ(answer->total, 0u);
  }
}

TEST_F(LXStoreHomeManagerTest, AManagerGoneBeforeTheReplyAnswersNothingButOnce) {
  auto answer = std::make_shared<SliceAnswer>();
  manager->loadDataWithIdentitier(2, 0, 5, [answer](const auto& name, const Value& sections, uint64_t total) {
    ++answer->calls;
    answer->templateName = name;
    answer->sections = sections;
    answer->total = total;
  });
  // Drops the test's reference while the load is still unanswered. The handler must then run once,
  // with no name and null sections.
  manager = nullptr;
  ASSERT_TRUE(pumpMainUntil([&] { return answer->calls > 0; }));
  pumpMainUntilIdle();
  EXPECT_EQ(answer->calls, 1);
  EXPECT_EQ(answer->templateName, std::nullopt);
  EXPECT_TRUE(answer->sections.isNull());
}

TEST_F(LXStoreHomeManagerTest, TheWholePageIsKeptUnlessRefreshed) {
  int calls = 0;
  Value last;
  // Capturing locals by reference works because each call waits for its handler. The wait compares
  // with the count before the load, since the counter runs on across loads.
  auto load = [&](uint64_t loadType) {
    int before = calls;
    manager->loadDataWithIdentitier(2, loadType, [&](const auto& name, const Value& sections) {
      ++calls;
      EXPECT_EQ(name, "store-index");
      last = sections;
    });
    ASSERT_TRUE(pumpMainUntil([&] { return calls > before; }));
  };
  load(LXStoreHomeLoadTypeFirst);
  EXPECT_EQ(last.count(), 3u);
  load(LXStoreHomeLoadTypeFirst);
  EXPECT_EQ(last.count(), 3u);
  // Two loads of the first type have made one request; the refresh below makes the second.
  EXPECT_EQ(storeRequests(*server, "store/index").size(), 1u);
  load(LXStoreHomeLoadTypeRefresh);
  auto asked = storeRequests(*server, "store/index");
  ASSERT_EQ(asked.size(), 2u);
  // The whole page carries no slice.
  EXPECT_EQ(asked[1].query, (std::map<std::string, std::string>{{"name", "magazine"}}));
}

}  // namespace
