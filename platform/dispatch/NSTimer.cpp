/*
 * Holds a timer's fire date, block and loops under a mutex, and runs the block with the mutex
 * released so that it may call back into the timer. A run loop drives it through fireIfDue(),
 * while fire() bypasses the date. invalidate() is the common end of both for one-shot timers: it
 * gives up the block and takes the timer off its loops.
 */
#include "platform/dispatch/NSTimer.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/RunLoop.h"

namespace {
// A repeating timer never fires more often than this.
constexpr double kMinimumInterval = 0.0001;
}  // namespace

// The lower bound for repeating timers also keeps the division in fireIfDue() away from zero.
NSTimer::NSTimer(double interval, bool repeats, Block block)
    : interval_(repeats ? std::max(interval, kMinimumInterval) : std::max(interval, 0.0)),
      repeats_(repeats),
      block_(std::move(block)),
      fireDate_(Clock::currentTime() + interval_) {}

NSTimer::~NSTimer() = default;

Ref<NSTimer> NSTimer::create(double intervalSeconds, bool repeats, Block block) {
  return Ref<NSTimer>(new NSTimer(intervalSeconds, repeats, std::move(block)));
}

Ref<NSTimer> NSTimer::scheduledTimer(double intervalSeconds, bool repeats, Block block) {
  auto timer = create(intervalSeconds, repeats, std::move(block));
  RunLoop::current()->addTimer(timer, kRunLoopDefaultMode);
  return timer;
}

void NSTimer::attach(const Ref<RunLoop>& loop) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Weak, because the loop's timer list already owns the timer and a strong link back would form a
  // cycle.
  loops_.push_back(loop);
}

bool NSTimer::isValid() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return valid_;
}

double NSTimer::fireDate() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return fireDate_;
}

void NSTimer::setFireDate(double secondsSince1970) {
  std::vector<std::weak_ptr<RunLoop>> loops;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    fireDate_ = secondsSince1970;
    // Copied so the loops are woken without this lock. A loop reads fireDate() while holding its
    // own mutex, so taking the two in the opposite order could deadlock.
    loops = loops_;
  }
  for (auto& weak : loops) {
    if (auto loop = weak.lock()) loop->wakeUp();
  }
}

double NSTimer::tolerance() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return tolerance_;
}

void NSTimer::setTolerance(double seconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  tolerance_ = std::max(0.0, seconds);
}

void NSTimer::fire() {
  Block block;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!valid_) return;
    // A copy, since the block may invalidate the timer and so clear block_ while it runs.
    block = block_;
  }
  auto self = shared_from_this();
  block(self);
  if (!repeats_) invalidate();
}

bool NSTimer::fireIfDue(double now) {
  Block block;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!valid_ || fireDate_ > now) return false;
    block = block_;
    if (repeats_) {
      // Missed fires are dropped: the next one is the first scheduled date after now.
      double periods = std::floor((now - fireDate_) / interval_) + 1;
      // The date moves before the block runs. With a date of 100, an interval of 10 and now at
      // 135, periods is 4 and the next date is 140; exactly on time gives 110.
      fireDate_ += periods * interval_;
    }
  }
  auto self = shared_from_this();
  block(self);
  if (!repeats_) invalidate();
  return true;
}

void NSTimer::invalidate() {
  Block released;  // the target goes when the lock is no longer held
  std::vector<std::weak_ptr<RunLoop>> loops;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!valid_) return;
    valid_ = false;
    released.swap(block_);
    loops.swap(loops_);
  }
  for (auto& weak : loops) {
    if (auto loop = weak.lock()) loop->removeTimer(this);
  }
}
