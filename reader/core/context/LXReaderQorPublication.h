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

class Date;
class LXReaderQorChapter;
class LXReaderQorTableOfContentsItem;

// A book as the reader core sees it: its logical chapters (the packages with
// the placeholder pages around them), its table of contents, its flags and the
// texts of its beginning and gift pages.
class LXReaderQorPublication : public LXReaderQorPurchasable {
 public:
  // Logical chapters, placeholders before and after the content included.
  virtual uint64_t numberOfChapters() = 0;
  // Never nullptr below numberOfChapters(); may be a new object on each call.
  virtual Ref<LXReaderQorChapter> chapterAtIndex(uint64_t index) = 0;
  virtual uint64_t numberOfTableOfContentsItems() = 0;
  // Never nullptr below numberOfTableOfContentsItems().
  virtual Ref<LXReaderQorTableOfContentsItem> tableOfContentsItemAtIndex(uint64_t index) = 0;
  virtual bool isGiftedPublication() = 0;
  // A serial whose chapters appear over time.
  virtual bool isCompositePublication() = 0;
  virtual bool isPurchasedPublication() = 0;
  // The publication sets its own theme (picture galleries); the user's choice does not apply.
  virtual bool hasPublicationSpecificThemeStyleType() = 0;
  // The content is not ready to read and its download must be started.
  virtual bool needsInitiatePublicationDownloading() = 0;
  virtual bool allowsPublicationTextSelection() = 0;
  // 0 other, 1 book, 2 magazine.
  virtual uint64_t publicationCategory() = 0;
  // 0 Light, 1 Dark; meaningful when hasPublicationSpecificThemeStyleType().
  virtual uint64_t publicationSpecificThemeStyleType() = 0;
  virtual std::string publicationTitle() = 0;
  virtual std::optional<std::string> publicationSubtitle() = 0;
  virtual std::optional<std::string> publicationAuthor() = 0;
  virtual std::optional<std::string> publicationTranslator() = 0;
  virtual std::string publicationPublisher() = 0;
  virtual std::string publicationProvider() = 0;
  // The address of the publication's web page.
  virtual std::string publicationURL() = 0;
  virtual std::string publicationGiftRecipient() = 0;
  virtual std::string publicationGiftSender() = 0;
  virtual std::string publicationGiftMessage() = 0;
  virtual std::optional<Date> publicationGiftTime() = 0;
};

// A place or a span in a publication: the start and the end (block id and
// character index in that block) within one logical chapter. A placeholder
// page's location is (chapter index, 0, 0, 0, 0).
struct LXReaderExternalLocation {
  uint64_t chapterIndex = 0;
  uint64_t blockID = 0;
  uint64_t relativeCharacterIndex = 0;
  uint64_t blockID2 = 0;
  uint64_t relativeCharacterIndex2 = 0;
  bool operator==(const LXReaderExternalLocation&) const = default;
};

// The location as one compact JSON object of its five members, for log lines.
std::string LXReaderExternalLocationJSONString(const LXReaderExternalLocation& location);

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
