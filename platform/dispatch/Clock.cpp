/*
 * Keeps the process-wide clock and the callbacks to run when its time jumps. The two sit behind
 * separate mutexes, so a listener may read the clock while a notification is under way.
 */
#include "platform/dispatch/Clock.h"

#include <map>
#include <mutex>

#include "platform/dispatch/SystemClock.h"

namespace {

struct ClockState {
  std::mutex mutex;
  std::shared_ptr<Clock> clock = std::make_shared<SystemClock>();
  std::mutex listenersMutex;
  std::map<uint64_t, std::function<void()>> listeners;
  uint64_t nextListener = 1;
};

// Never destroyed: detached pool threads may read the clock while the process exits.
ClockState& state() {
  static ClockState* instance = new ClockState;
  return *instance;
}

}  // namespace

std::shared_ptr<Clock> Clock::current() {
  ClockState& s = state();
  std::lock_guard<std::mutex> lock(s.mutex);
  return s.clock;
}

std::shared_ptr<Clock> Clock::install(std::shared_ptr<Clock> clock) {
  if (!clock) clock = std::make_shared<SystemClock>();
  std::shared_ptr<Clock> previous;
  {
    // The swap ends its lock before the notification, because a listener that calls current()
    // needs this same mutex. Woken listeners therefore already see the new clock.
    ClockState& s = state();
    std::lock_guard<std::mutex> lock(s.mutex);
    previous = std::move(s.clock);
    s.clock = std::move(clock);
  }
  notifyChanged();
  return previous;
}

// The mutex is not recursive, so a listener must not add or remove listeners, itself included.
void Clock::notifyChanged() {
  ClockState& s = state();
  // Listeners run under the lock so that a removed listener is never called afterwards.
  std::lock_guard<std::mutex> lock(s.listenersMutex);
  for (auto& [id, listener] : s.listeners) listener();
}

uint64_t Clock::addChangeListener(std::function<void()> listener) {
  ClockState& s = state();
  std::lock_guard<std::mutex> lock(s.listenersMutex);
  uint64_t id = s.nextListener++;
  s.listeners.emplace(id, std::move(listener));
  return id;
}

void Clock::removeChangeListener(uint64_t id) {
  ClockState& s = state();
  std::lock_guard<std::mutex> lock(s.listenersMutex);
  s.listeners.erase(id);
}
