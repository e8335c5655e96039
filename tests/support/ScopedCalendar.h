#pragma once

#include <atomic>

#include "platform/foundation/DateCalendar.h"

// Date::now() reads a calendar the test sets and moves, apart from the clock
// timers run on, until the scope ends: the dates the app stamps are then the
// test's to foresee. One at a time. Header-only.
class ScopedCalendar {
 public:
  explicit ScopedCalendar(double start) {
    now_.store(start);
    date_calendar::set([] { return now_.load(); });
  }
  ~ScopedCalendar() { date_calendar::set(nullptr); }
  ScopedCalendar(const ScopedCalendar&) = delete;
  ScopedCalendar& operator=(const ScopedCalendar&) = delete;

  double now() const { return now_.load(); }
  void set(double time) { now_.store(time); }
  void advance(double seconds) { now_.store(now_.load() + seconds); }

 private:
  static inline std::atomic<double> now_{0};
};
