/*
 * Runs a thread's work in turns: polls on the main loop, performed blocks, signalled sources, the
 * main queue, then timers, with everything but the polls filtered by mode. The public run methods
 * bracket their turns with enter() and leave(), and turnOrWait() sleeps between two attempts when
 * the first finds nothing. Work is picked out under mutex_ and called after it is released, so
 * callbacks can add or remove work on the same loop. Threads that add work call wakeUp() to end a
 * sleep early.
 */
#include "platform/dispatch/RunLoop.h"

#include <algorithm>
#include <chrono>
#include <limits>
#include <utility>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/NSTimer.h"
#include "platform/dispatch/ThreadPool.h"

RunLoop::RunLoop(bool isMain) : isMain_(isMain) {}

RunLoop::~RunLoop() {
  // The listener holds a bare pointer to this loop, so it has to go before the loop does.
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
    // A Ref captured by the listener would keep the loop alive past its thread, and the destructor
    // that removes the listener would not run.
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

// The caller holds mutex_. An entry matches by its exact mode, or, when scheduled under
// kRunLoopCommonModes, in whichever mode has been added to commonModes_.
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
  // A timer added in several modes has an entry for each; all of them go in this one pass.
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
  // The modes share one one-shot timer, so the block runs once: firing in one mode invalidates the
  // timer and removes it from the others. With no modes it is on no loop and waits for a direct
  // fire().
  for (const auto& mode : modes) addTimer(timer, mode);
  return timer;
}

void RunLoop::performOnMain(Block block, bool waitUntilDone, const std::vector<RunLoopMode>& modes) {
  // Waiting here would block the very thread that has to run the block, so it runs in place and
  // the modes play no part.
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
    ThreadPool::Waiters waiters;
  };
  auto latch = std::make_shared<Latch>();
  // The block is captured by reference because this frame stays until done is set. The latch is
  // shared because the main thread still unlocks its mutex after the waiter may have woken and
  // returned.
  main()->performBlock(
      [latch, &block] {
        block();
        std::lock_guard<std::mutex> lock(latch->mutex);
        latch->done = true;
        latch->waiters.wakeAll();
        latch->doneChanged.notify_all();
      },
      modes);
  std::unique_lock<std::mutex> lock(latch->mutex);
  // Returns only after the main loop has had a turn in one of the given modes.
  latch->waiters.wait(latch->doneChanged, lock, [&] { return latch->done; });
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
        // A block is stored once with its list of modes, so the first match takes it out for good.
        // Being off the list before it runs, it isn't run again by a loop started inside another
        // block.
        ready.push_back(std::move(it->block));
        it = performs_.erase(it);
      } else {
        ++it;
      }
    }
  }
  for (auto& block : ready) {
    block();
    // Releases what the block holds before the next one runs; the emptied slot stays, so the
    // result below still counts it.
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
      // A timer scheduled both in this mode and in the common modes is taken once.
      if (std::find(due.begin(), due.end(), entry.timer) == due.end()) due.push_back(entry.timer);
    }
  }
  // Earliest date first; timers with equal dates keep the order they were added in.
  std::stable_sort(due.begin(), due.end(),
                   [](const Ref<NSTimer>& a, const Ref<NSTimer>& b) { return a->fireDate() < b->fireDate(); });
  bool fired = false;
  // fireIfDue() checks again because an earlier timer's block may have invalidated or postponed
  // this one. The fixed now gives a repeating timer one fire per turn, however long the blocks
  // take.
  for (const auto& timer : due) fired |= timer->fireIfDue(now);
  return fired;
}

double RunLoop::nextTimerDate(const RunLoopMode& mode) const {
  // Infinity means no timer in this mode, which leaves the caller's own limit to decide the sleep.
  double next = std::numeric_limits<double>::infinity();
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& entry : timers_) {
    if (inModeLocked(mode, entry.mode)) next = std::min(next, entry.timer->fireDate());
  }
  return next;
}

uint64_t RunLoop::attachPollSource(std::function<void()> poll, double maxWaitSeconds) {
  // The poll list and its ids are used without mutex_, so attach and detach belong on the thread
  // that runs the loop.
  uint64_t id = nextPollSourceId_++;
  pollSources_.push_back({id, std::move(poll), maxWaitSeconds});
  return id;
}

void RunLoop::detachPollSource(uint64_t id) {
  std::erase_if(pollSources_, [id](const PollSource& source) { return source.id == id; });
}

bool RunLoop::runTurn(const RunLoopMode& mode, bool* handledSource) {
  if (isMain_) {
    // A poll may detach sources; walk a copy.
    auto sources = pollSources_;
    for (auto& source : sources) source.poll();
  }
  bool ran = runPerforms(mode);
  // Kept apart from ran, since runInMode() may return for a handled source but not for other work.
  const bool handled = runSources(mode);
  if (handledSource) *handledSource = handled;
  ran |= handled;
  // The main queue is served in the common modes only, so a private mode keeps it waiting.
  if (isMain_ && isCommonMode(mode)) ran |= DispatchQueue::main()->drainMain();
  // The |= form still calls runTimers() when earlier steps ran something; a short-circuiting ||
  // would let steady work starve the timers.
  ran |= runTimers(mode);
  return ran;
}

bool RunLoop::turnOrWait(const RunLoopMode& mode, double maxWaitSeconds, bool* handledSource) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Cleared before the turn, not after it: a wakeUp() that arrives while the turn runs leaves
    // the flag set, and the wait below ends at once.
    woken_ = false;
  }
  bool ran = runTurn(mode, handledSource);
  if (!ran && maxWaitSeconds > 0) {
    double untilTimer = nextTimerDate(mode) - Clock::currentTime();
    // With a limit of 1.0 and a timer 3 seconds off the wait is 1.0; a poll source with a maximum
    // of 0.05 cuts it to 0.05. An overdue timer gives 0, which skips the sleep. The timer's
    // distance is clock time but the sleep is real time, so the clock listener's wakeUp() is what
    // ends it when the clock jumps.
    double wait = std::min(maxWaitSeconds, std::max(0.0, untilTimer));
    for (const auto& source : pollSources_) wait = std::min(wait, source.maxWaitSeconds);
    if (wait > 0) {
      ThreadPool::BlockingScope blocking;
      std::unique_lock<std::mutex> lock(mutex_);
      wake_.wait_for(lock, std::chrono::duration<double>(wait), [this] { return woken_; });
    }
    // Overwriting both results loses nothing, because this point is reached only when the first
    // turn ran nothing.
    ran = runTurn(mode, handledSource);
  }
  return ran;
}

bool RunLoop::runOnce(const RunLoopMode& requestedMode, double maxWaitSeconds) {
  // The common modes are a set, not a mode a loop can run in; take the default one.
  const RunLoopMode& mode = requestedMode == kRunLoopCommonModes ? kRunLoopDefaultMode : requestedMode;
  enter(mode);
  bool ran = turnOrWait(mode, maxWaitSeconds, nullptr);
  leave();
  return ran;
}

void RunLoop::run(const RunLoopMode& mode) {
  // A stop() made before this point counts too and ends the run without a turn. Each sleep is
  // capped at one second, and stop() cuts it short.
  enter(mode);
  while (!takeStop()) turnOrWait(mode, 1.0, nullptr);
  leave();
}

// Each round tests for a stop, then for inputs, then takes a turn, then looks at handled sources
// and the deadline. With 0 or negative seconds a loop that has inputs and no pending stop still
// gets one turn without sleeping.
RunLoopRunResult RunLoop::runInMode(const RunLoopMode& requestedMode, double seconds, bool returnAfterSourceHandled) {
  const RunLoopMode& mode = requestedMode == kRunLoopCommonModes ? kRunLoopDefaultMode : requestedMode;
  using Steady = std::chrono::steady_clock;
  // Beyond this a deadline would overflow the clock's ticks: no limit.
  constexpr double kForever = 1e9;
  const bool limited = seconds < kForever;
  const Steady::time_point deadline =
      limited ? Steady::now() + std::chrono::duration_cast<Steady::duration>(
                                    std::chrono::duration<double>(std::max(0.0, seconds)))
              : Steady::time_point::max();
  enter(mode);
  RunLoopRunResult result;
  for (;;) {
    if (takeStop()) {
      result = RunLoopRunResult::kStopped;
      break;
    }
    // Asked again every round: once the only one-shot timer of a secondary loop has fired and left
    // the list, the next round ends with kFinished instead of sleeping out the time.
    if (!hasInputs(mode)) {
      result = RunLoopRunResult::kFinished;
      break;
    }
    const double left = limited ? std::chrono::duration<double>(deadline - Steady::now()).count() : kForever;
    bool handled = false;
    turnOrWait(mode, std::max(0.0, left), &handled);
    if (handled && returnAfterSourceHandled) {
      result = RunLoopRunResult::kHandledSource;
      break;
    }
    if (limited && Steady::now() >= deadline) {
      result = RunLoopRunResult::kTimedOut;
      break;
    }
  }
  leave();
  return result;
}

bool RunLoop::takeStop() {
  std::lock_guard<std::mutex> lock(mutex_);
  // Reads and clears in one step, so one stop() ends one run; with nested runs, the first to check
  // takes it. Two calls before that check count as one.
  return std::exchange(stopped_, false);
}

void RunLoop::stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopped_ = true;
  }
  wakeUp();
}

void RunLoop::wakeUp() {
  // Takes mutex_, so callers must have released it. Setting the flag under the lock keeps a
  // wake-up from falling between the waiter's check and its sleep.
  std::lock_guard<std::mutex> lock(mutex_);
  woken_ = true;
  wake_.notify_all();
}

namespace {

// Adds the item in the mode unless it is there; whether it was added.
template <class List, class Item>
bool insertOnce(List& list, const Item& item, const RunLoopMode& mode) {
  for (const auto& entry : list)
    if (entry.item == item && entry.mode == mode) return false;
  list.push_back({item, mode});
  return true;
}

// Takes the item out of the mode; what was taken, for release after the lock.
template <class List, class Item>
List takeOut(List& list, const Item& item, const RunLoopMode& mode) {
  // The stable partition keeps the remaining entries in the order they were added, which decides
  // ties when they are sorted later.
  auto keep = std::stable_partition(list.begin(), list.end(), [&](const auto& entry) {
    return !(entry.item == item && entry.mode == mode);
  });
  List taken(std::make_move_iterator(keep), std::make_move_iterator(list.end()));
  list.erase(keep, list.end());
  return taken;
}

}  // namespace

void RunLoop::addSource(const Ref<RunLoopSource>& source, const RunLoopMode& mode) {
  if (!source) return;
  bool added;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The pair of source and mode is the key: adding it again changes nothing and wakes nobody,
    // while the same source in a second mode gets its own entry.
    added = insertOnce(sources_, source, mode);
  }
  if (added) wakeUp();
}

void RunLoop::removeSource(const Ref<RunLoopSource>& source, const RunLoopMode& mode) {
  std::vector<ScheduledSource> removed;  // released after the lock
  std::lock_guard<std::mutex> lock(mutex_);
  removed = takeOut(sources_, source, mode);
}

void RunLoop::addObserver(const Ref<RunLoopObserver>& observer, const RunLoopMode& mode) {
  if (!observer) return;
  std::lock_guard<std::mutex> lock(mutex_);
  insertOnce(observers_, observer, mode);
}

void RunLoop::removeObserver(const Ref<RunLoopObserver>& observer, const RunLoopMode& mode) {
  std::vector<ScheduledObserver> removed;  // released after the lock
  std::lock_guard<std::mutex> lock(mutex_);
  removed = takeOut(observers_, observer, mode);
}

bool RunLoop::runSources(const RunLoopMode& mode) {
  std::vector<Ref<RunLoopSource>> ready;
  std::vector<ScheduledSource> dropped;  // released after the lock
  {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto it = sources_.begin(); it != sources_.end();) {
      // Invalid sources are swept out here whatever their mode.
      if (!it->item->isValid()) {
        dropped.push_back(std::move(*it));
        it = sources_.erase(it);
        continue;
      }
      if (inModeLocked(mode, it->mode) && std::find(ready.begin(), ready.end(), it->item) == ready.end())
        ready.push_back(it->item);
      ++it;
    }
  }
  std::stable_sort(ready.begin(), ready.end(),
                   [](const Ref<RunLoopSource>& a, const Ref<RunLoopSource>& b) { return a->order() < b->order(); });
  bool performed = false;
  for (const auto& source : ready) {
    // Validity is tested again because a source performed earlier in this loop may have
    // invalidated this one.
    if (!source->isValid() || !source->takeSignal()) continue;
    if (source->perform_) source->perform_();
    // A taken signal counts as handled even when the source has no perform_.
    performed = true;
  }
  return performed;
}

bool RunLoop::hasInputs(const RunLoopMode& mode) const {
  // The main loop always has the main queue to serve.
  if (isMain_) return true;
  // Observers and poll sources are not inputs, so a secondary loop with nothing else finishes at
  // once.
  std::lock_guard<std::mutex> lock(mutex_);
  for (const auto& entry : sources_)
    if (entry.item->isValid() && inModeLocked(mode, entry.mode)) return true;
  for (const auto& entry : timers_)
    if (inModeLocked(mode, entry.mode)) return true;
  for (const auto& perform : performs_)
    for (const auto& scheduled : perform.modes)
      if (inModeLocked(mode, scheduled)) return true;
  return false;
}

void RunLoop::enter(const RunLoopMode& mode) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A stack, because a callback may run the loop again in another mode; currentMode() reports
    // the innermost one.
    modeStack_.push_back(mode);
  }
  notifyObservers(mode, kRunLoopEntry);
}

void RunLoop::leave() {
  RunLoopMode mode;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The mode is popped before the exit observers are called, so in their callouts currentMode()
    // already gives the outer mode, or an empty one.
    mode = std::move(modeStack_.back());
    modeStack_.pop_back();
  }
  notifyObservers(mode, kRunLoopExit);
}

void RunLoop::notifyObservers(const RunLoopMode& mode, RunLoopActivity activity) {
  std::vector<Ref<RunLoopObserver>> called;
  std::vector<ScheduledObserver> dropped;  // released after the lock
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (observers_.empty()) return;
    auto keep = std::stable_partition(observers_.begin(), observers_.end(),
                                      [](const ScheduledObserver& entry) { return entry.item->isValid(); });
    std::move(keep, observers_.end(), std::back_inserter(dropped));
    observers_.erase(keep, observers_.end());
    for (const auto& entry : observers_) {
      // An observer is called only if its activity mask shares a bit with this activity and its
      // mode matches.
      if ((entry.item->activities() & activity) == 0 || !inModeLocked(mode, entry.mode)) continue;
      if (std::find(called.begin(), called.end(), entry.item) == called.end()) called.push_back(entry.item);
    }
  }
  std::stable_sort(called.begin(), called.end(), [](const Ref<RunLoopObserver>& a, const Ref<RunLoopObserver>& b) {
    return a->order() < b->order();
  });
  for (const auto& observer : called) {
    if (!observer->isValid()) continue;
    // Done before the callout, so a run of the loop started inside it doesn't call a one-time
    // observer again. Its entry is dropped at the next notification.
    if (!observer->doesRepeat()) observer->invalidate();
    if (observer->callout_) observer->callout_(*observer, activity);
  }
}
