#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/dispatch/Ref.h"

class NSTimer;

// A run loop mode. A timer or block scheduled in kRunLoopCommonModes runs in
// every mode of the common set (default, plus what addCommonMode adds).
using RunLoopMode = std::string;
inline const RunLoopMode kRunLoopDefaultMode = "default";
inline const RunLoopMode kRunLoopCommonModes = "common";

// The event loop of one thread: it runs blocks performed on it, timers that are
// due on the clock and, on the main thread, the main queue. Every thread has one on
// demand; the main thread's is main(). Timers and performs may be added from any
// thread; the loop runs only when its thread runs it (tests: pumpMainUntil).
class RunLoop : public std::enable_shared_from_this<RunLoop> {
 public:
  using Block = std::function<void()>;

  // The run loop of the calling thread.
  static Ref<RunLoop> current();
  // The run loop of the main thread.
  static Ref<RunLoop> main();

  ~RunLoop();
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // Adds a mode to the common set (a tracking mode, for example).
  void addCommonMode(const RunLoopMode& mode);
  bool isCommonMode(const RunLoopMode& mode) const;
  // The mode of the turn that runs now ("" outside a turn).
  RunLoopMode currentMode() const;

  // Schedules the timer in the mode; the loop keeps it until it is invalidated.
  void addTimer(const Ref<NSTimer>& timer, const RunLoopMode& mode = kRunLoopDefaultMode);
  // Runs the block at the next turn in any of the modes.
  void performBlock(Block block, const std::vector<RunLoopMode>& modes = {kRunLoopCommonModes});
  // Runs the block at the first turn in one of the modes once `delaySeconds` passed on
  // the clock; invalidate the returned timer to cancel it.
  Ref<NSTimer> performAfterDelay(double delaySeconds, Block block,
                                 const std::vector<RunLoopMode>& modes = {kRunLoopDefaultMode});
  // Runs the block on the main thread in one of the modes; with `waitUntilDone` returns
  // only after it ran (on the main thread itself the block then runs at once).
  static void performOnMain(Block block, bool waitUntilDone,
                            const std::vector<RunLoopMode>& modes = {kRunLoopCommonModes});

  // One turn in the mode: runs the blocks performed so far, the main queue's blocks
  // (main loop, common modes) and the due timers. When nothing was ready it first waits
  // up to `maxWaitSeconds` of real time, or until the next timer is due, for something
  // to arrive. Returns whether anything ran. Call on the loop's own thread.
  bool runOnce(const RunLoopMode& mode = kRunLoopDefaultMode, double maxWaitSeconds = 0);
  // Turns in the mode until stop() is called.
  void run(const RunLoopMode& mode = kRunLoopDefaultMode);
  void stop();
  // Wakes the loop from its wait.
  void wakeUp();

  // Clock time of the earliest timer scheduled in the mode (infinity when none).
  double nextTimerDate(const RunLoopMode& mode) const;

  // An event loop outside ours that the main loop serves (a toolkit's): every turn
  // of the main loop calls `poll`, which runs what is ready without blocking, and
  // while any is attached a turn waits at most `maxWaitSeconds` of real time, so
  // its events never wait long. What a poll runs does not count as the turn's
  // work: such loops are rarely idle, and pumpMainUntilIdle must still end.
  // Returns the id that detaches it. Main thread.
  uint64_t attachPollSource(std::function<void()> poll, double maxWaitSeconds);
  void detachPollSource(uint64_t id);

 private:
  friend class NSTimer;
  friend class DispatchQueue;
  struct Perform {
    Block block;
    std::vector<RunLoopMode> modes;
  };
  struct ScheduledTimer {
    Ref<NSTimer> timer;
    RunLoopMode mode;
  };

  explicit RunLoop(bool isMain);
  // Whether work scheduled in `scheduled` runs in a turn of `mode`. Call locked.
  bool inModeLocked(const RunLoopMode& mode, const RunLoopMode& scheduled) const;
  bool runTurn(const RunLoopMode& mode);
  bool runPerforms(const RunLoopMode& mode);
  bool runTimers(const RunLoopMode& mode);
  void removeTimer(const NSTimer* timer);

  const bool isMain_;
  uint64_t clockListener_ = 0;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
  bool stopped_ = false;
  std::set<RunLoopMode> commonModes_{kRunLoopDefaultMode};
  std::vector<RunLoopMode> modeStack_;
  std::deque<Perform> performs_;
  std::vector<ScheduledTimer> timers_;
  struct PollSource {
    uint64_t id;
    std::function<void()> poll;
    double maxWaitSeconds;
  };
  // Touched on the main thread only.
  std::vector<PollSource> pollSources_;
  uint64_t nextPollSourceId_ = 1;
};
