#pragma once

#include <optional>
#include <string>

#include "reader/core/chapter/LXReaderQorChapterParser.h"

// A developer's view of how a chapter's content was understood: every parser
// call as one indented line (blocks with ids, format and block info, text
// runs with their kinds, image texts and footnotes).
class LXReaderQorChapterPrettyPrinter {
 public:
  // The text, or nullopt (logged) when the chapter does not parse.
  static std::optional<std::string> stringWithChapter(const Ref<LXReaderQorChapter>& chapter);
};

class _LXReaderQorChapterPrettyPrinterImpl : public NSObject, public LXReaderQorChapterParserDelegate {
 public:
  explicit _LXReaderQorChapterPrettyPrinterImpl(Ref<LXReaderQorChapter> chapter) : chapter_(std::move(chapter)) {}
  static Ref<_LXReaderQorChapterPrettyPrinterImpl> initWithChapter(Ref<LXReaderQorChapter> chapter) {
    return std::make_shared<_LXReaderQorChapterPrettyPrinterImpl>(std::move(chapter));
  }

  const Ref<LXReaderQorChapter>& chapter() const { return chapter_; }
  uint64_t indentWidth() const { return indentWidth_; }
  void setIndentWidth(uint64_t width) { indentWidth_ = width; }
  // Parses on first use; later calls answer the same text.
  std::optional<std::string> string();

  void chapterParserDidStartBlock(LXReaderQorChapterParser*, LXReaderQorChapterBlockType type, uint64_t blockID,
                                  LXReaderQorChapterBlockFormat format, const Ref<const Value>& blockInfo) override;
  void chapterParserDidEndBlock(LXReaderQorChapterParser*) override;
  void chapterParserDidStartImageText(LXReaderQorChapterParser*, bool isSummarized) override;
  void chapterParserDidEndImageText(LXReaderQorChapterParser*) override;
  void chapterParserDidStartFootnote(LXReaderQorChapterParser*) override;
  void chapterParserDidEndFootnote(LXReaderQorChapterParser*) override;
  void chapterParserFoundText(LXReaderQorChapterParser*, const std::string& text,
                              LXReaderQorChapterTextKind kind) override;

 private:
  bool runPrettyPrinter();
  void appendLine(const std::string& line);
  void increaseIndentLevel() { ++indentLevel_; }
  void decreaseIndentLevel() {
    if (indentLevel_ > 0) --indentLevel_;
  }

  Ref<LXReaderQorChapter> chapter_;
  std::optional<std::string> output_;
  uint64_t indentLevel_ = 0;
  uint64_t indentWidth_ = 4;
  // Set by an end without its start, which fails the run.
  bool unbalanced_ = false;
};

// The text between double quotes as the printer writes it: backslash, quotes
// and control characters 7-13 escaped; nullopt (logged) when the UTF-8 ends
// inside a sequence.
std::optional<std::string> LXReaderQorChapterPrettyPrinterEscapedText(const std::string& text);
