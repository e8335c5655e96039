/*
 * Uploads local changes in three steps. prepareRows() fills store_ and rows_ in the subclass and
 * gives main() a plain list in the same order; main() sends row after row, a DELETE for a deleted
 * one and sendChange() for the others; apply() passes the collected results to the store in one
 * call. The index given to sendChange() points into rows_, so both lists must keep the same length
 * and order, and prepareRows() must run before sendChange() and apply().
 */
#include "data/LXNoteUploadOperation.h"

#include "app/LXNeighbours.h"
#include "foundation/HVKLogger.h"
#include "foundation/ZKISO8601DateFormatting.h"
#include "foundation/ZKStringUtilities.h"
#include "foundation/ZKTypedDictionaryReads.h"

// For instance, 400 with code 103 is no rejection, 400 with a code other than 103 and 123 is one,
// and a 500 is none whatever its code.
bool LXNoteUploadOperation::isRejection(const Reply& reply) {
  if (reply.isSuccess() || reply.statusCode() != 400) return false;
  // These end the session rather than judge the request.
  int64_t code = reply.JSON["code"].asInt64();
  return code != 103 && code != 123;
}

void LXNoteUploadOperation::main() {
  logWithKindAndWorksID("Start uploading %s changesets for works %lu", kind_);
  std::vector<Row> rows = prepareRows();
  if (rows.empty()) {
    logWithKindAndWorksID("Finish uploading %s changesets for works %lu as no changeset", kind_);
    return;
  }
  Outcome outcome;
  for (size_t i = 0; i < rows.size(); ++i) {
    const Row& row = rows[i];
    std::optional<Reply> reply;
    // A cancellation seen here leaves reply empty and so ends in the same branch as one met during
    // a request.
    if (!isCancelled()) {
      if (row.isDeleted) {
        // One path segment, whatever the uuid holds.
        std::string path = deletePath(zk_stringByAddingPercentEncoding(row.UUID));
        Value parameters = Value::dictionary({{"update_time", zk_ISO8601Representation(row.updateTime)}});
        reply = performRequest([&](LXAPISession& session, LXAPITask::Success success, LXAPITask::Failure failure) {
          return session.DELETE(path, parameters, deviceTimeHeaders(), std::move(success), std::move(failure));
        });
      } else {
        reply = sendChange(i);
      }
    }
    if (!reply) {
      logWithKindAndWorksID("Cancel uploading %s changesets for works %lu", kind_);
      // Leaves the loop, not the method: rows already answered still reach apply().
      break;
    }
    int64_t status = reply->statusCode();
    if (reply->isSuccess()) {
      (row.isDeleted ? outcome.gone : outcome.accepted).push_back({row.UUID, row.updateTime});
    } else if (isRejection(*reply) || (row.isDeleted && status == 404)) {
      // A refused create or update lands here too, so the store drops that row. A 404 counts only
      // for a deletion, where the server has no such row left to delete; after a PUT it leaves the
      // row unsynced.
      outcome.gone.push_back({row.UUID, row.updateTime});
    }
  }
  apply(outcome);
  logWithKindAndWorksID("Finish uploading %s changesets for works %lu", kind_);
}

// --- Bookmarks -----------------------------------------------------------------------

std::vector<LXNoteUploadOperation::Row> LXBookmarkUploadOperation::prepareRows() {
  store_ = LXLocalBookmarkManager::managerWithWorksID(worksID());
  store_->addDataSource(context_);
  rows_ = store_->fetchUnsyncedBookmarks();
  std::vector<Row> rows;
  // The update time is copied here, while rows_ keeps references that sendChange() reads later;
  // apply() thus reports the time seen before the first request.
  for (const auto& bookmark : rows_) rows.push_back({bookmark->UUID(), bookmark->isDeleted(), bookmark->updateTime()});
  return rows;
}

std::optional<LXSyncOperation::Reply> LXBookmarkUploadOperation::sendChange(size_t index) {
  Ref<LXBookmark> bookmark = rows_[index];
  Value body = bookmark->syncEntity();
  auto reply = performRequest([&](LXAPISession& session, LXAPITask::Success success, LXAPITask::Failure failure) {
    return session.POST("bookmarks", body, deviceTimeHeaders(), std::move(success), std::move(failure));
  });
  // The outcome flags the rows at the end.
  return reply;
}

// Expects the uuid already percent-encoded, as main() passes it.
std::string LXBookmarkUploadOperation::deletePath(const std::string& UUID) const { return "bookmarks/" + UUID; }

// Both lists have the same type, so swapping them would compile and remove the rows the server
// accepted.
void LXBookmarkUploadOperation::apply(const Outcome& outcome) { store_->applyUploadOutcome(outcome.accepted, outcome.gone); }

// --- Annotations ---------------------------------------------------------------------

Value LXAnnotationUploadOperation::creationBody(const LXAnnotation& annotation, const std::string& weiboToken) {
  Value body = annotation.syncEntity();
  uint64_t sharing = annotation.pendingSocialSharingItems();
  // With a token, 5 (4 + 1) sets both flags and adds the token. Without one, 4 gives both flags as
  // false and no token; 0 leaves the keys out altogether.
  if (sharing == 0) return body;
  bool toWeibo = (sharing & 4) != 0 && !weiboToken.empty();
  body.set("tweet_to_broadcast", (sharing & 1) != 0);
  body.set("tweet_to_weibo", toWeibo);
  if (toWeibo) body.set("weibo_access_token", weiboToken);
  return body;
}

std::vector<LXNoteUploadOperation::Row> LXAnnotationUploadOperation::prepareRows() {
  store_ = LXLocalAnnotationManager::managerWithWorksID(worksID());
  store_->addDataSource(context_);
  rows_ = store_->fetchUnsyncedAnnotations();
  std::vector<Row> rows;
  for (const auto& annotation : rows_)
    rows.push_back({annotation->UUID(), annotation->isDeleted(), annotation->updateTime()});
  return rows;
}

std::optional<LXSyncOperation::Reply> LXAnnotationUploadOperation::sendChange(size_t index) {
  Ref<LXAnnotation> annotation = rows_[index];
  // An id of 0 marks an annotation that has no server id yet: it is created by POST, with its
  // sharing wishes, while one with an id is changed by PUT under that id.
  const bool isNew = annotation->annotationID() == 0;
  std::optional<Reply> reply;
  if (isNew) {
    Value body = creationBody(*annotation, LXWeiboShareManager::sharedManager()->token());
    reply = performRequest([&](LXAPISession& session, LXAPITask::Success success, LXAPITask::Failure failure) {
      return session.POST("annotations", body, deviceTimeHeaders(), std::move(success), std::move(failure));
    });
  } else {
    std::string path = "annotations/" + std::to_string(annotation->annotationID());
    Value body = annotation->syncEntity();
    reply = performRequest([&](LXAPISession& session, LXAPITask::Success success, LXAPITask::Failure failure) {
      return session.PUT(path, body, deviceTimeHeaders(), std::move(success), std::move(failure));
    });
  }
  if (!reply || !reply->isSuccess() || !isNew) return reply;
  uint64_t serverID = 0;
  // The id goes to the store right after the reply, since Outcome has no place for it.
  if (reply->JSON.isDictionary() && zk_scanUnsignedIntegerValue(reply->JSON, &serverID, "id"))
    store_->setServerIDOfAnnotation(annotation->UUID(), serverID);
  return reply;
}

std::string LXAnnotationUploadOperation::deletePath(const std::string& UUID) const { return "annotations/" + UUID; }

void LXAnnotationUploadOperation::apply(const Outcome& outcome) { store_->applyUploadOutcome(outcome.accepted, outcome.gone); }
