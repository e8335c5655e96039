#include "platform/dispatch/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <limits>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/NSTimer.h"
#include "platform/dispatch/ThreadPool.h"

RunLoop::RunLoop(bool isMain) : isMain_(isMain) {}

RunLoop::~RunLoop() {
  Clock::removeChangeListener(clockListener_);
}

Ref<RunLoop> RunLoop::main() {
  // Never destroyed: other threads may schedule on it while the process exits.
  static Ref<RunLoop>* loop = [] {
    auto* made = new Ref<RunLoop>(new RunLoop(true));
    RunLoop* raw = made->get();
    raw->clockListener_ = Clock::addChangeListener([raw] { raw->wakeUp(); });
    return made;
  }();
  return *loop;
}

Ref<RunLoop> RunLoop::current() {
  if (isMainThread()) return main();
  thread_local Ref<RunLoop> loop = [] {
    Ref<RunLoop> made(new RunLoop(false));
    RunLoop* raw = made.get();
    made->clockListener_ = Clock::addChangeListener([raw] { raw->wakeUp(); });
    return made;
  }();
  return loop;
}

void RunLoop::addCommonMode(const RunLoopMode& mode) {
  std::lock_guard<std::mutex> lock(mutex_);
  commonModes_.insert(mode);
}

bool RunLoop::isCommonMode(const RunLoopMode& mode) const {
  std::lock_guard<std::mutex> lock(mutex_);
  return commonModes_.count(mode) > 0;
}

RunLoopMode RunLoop::currentMode() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return modeStack_.empty() ? RunLoopMode() : modeStack_.back();
}

bool RunLoop::inModeLocked(const RunLoopMode& mode, const RunLoopMode& scheduled) const {
  if (scheduled == mode) return true;
  return scheduled == kRunLoopCommonModes && commonModes_.count(mode) > 0;
}

void RunLoop::addTimer(const Ref<NSTimer>& timer, const RunLoopMode& mode) {
  if (!timer || !timer->isValid()) return;
  timer->attach(shared_from_this());
  {
    std::lock_guard<std::mutex> lock(mutex_);
    timers_.push_back({timer, mode});
  }
  wakeUp();
}

void RunLoop::removeTimer(const NSTimer* timer) {
  std::vector<ScheduledTimer> removed;  // released after the lock
  std::lock_guard<std::mutex> lock(mutex_);
  auto keep = std::stable_partition(timers_.begin(), timers_.end(),
                                    [timer](const ScheduledTimer& entry) { return entry.timer.get() != timer; });
  std::move(keep, timers_.end(), std::back_inserter(removed));
  timers_.erase(keep, timers_.end());
}

void RunLoop::performBlock(Block block, const std::vector<RunLoopMode>& modes) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    performs_.push_back({std::move(block), modes});
  }
  wakeUp();
}

Ref<NSTimer> RunLoop::performAfterDelay(double delaySeconds, Block block, const std::vector<RunLoopMode>& modes) {
  auto timer = NSTimer::create(delaySeconds, false, [block = std::move(block)](const Ref<NSTimer>&) { block(); });
  for (const auto& mode : modes) addTimer(timer, mode);
  return timer;
}

void RunLoop::performOnMain(Block block, bool waitUntilDone, const std::vector<RunLoopMode>& modes) {
  if (waitUntilDone && isMainThread()) {
    block();
    return;
  }
  if (!waitUntilDone) {
    main()->performBlock(std::move(block), modes);
    return;
  }
  struct Latch {
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
  };
  auto latch = std::make_shared<Latch>();
  main()->performBlock(
      [latch, &block] {
        block();
        std::lock_guard<std::mutex> lock(latch->mutex);
        latch->done = true;
        latch->doneChanged.notify_all();
      },
      modes);
  ThreadPool::BlockingScope blocking;
  std::unique_lock<std::mutex> lock(latch->mutex);
  latch->doneChanged.wait(lock, [&] { return latch->done; });
}

bool RunLoop::runPerforms(const RunLoopMode& mode) {
  std::vector<Block> ready;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Only what was performed before this turn began; blocks performed by these run next turn.
    for (auto it = performs_.begin(); it != performs_.end();) {
      bool matches = std::any_of(it->modes.begin(), it->modes.end(),
                                 [&](const RunLoopMode& scheduled) { return inModeLocked(mode, scheduled); });
      if (matches) {
        ready.push_back(std::move(it->block));
        it = performs_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& block : ready) {
    block();
    block = nullptr;
  }
  return !ready.empty();
}

bool RunLoop::runTimers(const RunLoopMode& mode) {
  double now = Clock::currentTime();
  std::vector<Ref<NSTimer>> due;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (const auto& entry : timers_) {
      if (!inModeLocked(mode, entry.mode) || entry.timer->fireDate() > now) continue;
      if (std::find(due.begin(), due.end(), entry.timer) == due.end()) due.push_back(entry.timer);
    }
  }
  std::stable_sort(due.begin(), due.end(),
                   [](const Ref<NSTimer>& a, const Ref<NSTimer>& b) { return a->fireDate() < b->fireDate(); });
  bool fired = false;
  for (const auto& timer : due) fired |= timer->fireIfDue(now);
  return fired;
}

double RunLoop::nextTimerDate(const RunLoopMode& mode) const {
  double next = std::numeric_limits<double>::infinity();
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& entry : timers_) {
    if (inModeLocked(mode, entry.mode)) next = std::min(next, entry.timer->fireDate());
  }
  return next;
}

uint64_t RunLoop::attachPollSource(std::function<void()> poll, double maxWaitSeconds) {
  uint64_t id = nextPollSourceId_++;
  pollSources_.push_back({id, std::move(poll), maxWaitSeconds});
  return id;
}

void RunLoop::detachPollSource(uint64_t id) {
  std::erase_if(pollSources_, [id](const PollSource& source) { return source.id == id; });
}

bool RunLoop::runTurn(const RunLoopMode& mode) {
  if (isMain_) {
    // A poll may detach sources; walk a copy.
    auto sources = pollSources_;
    for (auto& source : sources) source.poll();
  }
  bool ran = runPerforms(mode);
  // The main queue is served in the common modes only, so a private mode keeps it waiting.
  if (isMain_ && isCommonMode(mode)) ran |= DispatchQueue::main()->drainMain();
  ran |= runTimers(mode);
  return ran;
}

bool RunLoop::runOnce(const RunLoopMode& requestedMode, double maxWaitSeconds) {
  // The common modes are a set, not a mode a loop can run in; take the default one.
  const RunLoopMode& mode = requestedMode == kRunLoopCommonModes ? kRunLoopDefaultMode : requestedMode;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    modeStack_.push_back(mode);
    woken_ = false;
  }
  bool ran = runTurn(mode);
  if (!ran && maxWaitSeconds > 0) {
    double untilTimer = nextTimerDate(mode) - Clock::currentTime();
    double wait = std::min(maxWaitSeconds, std::max(0.0, untilTimer));
    for (const auto& source : pollSources_) wait = std::min(wait, source.maxWaitSeconds);
    if (wait > 0) {
      ThreadPool::BlockingScope blocking;
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait_for(lock, std::chrono::duration<double>(wait), [this] { return woken_; });
    }
    ran = runTurn(mode);
  }
  std::lock_guard<std::mutex> lock(mutex_);
  modeStack_.pop_back();
  return ran;
}

void RunLoop::run(const RunLoopMode& mode) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = false;
  }
  for (;;) {
    {
      std::lock_guard<std::mutex> lock(mutex_);
      if (stopped_) return;
    }
    runOnce(mode, 1.0);
  }
}

void RunLoop::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
  }
  wakeUp();
}

void RunLoop::wakeUp() {
  std::lock_guard<std::mutex> lock(mutex_);
  woken_ = true;
  wake_.notify_all();
}
