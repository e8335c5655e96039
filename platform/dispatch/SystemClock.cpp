/*
 * Reads fractional wall-clock seconds since the epoch; they can jump when system time is set.
 */
#include "platform/dispatch/SystemClock.h"

#include <chrono>

double SystemClock::now() const {
  using namespace std::chrono;
  return duration<double>(system_clock::now().time_since_epoch()).count();
}
