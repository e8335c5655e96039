/*
 * Turns the event stream of a chapter parser into an entity for the whole chapter, plus separate
 * entities for full image texts and footnotes, which go to the delegate. Three stacks carry the
 * state between callbacks: entities_ holds the entity being written and what is open in it,
 * states_ the open constructs, and blockIDs_ the ids of open blocks and footnotes. Start callbacks
 * push and the matching end callbacks pop, so a build succeeds only if the base entity alone is
 * left with nothing open. Malformed content sets aborted_, after which the parser callbacks return
 * at once; a state that doesn't fit an end event stops the program.
 */
#include "reader/core/chapter/LXReaderQorChapterEntityBuilder.h"

#include <mutex>

#include "foundation/ZKFatal.h"
#include "foundation/ZKTypedDictionaryReads.h"
#include "platform/foundation/Unicode.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIImage.h"
#include "reader/core/chapter/LXReaderQorImageKeyParser.h"
#include "reader/core/chapter/LXReaderQorPackageArchive.h"
#include "reader/core/chapter/LXReaderQorWarning.h"

using veltrix::model::Entity;

namespace {

// Builder states, one per open construct.
enum : uint64_t {
  kStateImage = 0,
  kStateCodeParagraph = 1,
  kStateParagraph = 2,
  // An image text pushes a state but no block id, so states_ and blockIDs_ can differ in length.
  // While one is being read, the id of its image block stays on blockIDs_.
  kStateFullImageText = 3,
  kStateSummarizedImageText = 4,
  kStateFootnote = 5,
};

// Builds the comma-separated form in which the entity takes its classes: "-qor-quote" followed by
// "-qor-bold" gives "-qor-quote,-qor-bold".
void appendClass(std::string& list, const char* name) {
  if (!list.empty()) list += ',';
  list += name;
}

// Maps format bits to classes. Within the alignment group and the size group the first match wins,
// so at most one class of each is added. Quote plus bold plus center gives
// "-qor-quote,-qor-bold,-qor-center".
std::string formatClassList(LXReaderQorChapterBlockFormat format) {
  std::string list;
  if (format == 0) return list;
  // Right alignment cancels both indent bits before they are tested below, so a right-aligned
  // block never carries an indent class.
  if (format & LXReaderQorChapterBlockFormatAlignRight)
    format &= ~(LXReaderQorChapterBlockFormatIndent | LXReaderQorChapterBlockFormatNoTextIndent);
  if (format & LXReaderQorChapterBlockFormatQuote) appendClass(list, "-qor-quote");
  if (format & LXReaderQorChapterBlockFormatBold) appendClass(list, "-qor-bold");
  if (format & LXReaderQorChapterBlockFormatIndent) appendClass(list, "-qor-indent");
  if (format & LXReaderQorChapterBlockFormatNoTextIndent) appendClass(list, "-qor-first-line-indent");
  // Left alignment adds no class, but its branch must stay: it keeps a block that also has the
  // right or center bit from getting that class.
  if (format & LXReaderQorChapterBlockFormatAlignLeft) {
  } else if (format & LXReaderQorChapterBlockFormatAlignRight) {
    appendClass(list, "-qor-right");
  } else if (format & LXReaderQorChapterBlockFormatAlignCenter) {
    appendClass(list, "-qor-center");
  }
  if (format & LXReaderQorChapterBlockFormatFontSizeLarge)
    appendClass(list, "-qor-large");
  else if (format & LXReaderQorChapterBlockFormatFontSizeXLarge)
    appendClass(list, "-qor-x-large");
  else if (format & LXReaderQorChapterBlockFormatFontSizeXXLarge)
    appendClass(list, "-qor-xx-large");
  // A meta style replaces the ordinary formatting instead of adding to it. A bold title ends up
  // with just "-qor-style-title".
  if (format & (LXReaderQorChapterBlockFormatMetaStyleMask | LXReaderQorChapterBlockFormatAfterMetaContainer)) {
    list.clear();
    if (format & LXReaderQorChapterBlockFormatStyleTitle) appendClass(list, "-qor-style-title");
    if (format & LXReaderQorChapterBlockFormatStyleSubtitle) appendClass(list, "-qor-style-subtitle");
    if (format & LXReaderQorChapterBlockFormatStyleAuthor) appendClass(list, "-qor-style-author");
    if (format & LXReaderQorChapterBlockFormatStyleTranslator) appendClass(list, "-qor-style-translator");
    if (format & LXReaderQorChapterBlockFormatAfterMetaContainer) appendClass(list, "-qor-style-meta-container-after");
  }
  return list;
}

// nullptr for an empty list, which the entity takes as no classes.
const char* classesOrNull(const std::string& list) { return list.empty() ? nullptr : list.c_str(); }

std::string joinedClasses(const char* first, const std::string& more) {
  std::string list = first;
  if (!more.empty()) list += "," + more;
  return list;
}

// Covers LF, VT, FF, CR, NEL and the Unicode line and paragraph separators. All of them lie in the
// basic plane, so testing single UTF-16 units is enough and can't split a surrogate pair.
bool isNewline(char16_t unit) {
  return (unit >= 0x0A && unit <= 0x0D) || unit == 0x85 || unit == 0x2028 || unit == 0x2029;
}

}  // namespace

LXReaderQorEntity LXReaderQorChapterEntityBuilder::entityWithChapter(
    const Ref<LXReaderQorChapter>& chapter, const Ref<LXReaderQorChapterEntityBuilderDelegate>& delegate) {
  auto builder = _LXReaderQorChapterEntityBuilderImpl::initWithChapter(chapter);
  builder->setDelegate(delegate);
  return builder->entity();
}

// The size is in pixels: an icon of 12 by 12 points at scale 2 gives 24 by 24. It is worked out
// once per process, and the once flag lets several threads ask at the same time.
CGSize LXReaderQorChapterEntityBuilder::footnoteMarkerSize() {
  static CGSize size;
  static std::once_flag once;
  std::call_once(once, [] {
    Ref<UIImage> icon = UIImage::imageNamed("ic_footnote");
    if (!icon) ZKFatal("Failed to locate the image \"ic_footnote\" in the app bundle.");
    CGSize points = icon->size();
    size = CGSize{points.width * icon->scale(), points.height * icon->scale()};
  });
  return size;
}

// The delegate is held weakly, and its set of implemented callbacks is read once and kept. Callers
// therefore test the bit first and then lock the delegate, which may have gone in the meantime. A
// null delegate clears the bits.
void _LXReaderQorChapterEntityBuilderImpl::setDelegate(const Ref<LXReaderQorChapterEntityBuilderDelegate>& delegate) {
  if (delegate == delegate_.lock()) return;
  delegate_ = delegate;
  delegateCallbacks_ = delegate ? delegate->implementedChapterEntityBuilderCallbacks() : 0;
}

// The first successful run is kept, and later calls return the same immutable entity. After a
// failed run built_ stays false, so the next call parses the chapter again.
LXReaderQorEntity _LXReaderQorChapterEntityBuilderImpl::entity() {
  if (!built_ && !runEntityBuilder()) return nullptr;
  return entities_.front().entity;
}

// Resets the stacks, pushes the base frame and lets the parser drive the callbacks. The base frame
// must exist before parse(), since the callbacks use entities_.back() without testing for an empty
// stack.
bool _LXReaderQorChapterEntityBuilderImpl::runEntityBuilder() {
  Ref<LXReaderQorChapterParser> parser = LXReaderQorChapterParser::initWithChapter(chapter_);
  if (!parser) {
    LXReaderQorLogWarning("Failed to create underlying chapter parser instance.");
    return false;
  }
  entities_.clear();
  states_.clear();
  blockIDs_.clear();
  aborted_ = false;
  customizedBlockIDAllocator_ = ~uint64_t{0};
  saveEntity();
  parser->setDelegate(selfAs<_LXReaderQorChapterEntityBuilderImpl>());
  bool parsed = parser->parse();
  // A good parse result alone is not enough. Leftover frames, states, ids or an open paragraph
  // mean that a start event had no matching end, and such an entity must not be made immutable and
  // handed out.
  if (parsed && entities_.size() == 1 && states_.empty() && blockIDs_.empty() &&
      entities_.front().open == Open::Nothing) {
    states_.shrink_to_fit();
    blockIDs_.shrink_to_fit();
    customizedBlockIDAllocator_ = 0;
    entities_.front().entity->make_immutable();
    built_ = true;
    return true;
  }
  // Open paragraphs and images are ended while their entities still exist; clearing entities_ then
  // drops the builder's references.
  closeEverything();
  entities_.clear();
  states_.clear();
  blockIDs_.clear();
  customizedBlockIDAllocator_ = 0;
  LXReaderQorLogWarning("Underlying chapter parser failed.");
  return false;
}

void _LXReaderQorChapterEntityBuilderImpl::saveEntity() {
  // The chapter can be long; image texts and footnotes are small.
  uint32_t options = entities_.empty() ? veltrix::model::kEntityOptionTextInTemporaryFile
                                       : veltrix::model::kEntityOptionTextInMemory;
  // The deleter hands the entity back through VTRelease, so a delegate that keeps the shared
  // reference keeps the entity alive after its frame is popped.
  LXReaderQorEntity entity(Entity::create_mutable(options), [](Entity* made) { VTRelease(made); });
  entities_.push_back(Frame{std::move(entity), Open::Nothing});
}

void _LXReaderQorChapterEntityBuilderImpl::restoreEntity() { entities_.pop_back(); }

// Hands out ids for blocks without one and for footnotes, counting down from the top of the 64-bit
// range. The allocator starts at 2^64 - 1 and is decremented first, so the first id is 2^64 - 2.
// The top bit must stay set: the lowest id given is 2^63, and the next request stops the program.
uint64_t _LXReaderQorChapterEntityBuilderImpl::allocateCustomizedBlockID() {
  uint64_t id = --customizedBlockIDAllocator_;
  if (!(id >> 63)) ZKFatal("Customized block id underflow.");
  return id;
}

// For content that breaks the expected nesting. Callbacks that still arrive after the abort see
// aborted_ and leave the stacks alone, so they can't act on a half-updated state.
void _LXReaderQorChapterEntityBuilderImpl::fail(LXReaderQorChapterParser* parser, const char* message) {
  LXReaderQorLogWarning("%s", message);
  parser->abortParsing();
  aborted_ = true;
}

// Ends constructs from the inside out: a caption lies inside an image block, so its paragraph is
// ended first and the frame falls back to Image, which the next test then closes.
void _LXReaderQorChapterEntityBuilderImpl::closeEverything() {
  for (Frame& frame : entities_) {
    if (frame.open == Open::Caption) {
      frame.entity->end_paragraph();
      frame.open = Open::Image;
    }
    if (frame.open == Open::Image) frame.entity->end_block_image();
    if (frame.open == Open::Paragraph) frame.entity->end_paragraph();
    frame.open = Open::Nothing;
  }
}

// Opens a paragraph in the current frame. Directly inside an image block it becomes the caption,
// otherwise a plain paragraph; the difference is kept so that the end event knows whether to
// return to the image or to nothing. On false the caller must return without pushing a state.
bool _LXReaderQorChapterEntityBuilderImpl::beginParagraph(LXReaderQorChapterParser* parser,
                                                          const std::string& classes, uint64_t blockID) {
  Frame& frame = entities_.back();
  if (frame.open != Open::Nothing && frame.open != Open::Image) {
    fail(parser, "A block begins inside a paragraph.");
    return false;
  }
  frame.entity->begin_paragraph(classesOrNull(classes), blockID);
  frame.open = frame.open == Open::Image ? Open::Caption : Open::Paragraph;
  return true;
}

void _LXReaderQorChapterEntityBuilderImpl::chapterParserDidStartBlock(LXReaderQorChapterParser* parser,
                                                                      LXReaderQorChapterBlockType type,
                                                                      uint64_t blockID,
                                                                      LXReaderQorChapterBlockFormat format,
                                                                      const Ref<const Value>& blockInfo) {
  if (aborted_) return;
  // The id is settled before the delegate hears of the block, so the block info is filed under the
  // same id that the entity gets.
  if (blockID == LXReaderQorNotFound) blockID = allocateCustomizedBlockID();
  if (blockInfo && (delegateCallbacks_ & LXReaderQorChapterEntityBuilderDelegate::DidAddBlockInfo)) {
    if (auto delegate = delegate_.lock()) delegate->chapterEntityBuilderDidAddBlockInfo(this, blockInfo, blockID);
  }
  std::string classes;
  if (type != LXReaderQorChapterBlockTypeHeadline) classes = formatClassList(format);
  // Applies to blocks of a full image text, which are written to their own entity. A summarized
  // text gets its caption classes from the image block instead.
  if (!states_.empty() && states_.back() == kStateFullImageText) appendClass(classes, "-qor-image-text");

  uint64_t state = kStateParagraph;
  switch (type) {
    case LXReaderQorChapterBlockTypeParagraph:
      if (!beginParagraph(parser, classes, blockID)) return;
      break;
    case LXReaderQorChapterBlockTypeHeadline: {
      uint64_t level = 0;
      // A headline without a readable level, or with one outside 1 to 6, is treated as level 3.
      // Level 2 gives the class "-qor-headline2".
      if (!blockInfo || !zk_scanUnsignedIntegerValue(*blockInfo, &level, LXReaderQorChapterParserHeadlineBlockLevelInfoKey) ||
          level < 1 || level > 6)
        level = 3;
      if (!beginParagraph(parser, "-qor-headline" + std::to_string(level), blockID)) return;
      break;
    }
    case LXReaderQorChapterBlockTypeCode:
      if (!beginParagraph(parser, joinedClasses("-qor-code", classes), blockID)) return;
      state = kStateCodeParagraph;
      break;
    case LXReaderQorChapterBlockTypePageBreak:
      // A page break is carried by a paragraph of its own. It keeps the paragraph state, so its
      // end event closes it like other paragraphs.
      if (!beginParagraph(parser, classes, blockID)) return;
      entities_.back().entity->force_page_break();
      break;
    case LXReaderQorChapterBlockTypeImage:
      if (!startImageBlock(parser, blockID, classes, blockInfo)) return;
      state = kStateImage;
      break;
    default:
      ZKFatal("Unrecognized block type %llu.", static_cast<unsigned long long>(type));
  }
  // Both pushes come last, after the failing paths have returned. The end event pops the two
  // together.
  states_.push_back(state);
  blockIDs_.push_back(blockID);
}

// Checks the block info, picks the archive entry, derives the size and caption layout, and opens
// the image block in the current entity. The frame must have nothing open, so an image can't start
// in a paragraph, a caption or another image block.
bool _LXReaderQorChapterEntityBuilderImpl::startImageBlock(LXReaderQorChapterParser* parser, uint64_t blockID,
                                                           const std::string& formatClasses,
                                                           const Ref<const Value>& blockInfo) {
  const Value* sequence = blockInfo ? blockInfo->find(LXReaderQorChapterParserImageBlockSequenceIDInfoKey) : nullptr;
  const Value* dimension = blockInfo ? blockInfo->find(LXReaderQorChapterParserImageBlockDimensionInfoKey) : nullptr;
  const Value* layout = blockInfo ? blockInfo->find(LXReaderQorChapterParserImageBlockLayoutInfoKey) : nullptr;
  const Value* thumbnail =
      blockInfo ? blockInfo->find(LXReaderQorChapterParserImageBlockThumbnailSizeInfoKey) : nullptr;
  if (!sequence || !sequence->isNumber() || !dimension || !layout || !thumbnail || !thumbnail->isString()) {
    fail(parser, "Malformed image block.");
    return false;
  }
  if (entities_.back().open != Open::Nothing) {
    fail(parser, "An image block begins inside a paragraph.");
    return false;
  }

  uint64_t number = sequence->asUInt64();
  bool pad = UIDevice::currentDevice()->userInterfaceIdiom() == UIUserInterfaceIdiomPad;
  std::string plain = "image/" + std::to_string(number);
  std::string large = plain + "l";
  std::string tried;
  std::string key;
  Ref<LXReaderQorPackage> package = chapter_->chapterPackage();
  Ref<ZKZipFileArchive> archive = package ? LXReaderQorPackageGetArchive(*package) : nullptr;
  // A pad prefers the large variant of an image, a phone the normal one.
  const std::string* candidates[2] = {&plain, &large};
  if (pad) std::swap(candidates[0], candidates[1]);
  // The first name present in the archive wins. For number 12 a pad tries "image/12l" and then
  // "image/12", a phone the reverse. With no package or archive neither matches and the build is
  // aborted; the warning names the last one tried.
  for (const std::string* candidate : candidates) {
    tried = *candidate;
    if (archive && archive->dictionaryOfEntries().count(*candidate)) {
      key = *candidate;
      break;
    }
  }
  if (key.empty()) {
    LXReaderQorLogWarning("Image \"%s\" does not exist.", tried.c_str());
    parser->abortParsing();
    aborted_ = true;
    return false;
  }

  char dimensionCode = static_cast<char>(dimension->asInt64());
  char layoutCode = static_cast<char>(layout->asInt64());
  // Off a pad, and in typesetting style 1, the block's own codes are replaced by full size and
  // layout 'C'. This must happen before the switches, which stop the program on an unknown code.
  if (!pad || chapter_->chapterTypesettingStyle() == 1) {
    dimensionCode = 'H';
    layoutCode = 'C';
  }
  double multiple = 0;
  switch (dimensionCode) {
    case 'S': multiple = 1.0 / 3.0; break;
    case 'M': multiple = 2.0 / 3.0; break;
    case 'H': multiple = 1.0; break;
    default: ZKFatal("Unrecognized image dimension '%c'.", dimensionCode);
  }
  uint32_t captionLayout = 0;
  switch (layoutCode) {
    case 'R': captionLayout = 0; break;
    case 'L': captionLayout = 1; break;
    case 'C': captionLayout = 3; break;
    default: ZKFatal("Unrecognized image layout '%c'.", layoutCode);
  }
  std::string imageClasses = joinedClasses("-qor-image-thumbnail", formatClasses);
  std::string captionClasses = joinedClasses("-qor-image-text-summarized", formatClasses);
  CGSize size = CGSizeFromString(thumbnail->string());
  double imageSize[2] = {size.width, size.height};
  // The dimension code limits the first side only. On a pad, code 'M' gives 2/3 and 1.0; on a
  // phone the code has become 'H', which gives 1.0 and 1.0.
  double maxSizeMultiple[2] = {multiple, 1.0};
  Frame& frame = entities_.back();
  frame.entity->begin_block_image(imageClasses.c_str(), captionClasses.c_str(), key.c_str(), imageSize,
                                  maxSizeMultiple, captionLayout, blockID);
  frame.open = Open::Image;
  return true;
}

// The top state tells what to close, and the frame confirms that it is really open. Ending a
// caption puts the frame back to Image, because the surrounding image block still awaits its own
// end event.
void _LXReaderQorChapterEntityBuilderImpl::chapterParserDidEndBlock(LXReaderQorChapterParser* parser) {
  if (aborted_) return;
  if (states_.empty()) return fail(parser, "A block ends that did not begin.");
  uint64_t state = states_.back();
  Frame& frame = entities_.back();
  if (state == kStateCodeParagraph || state == kStateParagraph) {
    if (frame.open != Open::Paragraph && frame.open != Open::Caption) return fail(parser, "A paragraph ends twice.");
    frame.entity->end_paragraph();
    frame.open = frame.open == Open::Caption ? Open::Image : Open::Nothing;
  } else if (state == kStateImage) {
    if (frame.open != Open::Image) return fail(parser, "An image block ends inside its caption.");
    frame.entity->end_block_image();
    frame.open = Open::Nothing;
  } else {
    ZKFatal("Unexpected state %llu.", static_cast<unsigned long long>(state));
  }
  states_.pop_back();
  blockIDs_.pop_back();
}

// A summarized text stays in the current entity, where its paragraph becomes the caption of the
// open image block. A full text gets a new frame, so its paragraphs don't land in the chapter's
// text.
void _LXReaderQorChapterEntityBuilderImpl::chapterParserDidStartImageText(LXReaderQorChapterParser*,
                                                                          bool isSummarized) {
  if (aborted_) return;
  if (isSummarized) {
    states_.push_back(kStateSummarizedImageText);
    return;
  }
  saveEntity();
  states_.push_back(kStateFullImageText);
}

void _LXReaderQorChapterEntityBuilderImpl::chapterParserDidEndImageText(LXReaderQorChapterParser* parser) {
  if (aborted_) return;
  // The all-ones value stands for an empty stack. It equals none of the states, so an end without
  // a start reaches the fatal check below instead of reading an empty stack.
  uint64_t state = states_.empty() ? ~uint64_t{0} : states_.back();
  if (state == kStateSummarizedImageText) {
    states_.pop_back();
    return;
  }
  if (state != kStateFullImageText) ZKFatal("Unexpected state %llu.", static_cast<unsigned long long>(state));
  if (entities_.back().open != Open::Nothing || blockIDs_.empty()) return fail(parser, "An image text ends unfinished.");
  // This copy of the reference keeps the entity alive past restoreEntity(). The blocks inside the
  // text have already popped their ids, so blockIDs_.back() is the id of the image block that owns
  // it.
  LXReaderQorEntity text = entities_.back().entity;
  text->make_immutable();
  if (delegateCallbacks_ & LXReaderQorChapterEntityBuilderDelegate::DidBuildImageTextEntity) {
    if (auto delegate = delegate_.lock())
      delegate->chapterEntityBuilderDidBuildImageTextEntity(this, text, blockIDs_.back());
  }
  restoreEntity();
  states_.pop_back();
}

void _LXReaderQorChapterEntityBuilderImpl::chapterParserDidStartFootnote(LXReaderQorChapterParser* parser) {
  if (aborted_) return;
  Frame& frame = entities_.back();
  if (frame.open != Open::Paragraph && frame.open != Open::Caption)
    return fail(parser, "A footnote stands outside a paragraph.");
  // One id ties the footnote together: it goes into the marker's image key, onto the footnote's
  // paragraph and, at the end, to the delegate. A tap on the marker can thus be led back to the
  // entity.
  uint64_t footnoteID = allocateCustomizedBlockID();
  CGSize marker = LXReaderQorChapterEntityBuilder::footnoteMarkerSize();
  double markerSize[2] = {marker.width, marker.height};
  std::string key = LXReaderQorImageKeyParser::footnoteImageKey(footnoteID);
  // The marker must be appended before saveEntity(), while the current frame is still the
  // paragraph that refers to the footnote. Afterwards entities_.back() is the footnote's own
  // frame.
  frame.entity->append_inline_block_image("-qor-footnote-image", key.c_str(), markerSize);
  saveEntity();
  entities_.back().entity->begin_paragraph("-qor-footnote", footnoteID);
  entities_.back().open = Open::Paragraph;
  states_.push_back(kStateFootnote);
  blockIDs_.push_back(footnoteID);
}

// Closes the paragraph that the start event opened, freezes the entity and passes it on under the
// footnote's id. Popping the frame makes the interrupted paragraph current again, still open, so
// its text goes on after the marker.
void _LXReaderQorChapterEntityBuilderImpl::chapterParserDidEndFootnote(LXReaderQorChapterParser* parser) {
  if (aborted_) return;
  uint64_t state = states_.empty() ? ~uint64_t{0} : states_.back();
  if (state != kStateFootnote) ZKFatal("Unexpected state %llu.", static_cast<unsigned long long>(state));
  Frame& frame = entities_.back();
  if (frame.open != Open::Paragraph) return fail(parser, "A footnote ends unfinished.");
  frame.entity->end_paragraph();
  frame.open = Open::Nothing;
  LXReaderQorEntity footnote = frame.entity;
  footnote->make_immutable();
  if (delegateCallbacks_ & LXReaderQorChapterEntityBuilderDelegate::DidBuildFootnoteEntity) {
    if (auto delegate = delegate_.lock())
      delegate->chapterEntityBuilderDidBuildFootnoteEntity(this, footnote, blockIDs_.back());
  }
  restoreEntity();
  states_.pop_back();
  blockIDs_.pop_back();
}

void _LXReaderQorChapterEntityBuilderImpl::chapterParserFoundText(LXReaderQorChapterParser* parser,
                                                                  const std::string& text,
                                                                  LXReaderQorChapterTextKind kind) {
  if (aborted_) return;
  std::u16string units = utf8ToUtf16Lossy(text);
  std::u16string kept;
  kept.reserve(units.size());
  bool code = !states_.empty() && states_.back() == kStateCodeParagraph;
  // In a code block newlines stay and a tab becomes two spaces; elsewhere newlines are removed
  // without a space in their place and tabs stay. "a\n\tb" becomes "a\n  b" in code and "a\tb" in
  // a paragraph.
  for (char16_t unit : units) {
    if (code && unit == u'\t') {
      kept += u"  ";
    } else if (code || !isNewline(unit)) {
      kept += unit;
    }
  }
  // This return has to come before the paragraph check: text made up of nothing but newlines
  // between two blocks is dropped here and does not abort the build.
  if (kept.empty()) return;
  Frame& frame = entities_.back();
  if (frame.open != Open::Paragraph && frame.open != Open::Caption)
    return fail(parser, "Text stands outside a paragraph.");
  std::string classes;
  // The kind is a set of bits, so classes add up: emphasized inline code gives
  // "-qor-bold,-qor-inline-code". The LaTeX bit has no class of its own; it picks the append call
  // below, which still receives the other classes.
  if (kind & ~LXReaderQorChapterTextKindLaTeX) {
    if (kind & LXReaderQorChapterTextKindEmphasize) appendClass(classes, "-qor-bold");
    if (kind & LXReaderQorChapterTextKindStrikethrough) appendClass(classes, "-qor-strikethrough");
    if (kind & LXReaderQorChapterTextKindRegularScript) appendClass(classes, "-qor-regular-script");
    if (kind & LXReaderQorChapterTextKindCode) appendClass(classes, "-qor-inline-code");
  }
  if (kind & LXReaderQorChapterTextKindLaTeX)
    frame.entity->append_inline_latex(classesOrNull(classes), kept.data(), kept.size());
  else
    frame.entity->append_inline_text(classesOrNull(classes), false, kept.data(), kept.size());
}
