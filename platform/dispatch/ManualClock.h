#pragma once

#include <atomic>

#include "platform/dispatch/Clock.h"

// A clock that moves only when told to; tests install it so that a 60-second timer
// fires the moment the test says 60 seconds have passed.
class ManualClock : public Clock {
 public:
  // Starts at 2023-11-14 22:13:20 UTC unless told otherwise.
  explicit ManualClock(double start = 1'700'000'000.0) : now_(start) {}

  double now() const override { return now_.load(); }
  // Moves the clock forward (a negative value moves it back) and wakes its waiters.
  void advance(double seconds);
  // Sets the clock to a time and wakes its waiters.
  void set(double secondsSince1970);

 private:
  std::atomic<double> now_;
};

// Installs a fresh ManualClock for the life of the object and puts the previous clock
// back afterwards; the usual way for a test to take control of time. Timers take their
// fire dates from the clock in use when they are made, so make them afterwards.
class ScopedManualClock {
 public:
  explicit ScopedManualClock(double start = 1'700'000'000.0);
  ~ScopedManualClock();
  ScopedManualClock(const ScopedManualClock&) = delete;
  ScopedManualClock& operator=(const ScopedManualClock&) = delete;

  ManualClock& clock() { return *clock_; }
  void advance(double seconds) { clock_->advance(seconds); }
  double now() const { return clock_->now(); }

 private:
  std::shared_ptr<ManualClock> clock_;
  std::shared_ptr<Clock> previous_;
};
