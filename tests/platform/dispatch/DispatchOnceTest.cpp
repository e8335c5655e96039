/*
 * Runs one once block from 32 competing iterations and checks that it executed a single time and
 * that each iteration, winner or not, read the finished 42 and not the initial 0.
 */
#include "platform/dispatch/DispatchOnce.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"

namespace {

TEST(DispatchOnceTest, RunsOnceAndLateCallersSeeItsResult) {
  DispatchOnce once;
  std::atomic<int> runs{0};
  int value = 0;  // written inside the once block only
  std::vector<int> seen(32, -1);
  DispatchQueue::global(QualityOfService::UserInitiated)->apply(seen.size(), [&](size_t i) {
    once([&] {
      ++runs;
      std::this_thread::yield();
      value = 42;
    });
    seen[i] = value;
  });
  EXPECT_EQ(runs.load(), 1);
  for (int v : seen) EXPECT_EQ(v, 42);
}

}  // namespace
