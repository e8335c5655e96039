/*
 * Turns asynchronous API requests into blocking calls for a sync operation's thread.
 * performRequest hands two callbacks to the sender, keeps the returned task in task_ so that
 * cancel() can reach it, then sleeps on a semaphore until the first callback fills the shared
 * outcome or a cancellation is noticed. taskMutex_ guards task_, which the waiting thread, the
 * callbacks and cancel() touch. The database generation taken at construction lets
 * isDatabaseCurrent tell whether the operation still belongs to the open database.
 */
#include "data/LXSyncOperation.h"

#include "app/LXAppContext.h"
#include "foundation/HVKLogger.h"
#include "foundation/ZKISO8601DateFormatting.h"
#include "platform/dispatch/DispatchSemaphore.h"

LXSyncOperation::LXSyncOperation(uint64_t worksID)
    : worksID_(worksID), databaseGeneration_(DBDatabase::shared().generation()) {}

bool LXSyncOperation::isDatabaseCurrent() const {
  DBDatabase& database = DBDatabase::shared();
  return database.isOpen() && database.generation() == databaseGeneration_;
}

void LXSyncOperation::logWithWorksID(const char* format) const {
  HVKLogger::sharedLogger()->logWithLevel(7, format, static_cast<unsigned long long>(worksID_));
}

void LXSyncOperation::logWithKindAndWorksID(const char* format, const char* kind) const {
  HVKLogger::sharedLogger()->logWithLevel(7, format, kind, static_cast<unsigned long>(worksID_));
}

void LXSyncOperation::cancel() {
  // The flag goes up before task_ is read: a request stored after this read is then caught by the
  // isCancelled() check that follows the store in performRequest.
  NSOperation::cancel();
  Ref<LXAPITask> task;
  {
    std::lock_guard lock(taskMutex_);
    task = task_;
  }
  // Called without taskMutex_, which is not recursive: a failure callback run from inside cancel
  // would lock it again.
  if (task) task->cancel();
}

Ref<LXAPITask> LXSyncOperation::task() const {
  std::lock_guard lock(taskMutex_);
  return task_;
}

NSHTTPHeaderFields LXSyncOperation::deviceTimeHeaders() {
  NSHTTPHeaderFields headers;
  headers["X-Device-Time"] = zk_ISO8601Representation(Date::now());
  return headers;
}

std::optional<LXSyncOperation::Reply> LXSyncOperation::performRequest(const Send& send) {
  Ref<LXAPISession> session =
      sessionProvider_ ? sessionProvider_() : LXAppContext::sharedContext()->apiSession();
  if (!session) return Reply{};

  // Shared with the callbacks, which may outlive the wait and the operation.
  struct Outcome {
    DispatchSemaphore semaphore;
    std::mutex mutex;
    bool answered = false;
    Reply reply;
  };
  auto outcome = std::make_shared<Outcome>();
  Weak<LXSyncOperation> weak = weakSelfAs<LXSyncOperation>();
  auto answer = [outcome, weak](const Ref<LXAPITask>& task, Reply reply) {
    if (auto self = weak.lock()) {
      std::lock_guard lock(self->taskMutex_);
      // Compared by identity, so a late reply to an earlier request leaves a newer task in place.
      if (task && self->task_ == task) self->task_.reset();
    }
    {
      std::lock_guard lock(outcome->mutex);
      if (outcome->answered) return;
      outcome->answered = true;
      outcome->reply = std::move(reply);
    }
    outcome->semaphore.signal();
  };
  LXAPITask::Success success = [answer](const Ref<LXAPITask>& task, const Ref<NSHTTPURLResponse>& response,
                                        const Value& JSON) { answer(task, Reply{true, response, JSON, nullptr}); };
  LXAPITask::Failure failure = [answer](const Ref<LXAPITask>& task, const Ref<NSError>& error,
                                        const Ref<NSHTTPURLResponse>& response,
                                        const Value& JSON) { answer(task, Reply{false, response, JSON, error}); };

  Ref<LXAPITask> task = send(*session, std::move(success), std::move(failure));
  {
    // A reply that came first has already cleared the field: keep it clear.
    std::lock_guard taskLock(taskMutex_);
    std::lock_guard outcomeLock(outcome->mutex);
    if (!outcome->answered) task_ = task;
  }
  // Cancelled between the check and the store: the task was not there to cancel.
  if (task && isCancelled()) task->cancel();

  while (!outcome->semaphore.wait(kWaitSlice)) {
    if (isCancelled()) return std::nullopt;
  }
  std::lock_guard lock(outcome->mutex);
  // A success that beat the cancellation is still returned; a failure is dropped, since the
  // cancellation itself may have caused it.
  if (!outcome->reply.succeeded && isCancelled()) return std::nullopt;
  return outcome->reply;
}
