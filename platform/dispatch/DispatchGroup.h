#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/ThreadPool.h"

// Tracks a set of blocks and tells when all of them are done. Work in the group
// shares its state, so the group object itself may go away before the work ends.
class DispatchGroup {
 public:
  DispatchGroup();
  DispatchGroup(const DispatchGroup&) = delete;
  DispatchGroup& operator=(const DispatchGroup&) = delete;

  static Ref<DispatchGroup> create() { return std::make_shared<DispatchGroup>(); }

  // Runs the block on the queue as a member of the group.
  void async(const Ref<DispatchQueue>& queue, DispatchQueue::Block block);
  // Counts a piece of work in or out by hand; every enter() needs one leave().
  void enter();
  void leave();
  // Blocks until the group is empty; false when `timeoutSeconds` of real time passed first.
  bool wait(double timeoutSeconds);
  void wait();
  // Runs the block on the queue once the group is empty (at once if it is empty now).
  void notify(const Ref<DispatchQueue>& queue, DispatchQueue::Block block);

 private:
  struct State {
    std::mutex mutex;
    std::condition_variable emptied;
    ThreadPool::Waiters waiters;
    long count = 0;
    std::vector<std::pair<Ref<DispatchQueue>, DispatchQueue::Block>> notifications;
    void leave();
  };
  const std::shared_ptr<State> state_;
};
