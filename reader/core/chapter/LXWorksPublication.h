#pragma once

#include <cstdint>
#include <mutex>

#include "data/LXWorks.h"
#include "reader/core/chapter/LXReaderQorTableOfContentsItem.h"
#include "reader/core/context/LXReaderQorPublication.h"

// A works read as a publication: every answer comes from the works' current
// manifest, so a replaced manifest changes the answers at once. Before the
// packages stand the beginning page (and, for a gift, the gift message page),
// after them the ending page: reader (logical) indexes are package (physical)
// indexes plus the pages before.
class LXWorksPublication : public NSObject, public LXReaderQorPublication {
 public:
  static Ref<LXWorksPublication> publicationWithWorks(Ref<LXWorks> works);
  explicit LXWorksPublication(Ref<LXWorks> works) : works_(std::move(works)) {}

  const Ref<LXWorks>& works() const { return works_; }

  uint64_t numberOfLogicalChapters() { return numberOfChapters(); }
  uint64_t numberOfPhysicalChapters();
  uint64_t numberOfPlaceholderChapters() { return numberOfBeginningPlaceholderChapters() + numberOfEndingPlaceholderChapters(); }
  uint64_t numberOfBeginningPlaceholderChapters() { return works_->numberOfBeginningPlaceholderChapters(); }
  uint64_t numberOfEndingPlaceholderChapters() const { return 1; }
  // No range check: a logical index before the content wraps around.
  uint64_t convertIndexOfChapterFromLogical(uint64_t logical) { return logical - numberOfBeginningPlaceholderChapters(); }
  uint64_t convertIndexOfChapterToLogical(uint64_t physical) { return physical + numberOfBeginningPlaceholderChapters(); }

  // LXReaderQorPublication.
  uint64_t numberOfChapters() override;
  Ref<LXReaderQorChapter> chapterAtIndex(uint64_t index) override;
  uint64_t numberOfTableOfContentsItems() override;
  Ref<LXReaderQorTableOfContentsItem> tableOfContentsItemAtIndex(uint64_t index) override;
  bool isGiftedPublication() override { return works_->isGift(); }
  bool isCompositePublication() override { return works_->isComposite(); }
  bool isPurchasedPublication() override { return works_->isOwned(); }
  bool hasPublicationSpecificThemeStyleType() override { return works_->isGallery(); }
  bool needsInitiatePublicationDownloading() override { return works_->status() != LXWorksStatusInstalled; }
  bool allowsPublicationTextSelection() override { return !works_->isGallery(); }
  uint64_t publicationCategory() override;
  uint64_t publicationSpecificThemeStyleType() override;
  std::string publicationTitle() override { return works_->title().value_or(""); }
  std::optional<std::string> publicationSubtitle() override { return manifestText("subtitle"); }
  std::optional<std::string> publicationAuthor() override { return manifestText("author"); }
  std::optional<std::string> publicationTranslator() override { return manifestText("translator"); }
  std::string publicationPublisher() override;
  std::string publicationProvider() override;
  std::string publicationURL() override { return works_->url(); }
  std::string publicationGiftRecipient() override;
  std::string publicationGiftSender() override;
  std::string publicationGiftMessage() override;
  std::optional<Date> publicationGiftTime() override { return works_->lastPurchaseTime(); }
  std::optional<uint64_t> purchasableStatus() const override;

  // The chapter language code of a manifest "language": its UTF-8 bytes read as
  // a big-endian 32-bit number, for the six languages the reader knows; all ones
  // otherwise (with a warning for a text too long to be a code).
  static uint64_t chapterLanguageOfText(const Value& language);

 private:
  Ref<const Value> manifest() { return works_->manifest(); }
  std::optional<std::string> manifestText(std::string_view key);
  // The deepest "level" of the manifest's table of contents, worked out once
  // per manifest so that walking the whole table stays linear.
  uint64_t maximumTableOfContentsLevel(const Ref<const Value>& manifest);

  Ref<LXWorks> works_;
  std::mutex levelMutex_;
  Weak<const Value> levelManifest_;
  uint64_t maximumLevel_ = 0;
};
