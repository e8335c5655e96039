#include "data/LXSyncStats.h"

const DBTable& LXBookmarkSyncStats::table() {
  using S = LXBookmarkSyncStats;
  static const DBTable* table = makeDBTable<S>("LXBookmarkSyncStats",
                                               {dbColumn("worksID", &S::worksID_), dbColumn("syncTime", &S::syncTime_),
                                                dbColumn("refreshTime", &S::refreshTime_)});
  return *table;
}

const DBTable& LXAnnotationSyncStats::table() {
  using S = LXAnnotationSyncStats;
  static const DBTable* table = makeDBTable<S>("LXAnnotationSyncStats",
                                               {dbColumn("worksID", &S::worksID_), dbColumn("syncTime", &S::syncTime_),
                                                dbColumn("refreshTime", &S::refreshTime_)});
  return *table;
}

const DBTable& LXProgressSyncStats::table() {
  using S = LXProgressSyncStats;
  static const DBTable* table =
      makeDBTable<S>("LXProgressSyncStats", {dbColumn("worksID", &S::worksID_), dbColumn("syncTime", &S::syncTime_)});
  return *table;
}
