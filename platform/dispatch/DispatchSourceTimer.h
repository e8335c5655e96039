#pragma once

#include <cstdint>
#include <functional>
#include <mutex>

#include "platform/dispatch/DispatchQueue.h"

// A timer that runs its event handler on a queue. Like every timer it reads the
// clock. It starts suspended: set it up, then resume(). Fires that come while a
// handler is still waiting to run are merged into it (see pendingFires()). A resumed
// timer stays alive, with its handlers, until it is cancelled.
class DispatchSourceTimer : public std::enable_shared_from_this<DispatchSourceTimer> {
 public:
  static Ref<DispatchSourceTimer> create(Ref<DispatchQueue> queue);
  ~DispatchSourceTimer();
  DispatchSourceTimer(const DispatchSourceTimer&) = delete;
  DispatchSourceTimer& operator=(const DispatchSourceTimer&) = delete;

  // First fire `startSeconds` from now, then every `intervalSeconds` (0 or less: once).
  // Leeway is accepted and may be used to group fires; it never makes one early.
  void setTimer(double startSeconds, double intervalSeconds, double leewaySeconds = 0);
  void setEventHandler(std::function<void()> handler);
  void setCancelHandler(std::function<void()> handler);
  void resume();
  void suspend();
  // Stops the timer for good; the cancel handler runs on the queue. The handlers are
  // released afterwards, so a timer keeps what they hold alive until it is cancelled.
  void cancel();
  bool isCancelled() const;
  // Inside the event handler: how many fires it stands for (1 unless fires were merged).
  uint64_t pendingFires() const;

  const Ref<DispatchQueue>& queue() const { return queue_; }

 private:
  explicit DispatchSourceTimer(Ref<DispatchQueue> queue);
  void arm();
  void disarm();
  void fired(uint64_t generation);
  void deliver();

  const Ref<DispatchQueue> queue_;
  mutable std::mutex mutex_;
  std::function<void()> eventHandler_;
  std::function<void()> cancelHandler_;
  double nextFire_ = 0;
  double interval_ = 0;
  double leeway_ = 0;
  bool timerSet_ = false;
  int suspendCount_ = 1;
  bool cancelled_ = false;
  bool deliveryQueued_ = false;
  uint64_t accumulated_ = 0;
  uint64_t handlerFires_ = 0;
  uint64_t scheduledId_ = 0;
  uint64_t generation_ = 0;
};
