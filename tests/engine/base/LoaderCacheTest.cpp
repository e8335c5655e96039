#include "engine/base/LoaderCache.h"

#include "engine/base/IntrusivePtr.h"
#include "engine/base/RefCountedObject.h"

#include <gtest/gtest.h>

#include <atomic>
#include <set>
#include <thread>
#include <vector>

using veltrix::utility::GlyphPair;
using veltrix::utility::LoaderCache;

namespace {

// A cache whose loader doubles the key and counts its calls.
struct CountingCache {
  int calls = 0;
  LoaderCache<uint32_t, int64_t> cache{[this](uint32_t key) {
    ++calls;
    return int64_t(key) * 2;
  }};
};

// `count` keys other than `key` whose first probe hits `slot`.
std::vector<uint32_t> keysFirstProbing(size_t slot, size_t count, uint32_t besides) {
  std::vector<uint32_t> keys;
  for (uint32_t k = 1; keys.size() < count; ++k) {
    if (k != besides && LoaderCache<uint32_t, int64_t>::probe_slot(k, 0) == slot) keys.push_back(k);
  }
  return keys;
}

TEST(LoaderCacheTest, HashAndProbeSequenceOfKeyZero) {
  EXPECT_EQ((LoaderCache<uint32_t, int64_t>::hash(0)), 0xB2B24F688DC4164Dull);
  EXPECT_EQ((LoaderCache<uint32_t, int64_t>::probe_slot(0, 0)), 77u);
  EXPECT_EQ((LoaderCache<uint32_t, int64_t>::probe_slot(0, 1)), 161u);
}

TEST(LoaderCacheTest, PairKeysStepDifferentlyFromWordKeys) {
  using PairCache = LoaderCache<GlyphPair, double>;
  const uint64_t h = PairCache::hash({0, 0});
  EXPECT_EQ(h, (LoaderCache<uint32_t, int64_t>::hash(0)));  // second word 0 hashes like a one-word key
  EXPECT_EQ(PairCache::probe_slot({0, 0}, 1), size_t((h + h + 11) & 255));
  EXPECT_NE(PairCache::hash({1, 2}), PairCache::hash({2, 1}));
}

TEST(LoaderCacheTest, FirstLookupLoadsAndKeepsSecondHits) {
  CountingCache c;
  EXPECT_EQ(c.cache.lookup(0), 0);
  EXPECT_EQ(c.calls, 1);
  EXPECT_TRUE(c.cache.is_occupied(77));
  EXPECT_EQ(c.cache.use_count(77), 0);
  EXPECT_EQ(c.cache.lookup(0), 0);
  EXPECT_EQ(c.calls, 1);
  EXPECT_EQ(c.cache.use_count(77), 1);
}

TEST(LoaderCacheTest, UseCountSaturatesAt255) {
  CountingCache c;
  for (int i = 0; i < 300; ++i) c.cache.lookup(0);
  EXPECT_EQ(c.calls, 1);
  EXPECT_EQ(c.cache.use_count(77), 255);
}

TEST(LoaderCacheTest, NegativeAnswersAreCachedToo) {
  int calls = 0;
  LoaderCache<uint32_t, int64_t> cache([&](uint32_t) {
    ++calls;
    return int64_t{-1};
  });
  EXPECT_EQ(cache.lookup(0x4E2D), -1);
  EXPECT_EQ(cache.lookup(0x4E2D), -1);
  EXPECT_EQ(calls, 1);
}

TEST(LoaderCacheTest, HotProbedSlotsRefuseAKeyUntilAgeingFreesOne) {
  CountingCache c;
  const uint32_t key = 0;
  // Fill the four slots that key 0 probes with hot foreign keys.
  std::vector<uint32_t> blockers;
  for (unsigned probe = 0; probe < 4; ++probe) {
    const size_t slot = LoaderCache<uint32_t, int64_t>::probe_slot(key, probe);
    const uint32_t blocker = keysFirstProbing(slot, 1, key).front();
    blockers.push_back(blocker);
    for (int i = 0; i < 9; ++i) c.cache.lookup(blocker);  // stored, then counted up to 8
    ASSERT_EQ(c.cache.key_at(slot), blocker);
  }
  c.calls = 0;
  int misses = 0;
  while (c.cache.key_at(LoaderCache<uint32_t, int64_t>::probe_slot(key, 0)) != key &&
         c.cache.key_at(LoaderCache<uint32_t, int64_t>::probe_slot(key, 1)) != key &&
         c.cache.key_at(LoaderCache<uint32_t, int64_t>::probe_slot(key, 2)) != key &&
         c.cache.key_at(LoaderCache<uint32_t, int64_t>::probe_slot(key, 3)) != key) {
    EXPECT_EQ(c.cache.lookup(key), 0);
    ++misses;
    ASSERT_LT(misses, 16) << "a probed slot never cooled down";
  }
  // Counters of 8 need four halvings before the first slot reaches 0 and is taken
  // on the fifth lookup; random ageing can only make that sooner.
  EXPECT_GE(misses, 1);
  EXPECT_LE(misses, 5);
  EXPECT_EQ(c.calls, misses);
  const int before = c.calls;
  c.cache.lookup(key);
  EXPECT_EQ(c.calls, before);
}

TEST(LoaderCacheTest, PassingAHotSlotHalvesItAndTwoSlotsPickedByTheShiftRegister) {
  // From state 1 the shift register (taps 0x80200003) picks slots 3 and then 2.
  CountingCache c;
  auto heat = [&](uint32_t key) {
    for (int i = 0; i < 9; ++i) c.cache.lookup(key);  // stored, then counted up to 8
  };
  const uint32_t inSlot3 = keysFirstProbing(3, 1, 0).front();
  const uint32_t inSlot2 = keysFirstProbing(2, 1, 0).front();
  heat(inSlot3);
  heat(inSlot2);
  uint32_t key = 1;
  while (LoaderCache<uint32_t, int64_t>::probe_slot(key, 0) < 4 ||
         c.cache.is_occupied(LoaderCache<uint32_t, int64_t>::probe_slot(key, 1))) {
    ++key;
  }
  const size_t slot = LoaderCache<uint32_t, int64_t>::probe_slot(key, 0);
  const uint32_t blocker = keysFirstProbing(slot, 1, key).front();
  heat(blocker);
  ASSERT_EQ(c.cache.use_count(slot), 8);
  ASSERT_EQ(c.cache.use_count(3), 8);
  ASSERT_EQ(c.cache.use_count(2), 8);
  c.cache.lookup(key);
  EXPECT_EQ(c.cache.use_count(slot), 4);
  EXPECT_EQ(c.cache.use_count(3), 4);
  EXPECT_EQ(c.cache.use_count(2), 4);
  EXPECT_EQ(c.cache.key_at(LoaderCache<uint32_t, int64_t>::probe_slot(key, 1)), key);
}

TEST(LoaderCacheTest, AFreeSlotLaterInTheSequenceBeatsAColdOneEarlier) {
  CountingCache c;
  const uint32_t key = 0;
  const size_t first = LoaderCache<uint32_t, int64_t>::probe_slot(key, 0);
  const size_t second = LoaderCache<uint32_t, int64_t>::probe_slot(key, 1);
  const uint32_t cold = keysFirstProbing(first, 1, key).front();
  c.cache.lookup(cold);  // stored with a use count of 0
  ASSERT_FALSE(c.cache.is_occupied(second));
  c.cache.lookup(key);
  EXPECT_EQ(c.cache.key_at(first), cold);
  EXPECT_EQ(c.cache.key_at(second), key);
}

TEST(LoaderCacheTest, EntriesNeverExceedTheSlotCount) {
  CountingCache c;
  for (uint32_t k = 0; k < 5000; ++k) EXPECT_EQ(c.cache.lookup(k), int64_t(k) * 2);
  std::set<uint32_t> kept;
  for (size_t slot = 0; slot < 256; ++slot) {
    if (c.cache.is_occupied(slot)) kept.insert(c.cache.key_at(slot));
  }
  EXPECT_LE(kept.size(), 256u);
  EXPECT_GT(kept.size(), 200u);
}

// Counts the objects alive, to see the cache's references come and go.
struct Counted : veltrix::utility::RefCountedObject {
  explicit Counted(int* alive) : alive(alive) { ++*alive; }
  ~Counted() override { --*alive; }
  int* alive;
};

TEST(LoaderCacheTest, CountedValuesAreHeldWhileKeptAndReleasedWithTheCache) {
  using veltrix::utility::IntrusivePtr;
  int alive = 0;
  {
    LoaderCache<uint32_t, IntrusivePtr<Counted>> cache(
        [&](uint32_t) { return veltrix::utility::make_intrusive<Counted>(&alive); });
    IntrusivePtr<Counted> first = cache.lookup(0);
    EXPECT_EQ(cache.lookup(0), first);  // the caller gets the kept object
    first.reset();
    EXPECT_EQ(alive, 1);  // held by the cache alone
    for (uint32_t k = 1; k < 1000; ++k) cache.lookup(k);
    EXPECT_LE(alive, 256);  // replaced entries were released
  }
  EXPECT_EQ(alive, 0);
}

// Threads missing at once load outside the lock; every caller still gets its
// key's value, and a key another thread kept meanwhile is not loaded again by
// a later lookup.
TEST(LoaderCacheTest, ManyThreadsLookingUpAtOnceGetTheirKeysValues) {
  std::atomic<int> calls{0};
  LoaderCache<uint32_t, int64_t> cache([&](uint32_t key) {
    calls.fetch_add(1, std::memory_order_relaxed);
    return int64_t(key) * 3;
  });
  std::atomic<int> wrong{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) {
        for (uint32_t k = 0; k < 600; ++k) {
          const uint32_t key = (k * 7 + uint32_t(t)) % 600;
          if (cache.lookup(key) != int64_t(key) * 3) wrong.fetch_add(1);
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_GE(calls.load(), 600);
  const int before = calls.load();
  for (size_t slot = 0; slot < LoaderCache<uint32_t, int64_t>::kSlotCount; ++slot) {
    if (!cache.is_occupied(slot)) continue;
    const uint32_t key = cache.key_at(slot);
    EXPECT_EQ(cache.lookup(key), int64_t(key) * 3);
  }
  EXPECT_EQ(calls.load(), before);  // every kept key is a hit
}

}  // namespace
