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
#include "platform/dispatch/RunLoopObserver.h"
#include "platform/dispatch/RunLoopSource.h"

class NSTimer;

// A run loop mode. A timer or block scheduled in kRunLoopCommonModes runs in
// every mode of the common set (default, plus what addCommonMode adds).
using RunLoopMode = std::string;
inline const RunLoopMode kRunLoopDefaultMode = "default";
inline const RunLoopMode kRunLoopCommonModes = "common";

// How a runInMode ended.
enum class RunLoopRunResult {
  kFinished = 1,       // the mode had no sources and no timers
  kStopped = 2,        // stop() was called
  kTimedOut = 3,       // the time limit passed
  kHandledSource = 4,  // a source was performed and the caller asked to return then
};

// The event loop of one thread: it runs blocks performed on it, signalled
// sources, timers that are due on the clock and, on the main thread, the main
// queue; observers hear each run enter and exit. Every thread has one on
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
  // A source or an observer scheduled in the mode (kRunLoopCommonModes: each
  // common mode); adding one twice to a mode keeps one.
  void addSource(const Ref<RunLoopSource>& source, const RunLoopMode& mode);
  void removeSource(const Ref<RunLoopSource>& source, const RunLoopMode& mode);
  void addObserver(const Ref<RunLoopObserver>& observer, const RunLoopMode& mode);
  void removeObserver(const Ref<RunLoopObserver>& observer, const RunLoopMode& mode);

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

  // A run of one turn in the mode: runs the blocks performed so far, the
  // signalled sources, the main queue's blocks (main loop, common modes) and the
  // due timers. When nothing was ready it first waits up to `maxWaitSeconds` of
  // real time, or until the next timer is due, for something to arrive. Returns
  // whether anything ran. Call on the loop's own thread.
  bool runOnce(const RunLoopMode& mode = kRunLoopDefaultMode, double maxWaitSeconds = 0);
  // Turns in the mode until stop() is called.
  void run(const RunLoopMode& mode = kRunLoopDefaultMode);
  // Turns in the mode, waiting between them, until stopped, `seconds` of real
  // time passed (1e9 or more: no limit), the mode has nothing to run, or (when
  // asked) a source was performed. Runs nest. Call on the loop's own thread.
  RunLoopRunResult runInMode(const RunLoopMode& mode, double seconds, bool returnAfterSourceHandled);
  // Ends the innermost run under way; called between runs, it ends the next
  // one at once.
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
  template <class T>
  struct Scheduled {
    Ref<T> item;
    RunLoopMode mode;
  };
  using ScheduledSource = Scheduled<RunLoopSource>;
  using ScheduledObserver = Scheduled<RunLoopObserver>;

  explicit RunLoop(bool isMain);
  // Whether work scheduled in `scheduled` runs in a turn of `mode`. Call locked.
  bool inModeLocked(const RunLoopMode& mode, const RunLoopMode& scheduled) const;
  // A turn, and when it ran nothing a wait of up to `maxWaitSeconds` and one more.
  bool turnOrWait(const RunLoopMode& mode, double maxWaitSeconds, bool* handledSource);
  bool runTurn(const RunLoopMode& mode, bool* handledSource);
  bool runSources(const RunLoopMode& mode);
  bool takeStop();
  bool hasInputs(const RunLoopMode& mode) const;
  // A run begins and ends: the mode stack and the observers.
  void enter(const RunLoopMode& mode);
  void leave();
  void notifyObservers(const RunLoopMode& mode, RunLoopActivity activity);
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
  std::vector<ScheduledSource> sources_;
  std::vector<ScheduledObserver> observers_;
  struct PollSource {
    uint64_t id;
    std::function<void()> poll;
    double maxWaitSeconds;
  };
  // Touched on the main thread only.
  std::vector<PollSource> pollSources_;
  uint64_t nextPollSourceId_ = 1;
};
