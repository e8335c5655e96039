/*
 * Exercises run loops turn by turn: which blocks, timers, sources and observers a turn serves
 * depends on the mode it runs in. Most tests queue work on the shared main loop and then pump it
 * in a chosen mode, so work left waiting by one pump must still be there for a later one. The rest
 * start a worker thread with a loop of its own and hand work across. There an atomic flag
 * publishes the loop's reference before the main thread uses it, and a stop from inside the loop
 * lets the join return.
 */
#include "platform/dispatch/RunLoop.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/NSTimer.h"
#include "platform/dispatch/PumpMain.h"

namespace {

// The fixture makes this mode a common one, while the private mode below never becomes one; the
// pair tells "common modes" apart from "every mode".
const RunLoopMode kTrackingMode = "test.tracking";
const RunLoopMode kPrivateMode = "test.private";

class RunLoopTest : public testing::Test {
 protected:
  // Runs before each test on the same main loop, so adding a mode that is already common has to be
  // harmless.
  void SetUp() override { RunLoop::main()->addCommonMode(kTrackingMode); }
};

TEST_F(RunLoopTest, PerformedBlocksRunOnlyInTheirModes) {
  std::vector<std::string> ran;
  auto loop = RunLoop::main();
  // With no modes given the block belongs to the common modes, so the tracking pump takes it. It
  // runs once and does not come back in the default pump.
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
  // The timer is already due here, but this mode does not serve it. It must stay pending and not
  // be dropped, since the next pump expects it.
  pumpMainUntilIdle(kPrivateMode);
  EXPECT_EQ(fires, 0);
  pumpMainUntilIdle(kTrackingMode);
  EXPECT_EQ(fires, 1);
}

TEST_F(RunLoopTest, DefaultModeTimerWaitsWhileTracking) {
  ScopedManualClock time;
  int fires = 0;
  // scheduledTimer uses the default mode alone, so being due is not enough during a tracking pump.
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
  // Invalidating the returned timer before its time is how a delayed block is called off; the
  // other block, due at the same moment, is unaffected.
  timer->invalidate();
  time.advance(0.5);
  pumpMainUntilIdle();
  EXPECT_EQ(kept, 1);
  EXPECT_EQ(cancelled, 0);
}

TEST_F(RunLoopTest, PerformAfterZeroDelayRunsAfterTheCurrentTurn) {
  std::vector<int> order;
  RunLoop::main()->performBlock([&] {
    // Even with no delay the block is queued and not called in place: 1 is pushed first, and 2
    // follows once the running block has returned.
    RunLoop::main()->performAfterDelay(0, [&] { order.push_back(2); }, {kRunLoopCommonModes});
    order.push_back(1);
  });
  pumpMainUntilIdle();
  EXPECT_EQ(order, (std::vector<int>{1, 2}));
}

TEST_F(RunLoopTest, PerformOnMainWaitingFromAWorkerReturnsAfterTheBlockRan) {
  std::atomic<bool> ranOnMain{false}, returned{false};
  DispatchQueue::global()->async([&] {
    // The worker blocks here until the main thread pumps its loop. The result is stored before the
    // returned flag, so once that flag is seen the result can be read.
    RunLoop::performOnMain([&] { ranOnMain = isMainThread(); }, true);
    returned = true;
  });
  ASSERT_TRUE(pumpMainUntil([&] { return returned.load(); }));
  EXPECT_TRUE(ranOnMain);
}

TEST_F(RunLoopTest, PerformOnMainWaitingOnMainRunsAtOnce) {
  bool ran = false;
  // Nothing pumps the loop here, so on the main thread the block must run inside the call; waiting
  // for a later turn would never end.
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
    // Set after workerLoop is assigned: the main thread spins on this flag, and seeing it true
    // guarantees that it also sees the reference.
    ready = true;
    workerLoop->run();
    stopped = true;
  });
  while (!ready) std::this_thread::yield();
  EXPECT_NE(workerLoop, RunLoop::main());
  workerLoop->performBlock([&] {
    ranOnWorker = !isMainThread();
    // Ends the worker's run() call; without it the join below would hang.
    RunLoop::current()->stop();
  });
  worker.join();
  EXPECT_TRUE(stopped);
  EXPECT_TRUE(ranOnWorker);
}

TEST_F(RunLoopTest, PumpMainUntilGivesUpAtItsCap) {
  EXPECT_FALSE(pumpMainUntil([] { return false; }, 0.05));
}

TEST_F(RunLoopTest, ASignalledSourceIsPerformedOnceByOrderInItsModesOnly) {
  std::vector<std::string> log;
  // The first argument is the order, and lower goes first. This source is created, added and
  // signalled first, yet runs after the other when both are served in one turn.
  auto late = RunLoopSource::create(2, [&] { log.push_back("late"); });
  auto early = RunLoopSource::create(1, [&] { log.push_back("early"); });
  auto loop = RunLoop::main();
  loop->addSource(late, kRunLoopCommonModes);
  loop->addSource(early, kPrivateMode);
  loop->addSource(early, kPrivateMode);  // kept once
  late->signal();
  early->signal();
  // Only the source in the common modes runs. The signal on the other one is kept until its own
  // mode is pumped.
  pumpMainUntilIdle(kRunLoopDefaultMode);
  EXPECT_EQ(log, (std::vector<std::string>{"late"}));
  pumpMainUntilIdle(kPrivateMode);
  EXPECT_EQ(log, (std::vector<std::string>{"late", "early"}));
  late->signal();
  early->signal();
  // Now both sources are in the private mode and both are signalled, so a single pump runs order 1
  // and then order 2.
  loop->addSource(late, kPrivateMode);
  pumpMainUntilIdle(kPrivateMode);
  EXPECT_EQ(log, (std::vector<std::string>{"late", "early", "early", "late"}));
  pumpMainUntilIdle(kPrivateMode);  // not signalled: nothing
  EXPECT_EQ(log.size(), 4u);
  // Two ways to silence a source: invalidating it, or removing it from each mode it was added to.
  // Later signals then have no effect.
  early->invalidate();
  early->signal();
  loop->removeSource(late, kRunLoopCommonModes);
  loop->removeSource(late, kPrivateMode);
  late->signal();
  pumpMainUntilIdle(kPrivateMode);
  EXPECT_EQ(log.size(), 4u);
}

TEST_F(RunLoopTest, ObserversHearEachRunEnterAndExitItsMode) {
  std::vector<std::string> log;
  auto loop = RunLoop::main();
  auto observer = RunLoopObserver::create(kRunLoopEntry | kRunLoopExit, true, 0,
                                          [&](RunLoopObserver&, RunLoopActivity activity) {
                                            log.push_back((activity == kRunLoopEntry ? "enter " : "exit ") +
                                                          loop->currentMode());
                                          });
  // Does not repeat, so only the first tracking exit logs it; order -1 puts it ahead of the order
  // 0 observer on that exit.
  auto once = RunLoopObserver::create(kRunLoopExit, false, -1, [&](RunLoopObserver&, RunLoopActivity) {
    log.push_back("once");
  });
  loop->addObserver(observer, kRunLoopCommonModes);
  loop->addObserver(once, kTrackingMode);
  // A nested run: the outer mode is current again when the inner run exits.
  loop->performBlock([&] { loop->runOnce(kTrackingMode); }, {kRunLoopDefaultMode});
  loop->runOnce(kRunLoopDefaultMode);
  loop->runOnce(kTrackingMode);
  loop->runOnce(kPrivateMode);  // not a common mode: unobserved
  loop->removeObserver(observer, kRunLoopCommonModes);
  loop->runOnce(kRunLoopDefaultMode);
  // The first four entries come from the default run with the tracking run nested in it: the inner
  // exit already reads the outer mode, so it logs "exit default". The later tracking run has no
  // "once", and the private and last default runs add nothing.
  EXPECT_EQ(log, (std::vector<std::string>{"enter default", "enter test.tracking", "once", "exit default",
                                           "exit ", "enter test.tracking", "exit "}));
}

TEST_F(RunLoopTest, RunInModeEndsAsAskedAndStopEndsOnlyTheInnermostRun) {
  std::atomic<bool> done{false};
  std::vector<RunLoopRunResult> results;
  std::thread worker([&] {
    auto loop = RunLoop::current();
    // Nothing to run in the mode: finished at once.
    results.push_back(loop->runInMode(kPrivateMode, 1e10, false));
    auto source = RunLoopSource::create(0, [] {});
    loop->addSource(source, kPrivateMode);
    // An attached source keeps the run from finishing at once, and as it is not signalled the time
    // limit ends the run.
    results.push_back(loop->runInMode(kPrivateMode, 0.01, false));
    source->signal();
    // The last argument asks the run to return after handling a source. The huge limit means that
    // a run which missed its cue would hang and not pass by timing out.
    results.push_back(loop->runInMode(kPrivateMode, 1e10, true));
    // A stop between runs ends the next one at once.
    loop->stop();
    results.push_back(loop->runInMode(kPrivateMode, 1e10, false));
    // A stop inside a nested run ends that run; the outer one goes on to its own stop.
    loop->addSource(source, kRunLoopDefaultMode);
    int inner = 0;
    loop->performBlock(
        [&] {
          // Queued for the private mode, so it waits for the nested run on the next line and stops
          // that one only.
          loop->performBlock([&] { ++inner, loop->stop(); }, {kPrivateMode});
          results.push_back(loop->runInMode(kPrivateMode, 1e10, false));
          loop->stop();
        },
        {kRunLoopDefaultMode});
    results.push_back(loop->runInMode(kRunLoopDefaultMode, 1e10, false));
    // Carries the inner count out in the same vector: 10 + 1 gives the 11 expected at the end,
    // proof that the nested block ran exactly once.
    results.push_back(RunLoopRunResult(10 + inner));
    done = true;
  });
  worker.join();
  ASSERT_TRUE(done);
  EXPECT_EQ(results, (std::vector<RunLoopRunResult>{RunLoopRunResult::kFinished, RunLoopRunResult::kTimedOut,
                                                    RunLoopRunResult::kHandledSource, RunLoopRunResult::kStopped,
                                                    RunLoopRunResult::kStopped, RunLoopRunResult::kStopped,
                                                    RunLoopRunResult(11)}));
}

TEST_F(RunLoopTest, ASourceSignalledFromAnotherThreadWakesAWaitingRun) {
  Ref<RunLoop> workerLoop;
  std::atomic<bool> ready{false};
  std::atomic<int> performed{0};
  auto source = RunLoopSource::create(0, [&] {
    ++performed;
    RunLoop::current()->stop();
  });
  std::thread worker([&] {
    workerLoop = RunLoop::current();
    // Added before the flag is raised, so the main thread never signals a source that the loop
    // does not yet hold.
    workerLoop->addSource(source, kRunLoopCommonModes);
    ready = true;
    workerLoop->runInMode(kRunLoopDefaultMode, 1e10, false);
  });
  while (!ready) std::this_thread::yield();
  // The signal comes before the wake-up so that the woken run finds the source marked. If the
  // worker has not begun its run yet, the mark waits for it.
  source->signal();
  workerLoop->wakeUp();
  worker.join();
  EXPECT_EQ(performed, 1);
}

}  // namespace
