/*
 * Exercises a cache bounded by object count and by total cost, covering eviction order, removal,
 * reentrant destructors and concurrent use. Lookups return shared pointers and also refresh an
 * entry's place in the eviction order, so the checks themselves influence what is evicted next.
 */
#include "platform/foundation/NSCache.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace {

struct Item {
  int id;
};

using Cache = NSCache<std::string, Item>;

// Joins the candidates that are present, in the order given. Each hit counts as a use, so the last
// one found becomes the most recently used.
std::string keys(Cache& cache, const std::vector<std::string>& candidates) {
  std::string present;
  for (const auto& k : candidates) {
    if (cache.objectForKey(k)) present += k;
  }
  return present;
}

TEST(NSCache, CountLimitEvictsTheLeastRecentlyUsed) {
  Cache cache;
  cache.setCountLimit(2);
  cache.setObject(std::make_shared<Item>(Item{1}), "a");
  cache.setObject(std::make_shared<Item>(Item{2}), "b");
  ASSERT_TRUE(cache.objectForKey("a"));  // "b" is now the oldest
  cache.setObject(std::make_shared<Item>(Item{3}), "c");
  EXPECT_EQ(cache.count(), 2u);
  EXPECT_FALSE(cache.objectForKey("b"));
  // Looking up "a" and then "c" leaves "c" the most recently used, which is why it survives the
  // limit of 1 below.
  EXPECT_EQ(cache.objectForKey("a")->id, 1);
  EXPECT_EQ(cache.objectForKey("c")->id, 3);

  cache.setCountLimit(1);  // lowering a limit evicts at once
  EXPECT_EQ(keys(cache, {"a", "b", "c"}), "c");
}

TEST(NSCache, CostLimitEvictsUntilTheTotalFits) {
  Cache cache;
  cache.setTotalCostLimit(10);
  cache.setObject(std::make_shared<Item>(Item{1}), "a", 4);
  cache.setObject(std::make_shared<Item>(Item{2}), "b", 4);
  cache.setObject(std::make_shared<Item>(Item{3}), "c", 4);
  // Three costs of 4 make 12, over the limit of 10, so the oldest entry goes and 8 remains.
  EXPECT_EQ(keys(cache, {"a", "b", "c"}), "bc");
  EXPECT_EQ(cache.totalCost(), 8u);

  cache.setObject(std::make_shared<Item>(Item{4}), "b", 1);  // replacing takes the new cost
  EXPECT_EQ(cache.totalCost(), 5u);
  cache.setObject(std::make_shared<Item>(Item{5}), "big", 50);
  EXPECT_EQ(keys(cache, {"a", "b", "c", "big"}), "big") << "an object over the limit alone is kept until the next store";
  cache.setObject(std::make_shared<Item>(Item{6}), "d", 1);
  EXPECT_EQ(keys(cache, {"big", "d"}), "d");
}

TEST(NSCache, RemovalNullStoresAndName) {
  Cache cache;
  cache.setName("ZKResourceBundleCache");
  EXPECT_EQ(cache.name(), "ZKResourceBundleCache");
  cache.setObject(std::make_shared<Item>(Item{1}), "a", 3);
  cache.setObject(std::make_shared<Item>(Item{2}), "b", 3);
  // Storing null removes the entry already under that key.
  cache.setObject(nullptr, "a");
  EXPECT_EQ(keys(cache, {"a", "b"}), "b");
  cache.removeObjectForKey("b");
  EXPECT_EQ(cache.count(), 0u);
  cache.setObject(std::make_shared<Item>(Item{3}), "c", 3);
  cache.removeAllObjects();
  EXPECT_EQ(cache.count(), 0u);
  EXPECT_EQ(cache.totalCost(), 0u);
}

// An evicted object's destructor may reach the cache again.
struct Reentrant {
  NSCache<int, Reentrant>* cache;
  // If the cache destroyed an object while holding a non-recursive lock, this call would deadlock.
  // Key 99 is never stored, so the call changes nothing.
  ~Reentrant() { cache->removeObjectForKey(99); }
};

TEST(NSCache, EvictedObjectsAreReleasedOutsideTheLock) {
  NSCache<int, Reentrant> cache;
  cache.setCountLimit(1);
  cache.setObject(std::make_shared<Reentrant>(Reentrant{&cache}), 1);
  cache.setObject(std::make_shared<Reentrant>(Reentrant{&cache}), 2);
  // Emptying the cache here means no stored object is destroyed during the cache's own
  // destruction, when calling back would be invalid.
  cache.removeAllObjects();
  EXPECT_EQ(cache.count(), 0u);
}

TEST(NSCache, ConcurrentUseKeepsTheLimits) {
  NSCache<int, Item> cache;
  cache.setCountLimit(8);
  cache.setTotalCostLimit(100);
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        // 7 and 32 share no factor, so each thread visits all 32 keys. With room for 8, the
        // threads keep evicting each other's entries.
        int key = (i * 7 + t) % 32;
        if (auto item = cache.objectForKey(key)) {
          EXPECT_EQ(item->id, key);
        }
        cache.setObject(std::make_shared<Item>(Item{key}), key, key % 10);
        if (i % 97 == 0) cache.removeObjectForKey(key);
      }
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_LE(cache.count(), 8u);
  EXPECT_LE(cache.totalCost(), 100u);
}

}  // namespace
