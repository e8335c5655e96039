#pragma once

#include <cstdint>
#include <vector>

#include "engine/model/Entity.h"
#include "platform/graphics/CGGeometry.h"
#include "reader/core/chapter/LXReaderQorChapterParser.h"

// The typesetting engine's document; the last holder gives its engine
// reference back.
using LXReaderQorEntity = std::shared_ptr<veltrix::model::Entity>;

class _LXReaderQorChapterEntityBuilderImpl;

// Receives what a build makes besides the chapter's main entity. Every method
// is optional; the builder asks once, when the delegate is set.
class LXReaderQorChapterEntityBuilderDelegate {
 public:
  enum Callback : uint32_t {
    DidBuildImageTextEntity = 1u << 0,
    DidBuildFootnoteEntity = 1u << 1,
    DidAddBlockInfo = 1u << 2,
    AllCallbacks = (1u << 3) - 1,
  };
  virtual ~LXReaderQorChapterEntityBuilderDelegate() = default;
  virtual uint32_t implementedChapterEntityBuilderCallbacks() const { return AllCallbacks; }
  // A finished, immutable full image text of the image block blockID.
  virtual void chapterEntityBuilderDidBuildImageTextEntity(_LXReaderQorChapterEntityBuilderImpl*,
                                                           const LXReaderQorEntity& /*entity*/, uint64_t /*blockID*/) {}
  // A finished, immutable footnote under its made-up id.
  virtual void chapterEntityBuilderDidBuildFootnoteEntity(_LXReaderQorChapterEntityBuilderImpl*,
                                                          const LXReaderQorEntity& /*entity*/,
                                                          uint64_t /*footnoteID*/) {}
  // The parser's block info of a block (made-up id when the chapter gave none).
  virtual void chapterEntityBuilderDidAddBlockInfo(_LXReaderQorChapterEntityBuilderImpl*,
                                                   const Ref<const Value>& /*blockInfo*/, uint64_t /*blockID*/) {}
};

// Turns a chapter into the engine's entity, with "-qor-" style class lists on
// its paragraphs, images and runs; full image texts and footnotes go to the
// delegate as entities of their own.
class LXReaderQorChapterEntityBuilder {
 public:
  // The immutable main entity, or null (logged) when the chapter does not build.
  static LXReaderQorEntity entityWithChapter(const Ref<LXReaderQorChapter>& chapter,
                                             const Ref<LXReaderQorChapterEntityBuilderDelegate>& delegate = nullptr);

  // The size of every footnote marker: the "ic_footnote" asset's size in pixels.
  static CGSize footnoteMarkerSize();
};

class _LXReaderQorChapterEntityBuilderImpl : public NSObject, public LXReaderQorChapterParserDelegate {
 public:
  // Customized ids count down from here; each has its top bit set.
  static constexpr uint64_t kFirstCustomizedBlockID = ~uint64_t{0} - 1;

  explicit _LXReaderQorChapterEntityBuilderImpl(Ref<LXReaderQorChapter> chapter) : chapter_(std::move(chapter)) {}
  static Ref<_LXReaderQorChapterEntityBuilderImpl> initWithChapter(Ref<LXReaderQorChapter> chapter) {
    return std::make_shared<_LXReaderQorChapterEntityBuilderImpl>(std::move(chapter));
  }

  const Ref<LXReaderQorChapter>& chapter() const { return chapter_; }
  Ref<LXReaderQorChapterEntityBuilderDelegate> delegate() const { return delegate_.lock(); }
  void setDelegate(const Ref<LXReaderQorChapterEntityBuilderDelegate>& delegate);
  // Builds on first use (and again after a failed build).
  LXReaderQorEntity entity();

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
  // What is open in one entity of the stack; the engine stops on a call that
  // does not fit, so the builder checks each call against it first.
  enum class Open : uint8_t { Nothing, Paragraph, Image, Caption };
  struct Frame {
    LXReaderQorEntity entity;
    Open open = Open::Nothing;
  };

  bool runEntityBuilder();
  void saveEntity();
  void restoreEntity();
  uint64_t allocateCustomizedBlockID();
  // Gives up on content the entity cannot take: logged, parse aborted.
  void fail(LXReaderQorChapterParser* parser, const char* message);
  bool beginParagraph(LXReaderQorChapterParser* parser, const std::string& classes, uint64_t blockID);
  bool startImageBlock(LXReaderQorChapterParser* parser, uint64_t blockID, const std::string& formatClasses,
                       const Ref<const Value>& blockInfo);
  // Leaves every entity without open constructs, as the engine wants it.
  void closeEverything();

  Ref<LXReaderQorChapter> chapter_;
  Weak<LXReaderQorChapterEntityBuilderDelegate> delegate_;
  uint32_t delegateCallbacks_ = 0;
  std::vector<Frame> entities_;
  std::vector<uint64_t> states_;
  std::vector<uint64_t> blockIDs_;
  uint64_t customizedBlockIDAllocator_ = 0;
  bool aborted_ = false;
  bool built_ = false;
};
