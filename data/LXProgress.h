/*
 * Holds a reading position as a plain database row whose setters store a value and nothing more.
 * Whoever moves the position must also set a new update time and clear the synced flag, as nothing
 * here ties the three together.
 */
#pragma once

#include <string>

#include "platform/sqlite/DBDatabase.h"

// The reading position of one works on one device (deviceType 0: this one).
class LXProgress : public DBModel {
 public:
  static const DBTable& table();
  const DBTable& dbTable() const override { return table(); }
  // A new, unsaved position under a fresh identifier.
  static Ref<LXProgress> progressWithNewID(DBDatabase& database = DBDatabase::shared());

  // Has no setter: ID_ is reached through the table's "ID" column.
  uint64_t ID() const { return ID_; }
  uint64_t worksID() const { return worksID_; }
  void setWorksID(uint64_t value) { worksID_ = value; }
  int64_t packageID() const { return packageID_; }
  void setPackageID(int64_t value) { packageID_ = value; }
  int64_t paragraphID() const { return paragraphID_; }
  void setParagraphID(int64_t value) { paragraphID_ = value; }
  int64_t paragraphOffset() const { return paragraphOffset_; }
  void setParagraphOffset(int64_t value) { paragraphOffset_ = value; }
  uint64_t deviceType() const { return deviceType_; }
  void setDeviceType(uint64_t value) { deviceType_ = value; }
  const std::string& deviceID() const { return deviceID_; }
  void setDeviceID(std::string value) { deviceID_ = std::move(value); }
  Date updateTime() const { return updateTime_; }
  void setUpdateTime(Date value) { updateTime_ = value; }
  bool isSynced() const { return synced_; }
  void setSynced(bool value) { synced_ = value; }

  // The upload JSON: "paragraph_id", "paragraph_offset", "package_id", "update_time".
  Value syncEntity() const;

 private:
  uint64_t ID_ = 0;
  uint64_t worksID_ = 0;
  int64_t packageID_ = 0;
  int64_t paragraphID_ = 0;
  int64_t paragraphOffset_ = 0;
  // 0 by default, so a row from another device must be given its type before it is saved, or it
  // would count as this device's.
  uint64_t deviceType_ = 0;
  std::string deviceID_;
  Date updateTime_;
  // A new row starts out as not yet uploaded.
  bool synced_ = false;
};
