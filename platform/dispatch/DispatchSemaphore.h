#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/dispatch/Ref.h"

// A counting semaphore. Timeouts are real time, not clock time, so a wait in slices
// never hangs under a manual clock.
class DispatchSemaphore {
 public:
  explicit DispatchSemaphore(long value = 0) : value_(value) {}
  DispatchSemaphore(const DispatchSemaphore&) = delete;
  DispatchSemaphore& operator=(const DispatchSemaphore&) = delete;

  static Ref<DispatchSemaphore> create(long value = 0) { return std::make_shared<DispatchSemaphore>(value); }

  // Raises the count; returns whether a waiter was woken.
  bool signal();
  // Lowers the count, waiting while it is zero; false when `timeoutSeconds` passed first.
  bool wait(double timeoutSeconds);
  void wait();

 private:
  std::mutex mutex_;
  std::condition_variable available_;
  long value_;
  long waiters_ = 0;
};
