/*
 * Checks the run loop timer's schedule, validity and ownership of its block against a clock that
 * moves only when told to. Advancing the clock makes a timer due, but its block runs when the main
 * run loop is pumped, so the tests pair each advance with a pump before they look at the count.
 * Everything runs on the test's own thread, which is why plain ints serve as counters.
 */
#include "platform/dispatch/NSTimer.h"

#include <gtest/gtest.h>

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/dispatch/RunLoop.h"

namespace {

TEST(NSTimerTest, RepeatingTimerFiresExactlyOncePerIntervalAsTheClockAdvances) {
  ScopedManualClock time;
  int fires = 0;
  auto timer = NSTimer::create(60, true, [&](const Ref<NSTimer>&) { ++fires; });
  RunLoop::main()->addTimer(timer, kRunLoopDefaultMode);
  for (int i = 1; i <= 5; ++i) {
    // Stops just short of the interval and then completes it, so a fire on either wrong side of
    // the 60 mark shows up.
    time.advance(59.9);
    pumpMainUntilIdle();
    EXPECT_EQ(fires, i - 1);
    time.advance(0.1);
    pumpMainUntilIdle();
    EXPECT_EQ(fires, i);
  }
  timer->invalidate();
  time.advance(600);
  pumpMainUntilIdle();
  EXPECT_EQ(fires, 5);
  EXPECT_FALSE(timer->isValid());
}

TEST(NSTimerTest, RepeatingTimerThatMissedFiresFiresOnceAndKeepsItsRhythm) {
  ScopedManualClock time;
  double start = time.now();
  int fires = 0;
  auto timer = NSTimer::create(10, true, [&](const Ref<NSTimer>&) { ++fires; });
  RunLoop::main()->addTimer(timer);
  time.advance(35);
  pumpMainUntilIdle();
  EXPECT_EQ(fires, 1);
  // The due times 10, 20 and 30 were missed and gave one fire. The next date stays on the original
  // grid at 40; counting from the late fire would give 45.
  EXPECT_DOUBLE_EQ(timer->fireDate(), start + 40);
  timer->invalidate();
}

TEST(NSTimerTest, OneShotTimerFiresOnceThenInvalidatesItself) {
  ScopedManualClock time;
  int fires = 0;
  // No addTimer call follows, so scheduledTimer itself must put the timer on the loop.
  auto timer = NSTimer::scheduledTimer(1.5, false, [&](const Ref<NSTimer>&) { ++fires; });
  time.advance(1.5);
  pumpMainUntilIdle();
  time.advance(1.5);
  pumpMainUntilIdle();
  EXPECT_EQ(fires, 1);
  EXPECT_FALSE(timer->isValid());
}

TEST(NSTimerTest, TimerKeepsItsTargetAliveUntilInvalidated) {
  ScopedManualClock time;
  auto target = std::make_shared<int>(0);
  std::weak_ptr<int> watch = target;
  // Nobody but the run loop keeps the timer; the block alone keeps the target.
  Weak<NSTimer> timer = [&] {
    auto made = NSTimer::create(1, true, [target](const Ref<NSTimer>&) { ++*target; });
    RunLoop::main()->addTimer(made);
    return Weak<NSTimer>(made);
  }();
  target.reset();
  time.advance(1);
  pumpMainUntilIdle();
  ASSERT_FALSE(watch.expired());
  EXPECT_EQ(*watch.lock(), 1);
  ASSERT_FALSE(timer.expired());
  // The strong reference from lock() lasts until the end of this statement, so the timer can be
  // gone by the checks below.
  timer.lock()->invalidate();
  EXPECT_TRUE(watch.expired());
  EXPECT_TRUE(timer.expired());
}

TEST(NSTimerTest, InvalidateReleasesTheTarget) {
  ScopedManualClock time;
  auto target = std::make_shared<int>(0);
  std::weak_ptr<int> watch = target;
  auto timer = NSTimer::create(1, true, [target](const Ref<NSTimer>& self) {
    // Invalidates the timer from inside its own block at the third fire; the last two turns of the
    // loop below then find nothing to run.
    if (++*target == 3) self->invalidate();
  });
  RunLoop::main()->addTimer(timer);
  target.reset();
  for (int i = 0; i < 5; ++i) {
    time.advance(1);
    pumpMainUntilIdle();
  }
  EXPECT_TRUE(watch.expired());
  EXPECT_FALSE(timer->isValid());
}

TEST(NSTimerTest, FireRunsTheBlockWithoutMovingTheSchedule) {
  ScopedManualClock time;
  int fires = 0;
  auto timer = NSTimer::create(10, true, [&](const Ref<NSTimer>&) { ++fires; });
  double due = timer->fireDate();
  // The timer was never added to a loop and nothing is pumped, so the block has to run inside this
  // call.
  timer->fire();
  EXPECT_EQ(fires, 1);
  EXPECT_DOUBLE_EQ(timer->fireDate(), due);
  EXPECT_TRUE(timer->isValid());
  timer->invalidate();
}

TEST(NSTimerTest, ToleranceNeverMakesATimerEarly) {
  ScopedManualClock time;
  int fires = 0;
  auto timer = NSTimer::create(10, false, [&](const Ref<NSTimer>&) { ++fires; });
  // Tolerance may only delay a fire: at 9 nothing has run although 5 is allowed, and at 10 it
  // runs.
  timer->setTolerance(5);
  EXPECT_DOUBLE_EQ(timer->tolerance(), 5);
  RunLoop::main()->addTimer(timer);
  time.advance(9);
  pumpMainUntilIdle();
  EXPECT_EQ(fires, 0);
  time.advance(1);
  pumpMainUntilIdle();
  EXPECT_EQ(fires, 1);
}

}  // namespace
