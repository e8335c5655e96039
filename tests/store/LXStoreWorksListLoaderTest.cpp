// A works list's header and pages from the test's own publisher.
#include "store/works_list/LXStoreWorksListLoader.h"

#include <gtest/gtest.h>

#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "tests/store/StorePublisher.h"
#include "tests/support/TempDir.h"

namespace {

using FirstPage = std::optional<LXStoreWorksListLoader::FirstPage>;

// Runs the works list loader against a local publisher and checks three things: what its callbacks
// deliver, what it keeps afterwards (paging, title, description, criteria) and which requests
// reached the server. reload() and more() turn the callbacks into return values by running the
// main queue until they fire. The tests load a first page before asking for a further one, because
// the loader carries its position from one call to the next. Scripted replies stand in for the
// server's own where a load has to fail.
class LXStoreWorksListLoaderTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(publisher.start(), ""); }

  Ref<LXStoreWorksListLoader> loader(Value parameters) {
    return LXStoreWorksListLoader::initWithParameters(parameters, manager);
  }
  // The outer optional tells whether the callback came, the inner one whether the load succeeded.
  // A timeout also returns null, but the expectation has then already failed the test.
  FirstPage reload(LXStoreWorksListLoader& loader) {
    std::optional<FirstPage> result;
    loader.reloadData([&](const FirstPage& page) { result = page; });
    EXPECT_TRUE(pumpMainUntil([&] { return result.has_value(); }));
    return result.value_or(std::nullopt);
  }
  // A null first member is a failed page; an empty array is a page that loaded without works. The
  // flag tells whether more pages follow.
  std::pair<std::optional<Value>, bool> more(LXStoreWorksListLoader& loader) {
    std::optional<std::pair<std::optional<Value>, bool>> result;
    loader.loadMoreData([&](const std::optional<Value>& works, bool hasMore) { result.emplace(works, hasMore); });
    EXPECT_TRUE(pumpMainUntil([&] { return result.has_value(); }));
    return result.value_or(std::pair<std::optional<Value>, bool>{std::nullopt, false});
  }

  ScopedDeviceProfile phone{"iphone-4.7"};
  ScopedAppHome home;
  SignedInPublisher publisher;
  Ref<LXStoreCategoryListManager> manager = LXStoreCategoryListManager::init();
};

TEST_F(LXStoreWorksListLoaderTest, PagesOfTwentyUntilTheCount) {
  auto list = loader(Value::dictionary({{"type", "kind"}, {"id", "21"}, {"sort", "NEW"}}));
  Ref<LXStoreCategory> shown;
  // Set before the load, since the category is handed over while loading.
  list->setCategoryHandler([&](const Ref<LXStoreCategory>& category) { shown = category; });
  FirstPage page = reload(*list);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->works.count(), 20u);
  EXPECT_TRUE(page->hasMore);
  EXPECT_TRUE(page->needsFilter);
  // The position of the next page: 20 works are in, out of a total of 25.
  EXPECT_EQ(list->pagination().start, 20u);
  EXPECT_EQ(list->pagination().total, 25u);
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->categoryID(), 21u);
  // A subcategory's list is named after its parent.
  EXPECT_EQ(list->worksListTitle(), std::optional<std::string>("History"));
  // No description: the first five titles.
  std::string titles;
  for (size_t i = 0; i < 5; ++i) titles += (i ? " " : "") + page->works.at(i)["title"].string();
  EXPECT_EQ(list->worksListDescription(), titles);

  auto [rest, hasMore] = more(*list);
  ASSERT_TRUE(rest);
  EXPECT_EQ(rest->count(), 5u);
  // 20 + 5 reaches the total of 25, so paging stops.
  EXPECT_FALSE(hasMore);

  auto requests = storeRequests(*publisher.server, "works");
  ASSERT_EQ(requests.size(), 2u);
  EXPECT_EQ(requests[0].query["start"], "0");
  EXPECT_EQ(requests[0].query["limit"], "20");
  // The parameter was given as "NEW"; the request carries it in lower case.
  EXPECT_EQ(requests[0].query["sort"], "new");
  EXPECT_EQ(requests[1].query["start"], "20");
  // The further page repeats the list's type and ID and moves only the start.
  EXPECT_EQ(requests[1].query["id"], "21");
  EXPECT_EQ(requests[1].query["type"], "kind");
}

TEST_F(LXStoreWorksListLoaderTest, WithoutACountPagingNeverEnds) {
  auto list = loader(Value::dictionary({{"type", "kind"}, {"id", 22}}));
  FirstPage page = reload(*list);
  ASSERT_TRUE(page);
  EXPECT_TRUE(page->hasMore);
  // The largest value stands for an unknown total, so no position reaches it and even the empty
  // page below still reports more.
  EXPECT_EQ(list->pagination().total, UINT64_MAX);
  auto [second, moreAfterSecond] = more(*list);
  ASSERT_TRUE(second);
  EXPECT_EQ(second->count(), 10u);
  EXPECT_TRUE(moreAfterSecond);
  auto [empty, moreAfterEmpty] = more(*list);
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty->count(), 0u);
  EXPECT_TRUE(moreAfterEmpty);
}

TEST_F(LXStoreWorksListLoaderTest, AReloadDropsTheFurtherPageInFlight) {
  auto list = loader(Value::dictionary({{"type", "kind"}, {"id", 21}}));
  ASSERT_TRUE(reload(*list));
  bool latePage = false;
  // The queue is not run before the reload, so this page's answer is still due when the reload
  // begins.
  list->loadMoreData([&](const std::optional<Value>&, bool) { latePage = true; });
  FirstPage page = reload(*list);
  ASSERT_TRUE(page);
  // Gives a late answer every chance to arrive; the flag then shows that the dropped callback was
  // not called at all, not even with a failure.
  pumpMainUntilIdle();
  EXPECT_FALSE(latePage);
  EXPECT_EQ(list->pagination().start, 20u);
}

TEST_F(LXStoreWorksListLoaderTest, ATopicTakesItsHeaderFromTheInformation) {
  auto list = loader(Value::dictionary({{"type", "topic"}, {"id", 42}}));
  FirstPage page = reload(*list);
  ASSERT_TRUE(page);
  EXPECT_EQ(page->works.count(), 12u);
  EXPECT_FALSE(page->hasMore);
  // Topics differ from kinds here: they offer no filter and keep no category.
  EXPECT_FALSE(page->needsFilter);
  EXPECT_EQ(list->worksListTitle(), std::optional<std::string>("Long summer reads"));
  EXPECT_EQ(list->worksListDescription(), "Books for the long days");
  EXPECT_FALSE(list->criteria().category);
}

TEST_F(LXStoreWorksListLoaderTest, AFailedHeaderOrPageFailsTheLoad) {
  // Header and works come from separate requests, and either one failing must fail the whole load.
  // A scripted reply serves one request, so each round sets its own.
  for (const char* path : {"works/list_meta", "works"}) {
    SCOPED_TRACE(path);
    publisher.server->scriptReply(scriptedGET(path, 500, "{}"));
    auto list = loader(Value::dictionary({{"type", "topic"}, {"id", 42}}));
    EXPECT_FALSE(reload(*list));
  }
  // A header that is not an object fails too.
  publisher.server->scriptReply(scriptedGET("works/list_meta", 200, "[1]"));
  EXPECT_FALSE(reload(*loader(Value::dictionary({{"type", "topic"}, {"id", 42}}))));
  // So do works the list cannot read, first page or further: they are no shorter list.
  publisher.server->scriptReply(scriptedGET("works", 200, R"([null, 5, {"id": 1}])", {{"X-Count", "45"}}));
  EXPECT_FALSE(reload(*loader(Value::dictionary({{"type", "topic"}, {"id", 42}}))));
  auto list = loader(Value::dictionary({{"type", "topic"}, {"id", 42}}));
  ASSERT_TRUE(reload(*list));
  publisher.server->scriptReply(scriptedGET("works", 200, R"([{"id": 21}, "works"])", {{"X-Count", "45"}}));
  // A row that is plain text fails the whole page instead of being left out.
  EXPECT_FALSE(more(*list).first);
}

TEST_F(LXStoreWorksListLoaderTest, CriteriaFromParametersReachEveryRequest) {
  auto list = loader(Value::dictionary(
      {{"type", "kind"}, {"id", "12abc"}, {"min_price", "200"}, {"max_price", "499"}, {"promotion_only", "TRUE"}}));
  // The two separate bounds, given as text, are matched together to one price range.
  EXPECT_EQ(list->criteria().priceFilterCriteria, LXStoreWorksListPriceFilterCriteria200To499);
  ASSERT_TRUE(reload(*list));
  // An unreadable id names no category: the list keeps none.
  EXPECT_FALSE(list->criteria().category);
  auto requests = storeRequests(*publisher.server, "works/list_meta");
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].query["min_price"], "200");
  EXPECT_EQ(requests[0].query["max_price"], "499");
  EXPECT_EQ(requests[0].query["promotion_only"], "1");  // the boolean true, as queries write it
  // No order was given, so the default is sent.
  EXPECT_EQ(requests[0].query["sort"], "hot");
}

}  // namespace
