#pragma once

#include "app/LXUserRuntime.h"
#include "data/LXDownloadManager.h"
#include "data/LXLocalShelfManager.h"
#include "data/LXSyncManager.h"

// The signed-in user's local data as the app context holds it: the shelf over
// the user's open database, the download manager and the sync manager.
// Sends what the server lacks: a sync round of the context's runtime, waited
// for on the main queue for at most `seconds` of the clock; `done` runs on the
// main thread after it (at once when there is nothing to send or no sync).
void lx_sendUnsentRows(const Ref<LXAppContext>& context, double seconds, std::function<void()> done);

class LXLocalUserRuntime : public LXUserRuntime {
 public:
  // Makes every signed-in context build this runtime; called once at start.
  static void registerWithAppContext();

  explicit LXLocalUserRuntime(const Ref<LXAppContext>& context);

  const Ref<LXLocalShelfManager>& shelfManager() const override { return shelfManager_; }
  const Ref<LXDownloadManager>& downloadManager() const override { return downloadManager_; }
  const Ref<LXSyncManager>& syncManager() const override { return syncManager_; }

  void stopSync() override;
  void resumeSync() override;
  void tearDown() override;
  void removeEveryShelfItem() override;

 private:
  Ref<LXLocalShelfManager> shelfManager_;
  Ref<LXDownloadManager> downloadManager_;
  Ref<LXSyncManager> syncManager_;
};
