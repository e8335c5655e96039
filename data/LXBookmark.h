#pragma once

#include <optional>
#include <string>

#include "data/LXNoteRow.h"

// One bookmark row: a location in a works, given stably (package, paragraph,
// offset) and by the indexes derived from the installed package (-1 unknown).
class LXBookmark : public LXNoteRow {
 public:
  static const DBTable& table();
  const DBTable& dbTable() const override { return table(); }

  int64_t paragraphID() const { return paragraphID_; }
  void setParagraphID(int64_t value) { paragraphID_ = value; }
  int64_t paragraphOffset() const { return paragraphOffset_; }
  void setParagraphOffset(int64_t value) { paragraphOffset_ = value; }
  int64_t paragraphIndex() const { return paragraphIndex_; }
  void setParagraphIndex(int64_t value) { paragraphIndex_ = value; }

  // Both derived indexes are known.
  bool isUsable() const { return packageIndex_ >= 0 && paragraphIndex_ >= 0; }
  // The upload JSON: "uuid" (lower case), "works_id", "package_id",
  // "paragraph_id", "paragraph_offset", "update_time".
  Value syncEntity() const;

 private:
  int64_t paragraphID_ = 0;
  int64_t paragraphOffset_ = 0;
  int64_t paragraphIndex_ = -1;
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
