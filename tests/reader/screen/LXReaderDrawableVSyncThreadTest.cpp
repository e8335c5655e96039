// The vsync thread follows the main run loop's mode, starts without
// privileges, and ends with its owner.
#include "reader/screen/LXReaderDrawableVSyncThread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/dispatch/DispatchSemaphore.h"
#include "platform/dispatch/PumpMain.h"

namespace {

// Two common modes of the main loop: the thread follows those.
const RunLoopMode kTracking = "test.vsync-tracking";
const RunLoopMode kOther = "test.vsync-other";

class LXReaderDrawableVSyncThreadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The modes are registered before a test makes its thread, so they are already common modes of
    // the main loop when the thread starts.
    RunLoop::main()->addCommonMode(kTracking);
    RunLoop::main()->addCommonMode(kOther);
  }
};

// Waits for another thread's state, yielding; false after ten seconds.
template <class Condition>
bool eventually(Condition condition) {
  // Only yields and never runs the main loop, so the main thread stays out of every mode during
  // the wait. pumpMainUntil would not do for that.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::yield();
  }
  return true;
}

TEST_F(LXReaderDrawableVSyncThreadTest, WorkInAModeRunsOnlyWhileTheMainRunLoopIsInIt) {
  Ref<_LXReaderDrawableVSyncThread> vsync = _LXReaderDrawableVSyncThread::init();
  ASSERT_TRUE(vsync);
  // Level 1 is the thread's own outer run, so waiting for it makes sure the loop is up before work
  // is queued.
  ASSERT_TRUE(eventually([&] { return vsync->activationLevel() == 1; }));
  std::atomic<bool> tracked{false}, otherwise{false};
  // A plain variable is enough: the block writes it before it sets the atomic flag, and the test
  // reads it only after seeing that flag.
  RunLoopMode trackedIn;
  vsync->runLoop()->performBlock(
      [&] {
        trackedIn = RunLoop::current()->currentMode();
        tracked = true;
      },
      {kTracking});
  vsync->runLoop()->performBlock([&] { otherwise = true; }, {kOther});

  ASSERT_TRUE(pumpMainUntil([&] { return tracked.load(); }, 10, kTracking));
  EXPECT_EQ(trackedIn, kTracking);
  // Both blocks were queued before the pump, so this one was held back by its mode alone.
  EXPECT_FALSE(otherwise);
  ASSERT_TRUE(pumpMainUntil([&] { return otherwise.load(); }, 10, kOther));
  // The main loop left its last run: the nested run on the thread ends too.
  EXPECT_TRUE(eventually([&] { return vsync->activationLevel() == 1; }));
  vsync.reset();  // joins the thread
}

TEST_F(LXReaderDrawableVSyncThreadTest, TheThreadIsNamedAndWorksInItsDefaultModeBetweenMainRuns) {
  Ref<_LXReaderDrawableVSyncThread> vsync = _LXReaderDrawableVSyncThread::init();
  ASSERT_TRUE(vsync);
  auto done = DispatchSemaphore::create(0);
  char name[32] = {};
  vsync->runLoop()->performBlock([&] {
    pthread_getname_np(pthread_self(), name, sizeof name);
    done->signal();
  }, {kRunLoopDefaultMode});
  // Waits on a semaphore instead of pumping, so the main loop is in no mode and the thread stays
  // in its default one.
  ASSERT_TRUE(done->wait(10));
  EXPECT_EQ(_LXReaderDrawableVSyncThread::threadName(), "com.halvik.LXReaderCore.drawable-vsync");
  // Linux keeps at most 15 characters of a thread name, so the thread carries the last 15 of the
  // full name.
  EXPECT_STREQ(name, ".drawable-vsync");
}

// Takes the place of pthread_create: it refuses a real-time FIFO thread with EPERM, as for a
// process without the privilege, and passes any other request on. Null attributes count as the
// default policy.
int refuseRealTime(pthread_t* thread, const pthread_attr_t* attributes, void* (*body)(void*), void* argument) {
  int policy = SCHED_OTHER;
  if (attributes) pthread_attr_getschedpolicy(attributes, &policy);
  if (policy == SCHED_FIFO) return EPERM;
  return pthread_create(thread, attributes, body, argument);
}

// Fails for every policy, so the retry at the default policy fails as well and init returns null.
int refuseEverything(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*) { return EAGAIN; }

TEST_F(LXReaderDrawableVSyncThreadTest, WithoutThePrivilegeItRunsAtTheDefaultPolicyAndWithoutAThreadItIsNil) {
  Ref<_LXReaderDrawableVSyncThread> vsync = _LXReaderDrawableVSyncThread::init(&refuseRealTime);
  ASSERT_TRUE(vsync);
  EXPECT_EQ(vsync->schedulingPolicy(), SCHED_OTHER);
  std::atomic<bool> ran{false};
  vsync->runLoop()->performBlock([&] { ran = true; }, {kTracking});
  ASSERT_TRUE(pumpMainUntil([&] { return ran.load(); }, 10, kTracking));
  vsync.reset();

  EXPECT_FALSE(_LXReaderDrawableVSyncThread::init(&refuseEverything));
}

TEST_F(LXReaderDrawableVSyncThreadTest, TheSharedRunLoopIsMadeOnce) {
  Ref<RunLoop> loop = lx_reader_vsyncRunLoop();
  ASSERT_TRUE(loop);
  EXPECT_EQ(loop, lx_reader_vsyncRunLoop());
  EXPECT_NE(loop, RunLoop::main());
}

}  // namespace
