/*
 * Exercises serial, concurrent, global and main queues, then the worker pool beneath them. Blocks
 * report through atomics, semaphores or captured locals, and each test waits for its blocks before
 * reading the results. Work for the main queue runs only while the test thread pumps it or calls
 * sync on it, so those tests pump instead of blocking. Delayed blocks are mostly driven by a
 * manual clock, while semaphore timeouts stay in real time.
 */
#include "platform/dispatch/DispatchQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <latch>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/dispatch/ThreadPool.h"

namespace {

constexpr double kPatience = 10.0;  // real seconds; only a hang ever waits this long

TEST(DispatchQueueTest, SerialQueueRunsBlocksOneAtATimeInOrder) {
  auto queue = DispatchQueue::createSerial("test.serial");
  std::vector<int> order;
  std::atomic<int> running{0};
  bool overlapped = false;
  for (int i = 0; i < 500; ++i) {
    queue->async([&, i] {
      // fetch_add returns the earlier value, so anything but zero means another block is still
      // inside.
      if (running.fetch_add(1) != 0) overlapped = true;
      order.push_back(i);
      running.fetch_sub(1);
    });
  }
  // On a serial queue this empty block runs behind the 500 others, so its return means they are
  // done and order can be read.
  queue->sync([] {});
  ASSERT_EQ(order.size(), 500u);
  for (int i = 0; i < 500; ++i) EXPECT_EQ(order[i], i);
  EXPECT_FALSE(overlapped);
}

TEST(DispatchQueueTest, ConcurrentQueueRunsBlocksAtTheSameTime) {
  // Each block waits for the other: only a queue that runs both at once finishes.
  auto queue = DispatchQueue::createConcurrent("test.concurrent");
  DispatchSemaphore aArrived, bArrived, finished;
  std::atomic<bool> aMet{false}, bMet{false};
  queue->async([&] {
    aArrived.signal();
    // On a queue running one block at a time, the first block would time out here and store false.
    aMet = bArrived.wait(kPatience);
    finished.signal();
  });
  queue->async([&] {
    bArrived.signal();
    bMet = aArrived.wait(kPatience);
    finished.signal();
  });
  // Waited for twice, once per block, since both use locals of this test by reference.
  ASSERT_TRUE(finished.wait(kPatience));
  ASSERT_TRUE(finished.wait(kPatience));
  EXPECT_TRUE(aMet);
  EXPECT_TRUE(bMet);
}

TEST(DispatchQueueTest, BarrierRunsAloneBetweenEarlierAndLaterBlocks) {
  auto queue = DispatchQueue::createConcurrent("test.barrier");
  std::atomic<int> active{0}, finishedBefore{0};
  // laterSawBarrier starts true and can only be cleared, so a single later block that overtakes
  // the barrier is enough to fail the test.
  std::atomic<bool> barrierDone{false}, laterSawBarrier{true};
  int activeDuringBarrier = -1, finishedBeforeBarrier = -1;
  for (int i = 0; i < 50; ++i) {
    queue->async([&] {
      ++active;
      // Yielding while counted as active gives a barrier that starts too early a chance to see a
      // nonzero count.
      std::this_thread::yield();
      ++finishedBefore;
      --active;
    });
  }
  queue->barrierAsync([&] {
    activeDuringBarrier = active.load();
    finishedBeforeBarrier = finishedBefore.load();
    barrierDone = true;
  });
  for (int i = 0; i < 50; ++i) {
    queue->async([&] {
      if (!barrierDone) laterSawBarrier = false;
    });
  }
  // Returns only after the 50 later blocks, which makes the plain ints and both flags ready to
  // read.
  queue->barrierSync([] {});
  EXPECT_EQ(activeDuringBarrier, 0);
  EXPECT_EQ(finishedBeforeBarrier, 50);
  EXPECT_TRUE(laterSawBarrier);
}

// The block stays on the caller's thread, yet the current label must be the queue's and not the
// main queue's.
TEST(DispatchQueueTest, SyncRunsOnTheCallingThreadAsTheQueue) {
  auto queue = DispatchQueue::createConcurrent("test.sync-label");
  std::thread::id ranOn;
  std::string label;
  queue->sync([&] {
    ranOn = std::this_thread::get_id();
    label = DispatchQueue::currentLabel();
  });
  EXPECT_EQ(ranOn, std::this_thread::get_id());
  EXPECT_EQ(label, "test.sync-label");
}

TEST(DispatchQueueTest, SyncOntoTheSerialQueueItRunsOnDoesNotDeadlock) {
  auto queue = DispatchQueue::createSerial("test.reentrant");
  std::vector<int> steps;
  queue->sync([&] {
    steps.push_back(1);
    // The inner block must run in place: queued behind the outer one, it would wait for a block
    // that is itself waiting.
    queue->sync([&] { steps.push_back(2); });
    steps.push_back(3);
  });
  EXPECT_EQ(steps, (std::vector<int>{1, 2, 3}));
}

TEST(DispatchQueueTest, CurrentLabelNamesTheQueueOfTheRunningBlock) {
  // Outside any block, the test thread already counts as running on the main queue.
  EXPECT_EQ(DispatchQueue::currentLabel(), DispatchQueue::kMainQueueLabel);
  EXPECT_EQ(DispatchQueue::current(), DispatchQueue::main());

  auto queue = DispatchQueue::createSerial("test.label");
  DispatchSemaphore done;
  std::string inside;
  queue->async([&] {
    inside = DispatchQueue::currentLabel();
    done.signal();
  });
  ASSERT_TRUE(done.wait(kPatience));
  EXPECT_EQ(inside, "test.label");

  std::string onPlainThread = "unset";
  // A thread started outside the dispatch code belongs to no queue; join makes the string ready to
  // read.
  std::thread([&] { onPlainThread = DispatchQueue::currentLabel(); }).join();
  EXPECT_EQ(onPlainThread, "");
}

// Tries both a plain thread and a pool worker, as either could be mistaken for main.
TEST(DispatchQueueTest, MainThreadIsTheTestThreadOnly) {
  EXPECT_TRUE(isMainThread());
  bool elsewhere = true;
  std::thread([&] { elsewhere = isMainThread(); }).join();
  EXPECT_FALSE(elsewhere);
  DispatchSemaphore done;
  std::atomic<bool> onPool{true};
  DispatchQueue::global()->async([&] {
    onPool = isMainThread();
    done.signal();
  });
  ASSERT_TRUE(done.wait(kPatience));
  EXPECT_FALSE(onPool);
}

TEST(DispatchQueueTest, BackgroundSyncToMainRunsOnMainWhileTheTestPumps) {
  std::atomic<bool> ranOnMain{false}, finished{false};
  DispatchQueue::global(QualityOfService::Utility)->async([&] {
    DispatchQueue::main()->sync([&] { ranOnMain = isMainThread(); });
    finished = true;
  });
  // The worker's sync needs the main thread to run its block, so blocking here on a semaphore
  // instead of pumping would leave both waiting.
  ASSERT_TRUE(pumpMainUntil([&] { return finished.load(); }));
  EXPECT_TRUE(ranOnMain);
}

TEST(DispatchQueueTest, SyncOntoMainFromMainRunsAtOnce) {
  bool ran = false;
  // Nothing pumps the main queue here, so the block has to run inside the sync call itself.
  DispatchQueue::main()->sync([&] { ran = true; });
  EXPECT_TRUE(ran);
}

TEST(DispatchQueueTest, MainQueueHopAndBack) {
  auto worker = DispatchQueue::createSerial("test.hop");
  std::atomic<int> stage{0};
  worker->async([&] {
    // Capturing worker by value keeps a reference to the queue until the block on main has sent
    // the last step back to it.
    DispatchQueue::main()->async([&, worker] {
      EXPECT_TRUE(isMainThread());
      stage = 1;
      worker->async([&] { stage = 2; });
    });
  });
  ASSERT_TRUE(pumpMainUntil([&] { return stage.load() == 2; }));
}

TEST(DispatchQueueTest, AfterWaitsForTheClock) {
  ScopedManualClock time;
  auto queue = DispatchQueue::createSerial("test.after");
  DispatchSemaphore fired;
  queue->after(60, [&] { fired.signal(); });
  // 59 of the 60 seconds must not fire the block; the one added below reaches the deadline
  // exactly. The short wait between them is real time, giving a block fired too early a chance to
  // show.
  time.advance(59);
  EXPECT_FALSE(fired.wait(0.05));
  time.advance(1);
  ASSERT_TRUE(fired.wait(kPatience));
}

TEST(DispatchQueueTest, AfterOnTheSystemClockRunsOnItsOwn) {
  DispatchSemaphore fired;
  DispatchQueue::global()->after(0.01, [&] { fired.signal(); });
  ASSERT_TRUE(fired.wait(kPatience));
}

TEST(DispatchQueueTest, AfterOnTheMainQueueRunsWhenThePumpedClockIsDue) {
  ScopedManualClock time;
  bool fired = false;
  DispatchQueue::main()->after(1.5, [&] { fired = true; });
  // Idle does not mean that delayed blocks have run: this returns with the 1.5 second block still
  // pending.
  pumpMainUntilIdle();
  EXPECT_FALSE(fired);
  time.advance(1.5);
  ASSERT_TRUE(pumpMainUntil([&] { return fired; }));
}

// Each index has its own counter, so a skipped index shows as 0 and a repeated one as 2. With no
// iterations the vector is empty, and apply must simply return.
TEST(DispatchQueueTest, ApplyCallsEveryIndexExactlyOnce) {
  struct Case {
    const char* what;
    Ref<DispatchQueue> queue;
    size_t iterations;
  };
  const Case cases[] = {
      {"a concurrent queue spreads the work", DispatchQueue::global(DispatchQueuePriority::High), 1000},
      {"a private concurrent queue too", DispatchQueue::createConcurrent("test.apply"), 257},
      {"a serial queue runs them in turn", DispatchQueue::createSerial("test.apply-serial"), 100},
      {"one iteration", DispatchQueue::global(), 1},
      {"no iterations", DispatchQueue::global(), 0},
  };
  for (const auto& c : cases) {
    std::vector<std::atomic<int>> calls(c.iterations);
    c.queue->apply(c.iterations, [&](size_t i) { calls[i].fetch_add(1); });
    for (size_t i = 0; i < c.iterations; ++i) EXPECT_EQ(calls[i].load(), 1) << c.what << ", index " << i;
  }
}

// Outer iterations hold their threads while inner ones need running, so apply must make progress
// even with the workers busy; 8 times 8 gives 64 calls.
TEST(DispatchQueueTest, ApplyInsideApplyFinishes) {
  std::atomic<int> calls{0};
  DispatchQueue::global()->apply(8, [&](size_t) { DispatchQueue::global()->apply(8, [&](size_t) { ++calls; }); });
  EXPECT_EQ(calls.load(), 64);
}

TEST(DispatchQueueTest, SuspendedQueueStartsNothingUntilResumed) {
  auto queue = DispatchQueue::createSerial("test.suspend");
  queue->suspend();
  std::atomic<bool> ran{false};
  DispatchSemaphore done;
  // A suspended queue still accepts the block and keeps it until resume.
  queue->async([&] {
    ran = true;
    done.signal();
  });
  EXPECT_FALSE(done.wait(0.05));
  EXPECT_FALSE(ran);
  queue->resume();
  ASSERT_TRUE(done.wait(kPatience));
}

// Priorities are another way to name the same shared queues: High is UserInitiated, Low is
// Utility. Pointers are compared, so an equal but separate queue would fail.
TEST(DispatchQueueTest, GlobalQueuesAreSharedAndConcurrent) {
  EXPECT_EQ(DispatchQueue::global(QualityOfService::Default), DispatchQueue::global());
  EXPECT_EQ(DispatchQueue::global(DispatchQueuePriority::High), DispatchQueue::global(QualityOfService::UserInitiated));
  EXPECT_EQ(DispatchQueue::global(DispatchQueuePriority::Low), DispatchQueue::global(QualityOfService::Utility));
  EXPECT_EQ(DispatchQueue::global(DispatchQueuePriority::Background),
            DispatchQueue::global(QualityOfService::Background));
  std::set<DispatchQueue*> distinct;
  for (auto qos : {QualityOfService::Background, QualityOfService::Utility, QualityOfService::Default,
                   QualityOfService::UserInitiated, QualityOfService::UserInteractive}) {
    auto queue = DispatchQueue::global(qos);
    EXPECT_TRUE(queue->isConcurrent());
    EXPECT_EQ(queue->qualityOfService(), qos);
    distinct.insert(queue.get());
  }
  EXPECT_EQ(distinct.size(), 5u);
}

TEST(DispatchQueueTest, ManyBlockedWorkersDoNotStarveThePool) {
  // More waiting blocks than processors: the pool must keep starting workers.
  const int waiting = 64;
  DispatchSemaphore release, done;
  for (int i = 0; i < waiting; ++i) {
    DispatchQueue::global()->async([&] {
      release.wait();
      done.signal();
    });
  }
  // Submitted after the 64 blocked ones, this block needs a worker of its own; without it nothing
  // is released and the waits below time out.
  DispatchQueue::global()->async([&] {
    for (int i = 0; i < waiting; ++i) release.signal();
  });
  for (int i = 0; i < waiting; ++i) ASSERT_TRUE(done.wait(kPatience));
}

TEST(DispatchQueueTest, BlocksWaitingOnForeignPrimitivesStillGetWorkers) {
  // Every block waits on a plain latch for all the others; only extra workers help.
  const size_t count = 2 * ThreadPool::shared().width() + 2;
  std::latch allArrived(static_cast<std::ptrdiff_t>(count));
  DispatchSemaphore done;
  for (size_t i = 0; i < count; ++i) {
    DispatchQueue::global(QualityOfService::Background)->async([&] {
      allArrived.arrive_and_wait();
      done.signal();
    });
  }
  for (size_t i = 0; i < count; ++i) ASSERT_TRUE(done.wait(kPatience));
}

}  // namespace

namespace {

// Linux lists each thread of a process as a directory under this path, the main thread included,
// and each adds one to the count.
size_t threadsOfThisProcess() {
  size_t count = 0;
  for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task")) count += entry.is_directory();
  return count;
}

// A global because the exit handler is a plain function pointer and can't capture; the child sets
// it just before exiting.
size_t gThreadsAtExit = 0;

// An idle worker retires after a while, but not while the process exits: a
// thread ending under the exit handlers (a leak checker stopping and reading
// every thread) meets them halfway.
TEST(ThreadPoolTest, AnIdleWorkerDoesNotRetireIntoTheProcessExit) {
  // A fresh child, whose pool is made after the check below is registered, so
  // the pool's own exit handler runs first.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Runs in the child: the latch proves a worker exists, the threads are counted, and exit starts
  // the handlers. The handler sleeps and counts again.
  EXPECT_EXIT(
      {
        std::atexit([] {
          // Longer than a worker's idle life.
          std::this_thread::sleep_for(std::chrono::seconds(6));
          // _Exit carries the verdict out without running further handlers: 0 if the thread count
          // held, 1 if a worker ended meanwhile.
          std::_Exit(threadsOfThisProcess() == gThreadsAtExit ? 0 : 1);
        });
        std::latch ran(1);
        ThreadPool::shared().submit(QualityOfService::Default, [&] { ran.count_down(); });
        ran.wait();
        gThreadsAtExit = threadsOfThisProcess();
        std::exit(0);
      },
      testing::ExitedWithCode(0), "");
}

}  // namespace
