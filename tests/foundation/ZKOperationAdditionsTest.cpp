#include "foundation/ZKOperationAdditions.h"

#include <gtest/gtest.h>

#include <future>
#include <mutex>
#include <thread>

#include "platform/foundation/NSOperationQueue.h"

TEST(OperationAdditions, CompletionBlocksRunInTheOrderAdded) {
  std::vector<std::string> order;
  auto operation = NSBlockOperation::create([&] { order.push_back("work"); });
  zk_addCompletionBlock(*operation, [&] { order.push_back("first"); });
  zk_addCompletionBlock(*operation, [&] { order.push_back("second"); });
  operation->start();
  EXPECT_EQ(order, (std::vector<std::string>{"work", "first", "second"}));
}

TEST(OperationAdditions, ChainsAfterAnExistingBlockAndFromManyThreads) {
  std::mutex mutex;
  std::vector<int> ran;
  auto operation = NSBlockOperation::create([] {});
  operation->setCompletionBlock([&] {
    std::lock_guard lock(mutex);
    ran.push_back(-1);
  });
  std::vector<std::thread> adders;
  for (int t = 0; t < 4; ++t)
    adders.emplace_back([&, t] {
      for (int i = 0; i < 25; ++i)
        zk_addCompletionBlock(*operation, [&, t] {
          std::lock_guard lock(mutex);
          ran.push_back(t);
        });
    });
  for (auto& thread : adders) thread.join();
  // Waiting for the operation does not wait for its completion blocks, which
  // run after it is marked finished; the last one says when they are done.
  std::promise<void> chainDone;
  zk_addCompletionBlock(*operation, [&] { chainDone.set_value(); });
  auto queue = NSOperationQueue::create();
  queue->addOperations({operation}, true);
  chainDone.get_future().wait();
  std::lock_guard lock(mutex);
  ASSERT_EQ(ran.size(), 101u);  // no addition was lost
  EXPECT_EQ(ran.front(), -1);   // the block set before comes first
}
