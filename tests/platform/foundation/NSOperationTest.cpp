#include "platform/foundation/NSOperation.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace {

class RecordingOperation : public NSOperation {
 public:
  void main() override {
    ranOn = std::this_thread::get_id();
    executingInside = isExecuting();
  }
  std::thread::id ranOn;
  bool executingInside = false;
};

class FinishObserver : public NSObject {
 public:
  void observeValueForKeyPath(const std::string& keyPath, NSObject*, const NSKeyValueChangeRecord& change,
                              void*) override {
    if (keyPath == "isFinished" && change.hasNew && change.newValue.boolValue()) ++finishes;
  }
  int finishes = 0;
};

TEST(NSOperationTest, StartRunsMainOnTheCallingThreadOnce) {
  auto operation = std::make_shared<RecordingOperation>();
  EXPECT_TRUE(operation->isReady());
  EXPECT_FALSE(operation->isFinished());
  operation->start();
  EXPECT_EQ(operation->ranOn, std::this_thread::get_id());
  EXPECT_TRUE(operation->executingInside);
  EXPECT_FALSE(operation->isExecuting());
  EXPECT_TRUE(operation->isFinished());
  operation->ranOn = {};
  operation->start();
  EXPECT_EQ(operation->ranOn, std::thread::id()) << "an operation runs once";
}

TEST(NSOperationTest, CancelledOperationFinishesWithoutRunning) {
  auto operation = std::make_shared<RecordingOperation>();
  bool completed = false;
  operation->setCompletionBlock([&] { completed = true; });
  operation->cancel();
  EXPECT_TRUE(operation->isCancelled());
  operation->start();
  EXPECT_EQ(operation->ranOn, std::thread::id());
  EXPECT_TRUE(operation->isFinished());
  EXPECT_TRUE(completed);
}

TEST(NSOperationTest, CompletionBlockRunsOnceAfterFinishingAndIsReleased) {
  auto operation = NSBlockOperation::create([] {});
  int completions = 0;
  bool finishedAtCompletion = false;
  operation->setCompletionBlock([&, held = operation.get()] {
    ++completions;
    finishedAtCompletion = held->isFinished();
  });
  operation->start();
  EXPECT_EQ(completions, 1);
  EXPECT_TRUE(finishedAtCompletion);
  EXPECT_FALSE(operation->completionBlock());
}

TEST(NSOperationTest, ReadinessFollowsDependenciesAndCancellation) {
  auto first = NSBlockOperation::create([] {});
  auto second = NSBlockOperation::create([] {});
  second->addDependency(first);
  EXPECT_FALSE(second->isReady());
  EXPECT_EQ(second->dependencies().size(), 1u);
  first->start();
  EXPECT_TRUE(second->isReady());

  auto blocked = NSBlockOperation::create([] {});
  blocked->addDependency(NSBlockOperation::create([] {}));
  EXPECT_FALSE(blocked->isReady());
  blocked->cancel();
  EXPECT_TRUE(blocked->isReady()) << "a cancelled operation need not wait";
}

TEST(NSOperationTest, BlockOperationRunsEveryBlock) {
  std::atomic<int> ran{0};
  auto operation = NSBlockOperation::create([&] { ran += 1; });
  operation->addExecutionBlock([&] { ran += 10; });
  operation->addExecutionBlock([&] { ran += 100; });
  operation->start();
  EXPECT_EQ(ran.load(), 111);
  EXPECT_EQ(operation->executionBlocks().size(), 3u);
}

TEST(NSOperationTest, FinishingIsObservable) {
  auto operation = NSBlockOperation::create([] {});
  auto observer = std::make_shared<FinishObserver>();
  operation->addObserver(observer.get(), "isFinished", NSKeyValueObservingOptionNew, nullptr);
  operation->start();
  EXPECT_EQ(observer->finishes, 1);
  EXPECT_TRUE(operation->valueForKey("isFinished").boolValue());
  operation->removeObserver(observer.get(), "isFinished");
}

TEST(NSOperationTest, WaitUntilFinishedReturnsOnceAnotherThreadFinishedIt) {
  auto operation = NSBlockOperation::create([] {});
  std::thread runner([&] { operation->start(); });
  operation->waitUntilFinished();
  EXPECT_TRUE(operation->isFinished());
  runner.join();
}

}  // namespace
