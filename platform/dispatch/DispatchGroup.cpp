/*
 * Counts outstanding work in a state object that queued blocks also hold, and releases waiters and
 * notification blocks when the count falls to zero. The group can be filled again afterwards.
 */
#include "platform/dispatch/DispatchGroup.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "platform/dispatch/ThreadPool.h"

DispatchGroup::DispatchGroup() : state_(std::make_shared<State>()) {}

void DispatchGroup::async(const Ref<DispatchQueue>& queue, DispatchQueue::Block block) {
  // Counted before queueing, so that a wait() right after async() cannot find the group empty
  // while the block is still queued.
  enter();
  queue->async([state = state_, block = std::move(block)] {
    block();
    state->leave();
  });
}

void DispatchGroup::enter() {
  std::lock_guard<std::mutex> lock(state_->mutex);
  ++state_->count;
}

void DispatchGroup::leave() {
  state_->leave();
}

void DispatchGroup::State::leave() {
  std::vector<std::pair<Ref<DispatchQueue>, DispatchQueue::Block>> ready;
  {
    std::lock_guard<std::mutex> lock(mutex);
    if (count == 0) {
      std::fputs("DispatchGroup: leave() without a matching enter()\n", stderr);
      std::abort();
    }
    if (--count > 0) return;
    // Taking the whole list makes each notification run once, even if the group fills and empties
    // again. The blocks are queued below, after the lock is released.
    ready.swap(notifications);
    waiters.wakeAll();
    emptied.notify_all();
  }
  for (auto& [queue, block] : ready) queue->async(std::move(block));
}

bool DispatchGroup::wait(double timeoutSeconds) {
  std::unique_lock<std::mutex> lock(state_->mutex);
  return state_->waiters.waitFor(state_->emptied, lock, timeoutSeconds, [this] { return state_->count == 0; });
}

void DispatchGroup::wait() {
  std::unique_lock<std::mutex> lock(state_->mutex);
  state_->waiters.wait(state_->emptied, lock, [this] { return state_->count == 0; });
}

void DispatchGroup::notify(const Ref<DispatchQueue>& queue, DispatchQueue::Block block) {
  {
    std::lock_guard<std::mutex> lock(state_->mutex);
    if (state_->count > 0) {
      state_->notifications.emplace_back(queue, std::move(block));
      return;
    }
  }
  queue->async(std::move(block));
}
