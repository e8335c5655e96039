/*
 * Implements serial, concurrent, global and main queues over one ordered list of items per queue.
 * Asynchronous blocks run on the shared thread pool, or on the main thread through drainMain();
 * synchronous callers wait for a turn and, except on the main queue, run the block on their own
 * thread. A turn is taken under the queue's mutex by marking a barrier or counting a running
 * block, and must be given back with finishItem(). Whoever gives one back then looks for the next
 * runnable item.
 */
#include "platform/dispatch/DispatchQueue.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <thread>
#include <vector>

#include "platform/dispatch/Clock.h"
#include "platform/dispatch/ClockScheduler.h"
#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/ThreadPool.h"

// Parks a thread in waitForTurn() until its turn comes. The queued item and the waiting thread
// share it, so it outlives whichever lets go first.
struct DispatchQueue::SyncWaiter {
  std::mutex mutex;
  std::condition_variable changed;
  bool granted = false;  // the caller may run its block as the queue's own
  bool done = false;     // main queue: the block ran on the main thread
  ThreadPool::Waiters waiters;

  // The flag changes under the mutex, so a waiter cannot miss the wake-up between testing the flag
  // and going to sleep.
  void set(bool SyncWaiter::*flag) {
    std::lock_guard<std::mutex> lock(mutex);
    this->*flag = true;
    waiters.wakeAll();
    changed.notify_all();
  }
  void waitFor(bool SyncWaiter::*flag) {
    std::unique_lock<std::mutex> lock(mutex);
    waiters.wait(changed, lock, [&] { return this->*flag; });
  }
};

namespace {

// The queues whose blocks run on this thread, innermost last.
thread_local std::vector<DispatchQueue*> tQueueStack;

class CurrentQueueScope {
 public:
  explicit CurrentQueueScope(DispatchQueue* queue) { tQueueStack.push_back(queue); }
  ~CurrentQueueScope() { tQueueStack.pop_back(); }
};

// Searches the whole stack, not just the innermost entry: when A runs a sync block on B that calls
// back to A, this thread still holds A.
bool isRunningOn(const DispatchQueue* queue) {
  return std::find(tQueueStack.begin(), tQueueStack.end(), queue) != tQueueStack.end();
}

// How many blocks a worker runs in a row from one queue before it lets others in.
constexpr int kRunsInPlace = 16;

}  // namespace

DispatchQueue::DispatchQueue(std::string label, const Attributes& attributes, bool isMain, bool isGlobal)
    : label_(std::move(label)), attributes_(attributes), isMain_(isMain), isGlobal_(isGlobal) {}

DispatchQueue::~DispatchQueue() = default;

Ref<DispatchQueue> DispatchQueue::makeShared(std::string label, const Attributes& attributes, bool isMain,
                                             bool isGlobal) {
  return Ref<DispatchQueue>(new DispatchQueue(std::move(label), attributes, isMain, isGlobal));
}

Ref<DispatchQueue> DispatchQueue::create(const std::string& label, const Attributes& attributes) {
  Attributes normalized = attributes;
  if (normalized.qualityOfService == QualityOfService::Unspecified) normalized.qualityOfService = QualityOfService::Default;
  // Brings the priority into -15 to 0: -20 becomes -15 and 5 becomes 0.
  normalized.relativePriority = std::clamp(normalized.relativePriority, -15, 0);
  return makeShared(label, normalized, false, false);
}

Ref<DispatchQueue> DispatchQueue::createSerial(const std::string& label, QualityOfService qos) {
  return create(label, {false, qos, 0});
}

Ref<DispatchQueue> DispatchQueue::createConcurrent(const std::string& label, QualityOfService qos) {
  return create(label, {true, qos, 0});
}

Ref<DispatchQueue> DispatchQueue::main() {
  // Never destroyed, like every shared queue: blocks may still reach it at exit.
  static Ref<DispatchQueue>* queue =
      new Ref<DispatchQueue>(makeShared(kMainQueueLabel, {false, QualityOfService::UserInteractive, 0}, true, false));
  return *queue;
}

Ref<DispatchQueue> DispatchQueue::global(QualityOfService qos) {
  static Ref<DispatchQueue>* queues = [] {
    auto* made = new Ref<DispatchQueue>[5];
    const std::pair<QualityOfService, const char*> kinds[] = {
        {QualityOfService::Background, "global.background"},
        {QualityOfService::Utility, "global.utility"},
        {QualityOfService::Default, "global.default"},
        {QualityOfService::UserInitiated, "global.user-initiated"},
        {QualityOfService::UserInteractive, "global.user-interactive"},
    };
    for (int i = 0; i < 5; ++i) made[i] = makeShared(kinds[i].second, {true, kinds[i].first, 0}, false, true);
    return made;
  }();
  // The indexes follow the order of the table above; Unspecified falls to the default queue.
  switch (qos) {
    case QualityOfService::Background:
      return queues[0];
    case QualityOfService::Utility:
      return queues[1];
    case QualityOfService::UserInitiated:
      return queues[3];
    case QualityOfService::UserInteractive:
      return queues[4];
    default:
      return queues[2];
  }
}

Ref<DispatchQueue> DispatchQueue::global(DispatchQueuePriority priority) {
  return global(qualityOfServiceForPriority(priority));
}

// The innermost queue wins. The main thread counts as the main queue even outside a block, while
// other threads get nullptr there.
Ref<DispatchQueue> DispatchQueue::current() {
  if (!tQueueStack.empty()) return tQueueStack.back()->shared_from_this();
  if (isMainThread()) return main();
  return nullptr;
}

std::string DispatchQueue::currentLabel() {
  if (!tQueueStack.empty()) return tQueueStack.back()->label();
  if (isMainThread()) return kMainQueueLabel;
  return "";
}

void DispatchQueue::async(Block block) {
  // Blocks of a serial queue are all barriers, so the rules for barriers alone make them run one
  // at a time.
  enqueue({std::move(block), !attributes_.concurrent, nullptr});
}

void DispatchQueue::barrierAsync(Block block) {
  // Global queues are shared by everyone, so nobody may hold them alone.
  enqueue({std::move(block), !attributes_.concurrent || !isGlobal_, nullptr});
}

void DispatchQueue::sync(const Block& block) {
  waitForTurn(!attributes_.concurrent, block);
}

void DispatchQueue::barrierSync(const Block& block) {
  waitForTurn(!attributes_.concurrent || !isGlobal_, block);
}

void DispatchQueue::after(double seconds, Block block) {
  if (seconds <= 0) {
    async(std::move(block));
    return;
  }
  // The pending call holds a reference to the queue, which keeps it alive until the time comes.
  // The scheduler's thread only enqueues the block and never runs it.
  ClockScheduler::shared().schedule(Clock::currentTime() + seconds,
                                    [queue = shared_from_this(), block = std::move(block)]() mutable {
                                      queue->async(std::move(block));
                                    });
}

void DispatchQueue::apply(size_t iterations, const std::function<void(size_t)>& work) {
  if (iterations == 0) return;
  if (!attributes_.concurrent || iterations == 1) {
    sync([&] {
      for (size_t i = 0; i < iterations; ++i) work(i);
    });
    return;
  }
  // Helpers that start after the last index was claimed touch nothing but the state,
  // which they share, so apply() may return before they run.
  struct State {
    std::atomic<size_t> next{0};
    size_t completed = 0;
    size_t total = 0;
    const std::function<void(size_t)>* work = nullptr;
    std::mutex mutex;
    std::condition_variable allDone;
    ThreadPool::Waiters waiters;

    void runIterations() {
      // The atomic increment gives each index to one thread. With a total of 3, two threads may
      // take 0 and 1, one of them then takes 2, and both stop on reading 3 or more.
      for (size_t i = next.fetch_add(1); i < total; i = next.fetch_add(1)) {
        (*work)(i);
        std::lock_guard<std::mutex> lock(mutex);
        if (++completed != total) continue;
        waiters.wakeAll();
        allDone.notify_all();
      }
    }
  };
  auto state = std::make_shared<State>();
  state->total = iterations;
  state->work = &work;
  // The caller is one of the workers, hence the minus one: 10 iterations on a pool of width 4
  // queue 3 helpers.
  size_t helpers = std::min(iterations, ThreadPool::shared().width()) - 1;
  for (size_t h = 0; h < helpers; ++h) async([state] { state->runIterations(); });
  // The caller works through the indexes too, so the loop finishes even if no helper gets a
  // thread. Waiting for the completed count, not just for the last index to be claimed, keeps
  // `work` valid while helpers still use it.
  sync([&] {
    state->runIterations();
    std::unique_lock<std::mutex> lock(state->mutex);
    state->waiters.wait(state->allDone, lock, [&] { return state->completed == state->total; });
  });
}

// Only a queue that is neither main nor global can be given a target, and the target must be
// global. The target lends its quality of service when items go to the pool; order and barriers
// stay with this queue.
bool DispatchQueue::setTargetQueue(const Ref<DispatchQueue>& globalQueue) {
  if (!globalQueue || !globalQueue->isGlobal_ || isMain_ || isGlobal_) return false;
  std::lock_guard<std::mutex> lock(mutex_);
  target_ = globalQueue;
  return true;
}

Ref<DispatchQueue> DispatchQueue::targetQueue() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return target_;
}

void DispatchQueue::suspend() {
  std::lock_guard<std::mutex> lock(mutex_);
  ++suspendCount_;
}

// Suspensions nest: after two suspend() calls the first resume() changes nothing visible and the
// second restarts the queue. A resume() without a suspension is ignored.
void DispatchQueue::resume() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (suspendCount_ == 0) return;
    if (--suspendCount_ > 0) return;
  }
  if (isMain_) {
    RunLoop::main()->wakeUp();
    return;
  }
  startRunnable();
}

void DispatchQueue::enqueue(Item item) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    items_.push_back(std::move(item));
  }
  if (isMain_) {
    RunLoop::main()->wakeUp();
    return;
  }
  startRunnable();
}

// Looks only at the front item, which keeps the order. With two blocks running and a barrier in
// front, the barrier waits for both to finish, and plain blocks behind it wait as well. Success
// means the turn is already taken, so the caller must see that finishItem() follows.
bool DispatchQueue::takeRunnable(Item& out) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (items_.empty() || suspendCount_ > 0 || barrierRunning_) return false;
  Item& front = items_.front();
  if (front.barrier) {
    if (running_ > 0) return false;
    barrierRunning_ = true;
  } else {
    ++running_;
  }
  out = std::move(front);
  items_.pop_front();
  return true;
}

void DispatchQueue::startRunnable() {
  Item item;
  while (takeRunnable(item)) {
    if (item.waiter) {
      // A synchronous caller needs no pool thread: the turn passes to the waiting thread, which
      // runs its block and finishes the item itself.
      item.waiter->set(&SyncWaiter::granted);
    } else {
      QualityOfService qos = attributes_.qualityOfService;
      if (Ref<DispatchQueue> target = targetQueue()) qos = target->qualityOfService();
      ThreadPool::shared().submit(qos,
                                  [queue = shared_from_this(), item = std::move(item)]() mutable {
                                    queue->runItem(item);
                                  });
    }
    item = Item();
  }
}

// Expects an item whose turn is already taken.
void DispatchQueue::runItem(Item& item) {
  for (int runs = 1;; ++runs) {
    {
      CurrentQueueScope scope(this);
      item.block();
    }
    // Whatever the block captured is destroyed while the turn is still held, so on a serial queue
    // those destructors cannot overlap the next block.
    item.block = nullptr;
    finishItem(item);
    // Go on with the next block here rather than through the pool: serial queues
    // then cost one hand-off per burst instead of one per block.
    Item next;
    // The run limit is tested first because takeRunnable() removes the item and takes its turn;
    // stopping after that would lose both.
    if (runs >= kRunsInPlace || !takeRunnable(next)) break;
    if (next.waiter) {
      next.waiter->set(&SyncWaiter::granted);
      break;
    }
    item = std::move(next);
  }
  // Reached after the run limit, a handed-over turn or an empty take. Items that can still run go
  // through the pool.
  startRunnable();
}

void DispatchQueue::finishItem(const Item& item) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (item.barrier) {
    barrierRunning_ = false;
  } else {
    --running_;
  }
}

// Runs the block in its proper place in the queue and returns when it is done. The caller's thread
// runs it, except that main-queue blocks from other threads go to the main thread.
void DispatchQueue::waitForTurn(bool barrier, const Block& block) {
  if (isMain_) {
    if (isMainThread()) {
      CurrentQueueScope scope(this);
      block();
      return;
    }
    auto waiter = std::make_shared<SyncWaiter>();
    // Capturing the block by reference works because this thread stays here until drainMain()
    // reports it done.
    enqueue({[&block] { block(); }, true, waiter});
    waiter->waitFor(&SyncWaiter::done);
    return;
  }
  if (!attributes_.concurrent && isRunningOn(this)) {
    // This thread already holds the serial queue; waiting for it would never end.
    block();
    return;
  }
  Item turn{nullptr, barrier, nullptr};
  bool ready = false;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A turn is taken at once only if nothing is queued, so a synchronous call cannot overtake
    // earlier blocks. Test and claim share one lock, so no other thread can slip in between.
    if (items_.empty() && suspendCount_ == 0 && !barrierRunning_ && (!barrier || running_ == 0)) {
      ready = true;
      if (barrier) {
        barrierRunning_ = true;
      } else {
        ++running_;
      }
    } else {
      turn.waiter = std::make_shared<SyncWaiter>();
      // The queue gets a copy that shares the waiter. Its block stays null, since the granted
      // thread calls `block` itself.
      items_.push_back(turn);
    }
  }
  if (!ready) {
    startRunnable();
    turn.waiter->waitFor(&SyncWaiter::granted);
  }
  {
    CurrentQueueScope scope(this);
    block();
  }
  finishItem(turn);
  startRunnable();
}

bool DispatchQueue::hasPendingMainWork() {
  std::lock_guard<std::mutex> lock(mutex_);
  return !items_.empty() && suspendCount_ == 0;
}

bool DispatchQueue::drainMain() {
  size_t budget;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // A main-queue block that runs the loop again must not start the next block.
    if (barrierRunning_ || suspendCount_ > 0) return false;
    // Only as many items as are queued now are run. If two are waiting and the first adds a third,
    // the third is left for the next call, so blocks that keep queueing more cannot hold the main
    // thread here.
    budget = items_.size();
  }
  bool ran = false;
  for (; budget > 0; --budget) {
    Item item;
    // Checked afresh for each item, so a block that suspends the queue stops the pass.
    if (!takeRunnable(item)) break;
    {
      CurrentQueueScope scope(this);
      item.block();
    }
    item.block = nullptr;
    finishItem(item);
    // The caller is released after the turn is given back, so it never resumes while its own block
    // still occupies the queue.
    if (item.waiter) item.waiter->set(&SyncWaiter::done);
    ran = true;
  }
  return ran;
}
