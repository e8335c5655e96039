#pragma once

#include <pthread.h>

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSObject.h"

// A thread whose run loop follows the main run loop's mode: whenever the main
// loop enters a run in a mode, the thread runs its own loop in that mode until
// the main run exits, so work scheduled on it in a mode runs only while the
// main loop is in that mode. Between main runs it waits in its default mode.
class _LXReaderDrawableVSyncThread : public NSObject {
 public:
  using CreateThread = int (*)(pthread_t*, const pthread_attr_t*, void* (*)(void*), void*);

  // Starts the thread, first with FIFO scheduling at that policy's highest
  // priority, then, where that is refused (it needs a privilege), with the
  // default policy; nullptr at once when no thread starts. `createThread`
  // stands for pthread_create.
  static Ref<_LXReaderDrawableVSyncThread> init(CreateThread createThread = &pthread_create);
  _LXReaderDrawableVSyncThread() = default;
  // Ends the nested and the outer runs and joins the thread. Main thread.
  ~_LXReaderDrawableVSyncThread() override;

  const Ref<RunLoop>& runLoop() const { return runLoop_; }
  // Runs under way on the thread: 1 waiting between main runs, 2 following one.
  int32_t activationLevel() const { return runLoopActivationLevels_.load(); }
  // SCHED_FIFO when granted, else SCHED_OTHER.
  int schedulingPolicy() const { return policy_; }
  // The thread's full name; the kernel keeps its last 15 characters.
  static std::string threadName();

 private:
  static void* threadBody(void* self);
  bool start(CreateThread createThread);
  void followMainRunLoop();
  void mainRunLoopDidChange(RunLoopActivity activity);

  std::atomic<int32_t> runLoopActivationLevels_{0};
  std::atomic<bool> terminating_{false};
  Ref<RunLoopSource> source_;
  Ref<RunLoopObserver> observer_;
  Ref<RunLoop> runLoop_;
  pthread_t thread_{};
  bool started_ = false;
  int policy_ = SCHED_OTHER;
};

// The run loop of the process's one vsync thread, started on first use;
// nullptr when no thread could start.
Ref<RunLoop> lx_reader_vsyncRunLoop();
