#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>

#include "platform/dispatch/QualityOfService.h"

// The worker threads behind every queue but the main one. Jobs of higher quality of
// service start first. About as many workers run as there are processors; a worker
// that blocks in a wait of ours (BlockingScope) does not count, so work that waits
// for other work cannot starve the pool. Work that blocks in other ways (a plain
// mutex or condition variable) is caught by a watchdog that adds a worker whenever
// queued jobs wait while no job has started for a moment; it is woken only by jobs
// that find no idle worker. Idle workers end after a while.
class ThreadPool {
 public:
  static ThreadPool& shared();

  void submit(QualityOfService qos, std::function<void()> job);

  // Marks the calling thread as waiting for the life of the object.
  class BlockingScope {
   public:
    BlockingScope();
    ~BlockingScope();
    BlockingScope(const BlockingScope&) = delete;
    BlockingScope& operator=(const BlockingScope&) = delete;

   private:
    bool counted_;
  };

  // The workers waiting on one thing of ours (a flag, a count), counted out of
  // the pool's work as in a BlockingScope until whoever wakes them counts them
  // in again: from the wake on, not only once the scheduler runs them, so that
  // work handed from one thread to another never looks finished in between.
  // A woken waiter that finds the thing not yet so waits on counted in. Every
  // call is made under the lock that guards the thing waited for.
  class Waiters {
   public:
    // Waits on `changed` until `done` holds.
    template <class Predicate>
    void wait(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, Predicate done) {
      if (done()) return;
      enter();
      changed.wait(lock, done);
      leave();
    }
    // The same for at most `seconds`; false when `done` still does not hold.
    template <class Predicate>
    bool waitFor(std::condition_variable& changed, std::unique_lock<std::mutex>& lock, double seconds,
                 Predicate done) {
      if (done()) return true;
      enter();
      const bool held = changed.wait_for(lock, std::chrono::duration<double>(seconds), done);
      leave();
      return held;
    }
    // Every thread waiting now is about to be woken.
    void wakeAll();

   private:
    void enter();
    void leave();
    size_t resting_ = 0;  // waiting workers, counted out
    size_t woken_ = 0;    // woken workers, counted in again, still to leave
  };

  // Workers that may run at once without counting blocked ones.
  size_t width() const { return softLimit_; }
  // Jobs queued or running, but not those resting in a wait of ours: zero
  // when the pool has nothing left to do but wait for others.
  size_t busyJobCount();

 private:
  static constexpr int kBands = 5;
  ThreadPool();
  static int bandOf(QualityOfService qos);
  void workerLoop();
  bool hasJobsLocked() const;
  void spawnIfNeededLocked();
  void spawnLocked();
  void watchdogLoop();

  const size_t softLimit_;
  const size_t hardLimit_;
  std::mutex mutex_;
  std::condition_variable jobsAvailable_;
  std::condition_variable jobsQueued_;  // wakes the watchdog
  bool watchdogAsleep_ = false;         // waiting for jobs that found no idle worker
  uint64_t jobsStarted_ = 0;
  size_t queued_ = 0;  // jobs in every band
  std::deque<std::function<void()>> jobs_[kBands];  // band 0 is the most important
  size_t workers_ = 0;
  size_t idle_ = 0;
  size_t blocked_ = 0;
};
