#pragma once

#include <optional>

#include "platform/sqlite/DBModel.h"

// Per-works sync bookkeeping: up to when the works' rows of one kind are in
// step with the server, and when they were last fetched in full.
class LXBookmarkSyncStats : public DBModel {
 public:
  static const DBTable& table();
  const DBTable& dbTable() const override { return table(); }
  uint64_t worksID() const { return worksID_; }
  const std::optional<Date>& syncTime() const { return syncTime_; }
  void setSyncTime(std::optional<Date> value) { syncTime_ = value; }
  const std::optional<Date>& refreshTime() const { return refreshTime_; }
  void setRefreshTime(std::optional<Date> value) { refreshTime_ = value; }

 private:
  uint64_t worksID_ = 0;
  std::optional<Date> syncTime_;
  std::optional<Date> refreshTime_;
};

class LXAnnotationSyncStats : public DBModel {
 public:
  static const DBTable& table();
  const DBTable& dbTable() const override { return table(); }
  uint64_t worksID() const { return worksID_; }
  const std::optional<Date>& syncTime() const { return syncTime_; }
  void setSyncTime(std::optional<Date> value) { syncTime_ = value; }
  const std::optional<Date>& refreshTime() const { return refreshTime_; }
  void setRefreshTime(std::optional<Date> value) { refreshTime_ = value; }

 private:
  uint64_t worksID_ = 0;
  std::optional<Date> syncTime_;
  std::optional<Date> refreshTime_;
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
