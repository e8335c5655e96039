/*
 * Compares, hashes, copies and archives a table of contents entry. All of these work on the same
 * six fields, so a field added to the identity must be added to isEqualToItem, hash, copy, encode
 * and initWithCoder together; otherwise equal items could hash apart or an item could change on
 * its way through an archive.
 */
#include "reader/core/chapter/LXReaderQorTableOfContentsItem.h"

#include <functional>

namespace {

constexpr uint64_t kHashFactor = 0x9E3779B1;
constexpr uint64_t kHashSeed = 0x11089481C742;

// An unset text or date adds 0 to the hash, which leaves the XOR unchanged.
uint64_t hashOf(const std::optional<std::string>& text) { return text ? std::hash<std::string>{}(*text) : 0; }
uint64_t hashOf(const std::optional<Date>& date) {
  return date ? std::hash<double>{}(date->timeIntervalSinceReferenceDate()) : 0;
}

}  // namespace

bool LXReaderQorTableOfContentsItem::isEqualToItem(const LXReaderQorTableOfContentsItem& other) const {
  if (&other == this) return true;
  return chapterIndex_ == other.chapterIndex_ && blockID_ == other.blockID_ && level_ == other.level_ &&
         title_ == other.title_ && abstract_ == other.abstract_ && updateTime_ == other.updateTime_;
}

uint64_t LXReaderQorTableOfContentsItem::hash() const {
  // XOR ignores order and the three numbers share one factor, so chapter 1, block 2 hashes like
  // chapter 2, block 1. An equal hash is therefore just a hint, and isEqualToItem decides.
  return (chapterIndex_ * kHashFactor) ^ (blockID_ * kHashFactor) ^ kHashSeed ^ hashOf(title_) ^ hashOf(abstract_) ^
         (level_ * kHashFactor) ^ hashOf(updateTime_);
}

Ref<LXReaderQorTableOfContentsItem> LXReaderQorTableOfContentsItem::copy() const {
  // The maximum level and publish time of the new item stay at their defaults, 0 and unset.
  auto item = init();
  item->chapterIndex_ = chapterIndex_;
  item->blockID_ = blockID_;
  item->title_ = title_;
  item->abstract_ = abstract_;
  item->level_ = level_;
  item->updateTime_ = updateTime_;
  return item;
}

Value LXReaderQorTableOfContentsItem::encode() const {
  Value archive = Value::dictionary({{"chapterIndex", Value(chapterIndex_)}, {"blockID", Value(blockID_)},
                                     {"level", Value(level_)}});
  // Unset fields are left out and not stored as empty, so that reading back can tell an unset
  // title from an empty one.
  if (title_) archive.set("title", Value(*title_));
  if (abstract_) archive.set("abstract", Value(*abstract_));
  if (updateTime_) archive.set("updateTime", Value(*updateTime_));
  return archive;
}

Ref<LXReaderQorTableOfContentsItem> LXReaderQorTableOfContentsItem::initWithCoder(const Value& archive) {
  if (!archive.isDictionary()) return nullptr;
  auto item = init();
  item->chapterIndex_ = archive["chapterIndex"].asUInt64();
  item->blockID_ = archive["blockID"].asUInt64();
  item->level_ = archive["level"].asUInt64();
  // A missing title, or one that is not a string, leaves the field unset and does not fail the
  // item; a value that is no dictionary does.
  if (const std::string* title = archive["title"].stringIf()) item->title_ = *title;
  if (const std::string* abstract = archive["abstract"].stringIf()) item->abstract_ = *abstract;
  if (archive["updateTime"].isDate()) item->updateTime_ = archive["updateTime"].date();
  return item;
}
