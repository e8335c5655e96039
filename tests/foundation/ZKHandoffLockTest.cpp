#include "foundation/ZKHandoffLock.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

namespace {

// A scripted "kernel" for the slow path: records every switch and yield, answers
// with a chosen result and lets the holder release the lock after a number of switches.
struct ScriptedYields {
  static inline ZKHandoffLock* lock = nullptr;
  static inline int releaseAfterSwitches = 0;
  static inline int answer = 0;
  static inline std::vector<std::pair<uint32_t, int>> switches;
  static inline int yields = 0;

  static int switchTo(uint32_t owner, int option, unsigned milliseconds) {
    EXPECT_EQ(milliseconds, 1u);
    switches.emplace_back(owner, option);
    if (static_cast<int>(switches.size()) >= releaseAfterSwitches) ZKHandoffLockUnlock(lock);
    return answer;
  }
  static void yield() { ++yields; }
};

struct HandoffLockSlowPath : ::testing::Test {
  ZKHandoffLock word{0};
  ZKHandoffLockYieldHooks hooks{ScriptedYields::switchTo, ScriptedYields::yield};

  void SetUp() override {
    ScriptedYields::lock = &word;
    ScriptedYields::switches.clear();
    ScriptedYields::yields = 0;
    ScriptedYields::answer = 0;
    ZKHandoffLockSetYieldHooks(&hooks);
  }
  void TearDown() override { ZKHandoffLockSetYieldHooks(nullptr); }
};

TEST(HandoffLock, HeldWordIsTheOwnerValueAndNeverZero) {
  EXPECT_EQ(ZKHandoffLockOwnerValueForThreadId(0), 1u);
  EXPECT_EQ(ZKHandoffLockOwnerValueForThreadId(4242), 4242u);

  ZKHandoffLock word{0};
  ZKHandoffLockLock(&word);
  EXPECT_EQ(word.load(), ZKHandoffLockCurrentOwnerValue());
  EXPECT_NE(word.load(), 0u);
  ZKHandoffLockUnlock(&word);
  EXPECT_EQ(word.load(), 0u);
}

TEST_F(HandoffLockSlowPath, FreeWordIsTakenWithoutAnySwitch) {
  // The lock was released between the fast path's test and the slow path's load.
  ZKHandoffLockLockSlow(&word);
  EXPECT_EQ(word.load(), ZKHandoffLockCurrentOwnerValue());
  EXPECT_TRUE(ScriptedYields::switches.empty());
  EXPECT_EQ(ScriptedYields::yields, 0);
}

TEST_F(HandoffLockSlowPath, HundredDepressedYieldsThenOneWaitThenDepressedAgain) {
  word = 777;
  ScriptedYields::releaseAfterSwitches = 103;
  ZKHandoffLockLockSlow(&word);

  ASSERT_EQ(ScriptedYields::switches.size(), 103u);
  for (size_t pass = 1; pass <= 103; ++pass) {
    auto [owner, option] = ScriptedYields::switches[pass - 1];
    EXPECT_EQ(owner, 777u);
    EXPECT_EQ(option, pass == 101 ? kZKThreadSwitchWaitLocked : kZKThreadSwitchDepressLocked) << "pass " << pass;
  }
  EXPECT_EQ(ScriptedYields::yields, 0);
  EXPECT_EQ(word.load(), ZKHandoffLockCurrentOwnerValue());
}

TEST_F(HandoffLockSlowPath, KernelWithoutLockOptionsGetsThePlainOptionOnTheSamePass) {
  word = 777;
  ScriptedYields::answer = kZKThreadSwitchUnknownOption;
  ScriptedYields::releaseAfterSwitches = 2 * 101;
  ZKHandoffLockLockSlow(&word);

  ASSERT_EQ(ScriptedYields::switches.size(), 202u);
  EXPECT_EQ(ScriptedYields::switches[0].second, kZKThreadSwitchDepressLocked);
  EXPECT_EQ(ScriptedYields::switches[1].second, kZKThreadSwitchDepress);
  EXPECT_EQ(ScriptedYields::switches[200].second, kZKThreadSwitchWaitLocked);
  EXPECT_EQ(ScriptedYields::switches[201].second, kZKThreadSwitchWait);
  // The fallback answered 4 as well, which is a failure: each pass ends in a plain yield.
  EXPECT_EQ(ScriptedYields::yields, 101);
}

TEST_F(HandoffLockSlowPath, FailedSwitchIsFollowedByAPlainYield) {
  word = 1;  // an owner value that names no thread
  ScriptedYields::answer = -1;
  ScriptedYields::releaseAfterSwitches = 3;
  ZKHandoffLockLockSlow(&word);
  EXPECT_EQ(ScriptedYields::switches.size(), 3u);
  EXPECT_EQ(ScriptedYields::yields, 3);
}

TEST(HandoffLock, SystemSlowPathWaitsForARealOwner) {
  ZKHandoffLock word{0};
  long counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t)
    threads.emplace_back([&] {
      for (int i = 0; i < 20000; ++i) {
        ZKHandoffLockGuard guard(word);
        ++counter;
      }
    });
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(counter, 80000);
  EXPECT_EQ(word.load(), 0u);
}

TEST(HandoffLock, StripedLocksArePickedByAddress) {
  struct Case {
    uintptr_t address;
    unsigned slot;
  } cases[] = {
      {0x1000, 8},        // (0x100 ^ 0x8) & 63
      {0x0, 0},
      {0x10, 1},
      {0x200, 0x20 ^ 1},  // bit 9 feeds both halves
  };
  for (const Case& c : cases) EXPECT_EQ(ZKStripedHandoffLockIndex(c.address), c.slot) << std::hex << c.address;

  // Bit 15 reaches neither half of the index: 0x1000 and 0x9000 share a lock.
  auto at = [](uintptr_t address) { return ZKHandoffLockForObject(reinterpret_cast<const void*>(address)); };
  EXPECT_EQ(at(0x1000), at(0x9000));
  EXPECT_NE(at(0x1000), at(0x1010));
  // Distinct slots sit 64 bytes apart.
  EXPECT_EQ(reinterpret_cast<const char*>(at(0x10)) - reinterpret_cast<const char*>(at(0x0)), 64);
}

}  // namespace
