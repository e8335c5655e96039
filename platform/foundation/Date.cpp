/*
 * Reads the current time from an installed function when there is one, otherwise from the system
 * clock. The function pointer is atomic, so it can be swapped while other threads ask for the
 * time.
 */
#include "platform/foundation/Date.h"

#include <atomic>
#include <chrono>

#include "platform/foundation/DateCalendar.h"

namespace {

std::atomic<date_calendar::Calendar> installedCalendar{nullptr};

}  // namespace

Date Date::now() {
  if (date_calendar::Calendar calendar = installedCalendar.load(std::memory_order_acquire)) return Date(calendar());
  using namespace std::chrono;
  return Date(duration<double>(system_clock::now().time_since_epoch()).count());
}

void date_calendar::set(Calendar calendar) { installedCalendar.store(calendar, std::memory_order_release); }
