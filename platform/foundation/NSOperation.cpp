/*
 * Drives an operation from start to finish and announces its state changes to observers. The flags
 * live under mutex_, which is released around announcements because observers and old-value reads
 * may call getters that lock it again. Both start() and setFinished() end in finished(), which
 * runs the completion block, wakes waiters, then tells the dependants and the queue. Dependencies
 * are held strongly and dependants weakly, so a linked pair does not keep itself alive. The block
 * operation only supplies main().
 */
#include "platform/foundation/NSOperation.h"

#include <algorithm>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/foundation/NSOperationQueue.h"

NSOperation::~NSOperation() = default;

void NSOperation::start() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // The started_ test makes a second start() a no-op. The finished_ test covers an operation
    // that ended before it was started.
    if (started_ || finished_) return;
    started_ = true;
  }
  if (isCancelled()) {
    // executing_ is still false here, so only "isFinished" is announced, and the completion block
    // and dependants are still served.
    setFinished(true);
    return;
  }
  setExecuting(true);
  main();
  // Both at once: nobody may see a synchronous operation neither executing nor finished.
  willChangeValueForKey("isExecuting");
  willChangeValueForKey("isFinished");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    executing_ = false;
    finished_ = true;
  }
  didChangeValueForKey("isFinished");
  didChangeValueForKey("isExecuting");
  // Called directly, since setFinished(true) would return early now that finished_ is set.
  finished();
}

void NSOperation::cancel() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (cancelled_ || finished_) return;
  }
  willChangeValueForKey("isCancelled");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    cancelled_ = true;
  }
  // Observers of "isReady" hear this too, through keyPathsForValuesAffectingValueForKey.
  didChangeValueForKey("isCancelled");
  // A cancelled operation is ready at once; its queue should start it so it can finish.
  tellQueue();
}

bool NSOperation::isCancelled() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return cancelled_;
}

bool NSOperation::isExecuting() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return executing_;
}

bool NSOperation::isFinished() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return finished_;
}

bool NSOperation::isReady() const {
  std::vector<Ref<NSOperation>> dependencies;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (cancelled_) return true;
    // Copied so that mutex_ is free while each dependency locks its own; two operations that
    // depend on each other would otherwise risk a deadlock. An empty list counts as ready.
    dependencies = dependencies_;
  }
  return std::all_of(dependencies.begin(), dependencies.end(),
                     [](const Ref<NSOperation>& dependency) { return dependency->isFinished(); });
}

void NSOperation::addDependency(const Ref<NSOperation>& operation) {
  if (!operation || operation.get() == this) return;
  willChangeValueForKey("isReady");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    dependencies_.push_back(operation);
  }
  {
    std::lock_guard<std::mutex> lock(operation->mutex_);
    // Needs this operation to be owned by a Ref already, because the weak reference is made
    // through shared_from_this().
    operation->dependants_.push_back(weakSelfAs<NSOperation>());
  }
  didChangeValueForKey("isReady");
  // The dependency may have finished meanwhile without seeing us among its dependants.
  if (operation->isFinished()) dependencyDidFinish();
}

void NSOperation::removeDependency(const Ref<NSOperation>& operation) {
  willChangeValueForKey("isReady");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = std::find(dependencies_.begin(), dependencies_.end(), operation);
    // Drops one entry only: an operation added twice and removed once still holds this one back.
    // The other side keeps its dependants_ entry, so its finish merely causes an extra "isReady"
    // announcement and queue pass.
    if (found != dependencies_.end()) dependencies_.erase(found);
  }
  didChangeValueForKey("isReady");
  tellQueue();
}

std::vector<Ref<NSOperation>> NSOperation::dependencies() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return dependencies_;
}

void NSOperation::setCompletionBlock(std::function<void()> block) {
  std::lock_guard<std::mutex> lock(mutex_);
  completionBlock_ = std::move(block);
}

std::function<void()> NSOperation::completionBlock() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return completionBlock_;
}

void NSOperation::waitUntilFinished() {
  std::unique_lock<std::mutex> lock(mutex_);
  // finished_ is set before finished() runs the completion block, so returning from here does not
  // mean that block has run.
  waiters_.wait(finishedChanged_, lock, [this] { return finished_; });
}

std::string NSOperation::name() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return name_;
}

void NSOperation::setName(const std::string& name) {
  std::lock_guard<std::mutex> lock(mutex_);
  name_ = name;
}

NSOperationQueuePriority NSOperation::queuePriority() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return queuePriority_;
}

void NSOperation::setQueuePriority(NSOperationQueuePriority priority) {
  std::lock_guard<std::mutex> lock(mutex_);
  queuePriority_ = priority;
}

QualityOfService NSOperation::qualityOfService() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return qualityOfService_;
}

void NSOperation::setQualityOfService(QualityOfService qos) {
  std::lock_guard<std::mutex> lock(mutex_);
  qualityOfService_ = qos;
}

Value NSOperation::valueForKey(const std::string& key) const {
  // Read through the virtual getters where there are any, so a subclass that overrides
  // isFinished() is observed with its own answer.
  if (key == "isCancelled" || key == "cancelled") return Value(isCancelled());
  if (key == "isExecuting" || key == "executing") return Value(isExecuting());
  if (key == "isFinished" || key == "finished") return Value(isFinished());
  if (key == "isReady" || key == "ready") return Value(isReady());
  if (key == "isAsynchronous" || key == "asynchronous") return Value(isAsynchronous());
  if (key == "name") return Value(name());
  return NSObject::valueForKey(key);
}

std::vector<std::string> NSOperation::keyPathsForValuesAffectingValueForKey(const std::string& key) const {
  if (key == "isReady") return {"isCancelled"};
  return NSObject::keyPathsForValuesAffectingValueForKey(key);
}

void NSOperation::setExecuting(bool executing) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (executing_ == executing) return;
  }
  willChangeValueForKey("isExecuting");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    executing_ = executing;
  }
  didChangeValueForKey("isExecuting");
}

void NSOperation::setFinished(bool finished) {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // An operation finishes once; it cannot become unfinished again.
    if (finished_ || !finished) return;
  }
  bool wasExecuting = isExecuting();
  if (wasExecuting) willChangeValueForKey("isExecuting");
  willChangeValueForKey("isFinished");
  {
    std::lock_guard<std::mutex> lock(mutex_);
    executing_ = false;
    finished_ = true;
    // Keeps a later start() from running work that has already been reported as finished.
    started_ = true;
  }
  didChangeValueForKey("isFinished");
  if (wasExecuting) didChangeValueForKey("isExecuting");
  // The parameter hides the method of the same name, hence the explicit this.
  this->finished();
}

void NSOperation::finished() {
  // Keeps the operation alive while its queue and dependants let go of it.
  Ref<NSOperation> self = selfAs<NSOperation>();
  std::function<void()> completion;
  std::vector<Weak<NSOperation>> dependants;
  Ref<NSOperationQueue> queue;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    // Swapped out rather than copied, so the block runs once and completionBlock() is empty from
    // here on.
    completion.swap(completionBlock_);
    dependants.swap(dependants_);
    queue = queue_.lock();
  }
  if (completion) completion();
  // Releases what the block captured before waiters wake, which also breaks a cycle if it captured
  // this operation.
  completion = nullptr;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    waiters_.wakeAll();
    finishedChanged_.notify_all();
  }
  for (auto& weak : dependants) {
    if (auto dependant = weak.lock()) dependant->dependencyDidFinish();
  }
  if (queue) queue->operationDidFinish(this);
}

void NSOperation::dependencyDidFinish() {
  // Nothing is assigned in between, because readiness is computed from the dependencies. With two
  // of them, the first finish announces "isReady" while it is still false.
  willChangeValueForKey("isReady");
  didChangeValueForKey("isReady");
  tellQueue();
}

void NSOperation::setQueue(const Ref<NSOperationQueue>& queue) {
  std::lock_guard<std::mutex> lock(mutex_);
  queue_ = queue;
}

void NSOperation::tellQueue() {
  Ref<NSOperationQueue> queue;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    queue = queue_.lock();
  }
  // Called without mutex_, so the queue can use this operation's locking getters.
  if (queue) queue->schedule();
}

Ref<NSBlockOperation> NSBlockOperation::create(std::function<void()> block) {
  auto operation = std::make_shared<NSBlockOperation>();
  // An empty function is not stored, since calling it in main() would throw; the operation then
  // simply finishes without work.
  if (block) operation->addExecutionBlock(std::move(block));
  return operation;
}

void NSBlockOperation::addExecutionBlock(std::function<void()> block) {
  std::lock_guard<std::mutex> lock(blocksMutex_);
  blocks_.push_back(std::move(block));
}

std::vector<std::function<void()>> NSBlockOperation::executionBlocks() const {
  std::lock_guard<std::mutex> lock(blocksMutex_);
  return blocks_;
}

void NSBlockOperation::main() {
  // Works on a copy, so a block may add another without deadlock, but blocks added from now on do
  // not run.
  std::vector<std::function<void()>> blocks = executionBlocks();
  if (blocks.size() <= 1) {
    if (blocks.empty()) return;
    blocks.front()();
    return;
  }
  QualityOfService qos = qualityOfService();
  // Three blocks become indices 0, 1 and 2. The lambda refers to the local vector, so apply() must
  // not return before every index has run.
  DispatchQueue::global(qos == QualityOfService::Unspecified ? QualityOfService::Default : qos)
      ->apply(blocks.size(), [&](size_t i) { blocks[i](); });
}
