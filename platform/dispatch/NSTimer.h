#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/dispatch/Ref.h"

class RunLoop;

// A timer of a run loop; it fires when its loop runs in one of its modes and the
// clock has reached its fire date. The block (and whatever it holds, the timer's
// target) stays alive until the timer is invalidated; a one-shot timer invalidates
// itself after firing. A repeating timer that missed fires fires once and moves on to
// the next fire date after now.
class NSTimer : public std::enable_shared_from_this<NSTimer> {
 public:
  using Block = std::function<void(const Ref<NSTimer>&)>;

  // A timer not yet on any run loop; its first fire date is `intervalSeconds` from now.
  static Ref<NSTimer> create(double intervalSeconds, bool repeats, Block block);
  // A timer scheduled in the default mode of the current thread's run loop.
  static Ref<NSTimer> scheduledTimer(double intervalSeconds, bool repeats, Block block);

  ~NSTimer();
  NSTimer(const NSTimer&) = delete;
  NSTimer& operator=(const NSTimer&) = delete;

  // Fires now without changing the schedule (a one-shot timer is then invalidated).
  void fire();
  // Removes the timer from its run loops and releases the block.
  void invalidate();
  bool isValid() const;

  double timeInterval() const { return interval_; }
  bool repeats() const { return repeats_; }
  // Clock time of the next fire.
  double fireDate() const;
  void setFireDate(double secondsSince1970);
  // How late the timer may fire; accepted, never makes it fire early.
  double tolerance() const;
  void setTolerance(double seconds);

 private:
  friend class RunLoop;
  NSTimer(double interval, bool repeats, Block block);
  // Called by the run loop at a turn; fires when due. Returns whether it fired.
  bool fireIfDue(double now);
  void attach(const Ref<RunLoop>& loop);

  const double interval_;
  const bool repeats_;
  mutable std::mutex mutex_;
  Block block_;
  double fireDate_ = 0;
  double tolerance_ = 0;
  bool valid_ = true;
  std::vector<std::weak_ptr<RunLoop>> loops_;
};
