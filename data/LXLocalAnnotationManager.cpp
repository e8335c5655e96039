/*
 * Stores the underlines and notes of one works in the LXAnnotation table and keeps them placed in
 * the current version of each package. Positions are stored as paragraph IDs, which the data
 * source turns into indices that the queries compare and sort by; the etag records which version
 * the indices belong to. Local edits run inside batch, write rows with synced false for a later
 * upload, and raise justUpdated_ when something changed. Saving an underline may merge it with its
 * neighbours, which saves again. Code that writes by plain SQL must afterwards re-read the live
 * row objects through reloadLiveAnnotations.
 */
#include "data/LXLocalAnnotationManager.h"

#include <set>
#include <unordered_set>

#include "data/LXSharedStores.h"
#include "foundation/HVKLogger.h"
#include "foundation/LXCreateDispatchQueue.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUUID.h"

namespace {

LXSharedStores<LXLocalAnnotationManager>& annotationManagers() {
  // Allocated once and not deleted, so the stores stay usable while other static objects are being
  // destroyed at exit.
  static auto* stores = new LXSharedStores<LXLocalAnnotationManager>();
  return *stores;
}

Ref<DispatchQueue> makeAnnotationQueue(uint64_t worksID) {
  std::string name = "LXLocalAnnotationManager#" + std::to_string(worksID);
  return LXCreateDispatchQueue(nullptr, name.c_str(), LXDispatchQueueAttributeSerial,
                               LXDispatchQueueAttributeDefault, LXDispatchQueueAttributeEnd);
}

// Whether a starts before b, and whether a ends after b.
bool startsBefore(const LXAnnotation& a, const LXAnnotation& b) {
  // The paragraph decides first and the offset breaks ties: (3, 10) starts before (3, 12), and (3,
  // 12) before (4, 0).
  return a.paragraphIndexOfStartPoint() < b.paragraphIndexOfStartPoint() ||
         (a.paragraphIndexOfStartPoint() == b.paragraphIndexOfStartPoint() &&
          a.paragraphOffsetOfStartPoint() < b.paragraphOffsetOfStartPoint());
}
bool endsAfter(const LXAnnotation& a, const LXAnnotation& b) {
  return a.paragraphIndexOfEndPoint() > b.paragraphIndexOfEndPoint() ||
         (a.paragraphIndexOfEndPoint() == b.paragraphIndexOfEndPoint() &&
          a.paragraphOffsetOfEndPoint() > b.paragraphOffsetOfEndPoint());
}

// The first to start and the last to end; among equals the first in query order.
std::pair<Ref<LXAnnotation>, Ref<LXAnnotation>> outerUnderlines(const LXLocalAnnotationManager::Annotations& rows) {
  // The rows must not be empty, and both callers return early when they are. One row can be both
  // results: of 0-20 and 5-8 in the same paragraph, 0-20 is the first to start and the last to
  // end.
  Ref<LXAnnotation> first = rows.front(), last = rows.front();
  for (const auto& row : rows) {
    if (startsBefore(*row, *first)) first = row;
    if (endsAfter(*row, *last)) last = row;
  }
  return {first, last};
}

// Places the annotation in the package version `etag`: the indices of its
// paragraphs there, or none at all when either paragraph is gone from it.
// False in the second case.
bool placeInVersion(LXAnnotation& annotation, LXLocalAnnotationManagerDataSource& source, const std::string& etag) {
  // A negative index from the source means that the paragraph is not in the package. The row is
  // changed in memory here; saving it is left to the caller.
  int64_t start = source.indexWithParagraphID(annotation.paragraphIDOfStartPoint(), annotation.packageID());
  int64_t end = source.indexWithParagraphID(annotation.paragraphIDOfEndPoint(), annotation.packageID());
  bool usable = start >= 0 && end >= 0;
  if (usable) {
    annotation.setParagraphIndexOfStartPoint(start);
    annotation.setParagraphIndexOfEndPoint(end);
  } else {
    // A package index of -1 keeps the row out of the page query. When both paragraphs are found
    // the package index is left alone, so the caller must have set it already.
    annotation.setPackageIndex(-1);
    annotation.setParagraphIndexOfStartPoint(-1);
    annotation.setParagraphIndexOfEndPoint(-1);
  }
  // The etag is set in both cases. A row that could not be placed is still tried again later,
  // because its negative indices mark it as outdated.
  annotation.setEtag(etag);
  return usable;
}

}  // namespace

// --- Class level -----------------------------------------------------------------

Ref<LXLocalAnnotationManager> LXLocalAnnotationManager::managerWithWorksID(uint64_t worksID, DBDatabase& database) {
  return annotationManagers().storeWithWorksID(worksID, database);
}

void LXLocalAnnotationManager::flushCachedManagers() { annotationManagers().flush(); }

std::vector<uint64_t> LXLocalAnnotationManager::worksIDWithUnmergedChangesets(DBDatabase& database) {
  std::vector<uint64_t> ids;
  // Deleted rows are not filtered out, so a works whose one pending change is a deletion is listed
  // too.
  for (const auto& row : database.query("SELECT DISTINCT worksID FROM LXAnnotation WHERE synced = ?", {Value(false)})) {
    ids.push_back(static_cast<uint64_t>(row.at("worksID").asInt64()));
  }
  return ids;
}

LXLocalAnnotationManager::LXLocalAnnotationManager(uint64_t worksID, DBDatabase& database)
    : LXLocalNoteStore(worksID, database, makeAnnotationQueue(worksID)) {}

void LXLocalAnnotationManager::batch(const std::function<void()>& work) {
  LXLocalNoteStore::batch(work, [this] {
    // Observers hear of it on main, after the batch has returned.
    Weak<LXLocalAnnotationManager> weakSelf = weakSelfAs<LXLocalAnnotationManager>();
    // Copied now because the store may be gone when the block runs; the notification then has no
    // object but still carries the works id.
    uint64_t works = worksID_;
    DispatchQueue::main()->async([weakSelf, works] {
      Ref<LXLocalAnnotationManager> self = weakSelf.lock();
      NSNotificationCenter::defaultCenter()->postNotification(
          NSNotification::create(LXLocalAnnotationManagerUpdatedNotification, self,
                                 Value::dictionary({{LXAnnotationWorksIDUserInfoKey, works}})));
    });
  });
}

uint64_t LXLocalAnnotationManager::currentUser() {
  Ref<LXLocalAnnotationManagerDataSource> source = dataSource();
  // With no data source the user is 0, and the queries' "userID IN (0, ?)" then matches rows that
  // belong to nobody.
  return source ? source->currentUserID() : 0;
}

// Brings live objects back in line with the table after it was written by plain SQL or rolled
// back. An empty list means every live row of this works, not none, so callers for whom empty
// means nothing to do must return before they get here.
void LXLocalAnnotationManager::reloadLiveAnnotations(const std::vector<std::string>& UUIDs) {
  // Named rows are found by key: other stores may be changing their objects right now.
  if (!UUIDs.empty()) return database_.rowsChangedOutside(LXAnnotation::table(), lx_stringValues(UUIDs));
  database_.tableChangedOutside(LXAnnotation::table(), [&](const DBModel& row) {
    return static_cast<const LXAnnotation&>(row).worksID() == worksID_;
  });
}

// --- Bootstrap and locations -------------------------------------------------------

void LXLocalAnnotationManager::bootstrapIfNeeded() {
  // The order of the steps matters: package indices are refreshed first, rows of vanished packages
  // lose their location next, live objects are re-read, and then paragraph indices are derived for
  // rows of another version.
  if (bootstrapped_) return;
  bootstrapped_ = true;
  Ref<LXLocalAnnotationManagerDataSource> source = dataSource();
  if (!source) return;
  std::set<int64_t> stored;
  for (const auto& row :
       database_.query("SELECT DISTINCT packageID FROM LXAnnotation WHERE worksID = ?", {Value(worksID_)})) {
    stored.insert(row.at("packageID").asInt64());
  }
  if (!stored.empty()) {
    for (int64_t packageID : source->arrayOfPackageIDs()) {
      // Whatever is left in the set after this loop has rows but no package any more. With {1, 2,
      // 5} stored and packages 1, 2 and 3 in the source, 3 is skipped for having no rows and 5
      // remains.
      if (!stored.erase(packageID)) continue;
      int64_t index = source->indexWithPackageID(packageID);
      // The last condition leaves rows alone whose index is already right.
      database_.executeUpdate(
          "UPDATE LXAnnotation SET packageIndex = ? WHERE worksID = ? AND packageID = ? AND packageIndex <> ?",
          {Value(index), Value(worksID_), Value(packageID), Value(index)});
    }
    if (!stored.empty()) {
      Value::Array gone;
      for (int64_t packageID : stored) gone.emplace_back(packageID);
      lx_executeForEachRun(database_,
                           "UPDATE LXAnnotation SET packageIndex = -1, paragraphIndexOfStartPoint = -1, "
                           "paragraphIndexOfEndPoint = -1 WHERE worksID = ? AND packageID IN (%@)",
                           {Value(worksID_)}, gone, {});
    }
    // The updates above went straight to the table, so live objects are brought up to date before
    // the loop below changes and saves some of them.
    reloadLiveAnnotations({});
  }
  for (int64_t packageID : source->arrayOfPackageIDs()) {
    std::optional<std::string> etag = source->etagWithPackageID(packageID);
    if (!etag) continue;
    // The NULL test is needed because "etag <> ?" is not true for NULL in SQL. Rows with negative
    // indices are picked even when their etag matches, so a row whose paragraph was missing gets
    // another try at each bootstrap.
    auto outdated = database_.where<LXAnnotation>(
        "worksID = ? AND deleted = ? AND packageID = ? AND (etag IS NULL OR etag <> ? OR "
        "paragraphIndexOfStartPoint < 0 OR paragraphIndexOfEndPoint < 0)",
        {Value(worksID_), Value(false), Value(packageID), Value(*etag)});
    for (const auto& annotation : outdated) deriveLocation(annotation, source.get());
  }
}

// Gives a row its paragraph indices for the current version of its package and saves them,
// returning whether the row can be used at its place. Without a source or an etag it leaves the
// row as it is and returns false.
bool LXLocalAnnotationManager::deriveLocation(const Ref<LXAnnotation>& annotation,
                                              LXLocalAnnotationManagerDataSource* source) {
  if (!source) return false;
  std::optional<std::string> etag = source->etagWithPackageID(annotation->packageID());
  if (!etag) return false;
  // Same version and both indices known: there is nothing to look up or write. A row that save has
  // just placed before inserting it takes this way out.
  if (annotation->etag() == etag && annotation->paragraphIndexOfStartPoint() >= 0 &&
      annotation->paragraphIndexOfEndPoint() >= 0) {
    return annotation->isUsable();
  }
  bool usable = placeInVersion(*annotation, *source, *etag);
  DBResult result = database_.save(annotation);
  if (result == DBResultFailed || result == DBResultRefused) {
    // The object must not claim a place that the table did not take. Clearing the etag makes the
    // next call miss the shortcut above and derive the location afresh.
    annotation->setEtag(std::nullopt);
    annotation->setPackageIndex(-1);
    annotation->setParagraphIndexOfStartPoint(-1);
    annotation->setParagraphIndexOfEndPoint(-1);
    return false;
  }
  return usable;
}

// --- Saving, merging, splitting ------------------------------------------------------

LXLocalAnnotationManager::Input LXLocalAnnotationManager::localInput(int64_t packageID, int64_t startParagraphID,
                                                                     int64_t startOffset, int64_t endParagraphID,
                                                                     int64_t endOffset,
                                                                     LXLocalAnnotationManagerDataSource* source) {
  // Describes a fresh local row: Input's defaults make it an unsynced underline without a UUID, so
  // save gives it a new key.
  Input input;
  input.packageID = packageID;
  input.startParagraphID = startParagraphID;
  input.startOffset = startOffset;
  input.endParagraphID = endParagraphID;
  input.endOffset = endOffset;
  input.userID = source ? source->currentUserID() : 0;
  // One reading of the clock serves all three times, so a new row's creation, update and note
  // times are equal.
  input.createTime = input.updateTime = Date::now();
  input.noteUpdateTime = input.updateTime;
  return input;
}

// Creates or updates one row, places it, and merges it if it is an underline. The flag is raised
// on failure and not cleared on success, so callers start it at false and must test it: after a
// failed merge the row itself is still returned.
Ref<LXAnnotation> LXLocalAnnotationManager::save(const Input& input, LXLocalAnnotationManagerDataSource* source,
                                                 bool* failed) {
  // A key made here is new: there is no stored row to look for.
  Ref<LXAnnotation> row = input.UUID ? database_.findOrCreate<LXAnnotation>(Value(*input.UUID))
                                     : DBDatabase::newRow<LXAnnotation>(Value(NSUUID().UUIDString()));
  if (!row) {
    *failed = true;
    return nullptr;
  }
  // A works id of 0 marks a row just made, so this must be read before setWorksID below.
  bool existing = row->worksID() != 0;
  row->setType(input.type);
  row->setUserID(input.userID);
  row->setWorksID(worksID_);
  row->setPackageID(input.packageID);
  row->setParagraphIDOfStartPoint(input.startParagraphID);
  row->setParagraphOffsetOfStartPoint(input.startOffset);
  row->setParagraphIDOfEndPoint(input.endParagraphID);
  row->setParagraphOffsetOfEndPoint(input.endOffset);
  // The row holds an edit made here that has not been uploaded. Its note, privacy, times and sync
  // state then win over the input, while type, owner and position are taken from the input. Must
  // be read before setSynced.
  bool unsyncedHere = existing && !row->isSynced();
  if (!unsyncedHere) {
    row->setNote(input.note);
    row->setCreateTime(input.createTime);
    row->setUpdateTime(input.updateTime);
    row->setNoteUpdateTime(input.noteUpdateTime);
    row->setPrivacy(input.privacy);
    row->setSynced(input.synced);
    row->setAnnotationID(input.annotationID);
  }
  // A deletion made here and not yet uploaded stays, so that it still goes up.
  if (!(input.fromServer && unsyncedHere && row->isDeleted())) row->setDeleted(false);
  row->setPackageIndex(source ? source->indexWithPackageID(input.packageID) : -1);
  // Indices mean nothing without the version they were taken from.
  if (!row->etag() || row->etag()->empty()) {
    row->setParagraphIndexOfStartPoint(-1);
    row->setParagraphIndexOfEndPoint(-1);
  }
  // A new row is stored where it lies in the package at once, rather than
  // written twice: an insert cannot find its values unchanged.
  if (source && !row->isStored()) {
    if (std::optional<std::string> etag = source->etagWithPackageID(input.packageID)) {
      placeInVersion(*row, *source, *etag);
    }
  }
  DBResult result = database_.save(row);
  // Nothing was written, so justUpdated_ stays as it was and neither placing nor merging is run
  // again. A refresh that brings a row exactly as stored ends here.
  if (result == DBResultNoChanges) return row;
  if (result != DBResultSucceeded) {
    *failed = true;
    return nullptr;
  }
  justUpdated_ = true;
  deriveLocation(row, source);
  if (row->type() == LXAnnotationTypeUnderline && !row->isDeleted()) {
    // The row just saved is by now marked deleted itself, and the merged one takes its place as
    // the result. Null means that nothing needed merging, or that the flag was raised.
    if (Ref<LXAnnotation> merged = mergeUnderline(row, source, failed)) return merged;
  }
  return row;
}

LXLocalAnnotationManager::Annotations LXLocalAnnotationManager::touching(const LXLocalSearchRange& range, int64_t type,
                                                                         uint64_t currentUser) {
  // Both bounds are inclusive: for the range 5-10 of a paragraph, an underline 10-12 is found
  // because its start is not after 10 and its end is not before 5.
  return database_.where<LXAnnotation>(
      kTouchingClause,
      {Value(worksID_), Value(type), Value(currentUser), Value(range.packageIndex), Value(range.endParagraphIndex),
       Value(range.endParagraphOffset), Value(range.startParagraphIndex), Value(range.startParagraphOffset)});
}

bool LXLocalAnnotationManager::markDeletedForUpload(const Annotations& rows) {
  // Saved one by one, so that a rolled-back transaction restores them too.
  Date now = Date::now();
  for (const auto& row : rows) {
    row->setDeleted(true);
    row->setSynced(false);
    row->setUpdateTime(now);
    DBResult result = database_.save(row);
    // Rows earlier in the list have been changed by now, so callers have to run this in a
    // transaction to take them back.
    if (result != DBResultSucceeded && result != DBResultNoChanges) return false;
  }
  justUpdated_ = true;
  return true;
}

Ref<LXAnnotation> LXLocalAnnotationManager::mergeUnderline(const Ref<LXAnnotation>& underline,
                                                           LXLocalAnnotationManagerDataSource* source, bool* failed) {
  if (!underline->isUsable()) return nullptr;
  // Widened by one offset on each side so that underlines that merely adjoin are found: 5-9
  // searches 4-10 and meets one starting at 10. A start offset of 0 stays 0, so the search does
  // not reach back into the paragraph before.
  LXLocalSearchRange around{underline->packageIndex(), underline->paragraphIndexOfStartPoint(),
                            std::max<int64_t>(0, underline->paragraphOffsetOfStartPoint() - 1),
                            underline->paragraphIndexOfEndPoint(), underline->paragraphOffsetOfEndPoint() + 1};
  Annotations found = touching(around, LXAnnotationTypeUnderline, source ? source->currentUserID() : 0);
  // Finding nothing but the underline itself is what ends the recursion between save and this
  // method.
  if (found.empty() || (found.size() == 1 && found.front() == underline)) return nullptr;
  auto [first, last] = outerUnderlines(found);
  // The found rows, the new underline among them, must be marked before the merged one is saved,
  // or its own search would find them again. With 0-10 and 20-30 stored, a new 10-20 marks all
  // three and saves 0-30, which then meets only itself.
  if (!markDeletedForUpload(found)) {
    *failed = true;
    return nullptr;
  }
  Input merged = localInput(first->packageID(), first->paragraphIDOfStartPoint(), first->paragraphOffsetOfStartPoint(),
                            last->paragraphIDOfEndPoint(), last->paragraphOffsetOfEndPoint(), source);
  return save(merged, source, failed);
}

Ref<LXAnnotation> LXLocalAnnotationManager::createUnderlineWithPackageID(int64_t packageID, int64_t startParagraphID,
                                                                         int64_t startOffset, int64_t endParagraphID,
                                                                         int64_t endOffset) {
  Ref<LXAnnotation> result;
  batch([&] {
    Ref<LXLocalAnnotationManagerDataSource> source = dataSource();
    Input input = localInput(packageID, startParagraphID, startOffset, endParagraphID, endOffset, source.get());
    // The new underline and every merge it causes stand or fall together.
    bool committed = database_.inTransaction([&] {
      bool failed = false;
      result = save(input, source.get(), &failed);
      // Returning false rolls back the new row together with the deletions that its merging
      // marked.
      return !failed && result;
    });
    if (!committed) {
      result = nullptr;
      // The rollback restored the table; live objects are re-read so that none keeps a state that
      // was undone.
      reloadLiveAnnotations({});
    }
  });
  return result;
}

Ref<LXAnnotation> LXLocalAnnotationManager::createNoteWithPackageID(int64_t packageID, int64_t startParagraphID,
                                                                    int64_t startOffset, int64_t endParagraphID,
                                                                    int64_t endOffset, const std::string& note,
                                                                    int64_t privacy) {
  Ref<LXAnnotation> result;
  batch([&] {
    Ref<LXLocalAnnotationManagerDataSource> source = dataSource();
    Input input = localInput(packageID, startParagraphID, startOffset, endParagraphID, endOffset, source.get());
    input.note = note;
    // Besides labelling the row, this keeps save from merging it: notes may overlap freely.
    input.type = LXAnnotationTypeAnnotation;
    input.privacy = privacy;
    bool failed = false;
    result = save(input, source.get(), &failed);
    if (failed) result = nullptr;
  });
  return result;
}

bool LXLocalAnnotationManager::updateNote(const std::string& note, const Ref<LXAnnotation>& annotation) {
  bool ok = false;
  batch([&] {
    Date now = Date::now();
    annotation->setNote(note);
    // Puts the row among those fetchUnsyncedAnnotations returns.
    annotation->setSynced(false);
    annotation->setUpdateTime(now);
    annotation->setNoteUpdateTime(now);
    DBResult result = database_.save(annotation);
    if (result == DBResultSucceeded) justUpdated_ = true;
    // Finding nothing to change counts as success, but does not raise justUpdated_.
    ok = result == DBResultSucceeded || result == DBResultNoChanges;
    // The object goes back to the note the file holds; the text stays with the sheet.
    if (!ok && annotation->isStored()) database_.reload(annotation);
  });
  return ok;
}

bool LXLocalAnnotationManager::togglePrivacyOfAnnotation(const Ref<LXAnnotation>& annotation) {
  bool ok = false;
  batch([&] {
    // Privacy 1 becomes 0 and every other value becomes 1. The note's own update time is left
    // alone, since its text did not change.
    annotation->setPrivacy(annotation->privacy() == 1 ? 0 : 1);
    annotation->setSynced(false);
    annotation->setUpdateTime(Date::now());
    DBResult result = database_.save(annotation);
    if (result == DBResultSucceeded) justUpdated_ = true;
    ok = result == DBResultSucceeded || result == DBResultNoChanges;
  });
  return ok;
}

void LXLocalAnnotationManager::deleteAnnotationWithUUID(const std::string& UUID) {
  batch([&] {
    // Keys made here come from NSUUID in upper case, so the lookup uses the same form.
    Ref<LXAnnotation> row = database_.find<LXAnnotation>(Value(lx_uppercaseUUID(UUID)));
    if (!row) return;
    DBResult result;
    // The first call marks the row. Once that deletion is uploaded and the row is synced, a second
    // call removes it from the table.
    if (row->isDeleted() && row->isSynced()) {
      result = database_.remove(row);
    } else {
      row->setDeleted(true);
      row->setSynced(false);
      row->setUpdateTime(Date::now());
      result = database_.save(row);
    }
    if (result == DBResultSucceeded) justUpdated_ = true;
  });
}

void LXLocalAnnotationManager::deleteAnnotationWithUUIDSet(const std::vector<std::string>& UUIDs, bool synced) {
  // Without this return the reload below would take the empty list as the whole works.
  if (UUIDs.empty()) return;
  batch([&] {
    if (synced) {
      lx_executeForEachRun(database_, "DELETE FROM LXAnnotation WHERE UUID IN (%@)", {}, lx_stringValues(UUIDs), {});
    } else {
      // The last condition skips rows already deleted: they keep their update time, and a deletion
      // the server already has is not sent again.
      lx_executeForEachRun(database_,
                           "UPDATE LXAnnotation SET deleted = ?, synced = ?, updateTime = ? WHERE UUID IN (%@) AND "
                           "deleted = ?",
                           {Value(true), Value(false), Value(Date::now())}, lx_stringValues(UUIDs), {Value(false)});
    }
    reloadLiveAnnotations(UUIDs);
    justUpdated_ = true;
  });
}

bool LXLocalAnnotationManager::deleteUnderlineWithPackageID(int64_t packageID, int64_t startParagraphID,
                                                            int64_t startOffset, int64_t endParagraphID,
                                                            int64_t endOffset) {
  // No source, or no underline in the passage, counts as success, since there is nothing to
  // remove.
  bool deleted = true;
  batch([&] {
    Ref<LXLocalAnnotationManagerDataSource> source = dataSource();
    if (!source) return;
    // The stored rows are compared by index, so the passage's paragraph IDs are translated first;
    // its offsets are used as they are.
    LXLocalSearchRange passage{source->indexWithPackageID(packageID),
                               source->indexWithParagraphID(startParagraphID, packageID), startOffset,
                               source->indexWithParagraphID(endParagraphID, packageID), endOffset};
    Annotations found = touching(passage, LXAnnotationTypeUnderline, source->currentUserID());
    if (found.empty()) return;
    auto [first, last] = outerUnderlines(found);
    // The old underlines and the pieces left of them stand or fall together.
    bool committed = database_.inTransaction([&, first = first, last = last] {
      if (!markDeletedForUpload(found)) return false;
      bool failed = false;
      int64_t paragraph = 0, offset = 0;
      // A piece is left in front when the first underline starts strictly before the passage; one
      // that starts exactly with it leaves none. If 5-10 is cut from 0-20 and the neighbouring
      // locations are 4 and 11, the pieces 0-4 and 11-20 are saved. They lie too far apart for the
      // widened merge search to join them again.
      bool before = first->paragraphIndexOfStartPoint() < passage.startParagraphIndex ||
                    (first->paragraphIndexOfStartPoint() == passage.startParagraphIndex &&
                     first->paragraphOffsetOfStartPoint() < passage.startParagraphOffset);
      if (before && source->prevLocation(passage.packageIndex, startParagraphID, startOffset, &paragraph, &offset)) {
        save(localInput(packageID, first->paragraphIDOfStartPoint(), first->paragraphOffsetOfStartPoint(), paragraph,
                        offset, source.get()),
             source.get(), &failed);
      }
      bool after = last->paragraphIndexOfEndPoint() > passage.endParagraphIndex ||
                   (last->paragraphIndexOfEndPoint() == passage.endParagraphIndex &&
                    last->paragraphOffsetOfEndPoint() > passage.endParagraphOffset);
      // Skipped once the first piece has failed, since everything will be rolled back anyway.
      if (!failed && after &&
          source->nextLocation(passage.packageIndex, endParagraphID, endOffset, &paragraph, &offset)) {
        save(localInput(first->packageID(), paragraph, offset, last->paragraphIDOfEndPoint(),
                        last->paragraphOffsetOfEndPoint(), source.get()),
             source.get(), &failed);
      }
      return !failed;
    });
    if (!committed) {
      deleted = false;
      // Marking and saving raised the flag inside the transaction, but none of those changes
      // remain.
      justUpdated_ = false;
      reloadLiveAnnotations({});
    }
  });
  return deleted;
}

// Runs on the queue without batch, so it posts no update notification: the sync state alone
// changes.
void LXLocalAnnotationManager::markSyncedWithUUIDs(const std::vector<std::string>& UUIDs) {
  if (!isCurrent()) return;
  if (UUIDs.empty()) return;
  // On the store's queue: the live rows it re-reads are the ones edits write there.
  queue_->sync([&] {
    lx_executeForEachRun(database_, "UPDATE LXAnnotation SET synced = ? WHERE UUID IN (%@)", {Value(true)},
                         lx_stringValues(UUIDs), {});
    reloadLiveAnnotations(UUIDs);
  });
}

void LXLocalAnnotationManager::applyUploadOutcome(const std::vector<LXNoteVersion>& accepted,
                                                  const std::vector<LXNoteVersion>& gone) {
  if (accepted.empty() && gone.empty()) return;
  batch([&] {
    reloadLiveAnnotations(writeUploadOutcome("LXAnnotation", accepted, gone));
    // Accepted rows merely change their sync state, while gone rows disappear from what is shown,
    // so just these count as an update.
    if (!gone.empty()) justUpdated_ = true;
  });
}

void LXLocalAnnotationManager::setServerIDOfAnnotation(const std::string& UUID, uint64_t annotationID) {
  if (!isCurrent()) return;
  queue_->sync([&] {
    // Written as two columns and not by saving an object, so the note, its times and the sync
    // state are not touched.
    database_.executeUpdate("UPDATE LXAnnotation SET annotationID = ?, pendingSocialSharingItems = ? WHERE UUID = ?",
                            {Value(annotationID), Value(static_cast<uint64_t>(0)), Value(UUID)});
    reloadLiveAnnotations({UUID});
  });
}

// The list must be complete: synced rows missing from it are deleted, so an empty list removes
// every synced row of the works. All of it runs in one transaction.
void LXLocalAnnotationManager::refreshAnnotationsWithJSONObjectArray(const Value::Array& objects) {
  batch([&] {
    Ref<LXLocalAnnotationManagerDataSource> source = dataSource();
    std::unordered_set<std::string> seen;
    database_.inTransaction([&] {
      for (const Value& json : objects) {
        std::optional<LXServerAnnotation> server = LXServerAnnotation::fromJSON(json);
        // Entries that cannot be read or are deleted on the server do not enter the seen set, so a
        // synced row stored for them is removed further down.
        if (!server || server->isDeleted) continue;
        Input input;
        input.UUID = server->UUID;
        input.packageID = server->packageID;
        input.startParagraphID = server->paragraphIDOfStartPoint;
        input.startOffset = server->paragraphOffsetOfStartPoint;
        input.endParagraphID = server->paragraphIDOfEndPoint;
        input.endOffset = server->paragraphOffsetOfEndPoint;
        input.note = server->note;
        input.type = server->type;
        input.privacy = server->privacy;
        input.annotationID = server->annotationID;
        input.userID = server->userID;
        Date now = Date::now();
        input.createTime = server->createTime.value_or(now);
        input.updateTime = server->updateTime.value_or(now);
        input.noteUpdateTime = server->noteUpdateTime;
        // Applied to new rows and to rows without pending edits; save keeps the sync state of a
        // row that was edited here.
        input.synced = true;
        input.fromServer = true;
        bool failed = false;
        save(input, source.get(), &failed);
        if (failed) HVKLogger::sharedLogger()->logWithLevel(3, "Fail to save annotation %s", json.description().c_str());
        // Added even after a failed save, so that the row stored earlier is not taken for one the
        // server dropped.
        seen.insert(server->UUID);
      }
      std::vector<std::string> gone;
      // Unsynced rows are left out, because the server may not know of them yet. If the server
      // sends A and B while A and C are stored as synced and D as unsynced, C goes and D stays.
      // Underlines merged in the loop above are unsynced by now and stay as well.
      for (const auto& row : database_.query("SELECT UUID FROM LXAnnotation WHERE worksID = ? AND synced = ?",
                                             {Value(worksID_), Value(true)})) {
        const std::string& uuid = row.at("UUID").string();
        if (!seen.count(uuid)) gone.push_back(uuid);
      }
      if (!gone.empty()) {
        lx_executeForEachRun(database_, "DELETE FROM LXAnnotation WHERE UUID IN (%@)", {}, lx_stringValues(gone), {});
        reloadLiveAnnotations(gone);
        justUpdated_ = true;
      }
      return true;
    });
  });
}

// --- Queries ---------------------------------------------------------------------------

std::optional<LXLocalAnnotationManager::Annotations> LXLocalAnnotationManager::annotationsWithSearchRange(
    const LXLocalSearchRange& range, int64_t type) {
  if (!isCurrent()) return std::nullopt;
  Annotations found;
  queue_->sync([&] {
    // Runs before the search, which compares stored indices that may still belong to an older
    // version.
    bootstrapIfNeeded();
    found = touching(range, type, currentUser());
  });
  if (found.empty()) return std::nullopt;
  return found;
}

LXLocalAnnotationManager::Annotations LXLocalAnnotationManager::annotationsWithType(int64_t type, uint64_t offset,
                                                                                    uint64_t limit) {
  if (!isCurrent()) return {};
  Annotations page;
  queue_->sync([&] {
    bootstrapIfNeeded();
    Ref<LXLocalAnnotationManagerDataSource> source = dataSource();
    // Limit and offset are cut to INT64_MAX, as a larger unsigned value such as UINT64_MAX does
    // not fit a signed 64-bit integer.
    page = database_.where<LXAnnotation>(
        kPageClause,
        {Value(worksID_), Value(type), Value(source ? source->currentUserID() : 0),
         Value(std::min<uint64_t>(limit, INT64_MAX)), Value(std::min<uint64_t>(offset, INT64_MAX))});
    if (!source) return;
    for (const auto& row : page) {
      float progress = 0;
      std::string content, imageKey;
      // A row without data from the source stays in the page, with its excerpt fields untouched.
      // The fields filled below are set on the objects and not saved here.
      if (!source->getAnnotationData(row->packageID(), row->paragraphIDOfStartPoint(),
                                     row->paragraphOffsetOfStartPoint(), row->paragraphIDOfEndPoint(),
                                     row->paragraphOffsetOfEndPoint(), &progress, &content, &imageKey)) {
        continue;
      }
      row->setProgress(progress);
      row->setContent(std::move(content));
      row->setImageKey(std::move(imageKey));
    }
  });
  return page;
}

// Positions play no part in this query, so it needs no bootstrap, and rows without a location are
// returned as well.
LXLocalAnnotationManager::Annotations LXLocalAnnotationManager::fetchUnsyncedAnnotations() {
  if (!isCurrent()) return {};
  Annotations rows;
  queue_->sync(
      [&] { rows = database_.where<LXAnnotation>("worksID = ? AND synced = ?", {Value(worksID_), Value(false)}); });
  return rows;
}
