/*
 * Turns entries in the shared clock schedule into event handler runs on a queue. arm() books
 * nextFire_, fired() counts the periods that have passed, books the next one and queues deliver(),
 * and deliver() passes the count on and runs the handler with the lock released. arm() and
 * disarm() rely on the caller holding mutex_. Both move generation_ on, which is how a callback
 * from an earlier booking is told apart from the current one.
 */
#include "platform/dispatch/DispatchSourceTimer.h"

#include <algorithm>
#include <cmath>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/ClockScheduler.h"

Ref<DispatchSourceTimer> DispatchSourceTimer::create(Ref<DispatchQueue> queue) {
  return Ref<DispatchSourceTimer>(new DispatchSourceTimer(std::move(queue)));
}

DispatchSourceTimer::DispatchSourceTimer(Ref<DispatchQueue> queue) : queue_(std::move(queue)) {}

DispatchSourceTimer::~DispatchSourceTimer() = default;

void DispatchSourceTimer::setTimer(double startSeconds, double intervalSeconds, double leewaySeconds) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (cancelled_) return;
  nextFire_ = Clock::currentTime() + std::max(0.0, startSeconds);
  interval_ = intervalSeconds > 0 ? intervalSeconds : 0;
  leeway_ = std::max(0.0, leewaySeconds);
  timerSet_ = true;
  // Fires counted under the old schedule are dropped; a delivery already queued then finds zero
  // and runs nothing.
  accumulated_ = 0;
  if (suspendCount_ == 0) arm();
}

void DispatchSourceTimer::setEventHandler(std::function<void()> handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!cancelled_) eventHandler_ = std::move(handler);
}

void DispatchSourceTimer::setCancelHandler(std::function<void()> handler) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (!cancelled_) cancelHandler_ = std::move(handler);
}

void DispatchSourceTimer::resume() {
  std::lock_guard<std::mutex> lock(mutex_);
  // The count starts at 1, so the first resume() arms the timer. Surplus calls are ignored, not
  // saved up against a later suspend().
  if (suspendCount_ == 0 || --suspendCount_ > 0) return;
  if (!cancelled_ && timerSet_) arm();
}

void DispatchSourceTimer::suspend() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (suspendCount_++ == 0) disarm();
}

void DispatchSourceTimer::cancel() {
  // Declared outside the locked block, so what the event handler holds is released without the
  // lock.
  std::function<void()> event;
  std::function<void()> cancelHandler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (cancelled_) return;
    cancelled_ = true;
    disarm();
    event.swap(eventHandler_);
    cancelHandler.swap(cancelHandler_);
  }
  if (cancelHandler) queue_->async(std::move(cancelHandler));
}

bool DispatchSourceTimer::isCancelled() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cancelled_;
}

uint64_t DispatchSourceTimer::pendingFires() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return handlerFires_;
}

void DispatchSourceTimer::arm() {
  disarm();
  uint64_t generation = ++generation_;
  // The schedule holds the timer: a running timer lives until it is cancelled.
  scheduledId_ = ClockScheduler::shared().schedule(nextFire_, [self = shared_from_this(), generation] {
    self->fired(generation);
  });
}

void DispatchSourceTimer::disarm() {
  // A callback the scheduler has already started can no longer be cancelled; its old number makes
  // fired() return early.
  ++generation_;
  if (scheduledId_ != 0) ClockScheduler::shared().cancel(scheduledId_);
  scheduledId_ = 0;
}

void DispatchSourceTimer::fired(uint64_t generation) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (generation != generation_ || cancelled_ || suspendCount_ > 0 || !timerSet_) return;
  scheduledId_ = 0;
  if (interval_ > 0) {
    // Fires missed while nobody looked are counted, not replayed.
    double now = Clock::currentTime();
    // With nextFire_ 100, an interval of 10 and the clock at 135, missed is 3, fires is 4 and the
    // next date is 140, still on the original grid.
    double missed = std::floor((now - nextFire_) / interval_);
    uint64_t fires = 1 + (missed > 0 ? static_cast<uint64_t>(missed) : 0);
    accumulated_ += fires;
    nextFire_ += static_cast<double>(fires) * interval_;
    arm();
  } else {
    accumulated_ += 1;
    // Keeps a later resume() from arming a one-shot timer again.
    timerSet_ = false;
  }
  // One delivery at most waits on the queue; further fires only add to accumulated_.
  if (deliveryQueued_) return;
  deliveryQueued_ = true;
  queue_->async([self = shared_from_this()] { self->deliver(); });
}

void DispatchSourceTimer::deliver() {
  std::function<void()> handler;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    deliveryQueued_ = false;
    if (cancelled_ || accumulated_ == 0) return;
    handlerFires_ = accumulated_;
    accumulated_ = 0;
    handler = eventHandler_;
  }
  if (handler) handler();
}
