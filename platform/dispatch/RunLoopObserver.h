#pragma once

#include <atomic>
#include <cstdint>
#include <functional>

#include "platform/dispatch/Ref.h"

// What a run loop tells its observers: a run in a mode began, or ended.
enum RunLoopActivity : uint32_t {
  kRunLoopEntry = 1u << 0,
  kRunLoopExit = 1u << 7,
};

// Called on a loop's thread when a run (runOnce, runInMode, run) in one of the
// observer's modes enters or exits. At exit the loop's current mode is
// already the one it returns to.
class RunLoopObserver {
 public:
  using Callout = std::function<void(RunLoopObserver&, RunLoopActivity)>;

  // `activities` is a mask of RunLoopActivity; observers of one event are
  // called by ascending order; one that does not repeat is invalidated after
  // its first call.
  static Ref<RunLoopObserver> create(uint32_t activities, bool repeats, int64_t order, Callout callout) {
    return std::make_shared<RunLoopObserver>(activities, repeats, order, std::move(callout));
  }
  RunLoopObserver(uint32_t activities, bool repeats, int64_t order, Callout callout)
      : activities_(activities), repeats_(repeats), order_(order), callout_(std::move(callout)) {}
  RunLoopObserver(const RunLoopObserver&) = delete;
  RunLoopObserver& operator=(const RunLoopObserver&) = delete;

  uint32_t activities() const { return activities_; }
  bool doesRepeat() const { return repeats_; }
  int64_t order() const { return order_; }
  // Never called again; loops let go of it at their next run.
  void invalidate() { valid_.store(false, std::memory_order_release); }
  bool isValid() const { return valid_.load(std::memory_order_acquire); }

 private:
  friend class RunLoop;

  const uint32_t activities_;
  const bool repeats_;
  const int64_t order_;
  const Callout callout_;
  std::atomic<bool> valid_{true};
};
