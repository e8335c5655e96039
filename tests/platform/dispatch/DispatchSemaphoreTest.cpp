/*
 * Checks counting, timeouts, waking another thread and use as a limit on parallel blocks.
 */
#include "platform/dispatch/DispatchSemaphore.h"

#include <gtest/gtest.h>

#include <thread>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/ManualClock.h"

namespace {

TEST(DispatchSemaphoreTest, CountsSignalsAndWaits) {
  DispatchSemaphore semaphore(2);
  ASSERT_TRUE(semaphore.wait(0));
  ASSERT_TRUE(semaphore.wait(0));
  // The count went from 2 to 0, so this fails without taking anything; the signal below raises it
  // to 1 for the last wait.
  EXPECT_FALSE(semaphore.wait(0));
  EXPECT_FALSE(semaphore.signal());  // nobody was waiting
  ASSERT_TRUE(semaphore.wait(0));
}

TEST(DispatchSemaphoreTest, TimeoutIsRealTimeEvenUnderAManualClock) {
  // A caller waiting in 100 ms slices must get control back although the clock stands still.
  ScopedManualClock time;
  DispatchSemaphore semaphore;
  EXPECT_FALSE(semaphore.wait(0.1));
}

TEST(DispatchSemaphoreTest, WakesAWaiterOnAnotherThread) {
  DispatchSemaphore ready, go;
  bool woke = false;
  std::thread waiter([&] {
    ready.signal();
    woke = go.wait(10.0);
  });
  ASSERT_TRUE(ready.wait(10.0));
  // Works whether or not the waiter has reached its wait yet, since an early signal stays counted.
  go.signal();
  waiter.join();
  EXPECT_TRUE(woke);
}

TEST(DispatchSemaphoreTest, LimitsHowManyBlocksRunAtOnce) {
  DispatchSemaphore slots(2);
  std::atomic<int> inside{0}, most{0};
  DispatchQueue::global()->apply(40, [&](size_t) {
    slots.wait();
    int now = ++inside;
    int seen = most.load();
    // Raises the recorded maximum to now; a failed exchange reloads seen, so the loop ends once
    // another block has stored as much.
    while (now > seen && !most.compare_exchange_weak(seen, now)) {
    }
    std::this_thread::yield();
    // Leaves the count before freeing the slot, or the next block could push it to 3.
    --inside;
    slots.signal();
  });
  EXPECT_LE(most.load(), 2);
  EXPECT_GE(most.load(), 1);
}

}  // namespace
