#pragma once

#include <optional>
#include <string>

#include "data/LXNoteProtocol.h"
#include "platform/sqlite/DBModel.h"

// What bookmark and annotation rows share: identity, works and package, the
// etag and package index of the derived location, the times and flags of sync,
// and the fields the stores fill from the works, which have no column.
class LXNoteRow : public DBModel, public LXNoteProtocol {
 public:
  const std::string& UUID() const override { return UUID_; }
  uint64_t worksID() const override { return worksID_; }
  void setWorksID(uint64_t value) { worksID_ = value; }
  int64_t packageID() const override { return packageID_; }
  void setPackageID(int64_t value) { packageID_ = value; }
  const std::optional<std::string>& etag() const { return etag_; }
  void setEtag(std::optional<std::string> value) { etag_ = std::move(value); }
  int64_t packageIndex() const { return packageIndex_; }
  void setPackageIndex(int64_t value) { packageIndex_ = value; }
  Date updateTime() const override { return updateTime_; }
  void setUpdateTime(Date value) { updateTime_ = value; }
  bool isDeleted() const { return deleted_; }
  void setDeleted(bool value) { deleted_ = value; }
  bool isSynced() const { return synced_; }
  void setSynced(bool value) { synced_ = value; }

  // Not stored: filled from the works by the stores, lost on reload.
  float progress() const override { return progress_; }
  void setProgress(float value) { progress_ = value; }
  const std::string& content() const override { return content_; }
  void setContent(std::string value) { content_ = std::move(value); }
  const std::string& imageKey() const override { return imageKey_; }
  void setImageKey(std::string value) { imageKey_ = std::move(value); }

 protected:
  void didReload() override {
    progress_ = 0;
    content_.clear();
    imageKey_.clear();
  }

  std::string UUID_;
  uint64_t worksID_ = 0;
  int64_t packageID_ = 0;
  Date updateTime_;
  int64_t packageIndex_ = -1;
  std::optional<std::string> etag_;
  bool deleted_ = false;
  bool synced_ = false;

 private:
  float progress_ = 0;
  std::string content_;
  std::string imageKey_;
};
