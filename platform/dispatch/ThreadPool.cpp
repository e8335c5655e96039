#include "platform/dispatch/ThreadPool.h"

#include <pthread.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/dispatch/UsableProcessors.h"

namespace {
thread_local bool tIsWorker = false;
constexpr auto kIdleLifetime = std::chrono::seconds(5);
// How long queued jobs may wait with no job starting before the watchdog adds a worker.
constexpr auto kStallInterval = std::chrono::milliseconds(20);
// Workers (not counting those blocked in our waits) the watchdog may add up to, per processor slot.
constexpr size_t kOvercommitFactor = 4;
// Workers that may run at once however few processors there are. Timed on one
// usable processor: a single worker made the app's tours slower (work handed
// from job to job waited for the watchdog), two and four ran them alike, and
// typesetting took the same time with one, two or four.
constexpr size_t kLeastWidth = 4;
// Set once the process began to exit: a thread that ends while exit handlers
// (a leak checker's among them) stop and read every thread meets them halfway.
std::atomic<bool> gExiting{false};
}  // namespace

ThreadPool& ThreadPool::shared() {
  // Never destroyed: workers are detached and may still be waiting at exit.
  static ThreadPool* pool = new ThreadPool;
  return *pool;
}

ThreadPool::ThreadPool()
    : softLimit_(std::max(kLeastWidth, usableProcessorCount())), hardLimit_(512) {
  std::atexit([] { gExiting = true; });
  std::thread([this] { watchdogLoop(); }).detach();
}

int ThreadPool::bandOf(QualityOfService qos) {
  switch (qos) {
    case QualityOfService::UserInteractive:
      return 0;
    case QualityOfService::UserInitiated:
      return 1;
    case QualityOfService::Utility:
      return 3;
    case QualityOfService::Background:
      return 4;
    default:
      return 2;
  }
}

void ThreadPool::submit(QualityOfService qos, std::function<void()> job) {
  bool wakeWorker = false, wakeWatchdog = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    jobs_[bandOf(qos)].push_back(std::move(job));
    ++queued_;
    wakeWorker = idle_ > 0;
    if (queued_ > idle_) {
      spawnIfNeededLocked();
      // Only jobs outnumbering the idle workers may get stuck behind blocked ones.
      // Waking the watchdog for every job cost a context switch and a fight for the lock.
      wakeWatchdog = watchdogAsleep_;
    }
  }
  // Woken after the lock is let go, so the worker does not wake only to wait for it.
  if (wakeWorker) jobsAvailable_.notify_one();
  if (wakeWatchdog) jobsQueued_.notify_one();
}

bool ThreadPool::hasJobsLocked() const {
  return std::any_of(std::begin(jobs_), std::end(jobs_), [](const auto& band) { return !band.empty(); });
}

void ThreadPool::spawnIfNeededLocked() {
  size_t running = workers_ - idle_ - blocked_;
  if (idle_ > 0 || running >= softLimit_ || workers_ >= hardLimit_ || !hasJobsLocked()) return;
  spawnLocked();
}

void ThreadPool::spawnLocked() {
  ++workers_;
  std::thread([this] { workerLoop(); }).detach();
}

size_t ThreadPool::busyJobCount() {
  std::lock_guard<std::mutex> lock(mutex_);
  return queued_ + workers_ - idle_ - blocked_;
}

void ThreadPool::watchdogLoop() {
  pthread_setname_np(pthread_self(), "pool-watchdog");
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    watchdogAsleep_ = true;
    jobsQueued_.wait(lock, [this] { return queued_ > idle_; });
    watchdogAsleep_ = false;
    uint64_t startedBefore = jobsStarted_;
    // Nothing notifies this wait: it only lets a moment pass.
    jobsQueued_.wait_for(lock, kStallInterval);
    bool stalled = hasJobsLocked() && jobsStarted_ == startedBefore && idle_ == 0;
    // Long jobs that compute look stalled too; they may crowd the processors a little, not without end.
    bool roomLeft = workers_ - blocked_ < kOvercommitFactor * softLimit_ && workers_ < hardLimit_;
    if (stalled && roomLeft) spawnLocked();
  }
}

void ThreadPool::workerLoop() {
  tIsWorker = true;
  // An empty name lets the log name the thread by the queue it runs.
  pthread_setname_np(pthread_self(), "");
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    std::function<void()> job;
    for (auto& band : jobs_) {
      if (!band.empty()) {
        job = std::move(band.front());
        band.pop_front();
        --queued_;
        break;
      }
    }
    if (job) {
      ++jobsStarted_;
      lock.unlock();
      job();
      job = nullptr;  // captures go before the lock is taken again
      lock.lock();
      continue;
    }
    ++idle_;
    bool woken = jobsAvailable_.wait_for(lock, kIdleLifetime, [this] { return hasJobsLocked(); });
    --idle_;
    // Idle workers retire, but not into the process's exit.
    if (!woken && !gExiting) {
      --workers_;
      return;
    }
  }
}

ThreadPool::BlockingScope::BlockingScope() : counted_(tIsWorker) {
  if (!counted_) return;
  ThreadPool& pool = shared();
  std::lock_guard<std::mutex> lock(pool.mutex_);
  ++pool.blocked_;
  pool.spawnIfNeededLocked();
}

ThreadPool::BlockingScope::~BlockingScope() {
  if (!counted_) return;
  ThreadPool& pool = shared();
  std::lock_guard<std::mutex> lock(pool.mutex_);
  --pool.blocked_;
}

void ThreadPool::Waiters::enter() {
  if (!tIsWorker) return;
  ThreadPool& pool = shared();
  std::lock_guard<std::mutex> lock(pool.mutex_);
  ++resting_;
  ++pool.blocked_;
  pool.spawnIfNeededLocked();
}

void ThreadPool::Waiters::leave() {
  if (!tIsWorker) return;
  // Which waiter a wake counted in does not matter: each leaves once.
  if (woken_ > 0) {
    --woken_;
    return;
  }
  ThreadPool& pool = shared();
  std::lock_guard<std::mutex> lock(pool.mutex_);
  --resting_;
  --pool.blocked_;
}

void ThreadPool::Waiters::wakeAll() {
  if (resting_ == 0) return;
  ThreadPool& pool = shared();
  std::lock_guard<std::mutex> lock(pool.mutex_);
  pool.blocked_ -= resting_;
  woken_ += resting_;
  resting_ = 0;
}
