/*
 * Pins down how the cache evicts, expires and cleans its entries by moving a manual clock and
 * checking which keys can still be read. A test stores values with lifetimes in seconds, advances
 * the clock, then asks through objectForKey or count. The timer tests pump the main run loop after
 * moving the clock, so that a clean which has come due runs before the count is read.
 */
#include "app/LXAPICache.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/CompilerWorkarounds.h"
#include "platform/foundation/NSNotificationCenter.h"

namespace {

class LXAPICacheTest : public ::testing::Test {
 protected:
  ScopedManualClock clock;
};

QOR_BEGIN_IGNORING_GCC_BUG_105651
TEST_F(LXAPICacheTest, The51stEntryDropsTheOneThatExpiresFirst) {
  auto cache = LXAPICache::init();
  EXPECT_EQ(cache->capacity(), 50u);
  // Lifetimes run backwards with the index, so entry 49 (10 s) expires first.
  for (int i = 0; i < 50; ++i) cache->setObject(Value(i), "k" + std::to_string(i), 500.0 - i * 10);
  // Entry i lives 500 - 10i seconds, so k0 has 500, k48 has 20 and k49 has 10. The full cache
  // drops k49 although it was stored last, which rules out eviction in order of storing.
  cache->setObject(Value("new"), "k50", 1000);
  EXPECT_EQ(cache->count(), 50u);
  EXPECT_FALSE(cache->objectForKey("k49"));
  EXPECT_TRUE(cache->objectForKey("k0"));
  EXPECT_TRUE(cache->objectForKey("k48"));
  EXPECT_EQ(*cache->objectForKey("k50"), Value("new"));
}
QOR_END_IGNORING_GCC_BUG_105651

TEST_F(LXAPICacheTest, StoringUnderAKnownKeyReplacesWithoutEvicting) {
  auto cache = LXAPICache::initWithCapacity(3);
  cache->setObject(Value(1), "a", 10);
  cache->setObject(Value(2), "b", 20);
  cache->setObject(Value(3), "c", 30);
  // "a" is already held, so nothing leaves the full cache; its lifetime moves from 10 to 40
  // seconds, which makes "b" with 20 the first to expire.
  cache->setObject(Value(4), "a", 40);
  EXPECT_EQ(cache->count(), 3u);
  EXPECT_EQ(*cache->objectForKey("a"), Value(4));
  EXPECT_TRUE(cache->objectForKey("b"));
  EXPECT_TRUE(cache->objectForKey("c"));
  // "b" now expires first and goes when a fourth key arrives.
  cache->setObject(Value(5), "d", 50);
  EXPECT_FALSE(cache->objectForKey("b"));
}

TEST_F(LXAPICacheTest, ALifetimeEndsAfterItsLastSecondButExpiredDataStaysReadable) {
  auto cache = LXAPICache::init();
  cache->setObject(Value("profile"), "works/1", 300);
  clock.advance(300);
  EXPECT_EQ(*cache->objectForKey("works/1"), Value("profile"));
  clock.advance(0.001);
  EXPECT_FALSE(cache->objectForKey("works/1"));
  EXPECT_EQ(*cache->objectForKey("works/1", true), Value("profile"));
  EXPECT_EQ(cache->count(), 1u);
}

TEST_F(LXAPICacheTest, ACleanRemovesWhatExpiresNowAndKeepsWhatExpiresLater) {
  auto cache = LXAPICache::init();
  cache->setObject(Value(1), "300", 300);
  cache->setObject(Value(2), "301", 301);
  cache->setObject(Value(3), "299", 299);
  // A clean is stricter than a read: at exactly 300 the test above still reads its entry, while
  // here the entry of 300 goes together with that of 299. Passing true to the lookups shows that
  // they are removed and not merely expired.
  clock.advance(300);
  cache->clean();
  EXPECT_FALSE(cache->objectForKey("300", true));
  EXPECT_FALSE(cache->objectForKey("299", true));
  EXPECT_EQ(*cache->objectForKey("301"), Value(2));
}

TEST_F(LXAPICacheTest, AnEntryWithoutLifetimeRenewsOnEachReadAndGoesAtTheNextClean) {
  auto cache = LXAPICache::initWithCapacity(2);
  cache->setObject(Value("old"), "old");
  cache->setObject(Value("read"), "read");
  clock.advance(5);
  EXPECT_EQ(*cache->objectForKey("old"), Value("old"));
  // "read" was used before "old" now, so it expires first and makes room.
  cache->setObject(Value("third"), "third", 60);
  EXPECT_FALSE(cache->objectForKey("read"));
  EXPECT_TRUE(cache->objectForKey("old"));
  clock.advance(1000);
  EXPECT_TRUE(cache->objectForKey("old")) << "reading renews it however long it waited";
  // The read just above renewed "old" to this very moment, and a clean takes what expires now.
  // "third" with its 60 seconds ended long ago, hence a count of 0.
  cache->clean();
  EXPECT_FALSE(cache->objectForKey("old"));
  EXPECT_EQ(cache->count(), 0u);
}

TEST_F(LXAPICacheTest, AMemoryWarningEmptiesTheCache) {
  auto cache = LXAPICache::init();
  cache->setObject(Value(1), "a", 100);
  cache->setObject(Value(2), "b");
  NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidReceiveMemoryWarningNotification);
  EXPECT_EQ(cache->count(), 0u);
  EXPECT_FALSE(cache->objectForKey("b"));
}

TEST_F(LXAPICacheTest, TheTimerCleansEvery180SecondsOnTheMainRunLoop) {
  auto cache = LXAPICache::init();
  EXPECT_EQ(cache->autoCleanInterval(), 180);
  cache->setObject(Value(1), "short", 100);
  cache->setObject(Value(2), "long", 200);
  clock.advance(179);
  pumpMainUntilIdle();
  EXPECT_EQ(cache->count(), 2u);
  clock.advance(1);
  pumpMainUntilIdle();
  EXPECT_EQ(cache->count(), 1u);
  clock.advance(180);
  pumpMainUntilIdle();
  EXPECT_EQ(cache->count(), 0u);
}

TEST_F(LXAPICacheTest, ANewCleanIntervalRestartsTheTimer) {
  auto cache = LXAPICache::init();
  cache->setAutoCleanInterval(10);
  cache->setObject(Value(1), "a", 5);
  clock.advance(10);
  pumpMainUntilIdle();
  EXPECT_EQ(cache->count(), 0u);
}

TEST_F(LXAPICacheTest, AnEndedCacheStopsListening) {
  {
    auto cache = LXAPICache::init();
    cache->setObject(Value(1), "a", 5);
  }
  // The test's only reference went with the block. Neither this posting nor a timer may reach the
  // ended cache; getting through without a crash is the whole check.
  NSNotificationCenter::defaultCenter()->postNotificationName(UIApplicationDidReceiveMemoryWarningNotification);
  clock.advance(200);
  pumpMainUntilIdle();
}

TEST_F(LXAPICacheTest, OneHundredThousandKeysStayCheapInALargeCache) {
  auto cache = LXAPICache::initWithCapacity(100'000);
  for (int i = 0; i < 100'000; ++i) cache->setObject(Value(i), "key" + std::to_string(i), 100'000.0 - i);
  EXPECT_EQ(cache->count(), 100'000u);
  for (int i = 0; i < 1000; ++i) cache->setObject(Value(i), "more" + std::to_string(i), 1e6);
  EXPECT_EQ(cache->count(), 100'000u);
  EXPECT_FALSE(cache->objectForKey("key99999"));
  EXPECT_TRUE(cache->objectForKey("key0"));
  clock.advance(50'000);
  cache->clean();
  // Key i lives 100,000 - i seconds, so past 50,000 only key0 to key49999 remain; key50000 expires
  // now and goes. With the 1,000 long-lived keys that makes 51,000.
  EXPECT_EQ(cache->count(), 51'000u);
}

TEST_F(LXAPICacheTest, OneHundredThousandKeysThroughADefaultCacheKeepFifty) {
  auto cache = LXAPICache::init();
  // All entries expire at the same moment on a clock that stands still, so the order of storing
  // decides: key99950 to key99999 stay and key99949 is the newest one gone.
  for (int i = 0; i < 100'000; ++i) cache->setObject(Value(i), "key" + std::to_string(i), 60);
  EXPECT_EQ(cache->count(), 50u);
  EXPECT_TRUE(cache->objectForKey("key99999"));
  EXPECT_FALSE(cache->objectForKey("key99949"));
}

QOR_BEGIN_IGNORING_GCC_BUG_105651
TEST_F(LXAPICacheTest, ThreadsShareOneCache) {
  auto cache = LXAPICache::init();
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([cache, t] {
      for (int i = 0; i < 2000; ++i) {
        std::string key = "k" + std::to_string((i * 7 + t) % 80);
        cache->setObject(Value(i), key, i % 3 == 0 ? 0.0 : 30.0);
        cache->objectForKey(key);
        if (i % 50 == 0) cache->clean();
        if (i % 17 == 0) cache->removeObjectForKey(key);
      }
    });
  }
  for (auto& thread : threads) thread.join();
  // Which keys survive depends on how the threads interleave, so the capacity is the one bound to
  // check.
  EXPECT_LE(cache->count(), 50u);
}
QOR_END_IGNORING_GCC_BUG_105651

TEST(LXAPICacheNullTest, IsOneSharedMarker) {
  EXPECT_EQ(LXAPICacheNull::null(), LXAPICacheNull::null());
  EXPECT_NE(LXAPICacheNull::null(), nullptr);
}

}  // namespace
