#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "app/LXNeighbours.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIImage.h"
#include "ui/share/LXActivityItemSource.h"

// What a column chapter's share item carries.
struct LXCompositeChapterShare {
  uint64_t chapterID = 0;
  std::string chapterTitle;
  std::string chapterAuthor;
  std::string chapterAbstract;
  uint64_t columnID = 0;
  std::string publicationTitle;
  // The cover as shown; the item keeps it for the WeChat message.
  Ref<UIImage> publicationCoverImage;
  bool publicationSerial = false;
};

// What a works' share item needs of the works.
struct LXWorksShare {
  uint64_t worksID = 0;
  std::string title;
  // What its WeChat message names; the title alone where nothing more is known.
  LXWeixinWorks weixin{};
};

// The share items of a column chapter and of a works belong to the web pages,
// which link after the screens that also share them (the reader). Those
// screens make the items through the maker the web pages register under
// kClassName. Until one is registered, the default makes stand-in items that
// keep what they were given and share nothing.
class LXShareItemMaker : public NSObject {
 public:
  static constexpr const char* kClassName = "LXShareItemMaker";
  // The registered maker, else the default.
  static Ref<LXShareItemMaker> shared();

  virtual Ref<LXActivityItemSource> compositeChapterItem(const LXCompositeChapterShare& chapter);
  virtual Ref<LXActivityItemSource> worksItem(const LXWorksShare& works, const std::optional<std::string>& abstract);
};

// The default maker's item: which item was asked for ("compositeChapter",
// "works") and its arguments by field name.
class LXStandInShareItem : public LXActivityItemSource {
 public:
  LXStandInShareItem(std::string kind, Value arguments) : kind_(std::move(kind)), arguments_(std::move(arguments)) {}
  const std::string& kind() const { return kind_; }
  const Value& arguments() const { return arguments_; }

 private:
  std::string kind_;
  Value arguments_;
};
