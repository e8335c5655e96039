/*
 * Keeps a list of added operations and hands the ready ones to a dispatch queue, up to a width
 * limit. Adding, finishing, resuming and changing the limit lead into schedule(), which picks
 * operations, marks them dispatched_ and posts run() for each. run() starts the operation and
 * records the queue in a thread-local, which currentQueue() reads. The slot comes back in
 * operationDidFinish(), not when run() returns. mutex_ guards the list, the slot count and the
 * settings, and is released before observers are told or work is posted.
 */
#include "platform/foundation/NSOperationQueue.h"

#include <algorithm>

#include "platform/dispatch/MainThread.h"
#include "platform/dispatch/RunLoop.h"
#include "platform/dispatch/ThreadPool.h"

namespace {

// The operation queue whose operation runs on this thread.
thread_local NSOperationQueue* tCurrentQueue = nullptr;

// How many operations a queue of default width runs at once.
constexpr size_t kDefaultWidth = 64;

}  // namespace

NSOperationQueue::NSOperationQueue(bool isMain) : isMain_(isMain) {
  if (isMain_) {
    maxConcurrent_ = 1;
    name_ = "NSOperationQueue Main Queue";
    qualityOfService_ = QualityOfService::UserInteractive;
  }
}

NSOperationQueue::~NSOperationQueue() = default;

Ref<NSOperationQueue> NSOperationQueue::create() {
  return Ref<NSOperationQueue>(new NSOperationQueue(false));
}

Ref<NSOperationQueue> NSOperationQueue::mainQueue() {
  // Never destroyed, like the main dispatch queue it feeds.
  static Ref<NSOperationQueue>* queue = new Ref<NSOperationQueue>(new NSOperationQueue(true));
  return *queue;
}

Ref<NSOperationQueue> NSOperationQueue::currentQueue() {
  // The raw pointer is valid here because the closure posted by schedule() holds a Ref to the
  // queue for as long as run() is on the stack.
  if (tCurrentQueue) return tCurrentQueue->selfAs<NSOperationQueue>();
  if (isMainThread()) return mainQueue();
  return nullptr;
}

void NSOperationQueue::addOperation(const Ref<NSOperation>& operation) {
  if (!operation) return;
  {
    std::lock_guard<std::mutex> lock(operation->mutex_);
    // An operation belongs to one queue at most. Testing and claiming queue_ under the operation's
    // own lock means that of two threads adding the same operation, one wins and the other returns
    // without effect.
    if (operation->started_ || operation->finished_ || !operation->queue_.expired()) return;
    operation->queue_ = selfAs<NSOperationQueue>();
  }
  // Announced without mutex_, because an observer may read operationCount(), which locks it, and
  // std::mutex is not recursive.
  willChangeValueForKey("operationCount");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    operations_.push_back(operation);
  }
  didChangeValueForKey("operationCount");
  schedule();
}

void NSOperationQueue::addOperations(const std::vector<Ref<NSOperation>>& operations, bool waitUntilFinished) {
  // The whole batch is queued before the first wait, so an operation may depend on one that comes
  // later in the vector.
  for (const auto& operation : operations) addOperation(operation);
  if (!waitUntilFinished) return;
  for (const auto& operation : operations) {
    // The main queue's operations run on this very thread, so blocking here would keep them from
    // ever starting. Turning the run loop lets them run while we wait.
    if (isMain_ && isMainThread()) {
      while (!operation->isFinished()) RunLoop::main()->runOnce(kRunLoopDefaultMode, 0.05);
    } else {
      operation->waitUntilFinished();
    }
  }
}

void NSOperationQueue::addOperationWithBlock(std::function<void()> block) {
  addOperation(NSBlockOperation::create(std::move(block)));
}

std::vector<Ref<NSOperation>> NSOperationQueue::operations() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return operations_;
}

size_t NSOperationQueue::operationCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return operations_.size();
}

int64_t NSOperationQueue::maxConcurrentOperationCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return maxConcurrent_;
}

void NSOperationQueue::setMaxConcurrentOperationCount(int64_t count) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The main queue runs on the main thread only, so one at a time.
    if (isMain_) return;
    // Any negative count is stored as -1, so setting -5 reads back as -1.
    maxConcurrent_ = count < 0 ? NSOperationQueueDefaultMaxConcurrentOperationCount : count;
  }
  schedule();
}

bool NSOperationQueue::isSuspended() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return suspended_;
}

void NSOperationQueue::setSuspended(bool suspended) {
  willChangeValueForKey("suspended");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    suspended_ = suspended;
  }
  didChangeValueForKey("suspended");
  // While suspended, schedule() returned without starting anything, so work that became due must
  // be picked up now.
  if (!suspended) schedule();
}

void NSOperationQueue::cancelAllOperations() {
  // operations() returns a copy, so mutex_ is free while cancel() runs and the list may change
  // meanwhile. Operations added after the copy are not cancelled.
  for (const auto& operation : operations()) operation->cancel();
}

void NSOperationQueue::waitUntilAllOperationsAreFinished() {
  if (isMain_ && isMainThread()) {
    while (operationCount() > 0) RunLoop::main()->runOnce(kRunLoopDefaultMode, 0.05);
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // The condition is an empty list, so operations added during the wait prolong it.
  waiters_.wait(emptied_, lock, [this] { return operations_.empty(); });
}

std::string NSOperationQueue::name() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return name_;
}

void NSOperationQueue::setName(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  name_ = name;
}

QualityOfService NSOperationQueue::qualityOfService() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return qualityOfService_;
}

void NSOperationQueue::setQualityOfService(QualityOfService qos) {
  std::lock_guard<std::mutex> lock(mutex_);
  // Unspecified is never stored, so the fallback in schedule() yields a concrete level.
  qualityOfService_ = qos == QualityOfService::Unspecified ? QualityOfService::Default : qos;
}

Value NSOperationQueue::valueForKey(const std::string& key) const {
  if (key == "operationCount") return Value(static_cast<uint64_t>(operationCount()));
  if (key == "suspended" || key == "isSuspended") return Value(isSuspended());
  if (key == "maxConcurrentOperationCount") return Value(maxConcurrentOperationCount());
  if (key == "name") return Value(name());
  return NSObject::valueForKey(key);
}

// Chooses under the lock and posts after it. Marking dispatched_ and counting the slot in the same
// locked section as the choice keeps two concurrent calls from starting one operation twice or
// exceeding the width.
void NSOperationQueue::schedule() {
  std::vector<Ref<NSOperation>> toStart;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (suspended_) return;
    size_t width = maxConcurrent_ < 0 ? kDefaultWidth : static_cast<size_t>(maxConcurrent_);
    // With a limit of 0 this returns at once. If the limit drops from 5 to 3 while 5 run, nothing
    // starts until executing_ has fallen to 2.
    if (executing_ >= width) return;
    // Higher queue priority first; the stable sort keeps the order of adding otherwise.
    std::vector<Ref<NSOperation>> candidates;
    for (const auto& operation : operations_) {
      if (!operation->dispatched_) candidates.push_back(operation);
    }
    std::stable_sort(candidates.begin(), candidates.end(), [](const auto& a, const auto& b) {
      return static_cast<int>(a->queuePriority()) > static_cast<int>(b->queuePriority());
    });
    for (const auto& operation : candidates) {
      if (executing_ >= width) break;
      // An operation that is not ready does not hold up those behind it. With one free slot and
      // priorities 0, 4, 0, the 4 is tried first; if it is not ready, the first 0 takes the slot.
      if (!operation->isReady()) continue;
      operation->dispatched_ = true;
      ++executing_;
      toStart.push_back(operation);
    }
  }
  for (const auto& operation : toStart) {
    QualityOfService qos = operation->qualityOfService();
    // qualityOfService() locks mutex_, so this loop has to stay outside the locked section above.
    if (qos == QualityOfService::Unspecified) qos = qualityOfService();
    Ref<DispatchQueue> target = isMain_ ? DispatchQueue::main() : DispatchQueue::global(qos);
    target->async([queue = selfAs<NSOperationQueue>(), operation] { queue->run(operation); });
  }
}

void NSOperationQueue::run(const Ref<NSOperation>& operation) {
  // Runs can nest on a thread, as when an operation on the main thread turns the run loop and
  // another one starts inside it. Restoring the outer queue keeps currentQueue() right for the
  // rest of the outer operation.
  NSOperationQueue* outer = tCurrentQueue;
  tCurrentQueue = this;
  operation->start();
  tCurrentQueue = outer;
}

void NSOperationQueue::operationDidFinish(NSOperation* operation) {
  Ref<NSOperation> removed;  // released after the lock
  willChangeValueForKey("operationCount");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = std::find_if(operations_.begin(), operations_.end(),
                              [operation](const Ref<NSOperation>& held) { return held.get() == operation; });
    if (found != operations_.end()) {
      // An operation can finish without having been dispatched here; it took no slot, so it must
      // give none back.
      if ((*found)->dispatched_) --executing_;
      removed = std::move(*found);
      operations_.erase(found);
    }
    if (operations_.empty()) {
      // Waiters test for the empty list under this same mutex, so waking them with it held leaves
      // no gap between their test and their sleep.
      waiters_.wakeAll();
      emptied_.notify_all();
    }
  }
  didChangeValueForKey("operationCount");
  // A slot may be free now, and an operation that was waiting for this one may have become ready.
  schedule();
}
