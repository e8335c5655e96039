#include "data/LXLocalUserRuntime.h"

#include "app/LXAppContext.h"
#include "data/LXLocalAnnotationManager.h"
#include "data/LXLocalBookmarkManager.h"
#include "data/LXProgressManager.h"
#include "data/LXWorks.h"

#include "foundation/HVKLogger.h"
#include "platform/dispatch/Clock.h"
#include "platform/dispatch/DispatchQueue.h"

void LXLocalUserRuntime::registerWithAppContext() {
  LXUserRuntime::registerMaker(
      [](const Ref<LXAppContext>& context) -> Ref<LXUserRuntime> { return std::make_shared<LXLocalUserRuntime>(context); });
}

LXLocalUserRuntime::LXLocalUserRuntime(const Ref<LXAppContext>& context) {
  shelfManager_ = LXLocalShelfManager::create();
  // The database was made anew after the old one went aside: the books still
  // on disk go back on the shelf before the managers start, so that the sync
  // finds them without refresh times and fetches their notes.
  const LXUserDatabaseOpening& opening = context->userDatabaseOpening();
  if (opening.opened && !opening.keptAside.empty() && context->fileManager())
    context->noteRestoredShelfItems(shelfManager_->restoreItemsOfInstalledWorks(*context->fileManager()->router()).size());
  // 6. The download manager, over the session, the file manager and the shelf.
  downloadManager_ = LXDownloadManager::initWithAPISession(context->apiSession(), context->fileManager(), shelfManager_);
  downloadManager_->setAllowsCDN(true);
  // 7. The sync manager, over the shelf; it starts on its own.
  Weak<LXAppContext> weak = context;
  syncManager_ = LXSyncManager::initWithShelfManager(shelfManager_, [weak]() -> Ref<LXAPISession> {
    auto owner = weak.lock();
    return owner ? owner->apiSession() : nullptr;
  });
}

void LXLocalUserRuntime::stopSync() {
  if (syncManager_) syncManager_->stop();
}

void LXLocalUserRuntime::resumeSync() {
  if (!syncManager_) return;
  syncManager_->start();
  syncManager_->synchronize();
}

void LXLocalUserRuntime::tearDown() {
  // 1. The download manager goes first.
  downloadManager_.reset();
  shelfManager_.reset();
  // 3. The sync manager is stopped, then released.
  stopSync();
  syncManager_.reset();
  // Stores still held elsewhere answer nothing once the database closes; none
  // of them is handed out to the next user.
  LXLocalBookmarkManager::flushCachedManagers();
  LXLocalAnnotationManager::flushCachedManagers();
  LXProgressManager::flushCachedManagers();
}

void LXLocalUserRuntime::removeEveryShelfItem() {
  if (!shelfManager_) return;
  std::vector<uint64_t> ids;
  for (const auto& item : shelfManager_->items()) {
    ids.push_back(item->publicationID());
    // Its files are about to go: whoever holds the works must read the disk again.
    if (Ref<LXWorks> works = LXWorks::worksIfCachedWithID(item->publicationID())) works->setNeedsBootstrap();
  }
  shelfManager_->removeItemsWithPublicationIDs(ids);
}

namespace {

constexpr double kSignOutSyncPollInterval = 0.1;

// Polls on the clock until the round asked for ended or the deadline passed.
void waitForSignOutRound(const Ref<LXSyncManager>& sync, uint64_t queriesBefore, double deadline,
                         std::function<void()> done) {
  const bool ended = sync->completedQueries() > queriesBefore && !sync->isBusy();
  if (ended || !sync->isRunning() || Clock::currentTime() >= deadline) {
    if (!ended) HVKLogger::sharedLogger()->logWithLevel(3, "Signing out before the last synchronization ended.");
    done();
    return;
  }
  DispatchQueue::main()->after(kSignOutSyncPollInterval, [sync, queriesBefore, deadline, done = std::move(done)] {
    waitForSignOutRound(sync, queriesBefore, deadline, done);
  });
}

}  // namespace

void lx_sendUnsentRows(const Ref<LXAppContext>& context, double seconds, std::function<void()> done) {
  Ref<LXSyncManager> sync = context->syncManager();
  if (!sync || !sync->isRunning() || !context->unsentRows().any()) {
    if (done) done();
    return;
  }
  const uint64_t before = sync->completedQueries();
  sync->synchronize();
  waitForSignOutRound(sync, before, Clock::currentTime() + seconds, done ? std::move(done) : [] {});
}
