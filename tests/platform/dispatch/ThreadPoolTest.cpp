#include "platform/dispatch/ThreadPool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <ostream>
#include <thread>

#include "platform/dispatch/DispatchGroup.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/dispatch/RunLoop.h"

namespace {

constexpr double kPatience = 10.0;  // real seconds; only a hang ever waits this long

size_t busyJobs() { return ThreadPool::shared().busyJobCount(); }

// Polls without turning the main run loop, so that a block waiting there stays.
bool sleepUntil(const std::function<bool()>& condition) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(kPatience);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// A worker that a wait of ours let rest is work again from the moment it is
// woken, before the scheduler runs it: whoever watches the pool for the end of
// the work (the app driver's waits) never sees it idle in the hand-over.
struct Handover {
  const char* what;
  // Starts a job that rests in the wait, and answers how to wake it.
  std::function<std::function<void()>(const std::function<void()>& then)> start;
};

// One turn of the main run loop, which runs what waits there.
void turnMain() { RunLoop::main()->runOnce(kRunLoopDefaultMode, 0); }

void PrintTo(const Handover& handover, std::ostream* out) { *out << handover.what; }

class ThreadPoolHandoverTest : public ::testing::TestWithParam<Handover> {};

TEST_P(ThreadPoolHandoverTest, AWokenWorkerCountsAsBusyBeforeItRuns) {
  ASSERT_TRUE(sleepUntil([] { return busyJobs() == 0; }));
  std::atomic<bool> released{false}, ended{false};
  // Once woken, the job holds on until the test has looked.
  const std::function<void()> wake = GetParam().start([&] {
    while (!released) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ended = true;
  });
  ASSERT_TRUE(sleepUntil([] { return busyJobs() == 0; })) << "the job never rested";
  wake();
  EXPECT_GE(busyJobs(), 1u);
  released = true;
  ASSERT_TRUE(pumpMainUntil([&] { return ended.load(); }, kPatience));
  // The count comes back to nothing: a wake is counted once.
  EXPECT_TRUE(sleepUntil([] { return busyJobs() == 0; }));
}

INSTANTIATE_TEST_SUITE_P(
    Waits, ThreadPoolHandoverTest,
    ::testing::Values(
        Handover{"AGroupEmptied",
                 [](const std::function<void()>& then) -> std::function<void()> {
                   auto group = std::make_shared<DispatchGroup>();
                   group->enter();
                   DispatchQueue::global()->async([group, then] {
                     group->wait();
                     then();
                   });
                   return [group] { group->leave(); };
                 }},
        Handover{"ABlockRunOnMain",
                 [](const std::function<void()>& then) -> std::function<void()> {
                   DispatchQueue::global()->async([then] {
                     DispatchQueue::main()->sync([] {});
                     then();
                   });
                   return turnMain;
                 }},
        Handover{"APerformOnMain",
                 [](const std::function<void()>& then) -> std::function<void()> {
                   DispatchQueue::global()->async([then] {
                     RunLoop::performOnMain([] {}, true);
                     then();
                   });
                   return turnMain;
                 }}),
    [](const ::testing::TestParamInfo<Handover>& info) { return std::string(info.param.what); });

TEST(ThreadPoolTest, AWaitThatTimesOutLeavesTheCountAsItWas) {
  ASSERT_TRUE(sleepUntil([] { return busyJobs() == 0; }));
  DispatchGroup group;
  group.enter();
  std::atomic<bool> timedOut{false};
  DispatchQueue::global()->async([&] { timedOut = !group.wait(0.05); });
  ASSERT_TRUE(sleepUntil([&] { return timedOut.load(); }));
  EXPECT_TRUE(sleepUntil([] { return busyJobs() == 0; }));
  group.leave();
}

}  // namespace
