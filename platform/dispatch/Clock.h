#pragma once

#include <cstdint>
#include <functional>
#include <memory>

// The one clock that every timer, run loop and delayed dispatch reads. Time is
// seconds since 1970-01-01 UTC, so it doubles as the source of "now" for dates.
// Tests install a ManualClock and advance it; everything waiting on the clock
// wakes and looks again.
class Clock {
 public:
  virtual ~Clock() = default;

  // Seconds since 1970-01-01 UTC on this clock.
  virtual double now() const = 0;

  // The clock in use (a SystemClock until another is installed).
  static std::shared_ptr<Clock> current();
  // Seconds since 1970 on the clock in use.
  static double currentTime() { return current()->now(); }
  // Makes `clock` the clock in use and returns the previous one; nullptr installs a SystemClock.
  static std::shared_ptr<Clock> install(std::shared_ptr<Clock> clock);

  // Tells everything that waits for a clock time to look at the clock again. A clock
  // whose time jumps (ManualClock) calls it after each change.
  static void notifyChanged();

  // Wakes `listener` whenever notifyChanged() is called, until removeChangeListener(id).
  // Listeners run on the thread that changed the clock and must only wake someone up.
  static uint64_t addChangeListener(std::function<void()> listener);
  static void removeChangeListener(uint64_t id);
};
