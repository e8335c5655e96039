#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dispatch/QualityOfService.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/foundation/NSObject.h"

class NSOperationQueue;

enum class NSOperationQueuePriority : int {
  VeryLow = -8,
  Low = -4,
  Normal = 0,
  High = 4,
  VeryHigh = 8,
};

// One unit of work, run once, usually by an operation queue. A synchronous
// operation does its work in main(); it is finished when main() returns. An
// asynchronous one overrides start() and isAsynchronous(), calls setExecuting(true)
// when it begins and setFinished(true) whenever its work ends, perhaps much later
// and on another thread. The observable keys "isCancelled", "isExecuting",
// "isFinished" and "isReady" announce their changes.
class NSOperation : public NSObject {
 public:
  NSOperation() = default;
  ~NSOperation() override;

  // Runs the operation on the calling thread: main() unless it was cancelled first.
  // An operation starts at most once.
  virtual void start();
  // The work of a synchronous operation; it should look at isCancelled() now and then.
  virtual void main() {}
  // Asks the operation to stop; a queued operation that has not started finishes
  // without running, whatever its dependencies.
  virtual void cancel();

  bool isCancelled() const;
  virtual bool isExecuting() const;
  virtual bool isFinished() const;
  virtual bool isAsynchronous() const { return false; }
  // Cancelled, or every dependency finished.
  virtual bool isReady() const;

  // The operation does not start before `operation` finished.
  void addDependency(const Ref<NSOperation>& operation);
  void removeDependency(const Ref<NSOperation>& operation);
  std::vector<Ref<NSOperation>> dependencies() const;

  // Runs once, on the finishing thread, right after the operation finished; then released.
  void setCompletionBlock(std::function<void()> block);
  std::function<void()> completionBlock() const;

  // Blocks until the operation finished.
  void waitUntilFinished();

  std::string name() const;
  void setName(const std::string& name);
  NSOperationQueuePriority queuePriority() const;
  void setQueuePriority(NSOperationQueuePriority priority);
  // Unspecified: the queue's.
  QualityOfService qualityOfService() const;
  void setQualityOfService(QualityOfService qos);

  Value valueForKey(const std::string& key) const override;
  std::vector<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override;

 protected:
  // For asynchronous operations: report the state; setFinished(true) ends the operation.
  void setExecuting(bool executing);
  void setFinished(bool finished);

 private:
  friend class NSOperationQueue;
  void dependencyDidFinish();
  void finished();
  // The queue that holds the operation, told when it becomes ready or finishes.
  void setQueue(const Ref<NSOperationQueue>& queue);
  void tellQueue();

  mutable std::mutex mutex_;
  std::condition_variable finishedChanged_;
  ThreadPool::Waiters waiters_;
  bool started_ = false;
  bool cancelled_ = false;
  bool executing_ = false;
  bool finished_ = false;
  std::vector<Ref<NSOperation>> dependencies_;
  std::vector<Weak<NSOperation>> dependants_;
  std::function<void()> completionBlock_;
  std::string name_;
  NSOperationQueuePriority queuePriority_ = NSOperationQueuePriority::Normal;
  QualityOfService qualityOfService_ = QualityOfService::Unspecified;
  Weak<NSOperationQueue> queue_;
  bool dispatched_ = false;  // handed to the pool by its queue; guarded by the queue's mutex
};

// An operation that runs blocks; several blocks run in parallel.
class NSBlockOperation : public NSOperation {
 public:
  static Ref<NSBlockOperation> create(std::function<void()> block = nullptr);

  void addExecutionBlock(std::function<void()> block);
  std::vector<std::function<void()>> executionBlocks() const;

  void main() override;

 private:
  mutable std::mutex blocksMutex_;
  std::vector<std::function<void()>> blocks_;
};
