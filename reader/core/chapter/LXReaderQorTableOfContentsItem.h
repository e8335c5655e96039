#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/Date.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"

// One entry of a publication's table of contents. Its identity is chapter
// index, block id, title, abstract, level and update time; the table's deepest
// level and the publish time ride along but are not compared, hashed, copied
// or archived.
class LXReaderQorTableOfContentsItem : public NSObject {
 public:
  static Ref<LXReaderQorTableOfContentsItem> init() { return std::make_shared<LXReaderQorTableOfContentsItem>(); }

  // Logical chapter index; all ones when the entry's package is not in the manifest.
  uint64_t chapterIndex() const { return chapterIndex_; }
  void setChapterIndex(uint64_t index) { chapterIndex_ = index; }
  // The block the entry points at; 0 for the start of the chapter.
  uint64_t blockID() const { return blockID_; }
  void setBlockID(uint64_t id) { blockID_ = id; }
  const std::optional<std::string>& title() const { return title_; }
  void setTitle(std::optional<std::string> title) { title_ = std::move(title); }
  const std::optional<std::string>& abstract() const { return abstract_; }
  void setAbstract(std::optional<std::string> abstract) { abstract_ = std::move(abstract); }
  uint64_t level() const { return level_; }
  void setLevel(uint64_t level) { level_ = level; }
  uint64_t maximumLevel() const { return maximumLevel_; }
  void setMaximumLevel(uint64_t level) { maximumLevel_ = level; }
  const std::optional<Date>& updateTime() const { return updateTime_; }
  void setUpdateTime(std::optional<Date> time) { updateTime_ = time; }
  const std::optional<Date>& publishTime() const { return publishTime_; }
  void setPublishTime(std::optional<Date> time) { publishTime_ = time; }

  bool isEqualToItem(const LXReaderQorTableOfContentsItem& other) const;
  bool operator==(const LXReaderQorTableOfContentsItem& other) const { return isEqualToItem(other); }
  uint64_t hash() const;
  // A new item with the identity of this one.
  Ref<LXReaderQorTableOfContentsItem> copy() const;
  // The identity as a dictionary ("chapterIndex", "blockID", "level", and
  // "title", "abstract", "updateTime" when set), and back.
  Value encode() const;
  static Ref<LXReaderQorTableOfContentsItem> initWithCoder(const Value& archive);

 private:
  uint64_t chapterIndex_ = 0;
  uint64_t blockID_ = 0;
  std::optional<std::string> title_;
  std::optional<std::string> abstract_;
  uint64_t level_ = 0;
  uint64_t maximumLevel_ = 0;
  std::optional<Date> updateTime_;
  std::optional<Date> publishTime_;
};
