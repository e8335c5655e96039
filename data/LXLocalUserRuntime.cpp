#include "data/LXLocalUserRuntime.h"

#include "app/LXAppContext.h"
#include "data/LXLocalAnnotationManager.h"
#include "data/LXLocalBookmarkManager.h"
#include "data/LXProgressManager.h"
#include "data/LXWorks.h"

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
