#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "net/shared/HVKThreadSpecificData.h"

namespace {

TEST(HVKThreadSpecificDataTest, EachThreadSeesOnlyItsOwnValues) {
  HVKThreadSpecificData storage;
  storage.setObject("main", "who");
  std::vector<std::thread> threads;
  std::atomic<int> good{0};
  for (int t = 0; t < 8; ++t) {
    threads.emplace_back([&, t] {
      bool sawNothing = storage.objectForKey("who").isNull();
      storage.setObject(t, "who");
      for (int i = 0; i < 1000; ++i) std::this_thread::yield();
      if (sawNothing && storage.objectForKey("who") == Value(t)) ++good;
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(good.load(), 8);
  EXPECT_EQ(storage.objectForKey("who"), Value("main"));
}

TEST(HVKThreadSpecificDataTest, ANullValueRemovesTheKey) {
  HVKThreadSpecificData storage;
  storage.setObject(Value::array({1, 2}), "list");
  EXPECT_EQ(storage.objectForKey("list").count(), 2u);
  storage.setObject(Value(), "list");
  EXPECT_TRUE(storage.objectForKey("list").isNull());
  storage.setObject(Value(), "never set");
  EXPECT_TRUE(storage.objectForKey("never set").isNull());
}

TEST(HVKThreadSpecificDataTest, TwoStoragesDoNotShareValues) {
  HVKThreadSpecificData first, second;
  first.setObject(1, "k");
  EXPECT_TRUE(second.objectForKey("k").isNull());
  second.setObject(2, "k");
  EXPECT_EQ(first.objectForKey("k"), Value(1));
}

TEST(HVKThreadSpecificDataTest, TheSharedStorageIsOne) {
  EXPECT_EQ(&HVKThreadSpecificData::sharedData(), &HVKThreadSpecificData::sharedData());
  HVKThreadSpecificData::sharedData().setObject("here", "shared-test");
  std::string seen;
  std::thread([&] { seen = HVKThreadSpecificData::sharedData().objectForKey("shared-test").description(); }).join();
  EXPECT_EQ(seen, "null");
  HVKThreadSpecificData::sharedData().setObject(Value(), "shared-test");
}

// Dictionaries of threads still running are released with their storage, and a
// thread ending later does not touch them again (the leak checker and the address
// checker watch both).
TEST(HVKThreadSpecificDataTest, DestroyingTheStorageWhileThreadsRunFreesTheirValues) {
  auto storage = std::make_unique<HVKThreadSpecificData>();
  storage->setObject(std::string(1000, 'm'), "big");
  std::atomic<int> stored{0};
  std::atomic<bool> release{false};
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      storage->setObject(std::string(1000, 'v'), "big");
      ++stored;
      while (!release) std::this_thread::yield();
    });
  }
  while (stored < 4) std::this_thread::yield();
  storage.reset();
  HVKThreadSpecificData reused;  // may take the same key number
  release = true;
  for (auto& thread : threads) thread.join();
  EXPECT_TRUE(reused.objectForKey("big").isNull());
}

TEST(HVKThreadSpecificDataTest, ManyThreadsAndKeys) {
  HVKThreadSpecificData storage;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < 100000; ++i) storage.setObject(i, std::to_string(i % 1000));
    });
  }
  for (auto& thread : threads) thread.join();
  storage.setObject(1, "x");
  EXPECT_EQ(storage.objectForKey("x"), Value(1));
}

}  // namespace
