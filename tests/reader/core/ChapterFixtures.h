#pragma once

#include <string>
#include <utility>
#include <vector>

#include "reader/core/chapter/LXChapter.h"
#include "reader/core/chapter/LXReaderQorChapterParser.h"
#include "reader/core/chapter/LXReaderQorTableOfContentsItem.h"
#include "reader/core/context/LXReaderQorPublication.h"
#include "platform/foundation/Date.h"
#include "tests/support/TempDir.h"

// Writes a zip archive of stored entries (name, bytes) at path.
void writeStoredZip(const std::string& path, const std::vector<std::pair<std::string, std::string>>& entries);

// A chapter record over a package in dir whose "content" is the document.
Ref<LXChapter> chapterWithContent(const TempDir& dir, const std::string& document,
                                  std::vector<std::pair<std::string, std::string>> moreEntries = {});

// A parser delegate that writes one line per call.
class TraceDelegate : public LXReaderQorChapterParserDelegate {
 public:
  std::vector<std::string> lines;
  uint32_t callbacks = AllCallbacks;
  // Called after each call is written, with the parser (to abort and so on).
  std::function<void(LXReaderQorChapterParser*, const std::string& line)> afterCall;

  uint32_t implementedChapterParserCallbacks() const override { return callbacks; }
  void chapterParserDidStartBlock(LXReaderQorChapterParser*, LXReaderQorChapterBlockType type, uint64_t blockID,
                                  LXReaderQorChapterBlockFormat format, const Ref<const Value>& blockInfo) override;
  void chapterParserDidEndBlock(LXReaderQorChapterParser* parser) override { add(parser, "end-block"); }
  void chapterParserDidStartImageText(LXReaderQorChapterParser* parser, bool isSummarized) override {
    add(parser, isSummarized ? "start-image-text summarized" : "start-image-text full");
  }
  void chapterParserDidEndImageText(LXReaderQorChapterParser* parser) override { add(parser, "end-image-text"); }
  void chapterParserDidStartFootnote(LXReaderQorChapterParser* parser) override { add(parser, "start-footnote"); }
  void chapterParserDidEndFootnote(LXReaderQorChapterParser* parser) override { add(parser, "end-footnote"); }
  void chapterParserFoundText(LXReaderQorChapterParser* parser, const std::string& text,
                              LXReaderQorChapterTextKind kind) override;

 private:
  void add(LXReaderQorChapterParser* parser, std::string line);
};

// Collects what the shared logger writes while it lives.
class ReaderLogCapture {
 public:
  ReaderLogCapture();
  ~ReaderLogCapture();
  ReaderLogCapture(const ReaderLogCapture&) = delete;
  ReaderLogCapture& operator=(const ReaderLogCapture&) = delete;

  // The messages of the warnings logged so far, one per element, without the
  // logger's prefix.
  std::vector<std::string> warnings() const;
  bool contains(const std::string& fragment) const;

 private:
  TempDir dir_;
  std::string path_;
};

namespace veltrix::model {
class Entity;
}

// One line per node of an immutable entity's paragraphs, indented by depth:
// "paragraph [classes] block N", "text [classes] \"…\"", "latex …",
// "image [classes] key K WxH multiple M,N layout L caption [classes]".
std::vector<std::string> describeEntity(veltrix::model::Entity& entity);

class LXFileManager;

// A user's files in a fresh app home: while it lives, the app context's file
// manager is this user's.
class ScopedUserFiles {
 public:
  explicit ScopedUserFiles(uint64_t userID);
  ~ScopedUserFiles();
  ScopedUserFiles(const ScopedUserFiles&) = delete;
  ScopedUserFiles& operator=(const ScopedUserFiles&) = delete;

  const Ref<LXFileManager>& files() const { return files_; }
  // Writes the works' "manifest", making its directory, and has the shared
  // works (when somebody holds it) read the disk again.
  void installManifest(uint64_t worksID, const std::string& manifest) const;

 private:
  ScopedAppHome home_;
  Ref<LXFileManager> files_;
};

// A publication over a list of chapters and items; a null chapter stands for
// one the publication cannot make.
class ListPublication : public NSObject, public LXReaderQorPublication {
 public:
  std::vector<Ref<LXReaderQorChapter>> chapters;
  std::vector<Ref<LXReaderQorTableOfContentsItem>> items;

  uint64_t numberOfChapters() override { return chapters.size(); }
  Ref<LXReaderQorChapter> chapterAtIndex(uint64_t index) override { return chapters.at(index); }
  uint64_t numberOfTableOfContentsItems() override { return items.size(); }
  Ref<LXReaderQorTableOfContentsItem> tableOfContentsItemAtIndex(uint64_t index) override { return items.at(index); }
  bool isGiftedPublication() override { return false; }
  bool isCompositePublication() override { return false; }
  bool isPurchasedPublication() override { return true; }
  // A theme of the publication's own, when set.
  std::optional<uint64_t> specificTheme;
  bool hasPublicationSpecificThemeStyleType() override { return specificTheme.has_value(); }
  bool needsInitiatePublicationDownloading() override { return false; }
  bool allowsPublicationTextSelection() override { return true; }
  uint64_t publicationCategory() override { return 1; }
  uint64_t publicationSpecificThemeStyleType() override { return specificTheme.value_or(0); }
  std::string publicationTitle() override { return "The Sample"; }
  std::optional<std::string> publicationSubtitle() override { return std::nullopt; }
  std::optional<std::string> publicationAuthor() override { return std::nullopt; }
  std::optional<std::string> publicationTranslator() override { return std::nullopt; }
  std::string publicationPublisher() override { return ""; }
  std::string publicationProvider() override { return ""; }
  std::string publicationURL() override { return ""; }
  std::string publicationGiftRecipient() override { return ""; }
  std::string publicationGiftSender() override { return ""; }
  std::string publicationGiftMessage() override { return ""; }
  std::optional<Date> publicationGiftTime() override { return std::nullopt; }
};
