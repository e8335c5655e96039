#include "platform/foundation/NSNotificationCenter.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/NSOperationQueue.h"

namespace {

class Sender : public NSObject {};

TEST(NSNotificationCenter, NameAndSenderFiltersWithNullMeaningAny) {
  NSNotificationCenter center;
  auto a = std::make_shared<Sender>();
  auto b = std::make_shared<Sender>();
  std::vector<std::string> heard;
  int observers[4];
  center.addObserver(&observers[0], [&](auto& n) { heard.push_back("any:" + n->name()); });
  center.addObserver(&observers[1], [&](auto& n) { heard.push_back("name:" + n->name()); }, "X");
  center.addObserver(&observers[2], [&](auto& n) { heard.push_back("sender a:" + n->name()); }, "", a.get());
  center.addObserver(&observers[3], [&](auto& n) { heard.push_back("X from a:" + n->name()); }, "X", a.get());

  struct Case {
    const char* name;
    Ref<Sender> sender;
    std::vector<std::string> expected;
  } cases[] = {
      {"X", a, {"any:X", "name:X", "sender a:X", "X from a:X"}},
      {"X", b, {"any:X", "name:X"}},
      {"X", nullptr, {"any:X", "name:X"}},
      {"Y", a, {"any:Y", "sender a:Y"}},
      {"Y", nullptr, {"any:Y"}},
  };
  for (const Case& c : cases) {
    heard.clear();
    center.postNotificationName(c.name, c.sender);
    EXPECT_EQ(heard, c.expected) << c.name << (c.sender == a ? " from a" : c.sender ? " from b" : " from nobody");
  }
}

TEST(NSNotificationCenter, NotificationCarriesSenderUserInfoAndObjects) {
  NSNotificationCenter center;
  auto progress = std::make_shared<Sender>();
  Ref<NSNotification> received;
  int observer;
  center.addObserver(&observer, [&](const Ref<NSNotification>& n) { received = n; }, "LXDownloadDidFinishNotification");
  center.postNotification(NSNotification::create("LXDownloadDidFinishNotification", nullptr,
                                                 Value::dictionary({{"LXDownloadWorksIDUserInfoKey", 42u}}),
                                                 {{"LXDownloadProgressUserInfoKey", progress}}));
  ASSERT_TRUE(received);
  EXPECT_EQ(received->userInfo()["LXDownloadWorksIDUserInfoKey"], Value(42));
  EXPECT_EQ(received->userObject("LXDownloadProgressUserInfoKey"), progress);
  EXPECT_EQ(received->userObject("missing"), nullptr);

  // A sender known only by address still filters.
  int classWideSender;
  bool heard = false;
  center.addObserver(&heard, [&](auto&) { heard = true; }, UIApplicationDidBecomeActiveNotification, &classWideSender);
  center.postNotificationNameFromSender(UIApplicationDidBecomeActiveNotification, &classWideSender);
  EXPECT_TRUE(heard);
}

TEST(NSNotificationCenter, ObserverRemovedDuringAPostIsNotCalledAfterwards) {
  NSNotificationCenter center;
  std::vector<std::string> heard;
  int first, second, third;
  center.addObserver(&first, [&](auto&) {
    heard.push_back("first");
    center.removeObserver(&second);  // later in this very post
    center.removeObserver(&first);   // itself
  });
  center.addObserver(&second, [&](auto&) { heard.push_back("second"); });
  center.addObserver(&third, [&](auto&) { heard.push_back("third"); }, "N");
  center.postNotificationName("N");
  center.postNotificationName("N");
  EXPECT_EQ(heard, (std::vector<std::string>{"first", "third", "third"}));
}

TEST(NSNotificationCenter, RemovalByNameAndSenderKeepsTheRest) {
  NSNotificationCenter center;
  auto a = std::make_shared<Sender>();
  std::vector<std::string> heard;
  int observer;
  center.addObserver(&observer, [&](auto& n) { heard.push_back(n->name()); }, "A", a.get());
  center.addObserver(&observer, [&](auto& n) { heard.push_back(n->name()); }, "B");
  center.removeObserver(&observer, "A", nullptr);
  center.postNotificationName("A", a);
  center.postNotificationName("B");
  EXPECT_EQ(heard, (std::vector<std::string>{"B"}));
}

TEST(NSNotificationCenter, BlockObserverWithoutQueueRunsOnThePostingThreadUntilRemoved) {
  auto center = std::make_shared<NSNotificationCenter>();
  std::vector<std::thread::id> threads;
  Ref<NSObject> token = center->addObserverForName("N", nullptr, nullptr, [&](auto&) {
    threads.push_back(std::this_thread::get_id());
  });
  std::thread([&] { center->postNotificationName("N"); }).join();
  center->postNotificationName("N");
  center->removeObserver(token.get());
  center->postNotificationName("N");
  ASSERT_EQ(threads.size(), 2u);
  EXPECT_NE(threads[0], std::this_thread::get_id());
  EXPECT_EQ(threads[1], std::this_thread::get_id());
}

// The shape of a one-shot observer: the block removes its own token, held
// weakly, during its first delivery.
TEST(NSNotificationCenter, BlockObserverCanRemoveItselfFromItsBlock) {
  auto center = NSNotificationCenter::defaultCenter();
  auto slot = std::make_shared<Weak<NSObject>>();
  int calls = 0;
  Weak<NSNotificationCenter> weakCenter = center;
  auto token = center->addObserverForName("OneShot", nullptr, nullptr, [&, slot, weakCenter](auto&) {
    ++calls;
    if (auto c = weakCenter.lock()) {
      if (auto t = slot->lock()) c->removeObserver(t.get());
    }
  });
  *slot = token;
  token.reset();  // the center keeps it
  center->postNotificationName("OneShot");
  center->postNotificationName("OneShot");
  EXPECT_EQ(calls, 1);
  EXPECT_TRUE(slot->expired()) << "removal releases the token";
}

TEST(NSNotificationCenter, BlockObserverOnTheMainQueueRunsOnTheMainThread) {
  auto center = std::make_shared<NSNotificationCenter>();
  std::vector<bool> onMain;
  auto token = center->addObserverForName("N", nullptr, NSOperationQueue::mainQueue(),
                                          [&](auto&) { onMain.push_back(isMainThread()); });
  std::thread([&] { center->postNotificationName("N"); }).join();
  EXPECT_TRUE(onMain.empty()) << "queued, not run by the posting thread";
  ASSERT_TRUE(pumpMainUntil([&] { return !onMain.empty(); }));
  EXPECT_EQ(onMain, (std::vector<bool>{true}));

  // Posted on the main thread, it runs during the post.
  center->postNotificationName("N");
  EXPECT_EQ(onMain.size(), 2u);

  // Removed before the main queue came to it: never delivered.
  std::thread([&] { center->postNotificationName("N"); }).join();
  center->removeObserver(token.get());
  pumpMainUntilIdle();
  EXPECT_EQ(onMain.size(), 2u);
}

TEST(NSNotificationCenter, BlockObserverOnAnOperationQueueRunsThere) {
  NSNotificationCenter center;
  auto queue = NSOperationQueue::create();
  std::mutex mutex;
  std::vector<Ref<NSOperationQueue>> runOn;
  center.addObserverForName("N", nullptr, queue, [&](auto&) {
    std::lock_guard lock(mutex);
    runOn.push_back(NSOperationQueue::currentQueue());
  });
  center.postNotificationName("N");
  center.postNotificationName("N");
  queue->waitUntilAllOperationsAreFinished();
  std::lock_guard lock(mutex);
  EXPECT_EQ(runOn, (std::vector<Ref<NSOperationQueue>>{queue, queue}));
}

TEST(NSNotificationCenter, PostsAndRemovalsFromManyThreads) {
  NSNotificationCenter center;
  std::atomic<int> stableCalls{0};
  int stable = 0;
  center.addObserver(&stable, [&](auto&) { stableCalls.fetch_add(1); }, "N");
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 500; ++i) center.postNotificationName("N");
    });
  }
  threads.emplace_back([&] {
    for (int i = 0; i < 500; ++i) {
      int transient;
      center.addObserver(&transient, [](auto&) {}, "N");
      center.removeObserver(&transient);
    }
  });
  for (auto& t : threads) t.join();
  EXPECT_EQ(stableCalls.load(), 1000);
}

}  // namespace
