#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/ThreadPool.h"
#include "platform/foundation/NSOperation.h"

// Runs operations on the thread pool, at most maxConcurrentOperationCount at a time,
// each once it is ready, higher queue priority first and otherwise in the order
// they were added. The main operation queue runs one at a time on the main queue.
class NSOperationQueue : public NSObject {
 public:
  static constexpr int64_t NSOperationQueueDefaultMaxConcurrentOperationCount = -1;

  static Ref<NSOperationQueue> create();
  // The queue whose operations run on the main thread.
  static Ref<NSOperationQueue> mainQueue();
  // The queue whose operation runs on this thread (the main queue on the main
  // thread outside any operation), else nullptr.
  static Ref<NSOperationQueue> currentQueue();

  ~NSOperationQueue() override;

  // Queues an operation that is neither queued elsewhere, started nor finished.
  void addOperation(const Ref<NSOperation>& operation);
  void addOperations(const std::vector<Ref<NSOperation>>& operations, bool waitUntilFinished);
  void addOperationWithBlock(std::function<void()> block);

  // Operations queued and not yet finished, in the order they were added.
  std::vector<Ref<NSOperation>> operations() const;
  size_t operationCount() const;

  // -1 lets the queue decide; 0 starts nothing.
  int64_t maxConcurrentOperationCount() const;
  void setMaxConcurrentOperationCount(int64_t count);
  // A suspended queue starts no operation; running ones go on.
  bool isSuspended() const;
  void setSuspended(bool suspended);

  // Cancels every queued and running operation.
  void cancelAllOperations();
  // Blocks until every operation queued now or later has finished. On the main
  // thread, the main operation queue's work is run meanwhile.
  void waitUntilAllOperationsAreFinished();

  std::string name() const;
  void setName(const std::string& name);
  QualityOfService qualityOfService() const;
  void setQualityOfService(QualityOfService qos);

  Value valueForKey(const std::string& key) const override;

 private:
  friend class NSOperation;
  explicit NSOperationQueue(bool isMain);
  // Starts what may start now.
  void schedule();
  void operationDidFinish(NSOperation* operation);
  void run(const Ref<NSOperation>& operation);

  const bool isMain_;
  mutable std::mutex mutex_;
  std::condition_variable emptied_;
  ThreadPool::Waiters waiters_;
  std::vector<Ref<NSOperation>> operations_;
  size_t executing_ = 0;
  int64_t maxConcurrent_ = NSOperationQueueDefaultMaxConcurrentOperationCount;
  bool suspended_ = false;
  std::string name_;
  QualityOfService qualityOfService_ = QualityOfService::Default;
};
