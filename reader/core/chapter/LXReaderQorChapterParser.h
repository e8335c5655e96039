#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "foundation/ZKJSONParser.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"
#include "reader/core/chapter/LXReaderQorChapterFormat.h"
#include "reader/core/context/LXReaderQorPublication.h"

class LXReaderQorChapterParser;

// Receives a chapter as nested calls. Every method is optional: a delegate
// lists the ones it implements, and the parser records only those, so a
// delegate without the image text pair gets no legend copies, for instance.
class LXReaderQorChapterParserDelegate {
 public:
  enum Callback : uint32_t {
    DidStartBlock = 1u << 0,
    DidEndBlock = 1u << 1,
    DidStartImageText = 1u << 2,
    DidEndImageText = 1u << 3,
    DidStartFootnote = 1u << 4,
    DidEndFootnote = 1u << 5,
    FoundText = 1u << 6,
    AllCallbacks = (1u << 7) - 1,
  };
  virtual ~LXReaderQorChapterParserDelegate() = default;
  // Asked once when the delegate is set.
  virtual uint32_t implementedChapterParserCallbacks() const { return AllCallbacks; }

  // A block begins (type 0-4, never a container); blockInfo is an immutable
  // dictionary or nullptr.
  virtual void chapterParserDidStartBlock(LXReaderQorChapterParser*, LXReaderQorChapterBlockType /*type*/,
                                          uint64_t /*blockID*/, LXReaderQorChapterBlockFormat /*format*/,
                                          const Ref<const Value>& /*blockInfo*/) {}
  virtual void chapterParserDidEndBlock(LXReaderQorChapterParser*) {}
  virtual void chapterParserDidStartImageText(LXReaderQorChapterParser*, bool /*isSummarized*/) {}
  virtual void chapterParserDidEndImageText(LXReaderQorChapterParser*) {}
  virtual void chapterParserDidStartFootnote(LXReaderQorChapterParser*) {}
  virtual void chapterParserDidEndFootnote(LXReaderQorChapterParser*) {}
  virtual void chapterParserFoundText(LXReaderQorChapterParser*, const std::string& /*text*/,
                                      LXReaderQorChapterTextKind /*kind*/) {}
};

// Streams the "content" entry of a chapter's package through the kit's JSON
// reader and reports its blocks, image texts, footnotes and text runs. The
// calls of one top-level block are held until it ends (only then are its
// final attributes known) and are delivered together, or not at all.
class LXReaderQorChapterParser : public NSObject, public ZKJSONParserDelegate {
  struct PrivateTag {
    explicit PrivateTag() = default;
  };

 public:
  // Objects and arrays open at once; deeper content fails the parse.
  static constexpr size_t kMaximumNestingDepth = 256;
  // Calls held for one top-level block (legend copies count again); more
  // fails the parse.
  static constexpr size_t kMaximumHeldCalls = size_t{1} << 20;
  // Bytes of the "content" entry: 16 MiB, four times the longest novels
  // whole as one chapter. A package that declares more is refused before it
  // is read.
  static constexpr uint64_t kMaximumContentLength = uint64_t{16} << 20;
  // Bytes of one string (a run's text, a title): 2 MiB, twice the megabyte
  // paragraph the reader is held to. A longer one fails the parse as soon as
  // it passes the bound.
  static constexpr size_t kMaximumStringLength = size_t{2} << 20;

  // nullptr, logged, for a chapter without package (a placeholder).
  static Ref<LXReaderQorChapterParser> initWithChapter(const Ref<LXReaderQorChapter>& chapter);
  LXReaderQorChapterParser(PrivateTag, Ref<LXReaderQorChapter> chapter);
  ~LXReaderQorChapterParser() override;

  const Ref<LXReaderQorChapter>& chapter() const { return chapter_; }
  Ref<LXReaderQorChapterParserDelegate> delegate() const { return delegate_.lock(); }
  // Held weakly; setting the same delegate again changes nothing.
  void setDelegate(const Ref<LXReaderQorChapterParserDelegate>& delegate);

  // Reads the whole document and makes the calls; false (logged) when it
  // cannot be read, is malformed or is aborted.
  bool parse();
  // Stops the running parse after the JSON event being handled.
  void abortParsing();

  // ZKJSONParserDelegate
  void JSONParserFoundNull(ZKJSONParser*) override;
  void JSONParserFoundBool(ZKJSONParser*, bool value) override;
  void JSONParserFoundNumber(ZKJSONParser*, const Value& number, ZKJSONNumberKind kind) override;
  void JSONParserFoundString(ZKJSONParser*, std::optional<std::string_view> string) override;
  void JSONParserDidMapKey(ZKJSONParser*, std::optional<std::string_view> key) override;
  void JSONParserDidStartDictionary(ZKJSONParser*) override;
  void JSONParserDidEndDictionary(ZKJSONParser*) override;
  void JSONParserDidStartArray(ZKJSONParser*) override;
  void JSONParserDidEndArray(ZKJSONParser*) override;
  void JSONParserErrorOccurred(ZKJSONParser*, const Ref<NSError>& error) override;

 private:
  struct Run;
  Ref<LXReaderQorChapter> chapter_;
  Weak<LXReaderQorChapterParserDelegate> delegate_;
  uint32_t delegateCallbacks_ = 0;
  // Exists only while a parse runs.
  std::unique_ptr<Run> run_;
};
