#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "data/LXBookmark.h"
#include "data/LXLocalNoteStore.h"
#include "data/LXWorksContextProvider.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/sqlite/DBDatabase.h"

// Posted at the end of a batch that changed bookmarks, on the store's queue, with
// the store as object and the works id under LXLocalBookmarkWorksIDUserInfoKey.
inline constexpr const char* LXLocalBookmarkManagerUpdatedNotification = "LXLocalBookmarkManagerUpdatedNotification";
inline constexpr const char* LXLocalBookmarkWorksIDUserInfoKey = "LXLocalBookmarkWorksIDUserInfoKey";

// A stretch of one package by derived indexes, as the reader makes it from a page.
struct LXLocalSearchRange {
  int64_t packageIndex = -1;
  int64_t startParagraphIndex = -1;
  int64_t startParagraphOffset = 0;
  int64_t endParagraphIndex = -1;
  int64_t endParagraphOffset = 0;
};

// The bookmarks of one works: one shared store per works while someone holds
// it. Operations that touch several rows run on the store's serial queue, each
// as a batch that posts LXLocalBookmarkManagerUpdatedNotification when it
// changed something. Locations are derived through a registered data source
// (the works context), held weakly.
class LXLocalBookmarkManager : public LXLocalNoteStore<LXLocalBookmarkManagerDataSource> {
 public:
  using Bookmarks = std::vector<Ref<LXBookmark>>;

  // The live store of the works, or a new one.
  static Ref<LXLocalBookmarkManager> managerWithWorksID(uint64_t worksID, DBDatabase& database = DBDatabase::shared());
  // Forgets every store; stores held elsewhere live on but are no longer handed out.
  static void flushCachedManagers();
  // Works that have bookmark rows not yet synced, deletions included.
  static std::vector<uint64_t> worksIDWithUnmergedChangesets(DBDatabase& database = DBDatabase::shared());

  LXLocalBookmarkManager(uint64_t worksID, DBDatabase& database);

  // One page of the usable bookmarks in reading order, their excerpts filled.
  Bookmarks bookmarksWithOffset(uint64_t offset, uint64_t limit);
  // Every unsynced row of the works, deleted ones included.
  Bookmarks fetchUnsyncedBookmarks();
  // The oldest row at exactly that position, deleted or not; on the caller's thread.
  Ref<LXBookmark> fetchBookmarkWithPackageID(int64_t packageID, int64_t paragraphID, int64_t paragraphOffset);
  // The bookmark at that position, made or revived; nullptr when the save
  // failed (a revived row's object reads its deleted row again).
  Ref<LXBookmark> createBookmarkWithPackageID(int64_t packageID, int64_t paragraphID, int64_t paragraphOffset);
  // Marks the bookmark at that position deleted, for upload.
  void deleteBookmarkWithPackageID(int64_t packageID, int64_t paragraphID, int64_t paragraphOffset);
  // Whether a bookmark that is not deleted lies inside the range.
  bool hasBookmarkWithSearchRange(const LXLocalSearchRange& range);
  // Marks every bookmark inside the range deleted, for upload; false when a
  // write failed (DBDatabase::lastWriteFault says why).
  bool deleteBookmarkWithSearchRange(const LXLocalSearchRange& range);
  // needSync: mark deleted for upload (rows already deleted keep their time);
  // otherwise remove the rows.
  void deleteBookmarkWithUUIDs(const std::vector<std::string>& UUIDs, bool needSync);
  void deleteBookmarkWithUUIDs(const std::vector<std::string>& UUIDs) { deleteBookmarkWithUUIDs(UUIDs, false); }
  // Sets synced on those rows; on the caller's thread, no notification.
  void markBookmarkSyncedWithUUIDs(const std::vector<std::string>& UUIDs);
  // What an upload learnt, applied only to rows not edited since it read them:
  // accepted rows become synced, gone rows (deletion known to the server, or
  // refused) are removed.
  void applyUploadOutcome(const std::vector<LXNoteVersion>& accepted, const std::vector<LXNoteVersion>& gone);
  // Merges the server's complete list of the works' bookmarks.
  void refreshBookmarkWithJSONObjectArray(const Value::Array& objects);

 private:
  // Runs `work` on the queue as one batch; posts when it changed something.
  void batch(const std::function<void()>& work);
  static Ref<DispatchQueue> makeQueue(const void* store);
  void bootstrapIfNeeded();
  void fixPackageIndexes(LXLocalBookmarkManagerDataSource* source);
  void updateOutdatedBookmarks(LXLocalBookmarkManagerDataSource* source);
  // Sets the location derived from the works on the object; true when that changed it.
  static bool locate(LXBookmark& bookmark, LXLocalBookmarkManagerDataSource* source);
  // Derives the location and saves it; a location that cannot be saved is left unknown.
  void deriveLocation(const Ref<LXBookmark>& bookmark, LXLocalBookmarkManagerDataSource* source);
  // False when a write failed.
  bool deleteUUIDs(const std::vector<std::string>& UUIDs, bool needSync);
  // Reads this works' live row objects again: those of the UUIDs, or all when none are given.
  void reloadLiveBookmarks(const std::vector<std::string>& UUIDs);
  std::vector<std::string> UUIDsInRange(const LXLocalSearchRange& range, bool includeDeleted);

};

// Runs `statement` (holding "%@" where the list goes) once per run of at most
// 500 values, each run as "?, ?, …", with `before` bound ahead of the run and
// `after` behind it. False when any run failed.
bool lx_executeForEachRun(DBDatabase& database, const std::string& statement, const Value::Array& before,
                          const Value::Array& values, const Value::Array& after);
