#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "platform/dispatch/QualityOfService.h"
#include "platform/dispatch/Ref.h"  // the alias only; no link dependency

// What a queue is made as.
struct DispatchQueueAttributes {
  bool concurrent = false;
  QualityOfService qualityOfService = QualityOfService::Default;
  int relativePriority = 0;  // 0 down to -15
};

// A queue of blocks run on the shared thread pool: serial queues run one block at a
// time in order, concurrent queues run many at once except around barrier blocks.
// The main queue is serial and is run by the main run loop on the main thread.
class DispatchQueue : public std::enable_shared_from_this<DispatchQueue> {
 public:
  using Block = std::function<void()>;

  using Attributes = DispatchQueueAttributes;

  // A new queue; an empty label leaves it unlabelled.
  static Ref<DispatchQueue> create(const std::string& label, const Attributes& attributes = {});
  static Ref<DispatchQueue> createSerial(const std::string& label, QualityOfService qos = QualityOfService::Default);
  static Ref<DispatchQueue> createConcurrent(const std::string& label, QualityOfService qos = QualityOfService::Default);

  // The queue run by the main run loop on the main thread.
  static Ref<DispatchQueue> main();
  // The shared concurrent queue of a class of work (Unspecified means Default).
  static Ref<DispatchQueue> global(QualityOfService qos = QualityOfService::Default);
  static Ref<DispatchQueue> global(DispatchQueuePriority priority);

  // The queue whose block runs on this thread, or the main queue on the main thread
  // outside any block; nullptr on other threads outside any block.
  static Ref<DispatchQueue> current();
  // The label of current() ("" when there is none); readable from any thread.
  static std::string currentLabel();
  // The label of the main queue.
  static constexpr const char* kMainQueueLabel = "main-thread";

  ~DispatchQueue();
  DispatchQueue(const DispatchQueue&) = delete;
  DispatchQueue& operator=(const DispatchQueue&) = delete;

  const std::string& label() const { return label_; }
  bool isConcurrent() const { return attributes_.concurrent; }
  bool isMain() const { return isMain_; }
  bool isGlobal() const { return isGlobal_; }
  QualityOfService qualityOfService() const { return attributes_.qualityOfService; }
  int relativePriority() const { return attributes_.relativePriority; }

  // Runs the block later on this queue.
  void async(Block block);
  // Runs the block on this queue and returns when it is done. The block runs on the
  // calling thread, as the queue's own, except on the main queue, whose blocks run on
  // the main thread (at once when the caller is the main thread). Called from a block
  // of this same serial queue it runs the block in place instead of deadlocking.
  void sync(const Block& block);
  // On a concurrent queue: runs the block alone, after everything queued before it
  // and before everything queued after it. Elsewhere the same as async / sync.
  void barrierAsync(Block block);
  void barrierSync(const Block& block);
  // Runs the block on this queue once `seconds` have passed on the clock.
  void after(double seconds, Block block);
  // Calls work(i) for every i in [0, iterations) on this queue, in parallel on a
  // concurrent queue, and returns when all calls are done. The caller helps.
  void apply(size_t iterations, const std::function<void(size_t)>& work);

  // Runs this queue's blocks at the priority of a global queue; other targets are
  // refused (false). targetQueue() is nullptr until one is set.
  bool setTargetQueue(const Ref<DispatchQueue>& globalQueue);
  Ref<DispatchQueue> targetQueue() const;

  // Stops starting blocks until as many resume() calls as suspend() calls were made.
  void suspend();
  void resume();

 private:
  struct SyncWaiter;
  struct Item {
    Block block;
    bool barrier = false;
    std::shared_ptr<SyncWaiter> waiter;  // a sync caller waiting for its turn
  };
  friend class RunLoop;
  friend class ThreadPool;

  DispatchQueue(std::string label, const Attributes& attributes, bool isMain, bool isGlobal);
  static Ref<DispatchQueue> makeShared(std::string label, const Attributes& attributes, bool isMain, bool isGlobal);

  void enqueue(Item item);
  // Starts what may start now; returns an item the caller should run in place.
  bool takeRunnable(Item& out);
  void startRunnable();
  void runItem(Item& item);
  void finishItem(const Item& item);
  void waitForTurn(bool barrier, const Block& block);
  // Main queue: runs the blocks queued so far; returns whether any ran.
  bool drainMain();
  bool hasPendingMainWork();

  const std::string label_;
  const Attributes attributes_;
  const bool isMain_;
  const bool isGlobal_;

  mutable std::mutex mutex_;
  std::deque<Item> items_;
  Ref<DispatchQueue> target_;
  size_t running_ = 0;         // blocks running now
  bool barrierRunning_ = false;
  int suspendCount_ = 0;
};
