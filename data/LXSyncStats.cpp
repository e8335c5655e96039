/*
 * Builds the column mapping of each sync stats table on the first call of its table() and returns
 * that same object afterwards; function-local statics make the first call thread-safe.
 */
#include "data/LXSyncStats.h"

const DBTable& LXBookmarkSyncStats::table() {
  static const DBTable* table = makeTable<LXBookmarkSyncStats>("LXBookmarkSyncStats");
  return *table;
}

const DBTable& LXAnnotationSyncStats::table() {
  static const DBTable* table = makeTable<LXAnnotationSyncStats>("LXAnnotationSyncStats");
  return *table;
}

const DBTable& LXProgressSyncStats::table() {
  using S = LXProgressSyncStats;
  static const DBTable* table =
      makeDBTable<S>("LXProgressSyncStats", {dbColumn("worksID", &S::worksID_), dbColumn("syncTime", &S::syncTime_)});
  return *table;
}
