/*
 * Tracks work as a tree of unit counts, where a finished child pays its units into its parent and
 * is detached. Count changes go through setCounts() and addChild() in the same steps: under the
 * lock, work out which ancestors will be affected; unlocked, announce the coming change; lock
 * again and apply it; unlocked, announce that it is done. Cancelling and pausing share
 * setTreeFlag(), which visits a progress and its descendants. A single mutex guards the state of
 * all progresses, and methods ending in Locked expect the caller to hold it. The stack of current
 * progresses is per thread and needs no lock.
 */
#include "platform/foundation/NSProgress.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <mutex>

namespace {

// One lock for the state of every progress: a change moves counts along a
// whole branch of a tree at once. Callbacks and announcements run outside it.
std::mutex& stateLock() {
  // Allocated and never freed, so a progress used during static destruction still finds its lock.
  // The mutex is not recursive: code holding it must call the Locked methods, since the public
  // getters would deadlock.
  static auto* lock = new std::mutex;
  return *lock;
}

// A total of 0 never counts as finished, whatever was completed. 7 of 5 does.
bool finishedWith(int64_t total, int64_t completed) { return total > 0 && completed >= total; }

// 0 of 0 is indeterminate, but 3 of 0 is not; that one is not finished either, and its fraction is
// 0.
bool indeterminateWith(int64_t total, int64_t completed) {
  return total < 0 || completed < 0 || (total == 0 && completed == 0);
}

// One becomeCurrentWithPendingUnitCount() awaiting its resignCurrent(). The Ref keeps the progress
// alive in between. gaveUnitsToChild goes from false to true once, so the units reach a single
// child or, at resignCurrent(), the progress itself.
struct CurrentEntry {
  Ref<NSProgress> progress;
  int64_t pendingUnitCount;
  bool gaveUnitsToChild;
};

// The progresses made current on this thread, innermost last.
thread_local std::vector<CurrentEntry> currentStack;

}  // namespace

// Cancelling has no handler for clearing, hence the nullptr, which setTreeFlag() tests for.
const NSProgress::TreeFlag NSProgress::kCancelled{&NSProgress::cancelled_, &NSProgress::cancellationHandler_,
                                                  nullptr, "cancelled"};
const NSProgress::TreeFlag NSProgress::kPaused{&NSProgress::paused_, &NSProgress::pausingHandler_,
                                               &NSProgress::resumingHandler_, "paused"};

// --- Making progress objects --------------------------------------------------

Ref<NSProgress> NSProgress::discreteProgressWithTotalUnitCount(int64_t totalUnitCount) {
  auto progress = std::make_shared<NSProgress>();
  // Written without the lock or an announcement because no other code can hold this new object
  // yet.
  progress->total_ = totalUnitCount;
  return progress;
}

Ref<NSProgress> NSProgress::progressWithTotalUnitCount(int64_t totalUnitCount) {
  auto progress = discreteProgressWithTotalUnitCount(totalUnitCount);
  if (!currentStack.empty() && !currentStack.back().gaveUnitsToChild) {
    CurrentEntry& current = currentStack.back();
    // Set before addChild(), whose announcements may run observers on this thread. A progress made
    // by one of them must not claim the same units.
    current.gaveUnitsToChild = true;
    Ref<NSProgress> parent = current.progress;  // the entry may move while the child is added
    parent->addChild(progress, current.pendingUnitCount);
  }
  return progress;
}

Ref<NSProgress> NSProgress::progressWithTotalUnitCount(int64_t totalUnitCount, const Ref<NSProgress>& parent,
                                                       int64_t pendingUnitCount) {
  auto progress = discreteProgressWithTotalUnitCount(totalUnitCount);
  if (parent) parent->addChild(progress, pendingUnitCount);
  return progress;
}

Ref<NSProgress> NSProgress::create(const Ref<NSProgress>& parent, Value userInfo) {
  auto progress = std::make_shared<NSProgress>();
  progress->userInfo_ = std::move(userInfo);
  // Only the innermost entry is compared, so a parent that is current further out on the stack is
  // ignored too.
  if (parent && !currentStack.empty() && currentStack.back().progress == parent &&
      !currentStack.back().gaveUnitsToChild) {
    currentStack.back().gaveUnitsToChild = true;
    parent->addChild(progress, currentStack.back().pendingUnitCount);
  }
  return progress;
}

Ref<NSProgress> NSProgress::currentProgress() {
  return currentStack.empty() ? nullptr : currentStack.back().progress;
}

// --- Counts -------------------------------------------------------------------

int64_t NSProgress::totalUnitCount() const {
  std::lock_guard lock(stateLock());
  return total_;
}

void NSProgress::setTotalUnitCount(int64_t count) {
  int64_t completed;
  {
    std::lock_guard lock(stateLock());
    completed = completed_;
  }
  setCounts(count, completed);
}

int64_t NSProgress::completedUnitCount() const {
  std::lock_guard lock(stateLock());
  return completed_;
}

void NSProgress::setCompletedUnitCount(int64_t count) {
  int64_t total;
  {
    std::lock_guard lock(stateLock());
    total = total_;
  }
  setCounts(total, count);
}

double NSProgress::fractionCompleted() const {
  std::lock_guard lock(stateLock());
  return fractionCompletedLocked();
}

// Example: a total of 10 with 2 completed and a child standing for 4 units that is itself at 5 of
// 10 gives (2 + 0.5 * 4) / 10 = 0.4.
double NSProgress::fractionCompletedLocked() const {
  if (total_ <= 0 || completed_ < 0) return 0;
  double units = static_cast<double>(completed_);
  for (const Ref<NSProgress>& child : children_) {
    // A child's fraction can pass 1 when its own children stand for more units than it has left.
    // The clamp keeps it from counting for more than its pending units. The result for this
    // progress itself is not clamped, so 12 of 10 gives 1.2.
    units += std::clamp(child->fractionCompletedLocked(), 0.0, 1.0) * static_cast<double>(child->pendingInParent_);
  }
  return units / static_cast<double>(total_);
}

bool NSProgress::isIndeterminate() const {
  std::lock_guard lock(stateLock());
  return indeterminateWith(total_, completed_);
}

bool NSProgress::isFinished() const {
  std::lock_guard lock(stateLock());
  return finishedWith(total_, completed_);
}

// Predicts, without changing anything, what creditFinishedLocked() will do, since observers must
// be told beforehand. `finishes` says whether this progress is about to finish. Example: it stands
// for 3 units of a parent at 7 of 10; the parent then reaches 10 and finishes, so the grandparent
// is credited as well.
std::vector<NSProgress::Ancestor> NSProgress::ancestorsLocked(bool finishes) const {
  std::vector<Ancestor> ancestors;
  const NSProgress* node = this;
  while (Ref<NSProgress> parent = node->parent_.lock()) {
    int64_t parentCompleted = parent->completed_ + (finishes ? node->pendingInParent_ : 0);
    // The Ref stored here also keeps `node` valid in the next round, after the local `parent` is
    // gone.
    ancestors.push_back({parent, finishes});
    // Once one level does not finish, those above it get no credit. They stay in the list because
    // their fraction still moves.
    finishes = finishes && finishedWith(parent->total_, parentCompleted);
    node = parent.get();
  }
  return ancestors;
}

// Walks upward as long as each level is finished, paying its units to the parent and detaching it.
// The references dropped on the way go to `released`, so that any destructor they trigger runs in
// the caller after the lock is given up.
void NSProgress::creditFinishedLocked(std::vector<Ref<NSProgress>>& released) {
  NSProgress* node = this;
  while (finishedWith(node->total_, node->completed_)) {
    Ref<NSProgress> parent = node->parent_.lock();
    if (!parent) return;
    // The whole pending count is paid in as the child's partial share disappears. With 2 completed
    // and a child for 4 units, the parent moves to 6.
    parent->completed_ += node->pendingInParent_;
    auto& siblings = parent->children_;
    auto it = std::find_if(siblings.begin(), siblings.end(), [&](const Ref<NSProgress>& c) { return c.get() == node; });
    if (it != siblings.end()) {
      released.push_back(std::move(*it));
      siblings.erase(it);
    }
    // With the link cut, later changes to the finished progress can't credit the parent a second
    // time.
    node->parent_.reset();
    node->pendingInParent_ = 0;
    // `node` is a raw pointer, so the parent needs an owner once the local Ref goes out of scope.
    released.push_back(parent);
    node = parent.get();
  }
}

// The common path for changes to a progress's own counts. Both values are passed together, and
// setting the same values again announces nothing.
void NSProgress::setCounts(int64_t total, int64_t completed) {
  bool totalChanges, completedChanges;
  std::vector<Ancestor> ancestors;
  {
    std::lock_guard lock(stateLock());
    totalChanges = total != total_;
    completedChanges = completed != completed_;
    if (!totalChanges && !completedChanges) return;
    // Computed from the new counts while the old ones are still stored, because the announcements
    // below must come before the change.
    ancestors = ancestorsLocked(finishedWith(total, completed));
  }
  // "fractionCompleted", "indeterminate" and "finished" follow the counts as
  // dependent keys; an ancestor's fraction moves with any count below it.
  if (totalChanges) willChangeValueForKey("totalUnitCount");
  if (completedChanges) willChangeValueForKey("completedUnitCount");
  for (const Ancestor& a : ancestors) {
    // One key per ancestor is enough: keyPathsForValuesAffectingValueForKey() makes the fraction
    // depend on the completed count.
    a.progress->willChangeValueForKey(a.credited ? "completedUnitCount" : "fractionCompleted");
  }
  std::vector<Ref<NSProgress>> released;
  {
    std::lock_guard lock(stateLock());
    total_ = total;
    completed_ = completed;
    creditFinishedLocked(released);
  }
  // Runs in reverse, so the pairs of announcements nest like brackets.
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
    it->progress->didChangeValueForKey(it->credited ? "completedUnitCount" : "fractionCompleted");
  }
  if (completedChanges) didChangeValueForKey("completedUnitCount");
  if (totalChanges) didChangeValueForKey("totalUnitCount");
}

void NSProgress::addChild(const Ref<NSProgress>& child, int64_t inUnitCount) {
  if (!child || child.get() == this) return;
  bool childFinished;
  std::vector<Ancestor> ancestors;
  {
    std::lock_guard lock(stateLock());
    // expired() is also true for a child that finished and was detached, so such a child can be
    // added again.
    if (!child->parent_.expired()) return;
    childFinished = finishedWith(child->total_, child->completed_);
    // These are the ancestors of this progress, credited only if the child is already done and its
    // units also complete this one. At 7 of 10, a finished child for 3 units does that.
    ancestors = ancestorsLocked(childFinished && finishedWith(total_, completed_ + inUnitCount));
  }
  // A child that is already done is credited at once.
  const char* ownKey = childFinished ? "completedUnitCount" : "fractionCompleted";
  willChangeValueForKey(ownKey);
  for (const Ancestor& a : ancestors) {
    a.progress->willChangeValueForKey(a.credited ? "completedUnitCount" : "fractionCompleted");
  }
  bool cancelled, paused;
  std::vector<Ref<NSProgress>> released;
  {
    std::lock_guard lock(stateLock());
    child->parent_ = selfAs<NSProgress>();
    child->pendingInParent_ = inUnitCount;
    children_.push_back(child);
    // Copied under the lock for use after it, because cancel() and pause() take the lock
    // themselves.
    cancelled = cancelled_;
    paused = paused_;
    child->creditFinishedLocked(released);
  }
  for (auto it = ancestors.rbegin(); it != ancestors.rend(); ++it) {
    it->progress->didChangeValueForKey(it->credited ? "completedUnitCount" : "fractionCompleted");
  }
  didChangeValueForKey(ownKey);
  // A child joining a cancelled or paused progress takes over that state, and its handlers run on
  // the adding thread.
  if (cancelled) child->cancel();
  if (paused) child->pause();
}

// --- Current progress -----------------------------------------------------------

void NSProgress::becomeCurrentWithPendingUnitCount(int64_t unitCount) {
  currentStack.push_back({selfAs<NSProgress>(), unitCount, false});
}

void NSProgress::resignCurrent() {
  if (currentStack.empty() || currentStack.back().progress.get() != this) {
    std::fputs("NSProgress: resignCurrent on a progress that is not current on this thread\n", stderr);
    return;
  }
  CurrentEntry entry = std::move(currentStack.back());
  currentStack.pop_back();
  // Either a child now stands for these units or there are none to credit.
  if (entry.gaveUnitsToChild || entry.pendingUnitCount == 0) return;
  // The work ran without a progress of its own: it is done now.
  int64_t total, completed;
  {
    std::lock_guard lock(stateLock());
    total = total_;
    completed = completed_;
  }
  // A progress at 2 of 10 with 3 pending units moves to 5 of 10. Going through setCounts()
  // announces this and pays units upward if it finishes the progress.
  setCounts(total, completed + entry.pendingUnitCount);
}

// --- Cancelling and pausing -------------------------------------------------------

void NSProgress::collectDescendantsLocked(std::vector<Ref<NSProgress>>& out) const {
  // Lists a child before its own children, so setTreeFlag() reaches each node after its parent.
  for (const Ref<NSProgress>& child : children_) {
    out.push_back(child);
    child->collectDescendantsLocked(out);
  }
}

// Takes a snapshot of the subtree, then changes one node at a time, holding the lock only for each
// step, so observers and handlers are free to use any progress.
void NSProgress::setTreeFlag(const TreeFlag& which, bool value) {
  std::vector<NSProgress*> nodes{this};
  std::vector<Ref<NSProgress>> descendants;  // keeps the nodes alive meanwhile
  {
    std::lock_guard lock(stateLock());
    collectDescendantsLocked(descendants);
  }
  for (const Ref<NSProgress>& d : descendants) nodes.push_back(d.get());
  for (NSProgress* node : nodes) {
    {
      std::lock_guard lock(stateLock());
      // A node already in the wanted state gets no announcement and no handler call. Its
      // descendants are still visited, as they are separate entries in the list.
      if (node->*which.flag == value) continue;
    }
    Handler handler;
    node->changeValueForKey(which.key, [&] {
      std::lock_guard lock(stateLock());
      node->*which.flag = value;
      auto slot = value ? which.onSet : which.onClear;
      // Copied in the same locked section that sets the flag, then called unlocked, so the handler
      // may call back into the progress or replace itself.
      if (slot) handler = node->*slot;
    });
    if (handler) handler();
  }
}

void NSProgress::setHandler(Handler NSProgress::*slot, Handler handler, const bool NSProgress::*runNowIf) {
  bool runNow;
  {
    std::lock_guard lock(stateLock());
    this->*slot = handler;
    // Storing the handler and reading the flag under one lock pairs with setTreeFlag(), which sets
    // the flag and reads the handler under one lock. Whichever comes first, a cancel() on another
    // thread meets a new handler once: it is run either there or here.
    runNow = runNowIf && this->*runNowIf;
  }
  if (runNow && handler) handler();
}

void NSProgress::setHint(bool NSProgress::*hint, bool value, const char* key) {
  changeValueForKey(key, [&] {
    std::lock_guard lock(stateLock());
    this->*hint = value;
  });
}

bool NSProgress::isCancellable() const {
  std::lock_guard lock(stateLock());
  return cancellable_;
}

void NSProgress::setCancellable(bool cancellable) { setHint(&NSProgress::cancellable_, cancellable, "cancellable"); }

bool NSProgress::isCancelled() const {
  std::lock_guard lock(stateLock());
  return cancelled_;
}

// No method clears this flag, so a cancelled progress stays cancelled.
void NSProgress::cancel() { setTreeFlag(kCancelled, true); }

void NSProgress::setCancellationHandler(Handler handler) {
  setHandler(&NSProgress::cancellationHandler_, std::move(handler), &NSProgress::cancelled_);
}

bool NSProgress::isPausable() const {
  std::lock_guard lock(stateLock());
  return pausable_;
}

void NSProgress::setPausable(bool pausable) { setHint(&NSProgress::pausable_, pausable, "pausable"); }

bool NSProgress::isPaused() const {
  std::lock_guard lock(stateLock());
  return paused_;
}

void NSProgress::pause() { setTreeFlag(kPaused, true); }

// Also resumes descendants that were paused on their own, not only those paused through this
// progress.
void NSProgress::resume() { setTreeFlag(kPaused, false); }

void NSProgress::setPausingHandler(Handler handler) {
  setHandler(&NSProgress::pausingHandler_, std::move(handler), &NSProgress::paused_);
}

void NSProgress::setResumingHandler(Handler handler) {
  // No flag is passed, so this handler never runs on being set; not being paused is simply the
  // normal state.
  setHandler(&NSProgress::resumingHandler_, std::move(handler), nullptr);
}

// --- Description ------------------------------------------------------------------

std::string NSProgress::localizedDescription() const {
  std::lock_guard lock(stateLock());
  // Setting an empty text therefore brings the percentage back.
  if (!localizedDescription_.empty()) return localizedDescription_;
  // Rounded down so that 100% does not show early: 199 of 200 is 99.5 and reads "99% completed".
  int percent = static_cast<int>(std::floor(fractionCompletedLocked() * 100.0));
  return std::to_string(percent) + "% completed";
}

void NSProgress::setLocalizedDescription(std::string description) {
  changeValueForKey("localizedDescription", [&] {
    std::lock_guard lock(stateLock());
    localizedDescription_ = std::move(description);
  });
}

Value NSProgress::userInfo() const {
  std::lock_guard lock(stateLock());
  return userInfo_;
}

void NSProgress::setUserInfoObject(Value object, const std::string& key) {
  changeValueForKey("userInfo", [&] {
    std::lock_guard lock(stateLock());
    userInfo_.set(key, std::move(object));
  });
}

// --- Observation ------------------------------------------------------------------

Value NSProgress::valueForKey(const std::string& key) const {
  // Called without the lock, as each getter takes it for itself.
  if (key == "totalUnitCount") return totalUnitCount();
  if (key == "completedUnitCount") return completedUnitCount();
  if (key == "fractionCompleted") return fractionCompleted();
  if (key == "indeterminate") return isIndeterminate();
  if (key == "finished") return isFinished();
  if (key == "cancellable") return isCancellable();
  if (key == "cancelled") return isCancelled();
  if (key == "pausable") return isPausable();
  if (key == "paused") return isPaused();
  if (key == "localizedDescription") return localizedDescription();
  if (key == "userInfo") return userInfo();
  return NSObject::valueForKey(key);
}

std::vector<std::string> NSProgress::keyPathsForValuesAffectingValueForKey(const std::string& key) const {
  if (key == "fractionCompleted" || key == "indeterminate" || key == "finished") {
    // This is why setCounts() announces only the two counts for the progress itself. The
    // description in turn follows the fraction.
    return {"totalUnitCount", "completedUnitCount"};
  }
  if (key == "localizedDescription") return {"fractionCompleted"};
  return NSObject::keyPathsForValuesAffectingValueForKey(key);
}
