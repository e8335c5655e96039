#pragma once

#include <optional>

#include "platform/sqlite/DBModel.h"

// Per-works sync bookkeeping of bookmarks and annotations: up to when the
// works' rows of that kind are in step with the server, and when they were last
// fetched in full. The two kinds share their columns, not their table.
class LXNoteSyncStats : public DBModel {
 public:
  uint64_t worksID() const { return worksID_; }
  const std::optional<Date>& syncTime() const { return syncTime_; }
  void setSyncTime(std::optional<Date> value) { syncTime_ = value; }
  const std::optional<Date>& refreshTime() const { return refreshTime_; }
  void setRefreshTime(std::optional<Date> value) { refreshTime_ = value; }

 protected:
  template <class S>
  static DBTable* makeTable(const char* name) {
    return makeDBTable<S>(name, {dbColumn("worksID", &LXNoteSyncStats::worksID_),
                                 dbColumn("syncTime", &LXNoteSyncStats::syncTime_),
                                 dbColumn("refreshTime", &LXNoteSyncStats::refreshTime_)});
  }

 private:
  uint64_t worksID_ = 0;
  std::optional<Date> syncTime_;
  std::optional<Date> refreshTime_;
};

class LXBookmarkSyncStats : public LXNoteSyncStats {
 public:
  static const DBTable& table();
  const DBTable& dbTable() const override { return table(); }
};

class LXAnnotationSyncStats : public LXNoteSyncStats {
 public:
  static const DBTable& table();
  const DBTable& dbTable() const override { return table(); }
};

// Positions are never fetched in full, so there is no refresh time.
class LXProgressSyncStats : public DBModel {
 public:
  static const DBTable& table();
  const DBTable& dbTable() const override { return table(); }
  uint64_t worksID() const { return worksID_; }
  const std::optional<Date>& syncTime() const { return syncTime_; }
  void setSyncTime(std::optional<Date> value) { syncTime_ = value; }

 private:
  uint64_t worksID_ = 0;
  std::optional<Date> syncTime_;
};
