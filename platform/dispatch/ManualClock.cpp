/*
 * Changes the stored time first and announces it second, so woken listeners read the new value.
 */
#include "platform/dispatch/ManualClock.h"

void ManualClock::advance(double seconds) {
  double current = now_.load();
  // A failed exchange reloads current, so advances made at once on two threads add up.
  while (!now_.compare_exchange_weak(current, current + seconds)) {
  }
  Clock::notifyChanged();
}

void ManualClock::set(double secondsSince1970) {
  now_.store(secondsSince1970);
  Clock::notifyChanged();
}

ScopedManualClock::ScopedManualClock(double start)
    : clock_(std::make_shared<ManualClock>(start)), previous_(Clock::install(clock_)) {}

ScopedManualClock::~ScopedManualClock() {
  Clock::install(previous_);
}
