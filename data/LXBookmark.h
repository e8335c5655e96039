#pragma once

#include <optional>
#include <string>

#include "data/LXNoteProtocol.h"
#include "platform/sqlite/DBModel.h"

// One bookmark row: a location in a works, given stably (package, paragraph,
// offset) and by the indexes derived from the installed package (-1 unknown).
class LXBookmark : public DBModel, public LXNoteProtocol {
 public:
  static const DBTable& table();
  const DBTable& dbTable() const override { return table(); }

  const std::string& UUID() const override { return UUID_; }
  uint64_t worksID() const override { return worksID_; }
  void setWorksID(uint64_t value) { worksID_ = value; }
  int64_t packageID() const override { return packageID_; }
  void setPackageID(int64_t value) { packageID_ = value; }
  int64_t paragraphID() const { return paragraphID_; }
  void setParagraphID(int64_t value) { paragraphID_ = value; }
  int64_t paragraphOffset() const { return paragraphOffset_; }
  void setParagraphOffset(int64_t value) { paragraphOffset_ = value; }
  const std::optional<std::string>& etag() const { return etag_; }
  void setEtag(std::optional<std::string> value) { etag_ = std::move(value); }
  int64_t packageIndex() const { return packageIndex_; }
  void setPackageIndex(int64_t value) { packageIndex_ = value; }
  int64_t paragraphIndex() const { return paragraphIndex_; }
  void setParagraphIndex(int64_t value) { paragraphIndex_ = value; }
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

  // Both derived indexes are known.
  bool isUsable() const { return packageIndex_ >= 0 && paragraphIndex_ >= 0; }
  // The upload JSON: "uuid" (lower case), "works_id", "package_id",
  // "paragraph_id", "paragraph_offset", "update_time".
  Value syncEntity() const;

 protected:
  void didReload() override;

 private:
  std::string UUID_;
  uint64_t worksID_ = 0;
  int64_t packageID_ = 0;
  int64_t paragraphID_ = 0;
  int64_t paragraphOffset_ = 0;
  Date updateTime_;
  int64_t packageIndex_ = -1;
  int64_t paragraphIndex_ = -1;
  std::optional<std::string> etag_;
  bool deleted_ = false;
  bool synced_ = false;

  float progress_ = 0;
  std::string content_;
  std::string imageKey_;
};

// A bookmark as the server lists it.
struct LXServerBookmark {
  std::string UUID;  // upper case
  int64_t packageID = 0;
  int64_t paragraphID = 0;
  int64_t paragraphOffset = 0;
  std::optional<Date> updateTime;

  // nullopt when the object has no "uuid" text.
  static std::optional<LXServerBookmark> fromJSON(const Value& json);
};
