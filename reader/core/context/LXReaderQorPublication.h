#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/NSObject.h"

class LXReaderQorChapterCache;
class ZKZipFileArchive;

// All ones: "none" or "unknown" for every index, count and id of the reader core.
inline constexpr uint64_t LXReaderQorNotFound = ~uint64_t{0};

// Something that may have to be bought before it is read.
class LXReaderQorPurchasable {
 public:
  virtual ~LXReaderQorPurchasable() = default;
  // 0 when it may be read, all ones when it must be purchased first; nullopt
  // for an object that does not say (placeholders).
  virtual std::optional<uint64_t> purchasableStatus() const { return std::nullopt; }
};

// A chapter's zip package. The package object keeps its opened archive (see
// LXReaderQorPackageGetArchive), so the archive lives as long as the package.
class LXReaderQorPackage {
 public:
  virtual ~LXReaderQorPackage() = default;
  virtual std::string packagePath() const = 0;
  // Whether the opened archive may be kept with the package; nullopt for a
  // package that does not say, which keeps it.
  virtual std::optional<bool> allowsPackageCache() const { return std::nullopt; }

 private:
  friend Ref<ZKZipFileArchive> LXReaderQorPackageGetArchive(LXReaderQorPackage& package);
  // Filled by the first successful open; guarded by the package archive lock.
  Ref<ZKZipFileArchive> archiveSlot_;
};

// One logical chapter of a publication. Every member is optional: the
// defaults answer as a chapter that does not implement it, so a chapter that
// overrides none of them is a placeholder of typesetting style 0.
class LXReaderQorChapter : public LXReaderQorPurchasable {
 public:
  // The package, or nullptr for a chapter without typeset content.
  virtual Ref<LXReaderQorPackage> chapterPackage() { return nullptr; }
  // The directory of the chapter's cache; nullopt when the chapter has none.
  virtual std::optional<std::string> chapterCacheDirectory() const { return std::nullopt; }
  // Whether the chapter's cache object may be kept with it; nullopt: not said.
  virtual std::optional<bool> allowsChapterCache() const { return std::nullopt; }
  virtual std::optional<uint64_t> chapterLanguage() const { return std::nullopt; }
  // 0 normal text, 1 gallery (full-page pictures).
  virtual uint64_t chapterTypesettingStyle() const { return 0; }
  // How warnings name the chapter.
  virtual std::string description() const { return "LXReaderQorChapter"; }

  // The four shared placeholders, made on first use; equal by kind.
  static Ref<LXReaderQorChapter> publicationBeginnningPlaceholderChapter();
  static Ref<LXReaderQorChapter> publicationEndingPlaceholderChapter();
  static Ref<LXReaderQorChapter> giftMessagePlaceholderChapter();
  static Ref<LXReaderQorChapter> corruptionPlaceholderChapter();

 private:
  friend Ref<LXReaderQorChapterCache> LXReaderQorChapterGetCache(const Ref<LXReaderQorChapter>& chapter);
  // The chapter's cache; filled by LXReaderQorChapterGetCache under its lock.
  Ref<LXReaderQorChapterCache> cacheSlot_;
};
