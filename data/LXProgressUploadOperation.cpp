/*
 * Uploads this device's reading position of one works when its row is unsynced, then marks that
 * row synced. It ends early without a current database, an unsynced row or a reply.
 */
#include "data/LXProgressUploadOperation.h"

#include "data/LXProgressManager.h"

void LXProgressUploadOperation::main() {
  if (!isDatabaseCurrent()) return;
  logWithWorksID("Start uploading progress for works %llu");
  Ref<LXProgressManager> store = LXProgressManager::managerWithWorksID(worksID());
  Ref<LXProgress> row = store->currentProgress();
  if (!row || row->isSynced()) {
    logWithWorksID("Finish uploading progress for works %llu as no changeset");
    return;
  }
  // What goes up; the reader may save a newer position while the reply is awaited.
  Value entity = row->syncEntity();
  // Taken before the request, so that markProgressSynced can tell a position saved during the
  // upload from the one sent.
  Date sentTime = row->updateTime();
  std::string path = "works/" + std::to_string(worksID()) + "/progress";
  auto reply = performRequest([&](LXAPISession& session, LXAPITask::Success success, LXAPITask::Failure failure) {
    return session.POST(path, entity, deviceTimeHeaders(), std::move(success), std::move(failure));
  });
  if (!reply) {
    logWithWorksID("Cancel uploading progress for works %llu");
    return;
  }
  // Asked again, as the database may have been replaced while the reply was awaited.
  if (reply->isSuccess() && isDatabaseCurrent()) store->markProgressSynced(row, sentTime);
  logWithWorksID("Finish uploading progress for works %llu");
}
