/*
 * Exercises how a provider turns items with page counts into consecutive page ranges, and a page
 * number back into its item. One stub is both data source and delegate: it hands out the items,
 * counts how often their number is asked for and logs the reload callbacks. The numbering is lazy:
 * a new data source or setNeedsReload leaves it stale, and the next page query rebuilds it between
 * the will and did callbacks. After that each item reports its own first page number.
 */
#include "reader/screen/LXReaderAssetPageNumberProvider.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Counts how often its size is asked for, which tells one numbering pass from several. The size
// stays writable so that a test can change it without the provider hearing of it.
struct Item : LXReaderAssetPageable {
  explicit Item(uint64_t pages) : pages(pages) {}
  uint64_t numberOfPages() const override {
    ++pageCountCalls;
    return pages;
  }
  uint64_t pages;
  mutable int pageCountCalls = 0;
};

class Items : public LXReaderAssetPageNumberProviderDataSource, public LXReaderAssetPageNumberProviderDelegate {
 public:
  explicit Items(std::vector<uint64_t> counts) {
    for (uint64_t n : counts) items.push_back(std::make_shared<Item>(n));
  }
  uint64_t numberOfPageablesInPageNumberProvider(LXReaderAssetPageNumberProvider&) override {
    ++countCalls;
    return items.size();
  }
  Ref<LXReaderAssetPageable> pageableAtIndex(LXReaderAssetPageNumberProvider&, uint64_t index) override {
    return items.at(index);
  }
  void pageNumberProviderWillReloadData(LXReaderAssetPageNumberProvider&) override { log.push_back("will"); }
  void pageNumberProviderDidReloadData(LXReaderAssetPageNumberProvider& provider) override {
    // Queries the provider from inside the callback, so the item count has to be available before
    // the reload returns.
    log.push_back("did " + std::to_string(provider.numberOfPageables()));
  }

  std::vector<Ref<Item>> items;
  int countCalls = 0;
  std::vector<std::string> log;
};

using Range = LXReaderAssetPageNumberProvider::PageRange;

TEST(LXReaderAssetPageNumberProviderTest, NumbersItemsOfThreeNoneAndFivePages) {
  auto items = std::make_shared<Items>(std::vector<uint64_t>{3, 0, 5});
  LXReaderAssetPageNumberProvider provider;
  provider.setDataSource(items);
  provider.setDelegate(items);
  EXPECT_EQ(provider.numberOfPages(), 8u);
  EXPECT_EQ(items->log, (std::vector<std::string>{"will", "did 3"}));
  // Each range starts where the one before it ends: 0, then 0 + 3 = 3, then 3 + 0 = 3. The empty
  // item keeps its slot with length 0 and shares its start with the item after it.
  EXPECT_EQ(provider.pageableIndexes(), (std::vector<Range>{{0, 3}, {3, 0}, {3, 5}}));
  EXPECT_EQ(items->items[0]->lx_readerAssetPageable_pageNumber(), 0u);
  EXPECT_EQ(items->items[1]->lx_readerAssetPageable_pageNumber(), 3u);
  EXPECT_EQ(items->items[2]->lx_readerAssetPageable_pageNumber(), 3u);
  EXPECT_EQ(provider.pageRangeForPageable(*items->items[2]), (Range{3, 5}));

  struct Case {
    // Page 3 is the start of both item 1 and item 2 and has to go to item 2, the one with pages.
    // Page 8 is one past the end.
    uint64_t pageNumber;
    int item;  // -1: none
  } cases[] = {{0, 0}, {2, 0}, {3, 2}, {7, 2}, {8, -1}, {~0ull, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pageNumber);
    Ref<LXReaderAssetPageable> found = provider.pageableForPageNumber(c.pageNumber);
    if (c.item < 0) {
      EXPECT_EQ(found, nullptr);
    } else {
      EXPECT_EQ(found, items->items[c.item]);
    }
  }
}

TEST(LXReaderAssetPageNumberProviderTest, StaleNumberingReloadsOnceAndOnlyForPageQueries) {
  auto items = std::make_shared<Items>(std::vector<uint64_t>{2, 2});
  LXReaderAssetPageNumberProvider provider;
  provider.setDataSource(items);
  provider.setDelegate(items);
  EXPECT_EQ(provider.numberOfPageables(), 2u);
  EXPECT_TRUE(items->log.empty());  // straight to the data source
  EXPECT_EQ(provider.numberOfPages(), 4u);
  EXPECT_EQ(provider.numberOfPages(), 4u);
  EXPECT_EQ(items->log, (std::vector<std::string>{"will", "did 2"}));

  // Asking for the item count leaves the log at two entries even when the numbering is stale; the
  // page total, now 2 + 5 = 7, brings the second will and did.
  items->items[1]->pages = 5;
  provider.setNeedsReload();
  EXPECT_EQ(provider.numberOfPageables(), 2u);
  EXPECT_EQ(items->log.size(), 2u);
  EXPECT_EQ(provider.numberOfPages(), 7u);
  EXPECT_EQ(provider.pageNumberForPageable(*items->items[1]), 2u);
  EXPECT_EQ(items->log.size(), 4u);
}

TEST(LXReaderAssetPageNumberProviderTest, ItemsNeverNumberedAndEmptyRuns) {
  Item loose(4);
  EXPECT_EQ(loose.lx_readerAssetPageable_pageNumber(), LXReaderAssetPageable::kNoPageNumber);

  auto none = std::make_shared<Items>(std::vector<uint64_t>{});
  LXReaderAssetPageNumberProvider provider;
  EXPECT_EQ(provider.numberOfPages(), 0u);  // no data source: nothing, not stale
  provider.setDataSource(none);
  EXPECT_EQ(provider.numberOfPages(), 0u);
  EXPECT_EQ(provider.pageableForPageNumber(0), nullptr);

  auto empties = std::make_shared<Items>(std::vector<uint64_t>{0, 0, 0});
  provider.setDataSource(empties);
  EXPECT_EQ(provider.numberOfPages(), 0u);
  EXPECT_EQ(provider.pageableForPageNumber(0), nullptr);
}

TEST(LXReaderAssetPageNumberProviderTest, ManyItemsAreNumberedOnceAndFoundByHalving) {
  std::vector<uint64_t> counts(100'000, 1);
  // One empty item in the middle leaves 99,999 pages and shifts what follows by one: page 50,000
  // belongs to item 50,001.
  counts[50'000] = 0;
  auto items = std::make_shared<Items>(counts);
  LXReaderAssetPageNumberProvider provider;
  provider.setDataSource(items);
  EXPECT_EQ(provider.numberOfPages(), 99'999u);
  EXPECT_EQ(provider.pageableForPageNumber(50'000), items->items[50'001]);
  EXPECT_EQ(provider.pageableForPageNumber(99'998), items->items[99'999]);
  EXPECT_EQ(items->countCalls, 1);
  EXPECT_EQ(items->items[7]->pageCountCalls, 1);
}

}  // namespace
