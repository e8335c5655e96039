#include "data/LXProgressFetchOperation.h"

#include "data/LXProgressManager.h"
#include "data/LXSyncStats.h"

void LXProgressFetchOperation::main() {
  if (!isDatabaseCurrent()) return;
  logWithWorksID("Start fetching progress for works %llu");
  std::string path = "works/" + std::to_string(worksID()) + "/progress";
  auto reply = performRequest([&](LXAPISession& session, LXAPITask::Success success, LXAPITask::Failure failure) {
    Ref<LXAPITask> task = session.apiTaskWithMethod("GET", path, Value(), deviceTimeHeaders(), std::move(success),
                                                    std::move(failure), false);
    if (!task) return task;
    // A works never read anywhere has no position: the server's 404 says so.
    task->setExpectedFailureStatusCode(404);
    session.startTask(task);
    return task;
  });
  if (!reply) {
    logWithWorksID("Cancel fetching progress for works %llu");
    return;
  }
  if (!isDatabaseCurrent()) return;
  // Only a position received, or the server's word that there is none, brings the
  // works in step; a dropped connection or an odd reply is asked again next time.
  bool inStep = false;
  if (reply->isSuccess()) {
    if (reply->JSON.isDictionary()) {
      LXProgressManager::managerWithWorksID(worksID())->saveProgressWithJSONObject(reply->JSON);
      inStep = true;
    }
  } else {
    inStep = reply->statusCode() == 404;
  }
  if (inStep) {
    DBDatabase& database = DBDatabase::shared();
    Ref<LXProgressSyncStats> stats = database.findOrCreate<LXProgressSyncStats>(Value(worksID()));
    stats->setSyncTime(Date::now());
    database.save(stats);
    setOutcome(Outcome::fetched);
  }
  logWithWorksID("Finish fetching progress for works %llu");
}
