/*
 * Keeps the bookmarks of one works as rows of the LXBookmark table, addressed by package,
 * paragraph and offset, and derives from the works' data source the indexes by which they are
 * paged and searched. Edits, range deletions, upload outcomes and the server merge run as batches
 * on the store's serial queue; a step sets justUpdated_ to have one notification posted when its
 * batch ends. Bulk SQL writes go past the live row objects, so a reload of those objects follows
 * them. A data source has to be registered before the first page or range call, because that call
 * uses up the store's one bootstrap.
 */
#include "data/LXLocalBookmarkManager.h"

#include <cstdio>
#include <set>
#include <tuple>
#include <unordered_map>
#include <unordered_set>

#include "data/LXSharedStores.h"
#include "foundation/HVKLogger.h"
#include "foundation/LXCreateDispatchQueue.h"
#include "foundation/ZKHandoffLock.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUUID.h"

namespace {

LXSharedStores<LXLocalBookmarkManager>& bookmarkManagers() {
  // Allocated once and never deleted, so the stores can still be reached while other static
  // objects are being destroyed at exit.
  static auto* stores = new LXSharedStores<LXLocalBookmarkManager>();
  return *stores;
}

// Binds four values in this order: works, package, paragraph, offset.
const char* kAtPosition = "worksID = ? AND packageID = ? AND paragraphID = ? AND paragraphOffset = ?";

// Inside a range: in its package, between its paragraphs, and at or after the
// start offset in the first paragraph, at or before the end offset in the last.
const char* kInRange =
    "((paragraphIndex BETWEEN ? AND ?) AND (paragraphIndex > ? OR paragraphOffset >= ?) AND "
    "(paragraphIndex < ? OR paragraphOffset <= ?))";

// Where the rows of one works lie, read with one query and kept as a merge
// renames, adds and moves rows, so that each listed bookmark finds the row at
// its position without a query of its own. A position holds one row at most.
// Also the rows the server had (synced) when the merge began.
class RowPositions {
 public:
  using Position = std::tuple<int64_t, int64_t, int64_t>;  // package, paragraph, offset

  // Should the table hold two rows at one position, the one read later keeps it: place() drops the
  // earlier from both maps, though a synced one stays in synced_.
  RowPositions(DBDatabase& database, uint64_t worksID) {
    for (const auto& row : database.query(
             "SELECT UUID, packageID, paragraphID, paragraphOffset, synced FROM LXBookmark WHERE worksID = ?",
             {Value(worksID)})) {
      const std::string& UUID = row.at("UUID").string();
      place(UUID, {row.at("packageID").asInt64(), row.at("paragraphID").asInt64(), row.at("paragraphOffset").asInt64()});
      if (row.at("synced").asInt64() != 0) synced_.insert(UUID);
    }
  }
  // The UUID of the row at the position, or nullptr.
  const std::string* at(const Position& position) const {
    auto found = UUIDAt_.find(position);
    return found == UUIDAt_.end() ? nullptr : found->second;
  }
  // The row of that UUID lies at the position now (and no longer where it was).
  void place(const std::string& UUID, const Position& position) {
    // The two maps mirror each other: each entry of UUIDAt_ points to the key of the positionOf_
    // entry that names the same position. The old position is therefore released before the new
    // one is claimed.
    auto [entry, added] = positionOf_.try_emplace(UUID, position);
    if (!added) {
      if (entry->second == position) return;
      UUIDAt_.erase(entry->second);
      entry->second = position;
    }
    auto [at, free] = UUIDAt_.try_emplace(position, &entry->first);
    // The position was held by another UUID, which loses its entry. With A at (7, 3, 12), placing
    // B there adds B, finds the slot taken, erases A and points the slot to B. A rename in the
    // merge relies on this to drop the old UUID.
    if (!free) {
      positionOf_.erase(positionOf_.find(*at->second));
      at->second = &entry->first;
    }
  }
  void forget(const std::string& UUID) {
    auto entry = positionOf_.find(UUID);
    if (entry == positionOf_.end()) return;
    // Goes first, because the position to erase is read from the entry that the next line
    // destroys.
    UUIDAt_.erase(entry->second);
    positionOf_.erase(entry);
  }
  // Of the rows synced when the merge began, those not listed yet: a listed
  // (or renamed) row is struck off, and what is left at the end the server no
  // longer has.
  void strikeOff(const std::string& UUID) {
    if (!synced_.empty()) synced_.erase(UUID);
  }
  std::vector<std::string> unlisted() const { return {synced_.begin(), synced_.end()}; }

 private:
  struct PositionHash {
    size_t operator()(const Position& position) const {
      auto [package, paragraph, offset] = position;
      size_t hash = std::hash<int64_t>()(package);
      // The running hash is multiplied before each part is added, so swapping paragraph and offset
      // generally gives another hash. The arithmetic is unsigned and may wrap.
      for (int64_t part : {paragraph, offset}) hash = hash * 0x9E3779B97F4A7C15ULL + std::hash<int64_t>()(part);
      return hash;
    }
  };
  // Each UUID once, as the key of positionOf_, whose nodes never move.
  std::unordered_map<std::string, Position> positionOf_;
  // Points into the keys of positionOf_, so an entry here has to be erased or repointed whenever
  // its node there goes.
  std::unordered_map<Position, const std::string*, PositionHash> UUIDAt_;
  std::unordered_set<std::string> synced_;
};

// The six values in the order of the placeholders of kInRange. A range from paragraph 3 offset 10
// to paragraph 5 offset 4 binds 3, 5, 3, 10, 5, 4: a row at 3/9 fails the start test, 4/0 passes
// on its paragraph alone, and 5/5 fails the end test.
Value::Array rangeArguments(const LXLocalSearchRange& range) {
  return {Value(range.startParagraphIndex), Value(range.endParagraphIndex), Value(range.startParagraphIndex),
          Value(range.startParagraphOffset),  Value(range.endParagraphIndex), Value(range.endParagraphOffset)};
}

}  // namespace

bool lx_executeForEachRun(DBDatabase& database, const std::string& statement, const Value::Array& before,
                          const Value::Array& values, const Value::Array& after) {
  // Runs stay well below SQLite's limit on bound parameters.
  constexpr size_t kRun = 500;
  // Found once, since every run starts again from a fresh copy of the statement. Only the first
  // marker is replaced; a statement without one runs nothing and returns false.
  size_t marker = statement.find("%@");
  if (marker == std::string::npos) return false;
  bool ok = true;
  // 1200 values make runs of 500, 500 and 200. An empty list makes no run and returns true.
  for (size_t start = 0; start < values.size(); start += kRun) {
    size_t count = std::min(kRun, values.size() - start);
    std::string sql = statement;
    sql.replace(marker, 2, sqlitePlaceholders(count));
    Value::Array arguments = before;
    arguments.insert(arguments.end(), values.begin() + static_cast<ptrdiff_t>(start),
                     values.begin() + static_cast<ptrdiff_t>(start + count));
    arguments.insert(arguments.end(), after.begin(), after.end());
    // The update stands left of the && so that it still runs after an earlier run failed. Runs
    // that succeeded are not undone here; a caller that needs all or nothing has to open a
    // transaction.
    ok = database.executeUpdate(sql, arguments) && ok;
  }
  return ok;
}

// --- Class level -----------------------------------------------------------------

Ref<LXLocalBookmarkManager> LXLocalBookmarkManager::managerWithWorksID(uint64_t worksID, DBDatabase& database) {
  return bookmarkManagers().storeWithWorksID(worksID, database);
}

void LXLocalBookmarkManager::flushCachedManagers() { bookmarkManagers().flush(); }

std::vector<uint64_t> LXLocalBookmarkManager::worksIDWithUnmergedChangesets(DBDatabase& database) {
  std::vector<uint64_t> ids;
  for (const auto& row : database.query("SELECT DISTINCT worksID FROM LXBookmark WHERE synced = ?", {Value(false)})) {
    ids.push_back(static_cast<uint64_t>(row.at("worksID").asInt64()));
  }
  return ids;
}

// --- Store ------------------------------------------------------------------------

Ref<DispatchQueue> LXLocalBookmarkManager::makeQueue(const void* store) {
  char name[64];
  std::snprintf(name, sizeof name, "bookmark_manager.%p", store);
  return LXCreateDispatchQueue("com.halvik.read", name, LXDispatchQueueAttributeSerial, LXDispatchQueueAttributeEnd);
}

// The queue is made before the base class is constructed, so makeQueue may use the pointer only as
// an address for the name and must not touch the store through it.
LXLocalBookmarkManager::LXLocalBookmarkManager(uint64_t worksID, DBDatabase& database)
    : LXLocalNoteStore(worksID, database, makeQueue(this)) {}

// The base clears justUpdated_, skips the work if the store is no longer current, and announces
// only if the work set the flag. Callers therefore give their results a starting value that also
// serves when the work never ran, as the null bookmark in createBookmarkWithPackageID does.
void LXLocalBookmarkManager::batch(const std::function<void()>& work) {
  LXLocalNoteStore::batch(work, [this] {
    // Posted synchronously, still on the store's queue.
    NSNotificationCenter::defaultCenter()->postNotification(
        NSNotification::create(LXLocalBookmarkManagerUpdatedNotification, selfAs<NSObject>(),
                               Value::dictionary({{LXLocalBookmarkWorksIDUserInfoKey, worksID_}})));
  });
}

void LXLocalBookmarkManager::reloadLiveBookmarks(const std::vector<std::string>& UUIDs) {
  // Only this works' objects, named rows found by key: other stores may be
  // changing theirs right now.
  if (!UUIDs.empty()) return database_.rowsChangedOutside(LXBookmark::table(), lx_stringValues(UUIDs));
  // An empty list means every live row of this works, not none. Callers whose list may come out
  // empty return before they get here, as deleteUUIDs does.
  database_.tableChangedOutside(LXBookmark::table(), [&](const DBModel& row) {
    return static_cast<const LXBookmark&>(row).worksID() == worksID_;
  });
}

// Call on the queue only: bootstrapped_ has no lock of its own. Package indexes are put right
// first, with one statement per package, so that the row-by-row pass after it is left with rows
// whose etag or paragraph index is out of date.
void LXLocalBookmarkManager::bootstrapIfNeeded() {
  if (bootstrapped_) return;
  bootstrapped_ = true;
  Ref<LXLocalBookmarkManagerDataSource> source = dataSource();
  if (!source) return;
  fixPackageIndexes(source.get());
  updateOutdatedBookmarks(source.get());
}

void LXLocalBookmarkManager::fixPackageIndexes(LXLocalBookmarkManagerDataSource* source) {
  std::set<int64_t> stored;
  for (const auto& row : database_.query("SELECT DISTINCT packageID FROM LXBookmark WHERE worksID = ?", {Value(worksID_)})) {
    stored.insert(row.at("packageID").asInt64());
  }
  if (stored.empty()) return;
  for (int64_t packageID : source->arrayOfPackageIDs()) {
    // The erase tests and strikes off in one step. With rows in packages 4, 7 and 9 and a source
    // listing 4, 5 and 9, package 5 is skipped and 7 is left over as gone. A package listed twice
    // is handled once.
    if (!stored.erase(packageID)) continue;
    int64_t index = source->indexWithPackageID(packageID);
    // The last condition leaves rows that already have the right index unwritten.
    database_.executeUpdate(
        "UPDATE LXBookmark SET packageIndex = ? WHERE worksID = ? AND packageID = ? AND packageIndex <> ?",
        {Value(index), Value(worksID_), Value(packageID), Value(index)});
  }
  if (!stored.empty()) {
    // Rows of packages the works no longer lists are kept but lose their location, which hides
    // them from pages. Their packageID stays, so a later bootstrap that finds the package again
    // can locate them.
    Value::Array gone;
    for (int64_t packageID : stored) gone.emplace_back(packageID);
    lx_executeForEachRun(database_,
                         "UPDATE LXBookmark SET packageIndex = -1, paragraphIndex = -1 WHERE worksID = ? AND "
                         "packageID IN (%@)",
                         {Value(worksID_)}, gone, {});
  }
  // Live row objects must see the new indexes too.
  reloadLiveBookmarks({});
}

void LXLocalBookmarkManager::updateOutdatedBookmarks(LXLocalBookmarkManagerDataSource* source) {
  for (int64_t packageID : source->arrayOfPackageIDs()) {
    std::optional<std::string> etag = source->etagWithPackageID(packageID);
    // Without an etag there is no version to compare the rows with, and locate would refuse them
    // anyway.
    if (!etag) continue;
    // The null test is spelled out because in SQL a comparison with NULL is not true, so "etag <>
    // ?" alone would pass over rows that were never located. Deleted rows need no location and are
    // left out.
    auto outdated = database_.where<LXBookmark>(
        "worksID = ? AND deleted = ? AND packageID = ? AND (etag IS NULL OR etag <> ? OR packageIndex < 0 OR "
        "paragraphIndex < 0)",
        {Value(worksID_), Value(false), Value(packageID), Value(*etag)});
    for (const auto& bookmark : outdated) deriveLocation(bookmark, source);
  }
}

// Works on the object alone and leaves saving to the caller, which lets the merge put the location
// into the insert of a new row. A missing source or an unknown package returns false and changes
// nothing.
bool LXLocalBookmarkManager::locate(LXBookmark& bookmark, LXLocalBookmarkManagerDataSource* source) {
  if (!source) return false;
  int64_t packageIndex = source->indexWithPackageID(bookmark.packageID());
  std::optional<std::string> etag = source->etagWithPackageID(bookmark.packageID());
  if (packageIndex < 0 || !etag) return false;
  // Up to date only if index, etag and paragraph all hold. A row at package index 2 with etag "a"
  // is looked up again once the source reports "b", even if the package is still at 2.
  if (bookmark.packageIndex() == packageIndex && bookmark.etag() == etag && bookmark.paragraphIndex() >= 0) return false;
  int64_t paragraphIndex = source->indexWithParagraphID(bookmark.paragraphID(), bookmark.packageID());
  bool usable = paragraphIndex >= 0;
  // Both indexes become -1 together when the paragraph is not found. The etag is still recorded,
  // but the negative paragraph index keeps the row from counting as up to date, so the next call
  // looks again.
  bookmark.setPackageIndex(usable ? packageIndex : -1);
  bookmark.setParagraphIndex(usable ? paragraphIndex : -1);
  bookmark.setEtag(std::move(etag));
  return true;
}

void LXLocalBookmarkManager::deriveLocation(const Ref<LXBookmark>& bookmark, LXLocalBookmarkManagerDataSource* source) {
  if (!locate(*bookmark, source)) return;
  DBResult result = database_.save(bookmark);
  // The object must not show a location the table does not hold. The cleared etag also makes the
  // next locate derive it anew. A save without changes needs no such step.
  if (result == DBResultFailed || result == DBResultRefused) {
    bookmark->setEtag(std::nullopt);
    bookmark->setPackageIndex(-1);
    bookmark->setParagraphIndex(-1);
  }
}

LXLocalBookmarkManager::Bookmarks LXLocalBookmarkManager::bookmarksWithOffset(uint64_t offset, uint64_t limit) {
  if (!isCurrent()) return {};
  Bookmarks page;
  queue_->sync([&] {
    bootstrapIfNeeded();
    // Limit and offset are capped at the largest signed 64-bit integer, as SQLite has no larger
    // one and reads a negative LIMIT as no limit.
    page = database_.where<LXBookmark>(
        "worksID = ? AND deleted = ? AND packageIndex >= 0 AND paragraphIndex >= 0 ORDER BY packageIndex ASC, "
        "paragraphIndex ASC, paragraphOffset ASC LIMIT ? OFFSET ?",
        {Value(worksID_), Value(false), Value(std::min<uint64_t>(limit, INT64_MAX)),
         Value(std::min<uint64_t>(offset, INT64_MAX))});
    Ref<LXLocalBookmarkManagerDataSource> source = dataSource();
    // Without a source the page is still returned, with its excerpts not filled in.
    if (!source) return;
    for (const auto& bookmark : page) {
      float progress = 0;
      std::string content, imageKey;
      if (!source->getBookmarkData(bookmark->packageID(), bookmark->paragraphID(), bookmark->paragraphOffset(),
                                   &progress, &content, &imageKey)) {
        // The bookmark stays on the page with whatever excerpt its object already had. Excerpts
        // are set on the objects only and not saved here.
        continue;
      }
      bookmark->setProgress(progress);
      bookmark->setContent(std::move(content));
      bookmark->setImageKey(std::move(imageKey));
    }
  });
  return page;
}

LXLocalBookmarkManager::Bookmarks LXLocalBookmarkManager::fetchUnsyncedBookmarks() {
  if (!isCurrent()) return {};
  Bookmarks rows;
  queue_->sync([&] { rows = database_.where<LXBookmark>("worksID = ? AND synced = ?", {Value(worksID_), Value(false)}); });
  return rows;
}

// Does not enter the queue itself, so creating and deleting can call it from inside their batch.
Ref<LXBookmark> LXLocalBookmarkManager::fetchBookmarkWithPackageID(int64_t packageID, int64_t paragraphID,
                                                                   int64_t paragraphOffset) {
  if (!isCurrent()) return nullptr;
  return database_.first<LXBookmark>(std::string(kAtPosition) + " ORDER BY updateTime ASC",
                                     {Value(worksID_), Value(packageID), Value(paragraphID), Value(paragraphOffset)});
}

Ref<LXBookmark> LXLocalBookmarkManager::createBookmarkWithPackageID(int64_t packageID, int64_t paragraphID,
                                                                    int64_t paragraphOffset) {
  Ref<LXBookmark> bookmark;
  batch([&] {
    bookmark = fetchBookmarkWithPackageID(packageID, paragraphID, paragraphOffset);
    if (bookmark) {
      // Only a revived bookmark becomes unsynced here. One that was already live keeps its synced
      // flag and merely gets a new update time and location.
      if (bookmark->isDeleted()) {
        bookmark->setDeleted(false);
        bookmark->setSynced(false);
      }
    } else {
      bookmark = database_.findOrCreate<LXBookmark>(Value(NSUUID().UUIDString()));
      bookmark->setWorksID(worksID_);
      bookmark->setPackageID(packageID);
      bookmark->setParagraphID(paragraphID);
      bookmark->setParagraphOffset(paragraphOffset);
      bookmark->setDeleted(false);
      bookmark->setSynced(false);
    }
    // A cleared etag never equals the source's, so deriveLocation below cannot take the shortcut
    // for rows that are up to date.
    bookmark->setEtag(std::nullopt);
    bookmark->setUpdateTime(Date::now());
    if (database_.save(bookmark) != DBResultSucceeded) {
      // A revived row goes back to what the file holds: deleted.
      if (bookmark->isStored()) database_.reload(bookmark);
      bookmark = nullptr;
      return;
    }
    // Comes after the save, so that a bookmark whose location cannot be derived or saved is stored
    // all the same. The temporary reference keeps the source alive until the call returns.
    deriveLocation(bookmark, dataSource().get());
    justUpdated_ = true;
  });
  return bookmark;
}

void LXLocalBookmarkManager::deleteBookmarkWithPackageID(int64_t packageID, int64_t paragraphID,
                                                         int64_t paragraphOffset) {
  batch([&] {
    Ref<LXBookmark> bookmark = fetchBookmarkWithPackageID(packageID, paragraphID, paragraphOffset);
    if (!bookmark) {
      HVKLogger::sharedLogger()->logWithLevel(7, "delete a non-exist bookmark %llu-%lld-%lld-%lld",
                                              static_cast<unsigned long long>(worksID_),
                                              static_cast<long long>(packageID), static_cast<long long>(paragraphID),
                                              static_cast<long long>(paragraphOffset));
      return;
    }
    // A second deletion keeps the time of the first and posts nothing.
    if (bookmark->isDeleted()) return;
    // The row stays, marked deleted and unsynced, so that the deletion can be uploaded;
    // applyUploadOutcome removes it afterwards.
    bookmark->setDeleted(true);
    bookmark->setSynced(false);
    bookmark->setPackageIndex(-1);
    bookmark->setParagraphIndex(-1);
    bookmark->setUpdateTime(Date::now());
    database_.save(bookmark);
    justUpdated_ = true;
  });
}

std::vector<std::string> LXLocalBookmarkManager::UUIDsInRange(const LXLocalSearchRange& range, bool includeDeleted) {
  // Arguments are added in the order their placeholders join the SQL: works, package index, the
  // deleted flag if it is asked for, then the six of the range.
  Value::Array arguments = {Value(worksID_), Value(range.packageIndex)};
  std::string sql = "SELECT UUID FROM LXBookmark WHERE worksID = ? AND packageIndex = ? AND ";
  if (!includeDeleted) {
    sql += "deleted = ? AND ";
    arguments.emplace_back(false);
  }
  sql += kInRange;
  for (auto& argument : rangeArguments(range)) arguments.push_back(std::move(argument));
  std::vector<std::string> UUIDs;
  for (const auto& row : database_.query(sql, arguments)) UUIDs.push_back(row.at("UUID").string());
  return UUIDs;
}

bool LXLocalBookmarkManager::hasBookmarkWithSearchRange(const LXLocalSearchRange& range) {
  if (!isCurrent()) return false;
  bool found = false;
  queue_->sync([&] {
    // The range is given in derived indexes, so the stored ones have to be brought up to date
    // before they are compared with it.
    bootstrapIfNeeded();
    Value::Array arguments = {Value(worksID_), Value(range.packageIndex), Value(false)};
    for (auto& argument : rangeArguments(range)) arguments.push_back(std::move(argument));
    found = database_.count<LXBookmark>(std::string("worksID = ? AND packageIndex = ? AND deleted = ? AND ") + kInRange,
                                        arguments) > 0;
  });
  return found;
}

bool LXLocalBookmarkManager::deleteBookmarkWithSearchRange(const LXLocalSearchRange& range) {
  bool deleted = true;
  batch([&] {
    bootstrapIfNeeded();
    // Rows already deleted may be in the list; the statement in deleteUUIDs skips them by its own
    // condition on deleted.
    deleted = deleteUUIDs(UUIDsInRange(range, true), true);
  });
  return deleted;
}

bool LXLocalBookmarkManager::deleteUUIDs(const std::vector<std::string>& UUIDs, bool needSync) {
  // Has to return here, since an empty list would make the reload below read every live row of the
  // works.
  if (UUIDs.empty()) return true;
  bool deleted;
  if (needSync) {
    // The time is taken once, so all runs stamp the same one. It also shields the rows from an
    // upload still under way: writeUploadOutcome matches on the update time it read and so passes
    // over a row stamped anew.
    deleted = lx_executeForEachRun(
        database_, "UPDATE LXBookmark SET deleted = ?, synced = ?, updateTime = ? WHERE UUID IN (%@) AND deleted = ?",
        {Value(true), Value(false), Value(Date::now())}, lx_stringValues(UUIDs), {Value(false)});
  } else {
    deleted = lx_executeForEachRun(database_, "DELETE FROM LXBookmark WHERE UUID IN (%@)", {}, lx_stringValues(UUIDs), {});
  }
  // Done even when a run failed, because other runs may have changed their rows.
  reloadLiveBookmarks(UUIDs);
  justUpdated_ = true;
  return deleted;
}

void LXLocalBookmarkManager::deleteBookmarkWithUUIDs(const std::vector<std::string>& UUIDs, bool needSync) {
  if (UUIDs.empty()) return;
  batch([&] { deleteUUIDs(UUIDs, needSync); });
}

// Sets the flag whatever the rows' update time, unlike applyUploadOutcome. It runs outside a
// batch, so nothing is posted.
void LXLocalBookmarkManager::markBookmarkSyncedWithUUIDs(const std::vector<std::string>& UUIDs) {
  if (!isCurrent()) return;
  if (UUIDs.empty()) return;
  // On the store's queue: the live rows it re-reads are the ones edits write there.
  queue_->sync([&] {
    lx_executeForEachRun(database_, "UPDATE LXBookmark SET synced = ? WHERE UUID IN (%@)", {Value(true)},
                         lx_stringValues(UUIDs), {});
    reloadLiveBookmarks(UUIDs);
  });
}

void LXLocalBookmarkManager::applyUploadOutcome(const std::vector<LXNoteVersion>& accepted,
                                                const std::vector<LXNoteVersion>& gone) {
  if (accepted.empty() && gone.empty()) return;
  batch([&] {
    // At least one of the lists has entries, so the UUIDs returned are never empty and the reload
    // stays limited to them.
    reloadLiveBookmarks(writeUploadOutcome("LXBookmark", accepted, gone));
    // Acceptance only changes the synced flag, which is not announced; removed rows are.
    if (!gone.empty()) justUpdated_ = true;
  });
}

// Each listed bookmark ends in one of four ways: the row at its position already has its UUID,
// that row is renamed to it, a new row is inserted, or a row with that UUID is moved here from
// elsewhere. Rows that were synced at the start and are not listed are removed last.
void LXLocalBookmarkManager::refreshBookmarkWithJSONObjectArray(const Value::Array& objects) {
  batch([&] {
    Ref<LXLocalBookmarkManagerDataSource> source = dataSource();
    // One transaction for the whole list; each row still saves or fails alone.
    database_.inTransaction([&] {
      // Nothing else writes while the transaction holds the database, so the
      // positions read here stay right as long as the merge keeps them so.
      RowPositions positions(database_, worksID_);
      for (const Value& json : objects) {
        std::optional<LXServerBookmark> server = LXServerBookmark::fromJSON(json);
        if (!server) continue;
        // Struck off before anything below can fail, so that a listed row whose save goes wrong is
        // not removed at the end as unlisted.
        positions.strikeOff(server->UUID);
        const RowPositions::Position position{server->packageID, server->paragraphID, server->paragraphOffset};
        // A change of offset alone keeps the location, since the derived indexes depend on package
        // and paragraph only.
        auto placeHere = [&](LXBookmark& row) {
          // A row that moves to another paragraph is located anew there.
          if (row.packageID() != server->packageID || row.paragraphID() != server->paragraphID) {
            row.setPackageIndex(-1);
            row.setParagraphIndex(-1);
            row.setEtag(std::nullopt);
          }
          row.setWorksID(worksID_);
          row.setPackageID(server->packageID);
          row.setParagraphID(server->paragraphID);
          row.setParagraphOffset(server->paragraphOffset);
        };
        // A deletion the user made here and has not uploaded yet stays pending,
        // so that it still goes up; the row only takes the server's identity.
        auto takeServerState = [&](LXBookmark& row) {
          // Returning here leaves deleted, synced and the update time as they were, so
          // fetchUnsyncedBookmarks still finds the row.
          if (row.isDeleted() && !row.isSynced()) return;
          if (server->updateTime) row.setUpdateTime(*server->updateTime);
          row.setDeleted(false);
          row.setSynced(true);
        };
        Ref<LXBookmark> row;
        if (const std::string* UUID = positions.at(position)) row = database_.find<LXBookmark>(Value(*UUID));
        // The same place was bookmarked under two UUIDs, for instance here and on another device.
        // The row takes the server's UUID instead of a second row being added at the position.
        if (row && row->UUID() != server->UUID) {
          Ref<LXBookmark> renamed;
          if (database_.executeUpdate("UPDATE LXBookmark SET UUID = ? WHERE UUID = ?",
                                      {Value(server->UUID), Value(row->UUID())})) {
            positions.strikeOff(row->UUID());  // that UUID has no row now
            positions.place(server->UUID, position);
            database_.reload(row);  // its old key has no row now
            renamed = database_.find<LXBookmark>(Value(server->UUID));
          }
          if (!renamed) {
            HVKLogger::sharedLogger()->logWithLevel(3, "Fail to save bookmark %s", json.description().c_str());
            continue;
          }
          row = std::move(renamed);
        } else if (!row) {
          // Most listed bookmarks are new here: each is inserted with its
          // location in one write, its UUID looked up only when that fails.
          Ref<LXBookmark> fresh = DBDatabase::newRow<LXBookmark>(Value(server->UUID));
          placeHere(*fresh);
          takeServerState(*fresh);
          locate(*fresh, source.get());
          DBResult inserted = DBResultFailed;
          // Returns the existing row when the UUID is already taken, which is the case handled
          // below; no row at all means the insert failed for another reason.
          row = database_.insertOrFind(fresh, &inserted);
          if (inserted == DBResultSucceeded) {
            justUpdated_ = true;
            positions.place(server->UUID, position);
            continue;
          }
          if (!row) {
            HVKLogger::sharedLogger()->logWithLevel(3, "Fail to save bookmark %s", json.description().c_str());
            continue;
          }
          // The UUID has a row already (another works', or one elsewhere in
          // this works): that row moves here.
          placeHere(*row);
        }
        takeServerState(*row);
        DBResult result = database_.save(row);
        if (result == DBResultSucceeded) {
          justUpdated_ = true;
          if (row->worksID() == worksID_) {
            // Frees the position the row moved away from, so that a later entry of the list for
            // that position does not find this row there.
            positions.place(row->UUID(), {row->packageID(), row->paragraphID(), row->paragraphOffset()});
          } else {
            positions.forget(row->UUID());
          }
          deriveLocation(row, source.get());
        } else if (result != DBResultNoChanges) {
          HVKLogger::sharedLogger()->logWithLevel(3, "Fail to save bookmark %s", json.description().c_str());
        }
      }
      // Bookmarks made here and not yet uploaded were never in this set, so they survive the
      // merge. The rows are removed outright, as the server has nothing left to be told about
      // them.
      deleteUUIDs(positions.unlisted(), false);
      return true;
    });
  });
}
