#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"

// Progress of a piece of work as a tree: each progress counts its own units
// (completed of total) and may have children that stand for some of its units.
// A child finishing (completed >= total > 0) credits those units to its parent
// and leaves the tree. Every property is observable by key-value observation
// ("totalUnitCount", "completedUnitCount", "fractionCompleted", "indeterminate",
// "finished", "cancelled", "paused", "localizedDescription", "userInfo"); a change
// deep in the tree announces "fractionCompleted" on every ancestor, on the
// changing thread. All members are safe from any thread.
class NSProgress : public NSObject {
 public:
  using Handler = std::function<void()>;

  // Made through the factories below, always owned by a Ref.
  NSProgress() = default;

  // A new progress; when a progress is current on this thread and has not yet
  // given its pending units to a child, the new one becomes that child.
  static Ref<NSProgress> progressWithTotalUnitCount(int64_t totalUnitCount);
  // A new progress that never joins the current one.
  static Ref<NSProgress> discreteProgressWithTotalUnitCount(int64_t totalUnitCount);
  // A new progress made a child of `parent` for `pendingUnitCount` of its units.
  static Ref<NSProgress> progressWithTotalUnitCount(int64_t totalUnitCount, const Ref<NSProgress>& parent,
                                                    int64_t pendingUnitCount);
  // A progress with no units yet and the given user info. With a parent that is
  // current on this thread it becomes the parent's child for its pending units;
  // any other parent is ignored.
  static Ref<NSProgress> create(const Ref<NSProgress>& parent = nullptr, Value userInfo = {});

  // The progress made current on this thread, or nullptr.
  static Ref<NSProgress> currentProgress();

  int64_t totalUnitCount() const;
  void setTotalUnitCount(int64_t count);
  int64_t completedUnitCount() const;
  void setCompletedUnitCount(int64_t count);
  // Own completed units plus the children's fractions of their pending units,
  // over the total; 0 while indeterminate or without a positive total.
  double fractionCompleted() const;
  // The total or the completed count is negative, or both are 0.
  bool isIndeterminate() const;
  bool isFinished() const;

  // Makes `child` stand for `inUnitCount` of this progress's units. A child that
  // already has a parent is left where it is.
  void addChild(const Ref<NSProgress>& child, int64_t inUnitCount);

  // Until resignCurrent on this thread, the first progress made by
  // progressWithTotalUnitCount becomes this one's child for `unitCount` units;
  // when none is made, the units count as completed at resignCurrent. Pairs nest.
  void becomeCurrentWithPendingUnitCount(int64_t unitCount);
  // Ends the innermost becomeCurrent of this thread; ignored (with a log line)
  // when this progress is not that one.
  void resignCurrent();

  // Cancelling reaches every descendant, present and later added, and calls each
  // one's cancellation handler on the cancelling thread. Cancellable is a hint
  // for user interfaces; it does not stop cancel().
  bool isCancellable() const;
  void setCancellable(bool cancellable);
  bool isCancelled() const;
  void cancel();
  // A handler set after cancellation runs at once.
  void setCancellationHandler(Handler handler);

  // Pausing works like cancelling, and resume() undoes it down the tree.
  bool isPausable() const;
  void setPausable(bool pausable);
  bool isPaused() const;
  void pause();
  void resume();
  void setPausingHandler(Handler handler);
  void setResumingHandler(Handler handler);

  // The text set, else "<percent>% completed".
  std::string localizedDescription() const;
  void setLocalizedDescription(std::string description);

  // A dictionary of the owner's information about the work.
  Value userInfo() const;
  void setUserInfoObject(Value object, const std::string& key);

  Value valueForKey(const std::string& key) const override;
  std::vector<std::string> keyPathsForValuesAffectingValueForKey(const std::string& key) const override;

 private:
  struct Ancestor {
    Ref<NSProgress> progress;
    bool credited;  // its completed count grows because the child below finishes
  };
  // A state flag of the tree (cancelled, paused) with the handlers called when
  // it is set and cleared.
  struct TreeFlag {
    bool NSProgress::*flag;
    Handler NSProgress::*onSet;
    Handler NSProgress::*onClear;
    const char* key;
  };

  void setCounts(int64_t total, int64_t completed);
  void setTreeFlag(const TreeFlag& which, bool value);
  void setHint(bool NSProgress::*hint, bool value, const char* key);
  void setHandler(Handler NSProgress::*slot, Handler handler, const bool NSProgress::*runNowIf);
  // The rest require the state lock.
  std::vector<Ancestor> ancestorsLocked(bool finishes) const;
  void creditFinishedLocked(std::vector<Ref<NSProgress>>& released);
  double fractionCompletedLocked() const;
  void collectDescendantsLocked(std::vector<Ref<NSProgress>>& out) const;

  static const TreeFlag kCancelled;
  static const TreeFlag kPaused;

  // Counts and the tree.
  int64_t total_ = 0;
  int64_t completed_ = 0;
  Weak<NSProgress> parent_;
  int64_t pendingInParent_ = 0;
  std::vector<Ref<NSProgress>> children_;

  // Control.
  bool cancellable_ = true;
  bool cancelled_ = false;
  bool pausable_ = false;
  bool paused_ = false;
  Handler cancellationHandler_;
  Handler pausingHandler_;
  Handler resumingHandler_;

  // Description.
  std::string localizedDescription_;
  Value userInfo_;
};
