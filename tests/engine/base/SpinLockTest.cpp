/*
 * Checks that the lock excludes other threads under contention, and that try_lock() fails while it
 * is held.
 */
#include "engine/base/SpinLock.h"

#include <gtest/gtest.h>

#include <mutex>
#include <thread>
#include <vector>

using veltrix::utility::SpinLock;

TEST(SpinLockTest, ExcludesOtherThreads) {
  SpinLock lock;
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        std::lock_guard<SpinLock> guard(lock);
        // A plain long: overlapping increments could lose updates and leave the sum below 80000.
        ++counter;
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, 80000);
}

TEST(SpinLockTest, TryLockFailsWhileHeld) {
  SpinLock lock;
  lock.lock();
  EXPECT_FALSE(lock.try_lock());
  lock.unlock();
  EXPECT_TRUE(lock.try_lock());
  lock.unlock();
}
