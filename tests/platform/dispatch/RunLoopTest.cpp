#include "platform/dispatch/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/NSTimer.h"
#include "platform/dispatch/PumpMain.h"

namespace {

const RunLoopMode kTrackingMode = "test.tracking";
const RunLoopMode kPrivateMode = "test.private";

class RunLoopTest : public testing::Test {
 protected:
  void SetUp() override { RunLoop::main()->addCommonMode(kTrackingMode); }
};

TEST_F(RunLoopTest, PerformedBlocksRunOnlyInTheirModes) {
  std::vector<std::string> ran;
  auto loop = RunLoop::main();
  loop->performBlock([&] { ran.push_back("common"); });
  loop->performBlock([&] { ran.push_back("default"); }, {kRunLoopDefaultMode});
  loop->performBlock([&] { ran.push_back("private"); }, {kPrivateMode});

  pumpMainUntilIdle(kTrackingMode);
  EXPECT_EQ(ran, (std::vector<std::string>{"common"}));
  pumpMainUntilIdle(kRunLoopDefaultMode);
  EXPECT_EQ(ran, (std::vector<std::string>{"common", "default"}));
  pumpMainUntilIdle(kPrivateMode);
  EXPECT_EQ(ran, (std::vector<std::string>{"common", "default", "private"}));
}

TEST_F(RunLoopTest, TimerInCommonModesFiresWhileTracking) {
  ScopedManualClock time;
  int fires = 0;
  auto timer = NSTimer::create(1.5, false, [&](const Ref<NSTimer>&) { ++fires; });
  RunLoop::main()->addTimer(timer, kRunLoopCommonModes);
  time.advance(1.5);
  pumpMainUntilIdle(kPrivateMode);
  EXPECT_EQ(fires, 0);
  pumpMainUntilIdle(kTrackingMode);
  EXPECT_EQ(fires, 1);
}

TEST_F(RunLoopTest, DefaultModeTimerWaitsWhileTracking) {
  ScopedManualClock time;
  int fires = 0;
  auto timer = NSTimer::scheduledTimer(1, false, [&](const Ref<NSTimer>&) { ++fires; });
  time.advance(1);
  pumpMainUntilIdle(kTrackingMode);
  EXPECT_EQ(fires, 0);
  pumpMainUntilIdle();
  EXPECT_EQ(fires, 1);
}

TEST_F(RunLoopTest, MainQueueIsServedInCommonModesOnly) {
  bool ran = false;
  DispatchQueue::main()->async([&] { ran = true; });
  pumpMainUntilIdle(kPrivateMode);
  EXPECT_FALSE(ran);
  pumpMainUntilIdle(kTrackingMode);
  EXPECT_TRUE(ran);
}

TEST_F(RunLoopTest, PerformAfterDelayCanBeCancelled) {
  ScopedManualClock time;
  int kept = 0, cancelled = 0;
  RunLoop::main()->performAfterDelay(0.5, [&] { ++kept; });
  auto timer = RunLoop::main()->performAfterDelay(0.5, [&] { ++cancelled; });
  timer->invalidate();
  time.advance(0.5);
  pumpMainUntilIdle();
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(cancelled, 0);
}

TEST_F(RunLoopTest, PerformAfterZeroDelayRunsAfterTheCurrentTurn) {
  std::vector<int> order;
  RunLoop::main()->performBlock([&] {
    RunLoop::main()->performAfterDelay(0, [&] { order.push_back(2); }, {kRunLoopCommonModes});
    order.push_back(1);
  });
  pumpMainUntilIdle();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(RunLoopTest, PerformOnMainWaitingFromAWorkerReturnsAfterTheBlockRan) {
  std::atomic<bool> ranOnMain{false}, returned{false};
  DispatchQueue::global()->async([&] {
    RunLoop::performOnMain([&] { ranOnMain = isMainThread(); }, true);
    returned = true;
  });
  ASSERT_TRUE(pumpMainUntil([&] { return returned.load(); }));
  EXPECT_TRUE(ranOnMain);
}

TEST_F(RunLoopTest, PerformOnMainWaitingOnMainRunsAtOnce) {
  bool ran = false;
  RunLoop::performOnMain([&] { ran = true; }, true);
  EXPECT_TRUE(ran);
}

TEST_F(RunLoopTest, CurrentModeIsTheModeOfTheRunningTurn) {
  RunLoopMode seen;
  RunLoop::main()->performBlock([&] { seen = RunLoop::main()->currentMode(); });
  pumpMainUntilIdle(kTrackingMode);
  EXPECT_EQ(seen, kTrackingMode);
  EXPECT_EQ(RunLoop::main()->currentMode(), "");
}

TEST_F(RunLoopTest, AWorkerThreadRunsItsOwnLoop) {
  std::atomic<bool> stopped{false};
  std::atomic<bool> ranOnWorker{false};
  Ref<RunLoop> workerLoop;
  std::atomic<bool> ready{false};
  std::thread worker([&] {
    workerLoop = RunLoop::current();
    ready = true;
    workerLoop->run();
    stopped = true;
  });
  while (!ready) std::this_thread::yield();
  EXPECT_NE(workerLoop, RunLoop::main());
  workerLoop->performBlock([&] {
    ranOnWorker = !isMainThread();
    RunLoop::current()->stop();
  });
  worker.join();
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(ranOnWorker);
}

TEST_F(RunLoopTest, PumpMainUntilGivesUpAtItsCap) {
  EXPECT_FALSE(pumpMainUntil([] { return false; }, 0.05));
}

}  // namespace
