#include "platform/dispatch/ClockScheduler.h"

#include <pthread.h>

#include <algorithm>
#include <chrono>
#include <thread>

#include "platform/dispatch/Clock.h"

ClockScheduler& ClockScheduler::shared() {
  // Never destroyed: its thread runs until the process ends.
  static ClockScheduler* scheduler = new ClockScheduler;
  return *scheduler;
}

ClockScheduler::ClockScheduler() {
  Clock::addChangeListener([this] {
    std::lock_guard<std::mutex> lock(mutex_);
    wake_ = true;
    changed_.notify_all();
  });
  std::thread([this] { loop(); }).detach();
}

uint64_t ClockScheduler::schedule(double when, std::function<void()> fn) {
  std::lock_guard<std::mutex> lock(mutex_);
  uint64_t id = nextId_++;
  auto it = entries_.emplace(when, std::make_pair(id, std::move(fn)));
  byId_.emplace(id, it);
  if (it == entries_.begin()) {
    wake_ = true;
    changed_.notify_all();
  }
  return id;
}

bool ClockScheduler::cancel(uint64_t id) {
  std::function<void()> dropped;  // destroyed after the lock is released
  std::lock_guard<std::mutex> lock(mutex_);
  auto found = byId_.find(id);
  if (found == byId_.end()) return false;
  dropped = std::move(found->second->second.second);
  entries_.erase(found->second);
  byId_.erase(found);
  return true;
}

void ClockScheduler::loop() {
  pthread_setname_np(pthread_self(), "clock-scheduler");
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    wake_ = false;
    if (entries_.empty()) {
      changed_.wait(lock, [this] { return wake_; });
      continue;
    }
    double now = Clock::currentTime();
    auto first = entries_.begin();
    if (first->first <= now) {
      std::function<void()> fn = std::move(first->second.second);
      byId_.erase(first->second.first);
      entries_.erase(first);
      lock.unlock();
      fn();
      fn = nullptr;
      lock.lock();
      continue;
    }
    // The wait is real time; a clock that jumps wakes us through its change listener.
    // The cap keeps us honest when the system time itself is set.
    double wait = std::min(first->first - now, 1.0);
    changed_.wait_for(lock, std::chrono::duration<double>(wait), [this] { return wake_; });
  }
}
