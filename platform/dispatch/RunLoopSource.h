#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/dispatch/Ref.h"

// Work a thread asks another thread's run loop to do: signal() marks the
// source, and the next turn of a loop that has it in the turn's mode performs
// it once, on the loop's thread. Signalling does not wake a sleeping loop:
// wake it (RunLoop::wakeUp) to have it done at once. Any thread.
class RunLoopSource {
 public:
  using Perform = std::function<void()>;

  // Sources of one turn are performed by ascending order.
  static Ref<RunLoopSource> create(int64_t order, Perform perform) {
    return std::make_shared<RunLoopSource>(order, std::move(perform));
  }
  RunLoopSource(int64_t order, Perform perform) : order_(order), perform_(std::move(perform)) {}
  RunLoopSource(const RunLoopSource&) = delete;
  RunLoopSource& operator=(const RunLoopSource&) = delete;

  void signal() { signalled_.store(true, std::memory_order_release); }
  bool isSignalled() const { return signalled_.load(std::memory_order_acquire); }
  // Never performed again; loops let go of it at their next turn.
  void invalidate() { valid_.store(false, std::memory_order_release); }
  bool isValid() const { return valid_.load(std::memory_order_acquire); }
  int64_t order() const { return order_; }

 private:
  friend class RunLoop;
  // Clears the mark; whether it was set.
  bool takeSignal() { return signalled_.exchange(false, std::memory_order_acq_rel); }

  const int64_t order_;
  const Perform perform_;
  std::atomic<bool> signalled_{false};
  std::atomic<bool> valid_{true};
};
