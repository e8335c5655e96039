#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <vector>

#include "data/LXLocalShelfManager.h"
#include "foundation/ZKHandoffLock.h"
#include "platform/dispatch/NSTimer.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/Value.h"

class LXAPISession;
class LXSyncOperation;

// Keeps the signed-in user's bookmarks, annotations and reading positions in
// step with the server. A synchronization asks the server which works changed
// since the earliest per-works sync time of each kind, then runs per kind a
// pass: an upload for every works with unsynced rows, and a refresh (a fetch
// for positions) for those works and for the works the server named. The
// operations of one works and kind run one after the other through the kind's
// bucket; up to 3 works per kind at a time. A synchronization runs every
// `syncInterval` seconds on the main run loop, when the app becomes active, on
// every `synchronize` and after the first load of the shelf; local edits queue
// an upload of their works. Created, started and stopped on the main thread.
class LXSyncManager : public NSObject {
 public:
  enum Kind { Annotation, Bookmark, Progress };
  static constexpr size_t kKindCount = 3;
  static constexpr double kDefaultSyncInterval = 60;

  // A started manager over the user's shelf; see setSessionProvider.
  static Ref<LXSyncManager> initWithShelfManager(Ref<LXLocalShelfManager> shelfManager,
                                                 std::function<Ref<LXAPISession>()> sessionProvider = nullptr);
  explicit LXSyncManager(Ref<LXLocalShelfManager> shelfManager);
  ~LXSyncManager() override;

  // Makes the four queues and the timer; nothing when started.
  void start();
  // Stops the timer, cancels and drops the queues and empties the buckets. Waits
  // for the steps and operations still running to end, so that none of them
  // touches the database after it returns.
  void stop();
  // Queues one synchronization; nothing while stopped.
  void synchronize();
  bool isRunning() const;
  double syncInterval() const { return syncInterval_; }
  // Takes effect at the next start.
  void setSyncInterval(double seconds) { syncInterval_ = seconds; }
  // Where the change query and the operations send their requests; the shared
  // app context's session when none is set. A context that owns the manager
  // gives its own.
  void setSessionProvider(std::function<Ref<LXAPISession>()> provider);

  // Full passes: cancel what the kind's queue holds and refresh every local works.
  void lx_refreshBookmarks();
  void lx_refreshAnnotations();
  void lx_fetchProgresses();

  // --- For tools and tests.
  // Whether a step, an operation or a change query is still under way.
  bool isBusy() const;
  Ref<NSOperationQueue> managementQueue() const;
  Ref<NSOperationQueue> queueForKind(Kind kind) const;
  // The operations the kind's bucket holds for the works.
  std::vector<Ref<NSOperation>> bucketOperations(Kind kind, uint64_t worksID) const;
  // Rounds finished since creation: each answered or failed change query whose passes were queued.
  uint64_t completedQueries() const;
  // Why the last completed change query had no readable answer (the server
  // unreachable, an error reply, no session); "" when it had one.
  std::string lastQueryFailure() const;
  // Refreshes (fetches for positions) of the kind ended since creation, by how they ended.
  struct RefreshTally {
    uint64_t fetched = 0;
    uint64_t skipped = 0;  // refreshed within the last minute
    uint64_t failed = 0;   // failed, given up or cancelled
  };
  RefreshTally refreshTally(Kind kind) const;

 // What tells one kind from another: names, tables, stores and operation classes.
  struct KindInfo;

 private:
  struct KindState {
    const KindInfo* info = nullptr;
    Ref<NSOperationQueue> queue;
    std::map<uint64_t, std::vector<Ref<NSOperation>>> bucket;
  };
  using Step = std::function<void(LXSyncManager& manager)>;

  void observeNotifications();
  void lx_didBecomeActive();
  void lx_willResignActive();
  void lx_startCronTimer();
  void lx_stopCronTimer();
  void lx_reloadLocalWorksID();
  void lx_synchronize();
  std::optional<Date> lx_lastSyncTimeWithTableName(const char* table);
  std::optional<std::set<uint64_t>> lx_bareWorksIDsWithSyncTable(const char* table);
  void lx_synchronizeWithAdditionalWorksIDs(Kind kind, const std::optional<std::set<uint64_t>>& additional,
                                            std::optional<Date> inStepAt);
  void lx_addOperation(Kind kind, uint64_t worksID, const Ref<NSOperation>& operation);
  void addOperations(Kind kind, bool upload, const std::vector<uint64_t>& worksIDs);
  void lx_didUpdateLocal(Kind kind, const Ref<NSNotification>& notification);
  void fullPass(Kind kind);
  // Runs the step on the management queue with the manager held weakly; dropped while stopped.
  void enqueue(Step step);
  std::set<uint64_t> localWorksIDs() const;
  std::function<Ref<LXAPISession>()> sessionProvider() const;

  Ref<LXLocalShelfManager> shelfManager_;
  mutable std::mutex mutex_;  // the queues, buckets, local works and session provider
  Ref<NSOperationQueue> managementQueue_;
  std::array<KindState, kKindCount> kinds_;
  std::optional<std::set<uint64_t>> localWorksIDs_;
  std::function<Ref<LXAPISession>()> sessionProvider_;
  Ref<NSTimer> cronTimer_;
  ZKHandoffLock handoffLock_;
  std::atomic<bool> isRunning_{false};
  double syncInterval_ = kDefaultSyncInterval;
  std::atomic<int> queriesInFlight_{0};
  std::atomic<uint64_t> completedQueries_{0};
  std::string lastQueryFailure_;  // under mutex_
  std::array<std::array<std::atomic<uint64_t>, 3>, kKindCount> tallies_{};
};
