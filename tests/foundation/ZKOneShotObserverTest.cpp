/*
 * Registers blocks with zk_addOneShotObserverForName on a fresh notification center and counts how
 * often they run when posts are nested, repeated, made from several threads or delivered through
 * an operation queue. The blocks write to counters on the test's stack, so the tests that use
 * threads or a queue wait for delivery to end before they read the count and return.
 */
#include "foundation/ZKOneShotObserver.h"

#include "platform/foundation/NSOperationQueue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

TEST(OneShotObserver, RunsOnceEvenWhenTheBlockPostsAgain) {
  auto center = std::make_shared<NSNotificationCenter>();
  int calls = 0;
  zk_addOneShotObserverForName(center, "Ping", nullptr, nullptr, [&](const Ref<NSNotification>& n) {
    ++calls;
    EXPECT_EQ(n->name(), "Ping");
    // This post arrives while the block is still running. If the registration were dropped only
    // after the block returned, the block would call itself without end.
    center->postNotificationName("Ping");  // re-entrant post
  });
  center->postNotificationName("Pong");
  EXPECT_EQ(calls, 0);
  center->postNotificationName("Ping");
  center->postNotificationName("Ping");
  EXPECT_EQ(calls, 1);
}

TEST(OneShotObserver, FiltersBySenderAndLeavesOtherObserversInPlace) {
  auto center = std::make_shared<NSNotificationCenter>();
  auto sender = std::make_shared<NSObject>();
  int oneShot = 0, lasting = 0;
  zk_addOneShotObserverForName(center, "Changed", sender.get(), nullptr, [&](const Ref<NSNotification>&) { ++oneShot; });
  Ref<NSObject> token = center->addObserverForName("Changed", nullptr, nullptr, [&](const Ref<NSNotification>&) { ++lasting; });
  // Without a sender this post misses the one-shot filter but reaches the lasting observer, which
  // filters on nothing. Hence 3 lasting calls against 1.
  center->postNotificationName("Changed");  // another sender
  center->postNotificationName("Changed", sender);
  center->postNotificationName("Changed", sender);
  EXPECT_EQ(oneShot, 1);
  EXPECT_EQ(lasting, 3);
  center->removeObserver(token.get());
}

TEST(OneShotObserver, ConcurrentPostsRunTheBlockOnce) {
  auto center = std::make_shared<NSNotificationCenter>();
  std::atomic<int> calls{0};
  zk_addOneShotObserverForName(center, "Go", nullptr, nullptr, [&](const Ref<NSNotification>&) { ++calls; });
  std::vector<std::thread> posters;
  for (int i = 0; i < 4; ++i) posters.emplace_back([&] { center->postNotificationName("Go"); });
  for (auto& t : posters) t.join();
  EXPECT_EQ(calls.load(), 1);
}

TEST(OneShotObserver, RunsOnceWhenDeliveredThroughAQueue) {
  auto center = std::make_shared<NSNotificationCenter>();
  auto queue = NSOperationQueue::create();
  std::atomic<int> calls{0};
  zk_addOneShotObserverForName(center, "Queued", nullptr, queue, [&](const Ref<NSNotification>&) { ++calls; });
  center->postNotificationName("Queued");
  center->postNotificationName("Queued");
  // The block runs on the queue, so the count is final only once the queue has drained.
  queue->waitUntilAllOperationsAreFinished();
  EXPECT_EQ(calls.load(), 1);
}
