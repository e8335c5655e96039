/*
 * Guards a count and a tally of blocked threads with one mutex, so a free unit is taken without
 * sleeping and signal() can tell whether a thread was waiting.
 */
#include "platform/dispatch/DispatchSemaphore.h"

#include <chrono>

#include "platform/dispatch/ThreadPool.h"

bool DispatchSemaphore::signal() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++value_;
  // The raised count stays even with no waiter, so a later wait() returns at once.
  if (waiters_ == 0) return false;
  available_.notify_one();
  return true;
}

bool DispatchSemaphore::wait(double timeoutSeconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  if (value_ > 0) {
    --value_;
    return true;
  }
  if (timeoutSeconds <= 0) return false;
  // Entered only when the thread has to sleep.
  ThreadPool::BlockingScope blocking;
  ++waiters_;
  bool acquired =
      available_.wait_for(lock, std::chrono::duration<double>(timeoutSeconds), [this] { return value_ > 0; });
  --waiters_;
  if (acquired) --value_;
  return acquired;
}

void DispatchSemaphore::wait() {
  std::unique_lock<std::mutex> lock(mutex_);
  if (value_ > 0) {
    --value_;
    return;
  }
  ThreadPool::BlockingScope blocking;
  ++waiters_;
  available_.wait(lock, [this] { return value_ > 0; });
  --waiters_;
  --value_;
}
