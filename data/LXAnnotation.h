/*
 * Holds a marked passage in two shapes: LXAnnotation is the local row with its setters and upload
 * form, and LXServerAnnotation is the plain value read from one entry of a server listing. The row
 * keeps paragraph IDs and offsets beside indexes that start unknown, and isUsable() turns true
 * once those are filled in. The package index and the other fields common to note rows come from
 * LXNoteRow.
 */
#pragma once

#include <optional>
#include <string>

#include "data/LXNoteRow.h"

// The row and the server struct both hold the type as a plain int64_t, so a number outside these
// two values can occur and code that branches on it needs a default.
enum LXAnnotationType : int64_t {
  LXAnnotationTypeUnderline = 0,
  LXAnnotationTypeAnnotation = 1,  // an underline with a note
};

// One underline or annotation row: a passage of one package, from a start
// point to an end point, each given stably and by derived indexes (-1 unknown).
class LXAnnotation : public LXNoteRow {
 public:
  static const DBTable& table();
  const DBTable& dbTable() const override { return table(); }

  uint64_t annotationID() const { return annotationID_; }
  void setAnnotationID(uint64_t value) { annotationID_ = value; }
  uint64_t userID() const { return userID_; }
  void setUserID(uint64_t value) { userID_ = value; }
  int64_t paragraphIDOfStartPoint() const { return paragraphIDOfStartPoint_; }
  void setParagraphIDOfStartPoint(int64_t value) { paragraphIDOfStartPoint_ = value; }
  int64_t paragraphOffsetOfStartPoint() const { return paragraphOffsetOfStartPoint_; }
  void setParagraphOffsetOfStartPoint(int64_t value) { paragraphOffsetOfStartPoint_ = value; }
  int64_t paragraphIDOfEndPoint() const { return paragraphIDOfEndPoint_; }
  void setParagraphIDOfEndPoint(int64_t value) { paragraphIDOfEndPoint_ = value; }
  int64_t paragraphOffsetOfEndPoint() const { return paragraphOffsetOfEndPoint_; }
  void setParagraphOffsetOfEndPoint(int64_t value) { paragraphOffsetOfEndPoint_ = value; }
  std::optional<std::string> note() const override { return note_; }
  // Replaces the text alone: type and noteUpdateTime stay as they were, so a caller that adds or
  // removes a note sets them separately. nullopt means no note, while an empty string still counts
  // as a present value.
  void setNote(std::optional<std::string> value) { note_ = std::move(value); }
  int64_t type() const { return type_; }
  void setType(int64_t value) { type_ = value; }
  int64_t privacy() const { return privacy_; }
  void setPrivacy(int64_t value) { privacy_ = value; }
  int64_t paragraphIndexOfStartPoint() const { return paragraphIndexOfStartPoint_; }
  void setParagraphIndexOfStartPoint(int64_t value) { paragraphIndexOfStartPoint_ = value; }
  int64_t paragraphIndexOfEndPoint() const { return paragraphIndexOfEndPoint_; }
  void setParagraphIndexOfEndPoint(int64_t value) { paragraphIndexOfEndPoint_ = value; }
  Date createTime() const { return createTime_; }
  void setCreateTime(Date value) { createTime_ = value; }
  const std::optional<Date>& noteUpdateTime() const { return noteUpdateTime_; }
  void setNoteUpdateTime(std::optional<Date> value) { noteUpdateTime_ = value; }
  uint64_t pendingSocialSharingItems() const { return pendingSocialSharingItems_; }
  void setPendingSocialSharingItems(uint64_t value) { pendingSocialSharingItems_ = value; }

  // All three derived indexes are known.
  bool isUsable() const {
    // Index 0 is a real position, hence >= 0: indexes 0, 3 and 5 are usable, 0, 3 and -1 are not.
    return packageIndex_ >= 0 && paragraphIndexOfStartPoint_ >= 0 && paragraphIndexOfEndPoint_ >= 0;
  }
  // Exactly 1 counts as public; the default 0 and other numbers do not.
  bool isPublicized() const override { return privacy_ == 1; }
  // The upload JSON: eleven keys, and "note" only when there is a note.
  Value syncEntity() const;

 private:
  int64_t paragraphIDOfStartPoint_ = 0;
  int64_t paragraphOffsetOfStartPoint_ = 0;
  int64_t paragraphIDOfEndPoint_ = 0;
  int64_t paragraphOffsetOfEndPoint_ = 0;
  std::optional<std::string> note_;
  int64_t type_ = LXAnnotationTypeUnderline;
  int64_t privacy_ = 0;
  Date createTime_;
  // Starting at -1 keeps a new row out of isUsable(), since 0 would already name the first
  // paragraph.
  int64_t paragraphIndexOfStartPoint_ = -1;
  int64_t paragraphIndexOfEndPoint_ = -1;
  uint64_t annotationID_ = 0;
  uint64_t userID_ = 0;
  std::optional<Date> noteUpdateTime_;
  uint64_t pendingSocialSharingItems_ = 0;
};

// An annotation as the server lists it.
struct LXServerAnnotation {
  std::string UUID;  // upper case
  bool isDeleted = false;
  // Differs from a new LXAnnotation, which starts as an underline.
  int64_t type = LXAnnotationTypeAnnotation;
  int64_t privacy = 0;
  int64_t packageID = 0;
  int64_t paragraphIDOfStartPoint = 0;
  int64_t paragraphOffsetOfStartPoint = 0;
  int64_t paragraphIDOfEndPoint = 0;
  int64_t paragraphOffsetOfEndPoint = 0;
  // Unlike the row's optional note, this cannot tell a missing note from an empty one.
  std::string note;  // "" when missing
  uint64_t annotationID = 0;
  uint64_t userID = 0;
  std::optional<Date> createTime;
  std::optional<Date> updateTime;
  std::optional<Date> noteUpdateTime;

  // nullopt when the object has no "uuid" text.
  static std::optional<LXServerAnnotation> fromJSON(const Value& json);
};
