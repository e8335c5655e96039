#include "platform/foundation/NSOperationQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/PumpMain.h"

namespace {

constexpr double kPatience = 10.0;  // real seconds; only a hang waits this long

// Counts how many operations run at once; each holds until the test opens the gate.
struct Crowd {
  std::mutex mutex;
  std::condition_variable changed;
  int inside = 0;
  int most = 0;
  int arrived = 0;
  int passes = 0;

  void enterAndHold() {
    std::unique_lock<std::mutex> lock(mutex);
    ++arrived;
    most = std::max(most, ++inside);
    changed.notify_all();
    changed.wait(lock, [&] { return passes > 0; });
    --passes;
    --inside;
  }
  bool waitForArrivals(int count) {
    std::unique_lock<std::mutex> lock(mutex);
    return changed.wait_for(lock, std::chrono::duration<double>(kPatience), [&] { return arrived >= count; });
  }
  void open(int count) {
    std::lock_guard<std::mutex> lock(mutex);
    passes += count;
    changed.notify_all();
  }
  int arrivals() {
    std::lock_guard<std::mutex> lock(mutex);
    return arrived;
  }
};

TEST(NSOperationQueueTest, RunsNoMoreThanItsWidthAtOnce) {
  for (int width : {1, 2, 3}) {
    auto queue = NSOperationQueue::create();
    queue->setMaxConcurrentOperationCount(width);
    Crowd crowd;
    const int total = 3 * width + 1;
    for (int i = 0; i < total; ++i) queue->addOperationWithBlock([&] { crowd.enterAndHold(); });
    ASSERT_TRUE(crowd.waitForArrivals(width)) << "width " << width;
    EXPECT_EQ(crowd.arrivals(), width) << "no operation beyond the width starts while the others hold";
    crowd.open(total);
    queue->waitUntilAllOperationsAreFinished();
    EXPECT_EQ(crowd.arrivals(), total);
    EXPECT_EQ(crowd.most, width) << "width " << width;
    EXPECT_EQ(queue->operationCount(), 0u);
  }
}

TEST(NSOperationQueueTest, DependenciesDecideTheOrder) {
  auto queue = NSOperationQueue::create();
  queue->setMaxConcurrentOperationCount(3);
  std::mutex mutex;
  std::vector<int> order;
  std::vector<Ref<NSOperation>> chain;
  for (int i = 0; i < 5; ++i) {
    chain.push_back(NSBlockOperation::create([&, i] {
      std::lock_guard<std::mutex> lock(mutex);
      order.push_back(i);
    }));
    if (i > 0) chain[i]->addDependency(chain[i - 1]);
  }
  // Added last first: only the dependencies keep them in order.
  queue->setSuspended(true);
  for (int i = 4; i >= 0; --i) queue->addOperation(chain[i]);
  queue->setSuspended(false);
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

TEST(NSOperationQueueTest, DependencyOnAnotherQueuesOperation) {
  auto first = NSOperationQueue::create();
  auto second = NSOperationQueue::create();
  DispatchSemaphore gate;
  std::atomic<bool> firstDone{false}, sawFirstDone{false};
  auto a = NSBlockOperation::create([&] {
    gate.wait();
    firstDone = true;
  });
  auto b = NSBlockOperation::create([&] { sawFirstDone = firstDone.load(); });
  b->addDependency(a);
  second->addOperation(b);
  first->addOperation(a);
  gate.signal();
  second->waitUntilAllOperationsAreFinished();
  EXPECT_TRUE(sawFirstDone);
}

TEST(NSOperationQueueTest, CancelAllOperationsFinishesQueuedOnesWithoutRunningThem) {
  auto queue = NSOperationQueue::create();
  queue->setSuspended(true);
  std::atomic<int> ran{0}, completed{0};
  std::vector<Ref<NSOperation>> operations;
  for (int i = 0; i < 5; ++i) {
    auto operation = NSBlockOperation::create([&] { ++ran; });
    operation->setCompletionBlock([&] { ++completed; });
    operations.push_back(operation);
  }
  // A dependency that never runs must not hold up a cancelled operation.
  operations[4]->addDependency(NSBlockOperation::create([] {}));
  queue->addOperations(operations, false);
  queue->cancelAllOperations();
  queue->setSuspended(false);
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(ran.load(), 0);
  EXPECT_EQ(completed.load(), 5);
  for (const auto& operation : operations) {
    EXPECT_TRUE(operation->isCancelled());
    EXPECT_TRUE(operation->isFinished());
  }
}

TEST(NSOperationQueueTest, RunningOperationSeesItsCancellation) {
  auto queue = NSOperationQueue::create();
  DispatchSemaphore started;
  std::atomic<bool> sawCancel{false};
  auto operation = std::make_shared<NSBlockOperation>();
  Weak<NSBlockOperation> weak = operation;
  operation->addExecutionBlock([&, weak] {
    started.signal();
    auto self = weak.lock();
    while (!self->isCancelled()) std::this_thread::yield();
    sawCancel = true;
  });
  queue->addOperation(operation);
  ASSERT_TRUE(started.wait(kPatience));
  queue->cancelAllOperations();
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_TRUE(sawCancel);
}

TEST(NSOperationQueueTest, SuspendedQueueStartsNothingUntilResumed) {
  auto queue = NSOperationQueue::create();
  queue->setSuspended(true);
  EXPECT_TRUE(queue->isSuspended());
  DispatchSemaphore ran;
  queue->addOperationWithBlock([&] { ran.signal(); });
  EXPECT_FALSE(ran.wait(0.05));
  EXPECT_EQ(queue->operationCount(), 1u);
  queue->setSuspended(false);
  ASSERT_TRUE(ran.wait(kPatience));
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(queue->operationCount(), 0u);
}

TEST(NSOperationQueueTest, HigherPriorityStartsFirst) {
  auto queue = NSOperationQueue::create();
  queue->setMaxConcurrentOperationCount(1);
  queue->setSuspended(true);
  std::vector<std::string> order;  // width 1: one writer at a time
  auto low = NSBlockOperation::create([&] { order.push_back("low"); });
  low->setQueuePriority(NSOperationQueuePriority::Low);
  auto high = NSBlockOperation::create([&] { order.push_back("high"); });
  high->setQueuePriority(NSOperationQueuePriority::VeryHigh);
  auto normal = NSBlockOperation::create([&] { order.push_back("normal"); });
  queue->addOperations({low, normal, high}, false);
  queue->setSuspended(false);
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(order, (std::vector<std::string>{"high", "normal", "low"}));
}

// Finishes when told to, from whatever thread tells it.
class LaterOperation : public NSOperation {
 public:
  bool isAsynchronous() const override { return true; }
  void start() override {
    setExecuting(true);
    started.signal();
  }
  void finishNow() { setFinished(true); }
  DispatchSemaphore started;
};

TEST(NSOperationQueueTest, AsynchronousOperationHoldsItsSlotUntilItFinishes) {
  auto queue = NSOperationQueue::create();
  queue->setMaxConcurrentOperationCount(1);
  auto later = std::make_shared<LaterOperation>();
  DispatchSemaphore nextRan;
  queue->addOperation(later);
  queue->addOperationWithBlock([&] { nextRan.signal(); });
  ASSERT_TRUE(later->started.wait(kPatience));
  EXPECT_TRUE(later->isExecuting());
  EXPECT_FALSE(later->isFinished());
  EXPECT_FALSE(nextRan.wait(0.05)) << "the slot is still taken";
  std::thread([&] { later->finishNow(); }).join();
  EXPECT_TRUE(later->isFinished());
  EXPECT_FALSE(later->isExecuting());
  ASSERT_TRUE(nextRan.wait(kPatience));
  queue->waitUntilAllOperationsAreFinished();
}

TEST(NSOperationQueueTest, MainQueueRunsOperationsOnTheMainThread) {
  auto queue = NSOperationQueue::mainQueue();
  EXPECT_EQ(queue->maxConcurrentOperationCount(), 1);
  EXPECT_EQ(NSOperationQueue::currentQueue(), queue);
  bool onMain = false;
  Ref<NSOperationQueue> current;
  queue->addOperationWithBlock([&] {
    onMain = isMainThread();
    current = NSOperationQueue::currentQueue();
  });
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_TRUE(onMain);
  EXPECT_EQ(current, queue);
}

TEST(NSOperationQueueTest, CurrentQueueInsideAnOperation) {
  auto queue = NSOperationQueue::create();
  Ref<NSOperationQueue> current;
  queue->addOperationWithBlock([&] { current = NSOperationQueue::currentQueue(); });
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(current, queue);
}

TEST(NSOperationQueueTest, BackgroundOperationHopsToTheMainOperationQueue) {
  auto queue = NSOperationQueue::create();
  std::atomic<bool> delivered{false};
  queue->addOperationWithBlock([&] {
    NSOperationQueue::mainQueue()->addOperationWithBlock([&] { delivered = isMainThread(); });
  });
  ASSERT_TRUE(pumpMainUntil([&] { return delivered.load(); }));
  queue->waitUntilAllOperationsAreFinished();
}

TEST(NSOperationQueueTest, AnOperationJoinsOneQueueOnce) {
  auto first = NSOperationQueue::create();
  auto second = NSOperationQueue::create();
  first->setSuspended(true);
  std::atomic<int> runs{0};
  auto operation = NSBlockOperation::create([&] { ++runs; });
  first->addOperation(operation);
  first->addOperation(operation);
  second->addOperation(operation);
  EXPECT_EQ(first->operationCount(), 1u);
  EXPECT_EQ(second->operationCount(), 0u);
  first->setSuspended(false);
  first->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(runs.load(), 1);
}

}  // namespace
