#pragma once

#include "app/LXUserRuntime.h"
#include "data/LXDownloadManager.h"
#include "data/LXLocalShelfManager.h"
#include "data/LXSyncManager.h"

// The signed-in user's local data as the app context holds it: the shelf over
// the user's open database, the download manager and the sync manager.
class LXLocalUserRuntime : public LXUserRuntime {
 public:
  // Makes every signed-in context build this runtime; called once at start.
  static void registerWithAppContext();

  explicit LXLocalUserRuntime(const Ref<LXAppContext>& context);

  const Ref<LXLocalShelfManager>& shelfManager() const override { return shelfManager_; }
  const Ref<LXDownloadManager>& downloadManager() const override { return downloadManager_; }
  const Ref<LXSyncManager>& syncManager() const override { return syncManager_; }

  void stopSync() override;
  void tearDown() override;
  void removeEveryShelfItem() override;

 private:
  Ref<LXLocalShelfManager> shelfManager_;
  Ref<LXDownloadManager> downloadManager_;
  Ref<LXSyncManager> syncManager_;
};
