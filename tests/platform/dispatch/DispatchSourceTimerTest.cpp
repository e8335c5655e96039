/*
 * Drives a dispatch timer on a hand-advanced clock and checks when its event handler runs, how
 * often, and how many fires it reports. Each firing test sets a schedule, resumes the timer,
 * advances the clock and then waits on a semaphore that the handler signals. The handler runs on a
 * dispatch queue, so counts cross over in atomics and are read after that wait.
 */
#include "platform/dispatch/DispatchSourceTimer.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/dispatch/ManualClock.h"

namespace {

// Real seconds, used up only when an expected signal fails to come.
constexpr double kTimerPatience = 10.0;

TEST(DispatchSourceTimerTest, RepeatingTimerFiresOncePerInterval) {
  ScopedManualClock time;
  auto queue = DispatchQueue::createSerial("test.source-timer");
  auto timer = DispatchSourceTimer::create(queue);
  DispatchSemaphore fired, cancelled;
  std::atomic<int> count{0};
  timer->setTimer(30, 30);
  timer->setEventHandler([&] {
    ++count;
    fired.signal();
  });
  timer->setCancelHandler([&] { cancelled.signal(); });
  time.advance(60);
  EXPECT_FALSE(fired.wait(0.05)) << "a new timer is suspended";
  // Schedules afresh from the present time, because the 60 just advanced already lies past the
  // first schedule's due times.
  timer->setTimer(30, 30);
  timer->resume();
  for (int i = 0; i < 4; ++i) {
    EXPECT_FALSE(fired.wait(0.01));
    time.advance(30);
    // Waiting here before the next advance keeps fires apart; two advances in a row could merge
    // and leave the count below 4.
    ASSERT_TRUE(fired.wait(kTimerPatience)) << "fire " << i;
  }
  timer->cancel();
  ASSERT_TRUE(cancelled.wait(kTimerPatience));
  time.advance(300);
  // The queue is serial, so this empty block returns only after any handler call queued earlier
  // has been counted.
  queue->sync([] {});
  EXPECT_EQ(count.load(), 4);
  EXPECT_TRUE(timer->isCancelled());
}

TEST(DispatchSourceTimerTest, FiresMissedTogetherAreMergedIntoOneHandlerCall) {
  ScopedManualClock time;
  auto queue = DispatchQueue::createSerial("test.source-merge");
  auto timer = DispatchSourceTimer::create(queue);
  DispatchSemaphore fired;
  std::atomic<uint64_t> merged{0};
  timer->setTimer(10, 10);
  timer->setEventHandler([&] {
    merged = timer->pendingFires();
    fired.signal();
  });
  timer->resume();
  // Passes the due times 10, 20 and 30, hence three fires in one call.
  time.advance(35);
  ASSERT_TRUE(fired.wait(kTimerPatience));
  EXPECT_EQ(merged.load(), 3u);
  timer->cancel();
}

TEST(DispatchSourceTimerTest, OneShotTimerFiresOnce) {
  ScopedManualClock time;
  auto timer = DispatchSourceTimer::create(DispatchQueue::global());
  DispatchSemaphore fired;
  // An interval of 0 means no repeat.
  timer->setTimer(5, 0);
  timer->setEventHandler([&] { fired.signal(); });
  timer->resume();
  time.advance(5);
  ASSERT_TRUE(fired.wait(kTimerPatience));
  time.advance(50);
  EXPECT_FALSE(fired.wait(0.05));
  timer->cancel();
}

TEST(DispatchSourceTimerTest, SuspendedTimerHoldsItsFiresUntilResumed) {
  ScopedManualClock time;
  auto queue = DispatchQueue::createSerial("test.source-suspend");
  auto timer = DispatchSourceTimer::create(queue);
  DispatchSemaphore fired;
  std::atomic<uint64_t> lastFires{0};
  timer->setTimer(1, 1);
  timer->setEventHandler([&] {
    lastFires = timer->pendingFires();
    fired.signal();
  });
  timer->resume();
  time.advance(1);
  ASSERT_TRUE(fired.wait(kTimerPatience));
  timer->suspend();
  // Passes two more due times; the fire already delivered is not counted again, so 2 and not 3.
  time.advance(2);
  EXPECT_FALSE(fired.wait(0.05));
  timer->resume();
  ASSERT_TRUE(fired.wait(kTimerPatience));
  EXPECT_EQ(lastFires.load(), 2u) << "the fires missed while suspended arrive as one";
  timer->cancel();
}

TEST(DispatchSourceTimerTest, CancelReleasesTheHandlers) {
  auto held = std::make_shared<int>(7);
  std::weak_ptr<int> watch = held;
  auto timer = DispatchSourceTimer::create(DispatchQueue::global());
  timer->setEventHandler([held] {});
  held.reset();
  EXPECT_FALSE(watch.expired());
  timer->cancel();
  // Checked with no wait, so cancel must drop the handler before it returns, even on a timer that
  // was never resumed.
  EXPECT_TRUE(watch.expired());
}

}  // namespace
