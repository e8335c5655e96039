/*
 * Checks storage in which each thread keeps its own reference-counted objects under a key's
 * address, with a deleter run when an object is replaced, cleared or left behind at thread exit.
 * Most tests work inside a short-lived std::thread, so each starts with a table that no other test
 * has filled and ends through the exit path. The deleters report into one shared counter, which a
 * test resets before it counts.
 */
#include "engine/base/ThreadLocalStorage.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/base/Logger.h"

using namespace veltrix::utility;

namespace {

// Atomic because deleters of several ending threads can run at the same moment.
std::atomic<int> deleted{0};

void count_deletion(void* value) {
  delete static_cast<int*>(value);
  ++deleted;
}

IntrusivePtr<ThreadLocalHolder> holder(int value) {
  // Callers pass .get() of this temporary, whose own reference ends with the statement, so the
  // storage has to keep a reference itself for later lookups to succeed.
  return make_intrusive<ThreadLocalHolder>(new int(value), count_deletion);
}

int value_of(const void* key) {
  IntrusivePtr<RefCountedObject> found = ThreadLocalStorage::get(key);
  return found ? *static_cast<int*>(static_cast<ThreadLocalHolder*>(found.get())->value()) : -1;
}

ThreadLocalSlot slot_a, slot_b;

}  // namespace

TEST(ThreadLocalStorageTest, EachThreadSeesOnlyItsOwnObjects) {
  std::thread([] { ThreadLocalStorage::set(slot_a.key(), holder(1).get()); }).join();
  EXPECT_EQ(value_of(slot_a.key()), -1);
  std::thread([] {
    ThreadLocalStorage::set(slot_a.key(), holder(2).get());
    ThreadLocalStorage::set(slot_b.key(), holder(3).get());
    EXPECT_EQ(value_of(slot_a.key()), 2);
    EXPECT_EQ(value_of(slot_b.key()), 3);
  }).join();
}

TEST(ThreadLocalStorageTest, StoringAgainReleasesTheObjectBefore) {
  std::thread([] {
    deleted = 0;
    ThreadLocalStorage::set(slot_a.key(), holder(1).get());
    ThreadLocalStorage::set(slot_a.key(), holder(2).get());
    // Only the holder of 1 is gone: the second store dropped it, while 2 is still in the table.
    EXPECT_EQ(deleted, 1);
    EXPECT_EQ(value_of(slot_a.key()), 2);
    ThreadLocalStorage::set(slot_a.key(), nullptr);
    EXPECT_EQ(deleted, 2);
    EXPECT_EQ(value_of(slot_a.key()), -1);
    ThreadLocalStorage::set(slot_a.key(), holder(3).get());
    EXPECT_EQ(value_of(slot_a.key()), 3);
    EXPECT_EQ(ThreadLocalStorage::live_count(), 1u);
  }).join();
}

TEST(ThreadLocalStorageTest, AnObjectFetchedByItsThreadOutlivesTheEntry) {
  std::thread([] {
    deleted = 0;
    ThreadLocalStorage::set(slot_a.key(), holder(5).get());
    IntrusivePtr<RefCountedObject> kept = ThreadLocalStorage::get(slot_a.key());
    ThreadLocalStorage::set(slot_a.key(), nullptr);
    EXPECT_EQ(deleted, 0);
    kept.reset();
    EXPECT_EQ(deleted, 1);
  }).join();
}

TEST(ThreadLocalStorageTest, TheTableDoublesWhenItWouldBeThreeQuartersFull) {
  std::thread([] {
    // Only the addresses matter, as keys. Eleven entries stay below 12, three quarters of 16
    // buckets; the twelfth reaches it and doubles the table, after which every old entry must
    // still be found.
    static int keys[12];
    for (int i = 0; i < 11; ++i) ThreadLocalStorage::set(&keys[i], holder(i).get());
    EXPECT_EQ(ThreadLocalStorage::bucket_count(), 16u);
    ThreadLocalStorage::set(&keys[11], holder(11).get());
    EXPECT_EQ(ThreadLocalStorage::bucket_count(), 32u);
    for (int i = 0; i < 12; ++i) EXPECT_EQ(value_of(&keys[i]), i);
  }).join();
}

TEST(ThreadLocalStorageTest, EveryDeleterRunsOnceWhenTheThreadEnds) {
  deleted = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([] {
      static int keys[40];
      for (int& key : keys) ThreadLocalStorage::set(&key, holder(7).get());
    });
  for (auto& thread : threads) thread.join();
  // Four threads share the same 40 key addresses but store separately: 4 × 40 = 160. The joins
  // come first, because exit cleanup has to finish before the count is read.
  EXPECT_EQ(deleted, 160);
}

TEST(ThreadLocalStorageTest, ADeleterMayLogWhileItsThreadEnds) {
  // Static so that the lambdas can set it without capturing anything.
  static bool logged;
  logged = false;
  std::thread([] {
    ThreadLocalSlot* slot = &slot_b;
    thread_local_value<int>(
        slot->key(), [] { return new int(1); },
        [](void* value) {
          delete static_cast<int*>(value);
          Logger::default_logger()->log(4, "%s", "ThreadLocalStorageTest: deleter at thread exit");
          logged = true;
        });
  }).join();
  EXPECT_TRUE(logged);
}

TEST(ThreadLocalStorageTest, GetOrCreateMakesOneValuePerThread) {
  static ThreadLocalSlot slot;
  int* mine = thread_local_instance<int>(slot, 4);
  // The value exists already, so the argument 9 is ignored and 4 stays.
  EXPECT_EQ(thread_local_instance<int>(slot, 9), mine);
  EXPECT_EQ(*mine, 4);
  int* theirs = nullptr;
  std::thread([&] { theirs = thread_local_instance<int>(slot, 5); }).join();
  // The pointer is only compared, since the thread that owned the value has ended.
  EXPECT_NE(theirs, nullptr);
  EXPECT_NE(theirs, mine);
}

TEST(ThreadLocalStorageDeathTest, ANullKeyIsFatal) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(ThreadLocalStorage::get(nullptr), ">>> stack backtrace");
  EXPECT_DEATH(ThreadLocalStorage::set(nullptr, nullptr), ">>> stack backtrace");
}
