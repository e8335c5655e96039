#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <unordered_map>

// Calls functions when the clock reaches their times, on one thread of its own.
// The functions must be short: they hand work to a queue.
class ClockScheduler {
 public:
  static ClockScheduler& shared();

  // Calls `fn` once the clock reads `when` or later; returns an id for cancel().
  uint64_t schedule(double when, std::function<void()> fn);
  // Drops a call not yet made; returns whether it was still waiting.
  bool cancel(uint64_t id);

 private:
  ClockScheduler();
  void loop();

  std::mutex mutex_;
  std::condition_variable changed_;
  bool wake_ = false;
  uint64_t nextId_ = 1;
  std::multimap<double, std::pair<uint64_t, std::function<void()>>> entries_;
  std::unordered_map<uint64_t, decltype(entries_)::iterator> byId_;
};
