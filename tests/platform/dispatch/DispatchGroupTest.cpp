/*
 * Checks that a group notifies only after its members finish, at once when empty, and even after
 * the group object is gone, and that waiting on it can time out.
 */
#include "platform/dispatch/DispatchGroup.h"

#include <gtest/gtest.h>

#include <atomic>

#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/PumpMain.h"

namespace {

TEST(DispatchGroupTest, NotifyRunsOnTheQueueAfterEveryMemberFinished) {
  DispatchGroup group;
  std::atomic<int> finished{0};
  // Minus one means not notified yet; a notification that came too early would store 0 to 19 and
  // fail the comparison with 20.
  int finishedAtNotify = -1;
  bool notifiedOnMain = false;
  for (int i = 0; i < 20; ++i) group.async(DispatchQueue::global(), [&] { ++finished; });
  group.notify(DispatchQueue::main(), [&] {
    finishedAtNotify = finished.load();
    notifiedOnMain = isMainThread();
  });
  ASSERT_TRUE(pumpMainUntil([&] { return finishedAtNotify >= 0; }));
  EXPECT_EQ(finishedAtNotify, 20);
  EXPECT_TRUE(notifiedOnMain);
}

TEST(DispatchGroupTest, NotifyOnAnEmptyGroupRunsRightAway) {
  DispatchGroup group;
  bool notified = false;
  group.notify(DispatchQueue::main(), [&] { notified = true; });
  pumpMainUntilIdle();
  EXPECT_TRUE(notified);
}

TEST(DispatchGroupTest, WaitTimesOutWhileWorkIsOutstanding) {
  DispatchGroup group;
  // Entering by hand leaves one member outstanding with no block behind it, so the first wait must
  // fail until leave runs.
  group.enter();
  EXPECT_FALSE(group.wait(0.01));
  DispatchQueue::global()->async([&] { group.leave(); });
  ASSERT_TRUE(group.wait(10.0));
}

TEST(DispatchGroupTest, WorkMayOutliveTheGroupObject) {
  // Declared outside the braces because both blocks use them after the group is destroyed.
  DispatchSemaphore gate, done;
  {
    DispatchGroup group;
    group.async(DispatchQueue::global(), [&] { gate.wait(); });
    group.notify(DispatchQueue::global(), [&] { done.signal(); });
  }
  gate.signal();
  ASSERT_TRUE(done.wait(10.0));
}

}  // namespace
