/*
 * Schedules uploads and refreshes of annotations, bookmarks and positions over four operation
 * queues. A serial management queue runs the steps: each synchronization asks the server for
 * changed works, and the reply queues one pass per kind, which fills that kind's own queue.
 * Operations of the same works and kind are chained by dependencies through a bucket, while
 * different works may run side by side. Queues, buckets and the set of local works are shared
 * under mutex_, and start must have made the queues, since steps and operations are dropped
 * without them.
 */
#include "data/LXSyncManager.h"

#include <algorithm>
#include <utility>

#include "app/LXAppContext.h"
#include "data/LXLocalAnnotationManager.h"
#include "data/LXLocalBookmarkManager.h"
#include "data/LXNoteRefreshOperation.h"
#include "data/LXNoteUploadOperation.h"
#include "data/LXProgressManager.h"
#include "data/LXProgressFetchOperation.h"
#include "data/LXProgressUploadOperation.h"
#include "foundation/HVKLogger.h"
#include "foundation/ZKISO8601DateFormatting.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/sqlite/DBDatabase.h"

namespace {

// Passes run annotation, bookmark, progress.
constexpr LXSyncManager::Kind kPassOrder[] = {LXSyncManager::Annotation, LXSyncManager::Bookmark,
                                              LXSyncManager::Progress};

// The argument fills the %s of formats that have one; the plain formats leave it unused.
void logLine(int level, const char* format, const std::string& argument = {}) {
  HVKLogger::sharedLogger()->logWithLevel(level, format, argument.c_str());
}

// Text for the log: the ids 3 and 8 give "{(3, 8)}", an empty set gives "{()}". A size above 2
// means that an id already follows the opening "{(", so a comma is due.
std::string describe(const std::set<uint64_t>& ids) {
  std::string text = "{(";
  for (uint64_t id : ids) text += (text.size() > 2 ? ", " : "") + std::to_string(id);
  return text + ")}";
}

// Works ids from the change query: numbers or numeric texts; anything else is skipped.
std::optional<std::set<uint64_t>> worksIDsUnder(const Value& reply, const char* key) {
  // No array under the key gives none, which is different from an empty array, whose result is an
  // empty set. An array of 12, "34" and -5 gives 12 and 34.
  const Value::Array* items = reply[key].arrayIf();
  if (!items) return std::nullopt;
  std::set<uint64_t> ids;
  for (const Value& item : *items) {
    uint64_t id = 0;
    if (item.isNumber() && item.asDouble() >= 0) {
      ids.insert(item.asUInt64());
    } else if (const std::string* text = item.stringIf(); text && zk_scanUnsignedIntegerValue(*text, &id)) {
      ids.insert(id);
    }
  }
  return ids;
}

}  // namespace

struct LXSyncManager::KindInfo {
  const char* key;         // in the change query and its reply
  // Spliced into the SQL text, because a table name cannot be a bound parameter; it must stay a
  // constant of this code.
  const char* statsTable;  // per-works sync times
  const char* queueName;
  // Log format whose %s takes the text made by describe.
  const char* bareLog;
  const char* notification;  // edits of the kind, posted by its stores
  const char* worksIDKey;    // the works id in the edit's user information
  std::vector<uint64_t> (*changedWorks)();
  // The context is null for positions, see addOperations.
  Ref<NSOperation> (*makeUpload)(uint64_t worksID, const Ref<LXLocalWorksContext>& context);
  Ref<NSOperation> (*makeRefresh)(uint64_t worksID, const Ref<LXLocalWorksContext>& context);
  bool (*isUpload)(const NSOperation& operation);
};

namespace {

// Its instances serve as the isUpload pointers of the table. Subclasses of T count as T too.
template <class T>
bool isA(const NSOperation& operation) {
  return dynamic_cast<const T*>(&operation) != nullptr;
}

const LXSyncManager::KindInfo* kindInfo(LXSyncManager::Kind kind);

}  // namespace

namespace {

// Indexed by the value of Kind, so the entries must stand in the order of the enum: annotation 0,
// bookmark 1, progress 2. The lambdas capture nothing, which lets them convert to the plain
// function pointers of KindInfo.
const LXSyncManager::KindInfo kKindInfos[] = {
    {"annotation", "LXAnnotationSyncStats", "sync.annotation", "Add refresh annotation task for bare works %s",
     LXLocalAnnotationManagerUpdatedNotification, LXAnnotationWorksIDUserInfoKey,
     [] { return LXLocalAnnotationManager::worksIDWithUnmergedChangesets(); },
     [](uint64_t id, const Ref<LXLocalWorksContext>& context) -> Ref<NSOperation> {
       return std::make_shared<LXAnnotationUploadOperation>(id, context);
     },
     [](uint64_t id, const Ref<LXLocalWorksContext>& context) -> Ref<NSOperation> {
       return std::make_shared<LXAnnotationRefreshOperation>(id, context);
     },
     isA<LXAnnotationUploadOperation>},
    {"bookmark", "LXBookmarkSyncStats", "sync.bookmark", "Add refresh bookmark task for bare works %s",
     LXLocalBookmarkManagerUpdatedNotification, LXLocalBookmarkWorksIDUserInfoKey,
     [] { return LXLocalBookmarkManager::worksIDWithUnmergedChangesets(); },
     [](uint64_t id, const Ref<LXLocalWorksContext>& context) -> Ref<NSOperation> {
       return std::make_shared<LXBookmarkUploadOperation>(id, context);
     },
     [](uint64_t id, const Ref<LXLocalWorksContext>& context) -> Ref<NSOperation> {
       return std::make_shared<LXBookmarkRefreshOperation>(id, context);
     },
     isA<LXBookmarkUploadOperation>},
    {"progress", "LXProgressSyncStats", "sync.progress", "Add fetch progress task for bare works %s",
     LocalProgressUpdatedNotification, LXProgressWorksIDUserInfoKey,
     [] { return LXProgressManager::worksIDWithUnmergedChangesets(); },
     [](uint64_t id, const Ref<LXLocalWorksContext>&) -> Ref<NSOperation> {
       // A position operation is made from the works id alone, so the context is ignored.
       return std::make_shared<LXProgressUploadOperation>(id);
     },
     [](uint64_t id, const Ref<LXLocalWorksContext>&) -> Ref<NSOperation> {
       return std::make_shared<LXProgressFetchOperation>(id);
     },
     isA<LXProgressUploadOperation>},
};

const LXSyncManager::KindInfo* kindInfo(LXSyncManager::Kind kind) { return &kKindInfos[kind]; }

}  // namespace

// The observers and the timer hold the manager weakly, which needs a shared owner, so this work
// cannot be done in the constructor. The provider is set before start, so that the first change
// query already uses it. The shelf is loaded after start, because the steps it queues would be
// dropped without a management queue.
Ref<LXSyncManager> LXSyncManager::initWithShelfManager(Ref<LXLocalShelfManager> shelfManager,
                                                       std::function<Ref<LXAPISession>()> sessionProvider) {
  auto manager = std::make_shared<LXSyncManager>(std::move(shelfManager));
  manager->sessionProvider_ = std::move(sessionProvider);
  manager->observeNotifications();
  manager->start();
  manager->lx_reloadLocalWorksID();
  return manager;
}

// Makes no queue or timer; that is left to start. The info pointers are set once here, and start
// reads the queue names through them.
LXSyncManager::LXSyncManager(Ref<LXLocalShelfManager> shelfManager) : shelfManager_(std::move(shelfManager)) {
  handoffLock_.store(0);
  for (size_t i = 0; i < kKindCount; ++i) kinds_[i].info = kindInfo(static_cast<Kind>(i));
}

// The weak references in observers, timer and steps no longer lock at this point, so none of them
// can begin new work on the manager while stop waits for what is still running.
LXSyncManager::~LXSyncManager() {
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  stop();
}

// The observers are registered under this, the key by which the destructor removes them, but their
// blocks hold the manager weakly. Shelf notifications are taken from this manager's own shelf
// only.
void LXSyncManager::observeNotifications() {
  auto center = NSNotificationCenter::defaultCenter();
  Weak<LXSyncManager> weak = weakSelfAs<LXSyncManager>();
  auto reload = [weak](const Ref<NSNotification>&) {
    if (auto self = weak.lock()) self->lx_reloadLocalWorksID();
  };
  for (const char* name : {LXLocalShelfManagerDidAddItemsNotification, LXLocalShelfManagerDidRemoveItemsNotification,
                           LXLocalShelfManagerDidUpdateItemsNotification})
    center->addObserver(this, reload, name, shelfManager_.get());
  center->addObserver(
      this, [weak](const Ref<NSNotification>&) { if (auto self = weak.lock()) self->lx_didBecomeActive(); },
      UIApplicationDidBecomeActiveNotification);
  center->addObserver(
      this, [weak](const Ref<NSNotification>&) { if (auto self = weak.lock()) self->lx_willResignActive(); },
      UIApplicationWillResignActiveNotification);
  // No sender is given here, since edits come from many per-works stores; the works id in the user
  // information tells which works changed.
  for (Kind kind : kPassOrder)
    center->addObserver(
        this,
        [weak, kind](const Ref<NSNotification>& notification) {
          if (auto self = weak.lock()) self->lx_didUpdateLocal(kind, notification);
        },
        kindInfo(kind)->notification);
}

// --- Starting and stopping --------------------------------------------------------------

void LXSyncManager::start() {
  {
    ZKHandoffLockGuard guard(handoffLock_);
    std::lock_guard lock(mutex_);
    // The management queue doubles as the mark of a started manager, so a second start leaves
    // queues, buckets and timer alone.
    if (managementQueue_) {
      logLine(7, "Sync manager is already started");
      return;
    }
    managementQueue_ = NSOperationQueue::create();
    managementQueue_->setName("sync.management");
    // One step at a time, so passes and bucket removals never run beside each other.
    managementQueue_->setMaxConcurrentOperationCount(1);
    for (Kind kind : {Bookmark, Progress, Annotation}) {
      KindState& state = kinds_[kind];
      state.queue = NSOperationQueue::create();
      state.queue->setName(state.info->queueName);
      // The limit counts operations; the dependencies set in lx_addOperation keep two of the same
      // works from running together.
      state.queue->setMaxConcurrentOperationCount(3);
      state.bucket.clear();
    }
  }
  lx_startCronTimer();
  isRunning_ = true;
  logLine(6, "Sync worker is started.");
}

void LXSyncManager::stop() {
  std::vector<Ref<NSOperationQueue>> dropped;
  {
    ZKHandoffLockGuard guard(handoffLock_);
    // Stopped before the queues go, and also when the manager was never started, where it does
    // nothing.
    lx_stopCronTimer();
    std::lock_guard lock(mutex_);
    // With the pointers null, enqueue and lx_addOperation drop whatever still arrives. The local
    // vector keeps the queues alive for the waiting below.
    if (managementQueue_) dropped.push_back(std::exchange(managementQueue_, nullptr));
    for (Kind kind : {Bookmark, Progress, Annotation}) {
      KindState& state = kinds_[kind];
      if (state.queue) dropped.push_back(std::exchange(state.queue, nullptr));
      state.bucket.clear();
    }
    for (const auto& queue : dropped) {
      // Suspended before the cancelling, so that no waiting operation starts in the place of one
      // that ends meanwhile.
      queue->setSuspended(true);
      queue->cancelAllOperations();
    }
    isRunning_ = false;
  }
  // Nothing had been started, so there is nothing to wait for or to log.
  if (dropped.empty()) return;
  // Cancelled operations end at their next check; until then they may still
  // write their results. Without the lock: their notifications come back here.
  // The last step holding the manager may be the one stopping it: it does not wait for itself.
  Ref<NSOperationQueue> current = NSOperationQueue::currentQueue();
  for (const auto& queue : dropped) {
    if (queue == current) continue;
    // Only executing operations are waited for. Those still waiting sit in a suspended queue and
    // will not start, so a wait for them would not end.
    for (const auto& operation : queue->operations())
      if (operation->isExecuting()) operation->waitUntilFinished();
  }
  logLine(6, "Sync worker is stopped.");
}

bool LXSyncManager::isRunning() const { return isRunning_; }

void LXSyncManager::setSessionProvider(std::function<Ref<LXAPISession>()> provider) {
  std::lock_guard lock(mutex_);
  sessionProvider_ = std::move(provider);
}

// Returns a copy, so the caller runs the provider outside the lock. The default looks up the
// shared context's session at each call, not when it is handed out.
std::function<Ref<LXAPISession>()> LXSyncManager::sessionProvider() const {
  std::lock_guard lock(mutex_);
  if (sessionProvider_) return sessionProvider_;
  return [] { return LXAppContext::sharedContext()->apiSession(); };
}

// start comes first, because synchronize drops its step when there is no management queue. On a
// running manager start changes nothing and only the synchronization is queued.
void LXSyncManager::lx_didBecomeActive() {
  start();
  synchronize();
}

// Blocks the caller until the operations that are executing have ended.
void LXSyncManager::lx_willResignActive() { stop(); }

// Ends an earlier timer first, so at most one is running. The interval is read here once, and the
// first tick comes a full interval later.
void LXSyncManager::lx_startCronTimer() {
  lx_stopCronTimer();
  Weak<LXSyncManager> weak = weakSelfAs<LXSyncManager>();
  cronTimer_ = NSTimer::scheduledTimer(syncInterval_, true, [weak](const Ref<NSTimer>&) {
    if (auto self = weak.lock()) self->synchronize();
  });
}

void LXSyncManager::lx_stopCronTimer() {
  if (cronTimer_) cronTimer_->invalidate();
  cronTimer_.reset();
}

// The step holds a strong reference while it runs. When that is the last one, the manager is
// destroyed on the management queue itself, the case in which stop skips its own queue.
void LXSyncManager::enqueue(Step step) {
  std::lock_guard lock(mutex_);
  if (!managementQueue_) return;
  Weak<LXSyncManager> weak = weakSelfAs<LXSyncManager>();
  managementQueue_->addOperationWithBlock([weak, step = std::move(step)] {
    if (auto self = weak.lock()) step(*self);
  });
}

// --- Local works ------------------------------------------------------------------------

std::set<uint64_t> LXSyncManager::localWorksIDs() const {
  std::lock_guard lock(mutex_);
  // Empty until the shelf has been loaded once.
  return localWorksIDs_.value_or(std::set<uint64_t>());
}

// The first call queues a synchronization and refreshes of works never synced; later calls refresh
// just the works that were added. If the set was 1 and 2 and is now 2 and 5, only 5 is refreshed;
// the removal of 1 queues nothing.
void LXSyncManager::lx_reloadLocalWorksID() {
  std::set<uint64_t> current;
  for (const auto& item : shelfManager_->items()) current.insert(item->publicationID());
  std::optional<std::set<uint64_t>> previous;
  {
    std::lock_guard lock(mutex_);
    previous = std::exchange(localWorksIDs_, current);
  }
  // None means never loaded. A shelf that was loaded and empty holds an empty set instead, and
  // takes the path for added works below.
  if (!previous) {
    synchronize();
    enqueue([](LXSyncManager& self) {
      for (Kind kind : kPassOrder) {
        auto bare = self.lx_bareWorksIDsWithSyncTable(kindInfo(kind)->statsTable);
        if (!bare) continue;
        logLine(7, kindInfo(kind)->bareLog, describe(*bare));
        self.addOperations(kind, false, {bare->begin(), bare->end()});
      }
    });
    return;
  }
  std::set<uint64_t> added;
  std::set_difference(current.begin(), current.end(), previous->begin(), previous->end(),
                      std::inserter(added, added.end()));
  if (added.empty()) return;
  // The set is captured by value, since the step runs after this method has returned.
  enqueue([added](LXSyncManager& self) {
    logLine(7, "Add refresh task for new works %s", describe(added));
    for (Kind kind : kPassOrder) self.addOperations(kind, false, {added.begin(), added.end()});
  });
}

// Local works without a row in the sync table. The change query asks from the earliest recorded
// time, which says nothing about works that have none, so these need a refresh of their own. With
// 1, 2 and 3 on the shelf and rows for 1 and 3, the result is 2. None instead of an empty set lets
// the caller skip the kind.
std::optional<std::set<uint64_t>> LXSyncManager::lx_bareWorksIDsWithSyncTable(const char* table) {
  std::set<uint64_t> bare = localWorksIDs();
  for (const auto& row : DBDatabase::shared().query(std::string("select distinct worksID from ") + table)) {
    auto found = row.find("worksID");
    if (found != row.end()) bare.erase(found->second.asUInt64());
  }
  if (bare.empty()) return std::nullopt;
  return bare;
}

// --- Synchronization --------------------------------------------------------------------

void LXSyncManager::synchronize() {
  enqueue([](LXSyncManager& self) { self.lx_synchronize(); });
}

// The earliest time is taken so that one question covers every recorded works: with times 100 and
// 160 the server is asked from 100. On an empty table min still gives one row, but its value is
// null, so the number check turns it into none.
std::optional<Date> LXSyncManager::lx_lastSyncTimeWithTableName(const char* table) {
  auto rows = DBDatabase::shared().query(std::string("select min(syncTime) as lastSyncTime from ") + table);
  if (rows.empty()) return std::nullopt;
  auto found = rows.front().find("lastSyncTime");
  if (found == rows.front().end() || !found->second.isNumber()) return std::nullopt;
  return Date(found->second.asDouble());
}

// Runs on the management queue and ends once the request is sent. The reply queues the passes as
// further steps, so the queue is free for edits while the server answers.
void LXSyncManager::lx_synchronize() {
  std::array<std::optional<Date>, kKindCount> earliest;
  Value parameters = Value::Dictionary();
  for (Kind kind : kPassOrder) {
    earliest[kind] = lx_lastSyncTimeWithTableName(kindInfo(kind)->statsTable);
    // A kind without any sync time sends no parameter; its pass refreshes every local works
    // instead.
    if (earliest[kind]) parameters.set(kindInfo(kind)->key, zk_ISO8601Representation(*earliest[kind]));
  }
  // What the server reports covers its changes up to the moment it answers, so
  // works it does not name are in step at least as of now, never later.
  Date asked = Date::now();
  NSHTTPHeaderFields headers;
  headers["X-Device-Time"] = zk_ISO8601Representation(asked);
  Ref<LXAPISession> session = sessionProvider()();
  Weak<LXSyncManager> weak = weakSelfAs<LXSyncManager>();
  // Captures copies, because it runs after this step has ended, except when there is no session.
  auto passes = [weak, earliest, asked](const Value* reply, const std::string& failure = "") {
    auto self = weak.lock();
    if (!self) return;
    {
      std::lock_guard lock(self->mutex_);
      // A failure without a text gets a fixed one, so an empty string stands for a readable answer
      // alone.
      self->lastQueryFailure_ = reply ? "" : failure.empty() ? "the server's answer could not be read" : failure;
    }
    // Without a readable answer nothing is known to be in step: no sync time moves.
    std::optional<Date> inStepAt = reply ? std::optional<Date>(asked) : std::nullopt;
    for (Kind kind : kPassOrder) {
      std::optional<std::set<uint64_t>> additional;
      // Decided by whether the kind has a sync time, before the reply is looked at, so a kind
      // never synced refreshes the local works even when the query failed. With a sync time and no
      // reply, the pass is left with the works that have unsynced rows.
      if (!earliest[kind]) {
        additional = self->localWorksIDs();
      } else if (reply) {
        additional = worksIDsUnder(*reply, kindInfo(kind)->key);
      }
      self->enqueue([kind, additional, inStepAt](LXSyncManager& manager) {
        manager.lx_synchronizeWithAdditionalWorksIDs(kind, additional, inStepAt);
      });
    }
    self->completedQueries_++;
    // Lowered after the passes are queued, so isBusy does not report idle between the end of the
    // query and the start of its passes.
    self->queriesInFlight_--;
  };
  // Raised before the session check, because passes lowers it on that path too.
  queriesInFlight_++;
  if (!session) return passes(nullptr, "no session");
  session->GET(
      "people/ugc/updated_works", parameters, headers,
      [passes](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& JSON) {
        // The pointer is good only during this call, which is enough: passes copies the ids into
        // sets before it queues anything.
        passes(JSON.isDictionary() ? &JSON : nullptr);
      },
      [passes](const Ref<LXAPITask>&, const Ref<NSError>& error, const Ref<NSHTTPURLResponse>& response,
               const Value&) {
        std::string failure = error ? error->localizedDescription() : "";
        // A 503 with the error text "busy" gives "HTTP 503: busy", without a text just "HTTP 503".
        // Without an error status the error's own text stands.
        if (response && response->statusCode() >= 400)
          failure = "HTTP " + std::to_string(response->statusCode()) + (failure.empty() ? "" : ": " + failure);
        passes(nullptr, failure);
      });
}

// One pass of a kind, on the management queue. With 9 unsynced, 1 and 7 named by the server and 1,
// 2 and 3 on the shelf, it uploads 9 and refreshes 1 and 9; 7 is dropped as not local. Then the
// sync times of works other than 1 and 9 move to the time of the query.
void LXSyncManager::lx_synchronizeWithAdditionalWorksIDs(Kind kind,
                                                         const std::optional<std::set<uint64_t>>& additional,
                                                         std::optional<Date> inStepAt) {
  const KindInfo* info = kindInfo(kind);
  std::vector<uint64_t> changed = info->changedWorks();
  // Uploads are added before refreshes, so that the bucket makes the refresh of a works wait for
  // its upload.
  addOperations(kind, true, changed);
  std::set<uint64_t> local = localWorksIDs();
  std::set<uint64_t> refresh;
  if (additional)
    std::set_intersection(additional->begin(), additional->end(), local.begin(), local.end(),
                          std::inserter(refresh, refresh.end()));
  // Added after the intersection, so works with unsynced rows are refreshed even when they are not
  // on the shelf.
  refresh.insert(changed.begin(), changed.end());
  addOperations(kind, false, {refresh.begin(), refresh.end()});
  if (!inStepAt || refresh.size() == local.size()) return;
  // Every other works, on the shelf or not, is in step up to the query. One
  // bound list, however many works there are.
  Value::Array ids;
  for (uint64_t id : refresh) ids.push_back(Value(id));
  std::string list = NSJSONSerialization::dataWithJSONObject(Value(ids)).value_or("[]");
  // An update creates no rows, so works without a sync time stay without one and still count as
  // bare. The JSON list takes a single parameter: ids 3 and 8 are bound as one text and json_each
  // unfolds them.
  DBDatabase::shared().executeUpdate(std::string("update ") + info->statsTable +
                                         " set syncTime = ? where worksID not in (select value from json_each(?))",
                                     {Value(inStepAt->timeIntervalSince1970()), Value(list)});
}

// --- Operations and buckets -------------------------------------------------------------

void LXSyncManager::addOperations(Kind kind, bool upload, const std::vector<uint64_t>& worksIDs) {
  const KindInfo* info = kindInfo(kind);
  for (uint64_t id : worksIDs) {
    Ref<LXLocalWorksContext> context = kind == Progress ? nullptr : shelfManager_->worksContextWithWorksID(id);
    Ref<NSOperation> operation = upload ? info->makeUpload(id, context) : info->makeRefresh(id, context);
    // Set before the operation is queued, as it may start at once after that.
    if (auto sync = std::dynamic_pointer_cast<LXSyncOperation>(operation)) sync->setSessionProvider(sessionProvider());
    lx_addOperation(kind, id, operation);
  }
}

// Adds the operation behind all those the bucket still holds for the works. With an upload in the
// bucket, a refresh waits for it, and a third operation waits for both.
void LXSyncManager::lx_addOperation(Kind kind, uint64_t worksID, const Ref<NSOperation>& operation) {
  std::lock_guard lock(mutex_);
  KindState& state = kinds_[kind];
  // The manager was stopped, so the operation is dropped and leaves no entry in the bucket.
  if (!state.queue) return;
  auto& set = state.bucket[worksID];
  for (const auto& earlier : set) operation->addDependency(earlier);
  set.push_back(operation);
  Weak<LXSyncManager> weak = weakSelfAs<LXSyncManager>();
  Weak<NSOperation> weakOperation = operation;
  // The operation owns this block, so a strong reference to it from here would keep it alive in a
  // cycle.
  operation->setCompletionBlock([weak, weakOperation, kind, worksID] {
    auto self = weak.lock();
    if (!self) return;
    if (auto sync = std::dynamic_pointer_cast<LXSyncOperation>(weakOperation.lock())) {
      // The slots are 0 fetched, 1 skipped and 2 failed, the order in which refreshTally reads
      // them. An operation whose outcome is none is not counted.
      switch (sync->outcome()) {
        case LXSyncOperation::Outcome::none:
          break;
        case LXSyncOperation::Outcome::fetched:
          self->tallies_[kind][0]++;
          break;
        case LXSyncOperation::Outcome::skipped:
          self->tallies_[kind][1]++;
          break;
        case LXSyncOperation::Outcome::failed:
          self->tallies_[kind][2]++;
          break;
      }
    }
    // Removal is a step of its own, so it cannot fall between the steps that fill the buckets.
    self->enqueue([weakOperation, kind, worksID](LXSyncManager& manager) {
      std::lock_guard lock(manager.mutex_);
      auto& bucket = manager.kinds_[kind].bucket;
      auto found = bucket.find(worksID);
      // stop may have emptied the buckets since the operation ended.
      if (found == bucket.end()) return;
      auto finished = weakOperation.lock();
      std::erase_if(found->second, [&](const Ref<NSOperation>& held) { return !finished || held == finished; });
      // An entry with no operations left goes too, so the map does not grow with every works ever
      // synced.
      if (found->second.empty()) bucket.erase(found);
    });
  });
  // Last, because the operation may start at once, and its dependencies and completion block must
  // be in place by then.
  state.queue->addOperation(operation);
}

// Queues an upload of the edited works unless one is already waiting. Several quick edits thus
// share one upload. An upload already executing does not count, since it may have read its rows
// before the edit; the new one is queued behind it.
void LXSyncManager::lx_didUpdateLocal(Kind kind, const Ref<NSNotification>& notification) {
  if (!isRunning_) return;
  const Value* works = notification->userInfo().find(kindInfo(kind)->worksIDKey);
  if (!works || !works->isNumber()) return;
  uint64_t worksID = works->asUInt64();
  // On the management queue, where the passes change the buckets too.
  enqueue([kind, worksID](LXSyncManager& self) {
    {
      // Held for this block alone: addOperations takes the same mutex again, and it is not
      // recursive.
      std::lock_guard lock(self.mutex_);
      auto& bucket = self.kinds_[kind].bucket;
      if (auto found = bucket.find(worksID); found != bucket.end()) {
        // A waiting upload reads every unsynced row when it starts.
        for (const auto& operation : found->second)
          if (kindInfo(kind)->isUpload(*operation) && !operation->isExecuting() && !operation->isFinished()) return;
      }
    }
    self.addOperations(kind, true, {worksID});
  });
}

// The queue stays suspended while the old operations are cancelled and the new ones added. Passing
// the whole local set as the works to refresh makes the pass cover every works on the shelf.
void LXSyncManager::fullPass(Kind kind) {
  enqueue([kind](LXSyncManager& self) {
    Ref<NSOperationQueue> queue = self.queueForKind(kind);
    if (!queue) return;
    queue->setSuspended(true);
    queue->cancelAllOperations();
    self.lx_synchronizeWithAdditionalWorksIDs(kind, self.localWorksIDs(), Date::now());
    queue->setSuspended(false);
  });
}

void LXSyncManager::lx_refreshBookmarks() { fullPass(Bookmark); }
void LXSyncManager::lx_refreshAnnotations() { fullPass(Annotation); }
void LXSyncManager::lx_fetchProgresses() { fullPass(Progress); }

// --- Observation ------------------------------------------------------------------------

bool LXSyncManager::isBusy() const {
  // Read first, since a query under way has nothing in any queue yet.
  if (queriesInFlight_ > 0) return true;
  std::lock_guard lock(mutex_);
  if (managementQueue_ && managementQueue_->operationCount() > 0) return true;
  for (const auto& state : kinds_)
    if (state.queue && state.queue->operationCount() > 0) return true;
  return false;
}

Ref<NSOperationQueue> LXSyncManager::managementQueue() const {
  std::lock_guard lock(mutex_);
  return managementQueue_;
}

Ref<NSOperationQueue> LXSyncManager::queueForKind(Kind kind) const {
  std::lock_guard lock(mutex_);
  return kinds_[kind].queue;
}

// Looks the works up with find, so that asking does not create an empty bucket entry. The vector
// is a copy and does not follow later changes.
std::vector<Ref<NSOperation>> LXSyncManager::bucketOperations(Kind kind, uint64_t worksID) const {
  std::lock_guard lock(mutex_);
  auto found = kinds_[kind].bucket.find(worksID);
  return found == kinds_[kind].bucket.end() ? std::vector<Ref<NSOperation>>() : found->second;
}

uint64_t LXSyncManager::completedQueries() const { return completedQueries_; }

std::string LXSyncManager::lastQueryFailure() const {
  std::lock_guard lock(mutex_);
  return lastQueryFailure_;
}

LXSyncManager::RefreshTally LXSyncManager::refreshTally(Kind kind) const {
  // The counters are read one after the other without a lock, so the three numbers may come from
  // slightly different moments.
  return {tallies_[kind][0].load(), tallies_[kind][1].load(), tallies_[kind][2].load()};
}
