/*
 * Reads a chapter's "content" entry as a stream of JSON events and turns it into ordered delegate
 * calls for blocks, text, legends and footnotes. parse() sets up a Run, and the event handlers
 * work on it through a ParserMachine, which pushes a State when a dictionary or array opens and
 * pops it when that closes. Calls are not made at once: they are recorded in the open State and
 * handed to its parent on closing, because keys that come later can still change them. When an
 * outermost block closes, its calls go to the delegate, so a failure further on does not take back
 * blocks already delivered.
 */
#include "reader/core/chapter/LXReaderQorChapterParser.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <unordered_map>

#include "foundation/ZKStringUtilities.h"
#include "platform/graphics/CGGeometry.h"
#include "reader/core/chapter/LXReaderQorPackageArchive.h"
#include "reader/core/chapter/LXReaderQorWarning.h"

namespace {

// The words of the format, by the ids the handlers switch on.
enum Keyword : uint8_t {
  // One id can serve both as a key and as a value, so its meaning comes from the state: kTitle is
  // an image's title key but also a style word, and kCode is both a block type and a text kind.
  kType, kData, kText, kStyle, kLanguage, kParagraphs, kFormat, kLevel, kId, kContent, kKind,
  kHeader, kTitle, kSubtitle, kAuthor, kTranslator,
  kParagraph, kHeadline, kIllus, kPagebreak, kCode, kContainer,
  kPAlign, kPVerticalAlign, kPTextsize, kPCenter, kPIndent, kTIndent, kPQuote, kPBold, kPFontsize,
  kLeft, kCenter, kRight,
  kFootnote, kPlaintext, kEmphasize, kStrikethrough, kRegularScript, kLatex,
  kDimension, kLayout, kWidth, kHeight, kSize, kLarge, kSeq, kExpandable, kLegend, kFullLegend,
  kS, kM, kH, kL, kR, kC, kIsAnchor,
  kKeywordCount,
  // Must stay outside the range of real ids, so kKeywordCount may not grow past 255.
  kNoKeyword = 255,
};

// Indexed by Keyword, so the order must match the enum exactly. A word added to one list and not
// at the same place in the other shifts the ids after it.
constexpr std::string_view kKeywordWords[kKeywordCount] = {
    "type", "data", "text", "style", "language", "paragraphs", "format", "level", "id", "content", "kind",
    "header", "title", "subtitle", "author", "translator",
    "paragraph", "headline", "illus", "pagebreak", "code", "container",
    "p_align", "p_vertical_align", "p_textsize", "p_center", "p_indent", "t_indent", "p_quote", "p_bold",
    "p_fontsize",
    "left", "center", "right",
    "footnote", "plaintext", "emphasize", "strikethrough", "regular_script", "latex",
    "dimension", "layout", "width", "height", "size", "large", "seq", "expandable", "legend", "full_legend",
    "S", "M", "H", "L", "R", "C", "is_anchor",
};

// Matching is exact and case-sensitive: "S" is a keyword, "s" is not.
uint8_t keywordOf(std::string_view word) {
  // Built once on first use and deliberately not destroyed, so it stays valid during program exit.
  // The views used as keys point at string literals, which live as long as the program.
  static const auto* table = [] {
    auto* map = new std::unordered_map<std::string_view, uint8_t>();
    for (uint8_t id = 0; id < kKeywordCount; ++id) map->emplace(kKeywordWords[id], id);
    return map;
  }();
  auto found = table->find(word);
  return found == table->end() ? uint8_t{kNoKeyword} : found->second;
}

// Can't collide with a real index, as push() bounds the depth of the stack.
constexpr size_t kNoStackPosition = ~size_t{0};

}  // namespace

// The parse stack's types live in a named namespace: LXReaderQorChapterParser::Run,
// a class with linkage, holds the stack, so the types of its members need linkage too.
namespace LXReaderQorChapterParsing {

// What the innermost open dictionary or array is. Together with the last key seen in it, this
// decides how the next value is read.
enum StateType : uint8_t {
  // The bottom of the stack. It collects the calls of a root that is a single block, and a parse
  // that ends with anything still above it counts as failed.
  kInitialState,
  // An opened value that was not understood. Whatever is inside it is logged and records nothing,
  // and dictionaries and arrays within it open as error states too, so an unknown subtree is
  // skipped without failing the parse.
  kErrorState,
  kBlockArrayState,
  kBlockState,
  kBlockDataState,
  kBlockFormatState,
  kBlockStyleState,
  kTextArrayState,
  kTextState,
  // The "size" dictionary of an image; the only entry read from it is the nested "large"
  // dictionary.
  kImageSizeState,
  kImageSizeLargeState,
};

// One delegate call held back until its outermost block is complete. The kind tells which of the
// other fields carry meaning.
struct RecordedCall {
  enum Kind : uint8_t { StartBlock, EndBlock, StartImageText, EndImageText, StartFootnote, EndFootnote, FoundText };
  explicit RecordedCall(Kind k) : kind(k) {}
  Kind kind;
  bool summarized = false;
  LXReaderQorChapterBlockType blockType = 0;
  uint64_t blockID = LXReaderQorNotFound;
  LXReaderQorChapterBlockFormat format = 0;
  // The format bits the block set itself, which a container leaves alone.
  LXReaderQorChapterBlockFormat formatMask = 0;
  // Null when the block had no info entries. The value is const, so a change means putting a new
  // dictionary in its place.
  Ref<const Value> blockInfo;
  std::string text;
  LXReaderQorChapterTextKind textKind = 0;
};
// A legend copy holds the same calls a second time, so calls are shared.
using CallRef = std::shared_ptr<RecordedCall>;
using CallList = std::vector<CallRef>;

// One level of the parse stack. It gathers the calls made inside it, and on closing these move to
// the level below, which keeps them in document order.
struct State {
  StateType type;
  uint8_t keyword = kNoKeyword;
  // Calls of children that have already closed, plus text found directly at this level.
  CallList calls;
  // Stack positions of the nearest Block and Text states (this one included).
  size_t block = kNoStackPosition;
  // Stored as an index and not as a pointer, because the stack's vector may move its elements when
  // it grows.
  size_t text = kNoStackPosition;
  // Block states
  LXReaderQorChapterBlockFormat format = 0;
  // Starts at zero even when the format itself is inherited, so inherited bits do not count as the
  // block's own choice.
  LXReaderQorChapterBlockFormat formatMask = 0;
  // Stays unspecified until a known "type" arrives; endDictionary() refuses to close a block that
  // never got one.
  LXReaderQorChapterBlockType blockType = LXReaderQorChapterBlockTypeUnspecified;
  uint64_t blockID = LXReaderQorNotFound;
  Value info;  // null until the first entry
  // Text states
  std::string runText;
  LXReaderQorChapterTextKind kind = 0;
};

}  // namespace LXReaderQorChapterParsing

namespace {

using LXReaderQorChapterParsing::CallList;
using LXReaderQorChapterParsing::CallRef;
using LXReaderQorChapterParsing::RecordedCall;
using LXReaderQorChapterParsing::State;
using LXReaderQorChapterParsing::StateType;
using enum LXReaderQorChapterParsing::StateType;

// NSNumber's unsignedIntegerValue: fractions dropped, negatives wrapped.
uint64_t unsignedIntegerValueOf(const Value& number) {
  // The bounds below matter because casting a double outside the target's range is undefined in
  // C++. So 7.9 gives 7 and -1.5 gives -1, which wraps to 2^64 - 1, while values from 2^64 up or
  // from -2^63 down give LXReaderQorNotFound. NaN is taken first, since it fails every comparison.
  if (number.isUInt()) return number.asUInt64();
  if (number.isInt()) return static_cast<uint64_t>(number.asInt64());
  double value = number.asDouble();
  if (std::isnan(value)) return 0;
  if (value >= 0) return value < 18446744073709551616.0 ? static_cast<uint64_t>(value) : LXReaderQorNotFound;
  return value > -9223372036854775808.0 ? static_cast<uint64_t>(static_cast<int64_t>(value)) : LXReaderQorNotFound;
}

// NSNumber's stringValue.
std::string numberText(const Value& number) {
  if (number.isUInt()) return std::to_string(number.asUInt64());
  if (number.isInt()) return std::to_string(number.asInt64());
  char buffer[64];
  // Writes the shortest text that reads back as the same double, which fits easily in the buffer.
  // No terminator is written, so the string's end comes from the returned pointer.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, number.asDouble());
  return std::string(buffer, result.ptr);
}

// Strict on purpose of type: a missing value or a number such as 1 does not count as true.
bool isTrue(const Value* value) { return value && value->isBool() && value->boolValue(); }

}  // namespace

// Everything that belongs to one parse. It exists only while parse() runs, so a null run_ also
// means that no parse is in progress.
struct LXReaderQorChapterParser::Run {
  Ref<ZKJSONParser> reader;
  std::vector<State> stack;
  size_t blockLevel = 0;
  size_t heldCalls = 0;
  uint64_t typesettingStyle = 0;
  Ref<LXReaderQorChapterParserDelegate> delegate;  // kept for the whole parse
};

// Returns null for a missing chapter or one without a package, so callers must check the result.
Ref<LXReaderQorChapterParser> LXReaderQorChapterParser::initWithChapter(const Ref<LXReaderQorChapter>& chapter) {
  if (!chapter || !chapter->chapterPackage()) {
    LXReaderQorLogWarning("A placeholder chapter cannot be parsed.");
    return nullptr;
  }
  return std::make_shared<LXReaderQorChapterParser>(PrivateTag(), chapter);
}

LXReaderQorChapterParser::LXReaderQorChapterParser(PrivateTag, Ref<LXReaderQorChapter> chapter)
    : chapter_(std::move(chapter)) {}

LXReaderQorChapterParser::~LXReaderQorChapterParser() = default;

// The callback mask is asked for once, here. A delegate whose answer changes afterwards keeps the
// old mask, because setting the same delegate again returns early.
void LXReaderQorChapterParser::setDelegate(const Ref<LXReaderQorChapterParserDelegate>& delegate) {
  if (delegate == delegate_.lock()) return;
  delegate_ = delegate;
  delegateCallbacks_ = delegate ? delegate->implementedChapterParserCallbacks() : 0;
}

// Useful only from inside a delegate call, as a parse occupies the thread until parse() returns.
// At other times it logs and does nothing.
void LXReaderQorChapterParser::abortParsing() {
  if (!run_) {
    LXReaderQorLogWarning("Method \"%s\" is called when there is no parse in progress.", "abortParsing");
    return;
  }
  run_->reader->abortParsing();
}

// ---------------------------------------------------------------------------
// The handlers work on the Run through this helper, which keeps the parser's
// public interface free of the state machinery.

namespace {

// A short-lived view of the current Run, made anew for an event. It holds references to the stack
// and the counters, so changes outlast it; nothing that must survive to the next event may be kept
// in the machine itself.
class ParserMachine {
 public:
  ParserMachine(LXReaderQorChapterParser* parser, ZKJSONParser* reader, std::vector<State>& stack, size_t& blockLevel,
                size_t& heldCalls, uint32_t callbacks, uint64_t typesettingStyle,
                LXReaderQorChapterParserDelegate* delegate)
      : parser_(parser),
        reader_(reader),
        stack_(stack),
        blockLevel_(blockLevel),
        heldCalls_(heldCalls),
        callbacks_(callbacks),
        typesettingStyle_(typesettingStyle),
        delegate_(delegate) {}

  State& top() { return stack_.back(); }
  bool implements(uint32_t callback) const { return (callbacks_ & callback) != 0; }

  void abort() { reader_->abortParsing(); }

  // Opens a level, or logs, aborts and returns false at the depth limit, in which case nothing was
  // pushed. It may reallocate the stack, so a State reference taken earlier must not be used after
  // it.
  bool push(StateType type) {
    if (stack_.size() >= LXReaderQorChapterParser::kMaximumNestingDepth) {
      LXReaderQorLogWarning("Content nests deeper than %zu levels.", LXReaderQorChapterParser::kMaximumNestingDepth);
      abort();
      return false;
    }
    State state;
    state.type = type;
    const State& previous = stack_.back();
    state.block = previous.block;
    state.text = previous.text;
    size_t index = stack_.size();
    if (type == kBlockState) {
      // The child starts with the format its parent block has so far. If "format" comes after
      // "paragraphs" in a container, the children are already closed by then, and
      // postProcessContainerBlock() hands the bits down instead.
      if (state.block != kNoStackPosition) state.format = stack_[state.block].format;
      state.block = index;
      ++blockLevel_;
    } else if (type == kTextState) {
      // Nested runs take on the kinds of the run around them. The footnote bit is left out,
      // because the outer run already makes the start and end calls that enclose them.
      if (state.text != kNoStackPosition) state.kind = stack_[state.text].kind & ~LXReaderQorChapterTextKindFootnote;
      state.text = index;
    }
    stack_.push_back(std::move(state));
    return true;
  }

  State pop() {
    State state = std::move(stack_.back());
    stack_.pop_back();
    // Must mirror the increment in push(): flushPendingCallsIfPossible() delivers only when this
    // count is back at zero.
    if (state.type == kBlockState) --blockLevel_;
    return state;
  }

  // The nearest Block and Text states; every handler that uses them runs in
  // a state that has one below it.
  State& block() { return stack_[top().block]; }
  State& run() { return stack_[top().text]; }

  // Writes to the nearest block and not to the top level, which is usually the block's data
  // dictionary.
  void setInfo(const char* key, Value value) { block().info.set(key, std::move(value)); }

  // Counts calls against the bound; false (aborting) past it.
  bool admit(size_t count) {
    // The count is added even when it is refused, so the total stays over the limit and later
    // calls fail silently. Only the call that first crosses the limit finds the earlier total
    // within it, and that one logs and aborts.
    heldCalls_ += count;
    if (heldCalls_ <= LXReaderQorChapterParser::kMaximumHeldCalls) return true;
    if (heldCalls_ - count <= LXReaderQorChapterParser::kMaximumHeldCalls) {
      LXReaderQorLogWarning("A top-level block holds more than %zu calls.", LXReaderQorChapterParser::kMaximumHeldCalls);
      abort();
    }
    return false;
  }

  // Returns null when the delegate does not implement the callback or the limit is passed. Callers
  // must expect that and leave the call out, which also means unwanted calls take up no memory and
  // no part of the limit.
  CallRef record(RecordedCall::Kind kind, uint32_t callback) {
    if (!implements(callback) || !admit(1)) return nullptr;
    return std::make_shared<RecordedCall>(kind);
  }

  CallRef recordBlockStart(LXReaderQorChapterBlockType type, uint64_t id, LXReaderQorChapterBlockFormat format,
                           const Value& info, LXReaderQorChapterBlockFormat mask) {
    CallRef call = record(RecordedCall::StartBlock, LXReaderQorChapterParserDelegate::DidStartBlock);
    if (!call) return nullptr;
    call->blockType = type;
    call->blockID = id;
    call->format = format;
    call->formatMask = mask;
    // Copies the info as it is now, so any step that adds entries to it has to run before this.
    if (!info.isNull()) call->blockInfo = std::make_shared<const Value>(info);
    return call;
  }

  // --- Events --------------------------------------------------------------

  void key(std::optional<std::string_view> key) {
    // An unknown key still replaces the previous one. Otherwise its value would be read as a
    // second value of the key before it.
    uint8_t keyword = key ? keywordOf(*key) : uint8_t{kNoKeyword};
    if (keyword == kNoKeyword) LXReaderQorLogWarning("Unrecognized dictionary key \"%s\".", key ? std::string(*key).c_str() : "(null)");
    top().keyword = keyword;
  }

  void startDictionary() {
    State& state = top();
    switch (state.type) {
      case kInitialState:
      // The root may be one block or an array of blocks; a container's "paragraphs" array comes
      // through here as well.
      case kBlockArrayState:
        push(kBlockState);
        return;
      case kBlockState:
        if (state.keyword == kData) {
          push(kBlockDataState);
          return;
        }
        break;
      case kBlockDataState:
        if (state.keyword == kFormat) {
          push(kBlockFormatState);
          return;
        }
        if (state.keyword == kSize) {
          push(kImageSizeState);
          return;
        }
        if (state.keyword == kLegend || state.keyword == kFullLegend) {
          // Read before push(), which may move the state that holds the keyword.
          bool summarized = state.keyword == kLegend;
          // Once the push has succeeded, the nearest block is the new legend block. Without the
          // check, a refused push would put the mark on the image block around it.
          if (push(kBlockState)) setInfo(_LXReaderQorChapterParserImageTextSummarizedInfoKey, summarized);
          return;
        }
        break;
      case kTextArrayState:
        push(kTextState);
        return;
      case kImageSizeState:
        if (state.keyword == kLarge) {
          push(kImageSizeLargeState);
          return;
        }
        break;
      default:
        break;
    }
    LXReaderQorLogWarning("Unrecognized dictionary value.");
    push(kErrorState);
  }

  void startArray() {
    State& state = top();
    StateType next = kErrorState;
    if (state.type == kInitialState) {
      next = kBlockArrayState;
    } else if (state.type == kBlockDataState) {
      if (state.keyword == kText) next = kTextArrayState;
      if (state.keyword == kParagraphs) next = kBlockArrayState;
      if (state.keyword == kStyle) next = kBlockStyleState;
    } else if (state.type == kTextState && state.keyword == kContent) {
      // Text nests by alternating levels: "text" opens an array, its dictionaries are runs, and a
      // run's "content" may be another such array.
      next = kTextArrayState;
    }
    if (next == kErrorState) LXReaderQorLogWarning("Unrecognized array value.");
    push(next);
  }

  void endArray() {
    State state = pop();
    // No delivery is needed here: outermost blocks were already flushed when their own
    // dictionaries closed.
    append(top().calls, state.calls);
  }

  void null() { LXReaderQorLogWarning("Unrecognized null value."); }

  void string(std::optional<std::string_view> value) {
    State& state = top();
    uint8_t keyword = state.keyword;
    uint8_t word = value ? keywordOf(*value) : uint8_t{kNoKeyword};
    // In this switch a return means that the value was understood, and a break leads to the
    // warning at the end. A value that is not understood is otherwise ignored.
    switch (state.type) {
      case kBlockState:
        if (keyword != kType) break;
        switch (word) {
          case kParagraph: state.blockType = LXReaderQorChapterBlockTypeParagraph; return;
          case kHeadline: state.blockType = LXReaderQorChapterBlockTypeHeadline; return;
          case kCode: state.blockType = LXReaderQorChapterBlockTypeCode; return;
          case kIllus: state.blockType = LXReaderQorChapterBlockTypeImage; return;
          case kPagebreak: state.blockType = LXReaderQorChapterBlockTypePageBreak; return;
          case kContainer: state.blockType = LXReaderQorChapterBlockTypeContainer; return;
          default: break;
        }
        break;
      case kBlockDataState:
        // A missing string must leave before the cases below read through it.
        if (!value) break;
        switch (keyword) {
          case kText:
            // Plain text given straight in the block's data, without runs. It gets text kind 0,
            // and an empty string is recorded too, unlike an empty run.
            if (CallRef call = record(RecordedCall::FoundText, LXReaderQorChapterParserDelegate::FoundText)) {
              call->text = std::string(*value);
              state.calls.push_back(std::move(call));
            }
            return;
          case kLanguage: setInfo(LXReaderQorChapterParserCodeBlockLanguageInfoKey, std::string(*value)); return;
          case kTitle: setInfo(LXReaderQorChapterParserImageBlockTitleInfoKey, std::string(*value)); return;
          case kLevel: {
            uint64_t level = 0;
            // A level written as a string is accepted when it scans as an unsigned integer;
            // anything else aborts the parse.
            if (zk_scanUnsignedIntegerValue(*value, &level)) {
              setInfo(LXReaderQorChapterParserHeadlineBlockLevelInfoKey, level);
            } else {
              LXReaderQorLogWarning("Headline Level expects an integral literal.");
              abort();
            }
            return;
          }
          case kDimension:
            if (word == kS || word == kM || word == kH) {
              // The accepted words are one letter long, so the first character says it all. It is
              // stored as its character code: "S" becomes 83.
              setInfo(LXReaderQorChapterParserImageBlockDimensionInfoKey, static_cast<int>((*value)[0]));
              return;
            }
            break;
          case kLayout:
            if (word == kL || word == kR || word == kC) {
              setInfo(LXReaderQorChapterParserImageBlockLayoutInfoKey, static_cast<int>((*value)[0]));
              return;
            }
            break;
          default:
            break;
        }
        break;
      case kBlockFormatState:
        // Known keys that have no effect here; returning keeps them out of the log.
        if (keyword == kPVerticalAlign || keyword == kPTextsize) return;
        if (keyword == kPAlign) {
          State& owner = block();
          owner.formatMask |= LXReaderQorChapterBlockFormatAlignMask;
          LXReaderQorChapterBlockFormat alignment = word == kLeft     ? LXReaderQorChapterBlockFormatAlignLeft
                                                    : word == kCenter ? LXReaderQorChapterBlockFormatAlignCenter
                                                    : word == kRight  ? LXReaderQorChapterBlockFormatAlignRight
                                                                      : LXReaderQorChapterBlockFormat{0};
          if (alignment) {
            // Alignments exclude each other, so the old bits go first. With an inherited center
            // (0x40), "left" gives 0x10 and not 0x50.
            owner.format = (owner.format & ~LXReaderQorChapterBlockFormatAlignMask) | alignment;
            return;
          }
        }
        break;
      // The style is an array of words whose bits add up, so a block can carry more than one of
      // them.
      case kBlockStyleState: {
        LXReaderQorChapterBlockFormat bit = word == kHeader       ? LXReaderQorChapterBlockFormatStyleHeader
                                            : word == kTitle      ? LXReaderQorChapterBlockFormatStyleTitle
                                            : word == kSubtitle   ? LXReaderQorChapterBlockFormatStyleSubtitle
                                            : word == kAuthor     ? LXReaderQorChapterBlockFormatStyleAuthor
                                            : word == kTranslator ? LXReaderQorChapterBlockFormatStyleTranslator
                                                                  : LXReaderQorChapterBlockFormat{0};
        if (bit) {
          block().format |= bit;
          block().formatMask |= bit;
          return;
        }
        break;
      }
      case kTextState:
        if (keyword == kContent && value) {
          // Held in the state and not recorded yet, since the run's "kind" may still follow.
          state.runText = std::string(*value);
          return;
        }
        if (keyword == kKind) {
          // Kinds add to those inherited from outer runs. "plaintext" adds nothing and does not
          // clear what was inherited.
          switch (word) {
            case kPlaintext: return;
            case kEmphasize: state.kind |= LXReaderQorChapterTextKindEmphasize; return;
            case kStrikethrough: state.kind |= LXReaderQorChapterTextKindStrikethrough; return;
            case kRegularScript: state.kind |= LXReaderQorChapterTextKindRegularScript; return;
            case kCode: state.kind |= LXReaderQorChapterTextKindCode; return;
            case kLatex: state.kind |= LXReaderQorChapterTextKindLaTeX; return;
            case kFootnote:
              if (!(state.kind & LXReaderQorChapterTextKindFootnote)) {
                state.kind |= LXReaderQorChapterTextKindFootnote;
                return;
              }
              LXReaderQorLogWarning("Encountered nested footnote.");
              abort();
              break;
            default:
              break;
          }
        }
        break;
      default:
        break;
    }
    LXReaderQorLogWarning("Unrecognized string value \"%s\".", value ? std::string(*value).c_str() : "(null)");
  }

  void number(const Value& number, ZKJSONNumberKind kind) {
    State& state = top();
    // A number of kind Double is refused where an integer is needed, even if its value is whole.
    bool integral = kind != ZKJSONNumberKind::Double;
    switch (state.type) {
      case kBlockState:
        if (state.keyword == kId) {
          state.blockID = unsignedIntegerValueOf(number);
          return;
        }
        break;
      case kBlockDataState:
        switch (state.keyword) {
          case kWidth:
          case kHeight:
            // These are the sides given directly in the block's data; the ones under "size" and
            // "large" go to the thumbnail entry below.
            setSizeSide(LXReaderQorChapterParserImageBlockSizeInfoKey, state.keyword == kWidth, number.asDouble());
            return;
          case kSeq:
            if (integral) {
              setInfo(LXReaderQorChapterParserImageBlockSequenceIDInfoKey, number);
              return;
            }
            LXReaderQorLogWarning("Sequence ID expects an integral literal.");
            abort();
            break;
          case kLevel:
            if (integral) {
              setInfo(LXReaderQorChapterParserHeadlineBlockLevelInfoKey, number);
              return;
            }
            LXReaderQorLogWarning("Headline Level expects an integral literal.");
            abort();
            break;
          default:
            break;
        }
        break;
      case kImageSizeLargeState:
        if (state.keyword == kWidth || state.keyword == kHeight) {
          setSizeSide(LXReaderQorChapterParserImageBlockThumbnailSizeInfoKey, state.keyword == kWidth,
                      number.asDouble());
          return;
        }
        break;
      case kBlockFormatState:
        if (state.keyword == kPFontsize) {
          State& owner = block();
          // Clearing first and claiming the whole mask means that a size below 1 resets an
          // inherited one to normal, and a container cannot bring it back.
          owner.format &= ~LXReaderQorChapterBlockFormatFontSizeMask;
          owner.formatMask |= LXReaderQorChapterBlockFormatFontSizeMask;
          // Compared as a 32-bit float, as the documents were written for.
          float size = static_cast<float>(number.asDouble());
          // Tested from the largest down, so exactly one step applies: 2.5 gives XLarge and 0.5
          // gives none. Because of the narrowing to float, 2.99999999 rounds to 3 and gives
          // XXLarge.
          if (size >= 3)
            owner.format |= LXReaderQorChapterBlockFormatFontSizeXXLarge;
          else if (size >= 2)
            owner.format |= LXReaderQorChapterBlockFormatFontSizeXLarge;
          else if (size >= 1)
            owner.format |= LXReaderQorChapterBlockFormatFontSizeLarge;
          return;
        }
        break;
      default:
        break;
    }
    LXReaderQorLogWarning("Unrecognized number value \"%s\".", numberText(number).c_str());
  }

  void boolean(bool value) {
    State& state = top();
    if (state.type == kBlockFormatState) {
      State& owner = block();
      LXReaderQorChapterBlockFormat bit = 0;
      bool set = value;
      switch (state.keyword) {
        case kPCenter: return;
        case kPIndent: bit = LXReaderQorChapterBlockFormatIndent; break;
        case kPQuote: bit = LXReaderQorChapterBlockFormatQuote; break;
        case kPBold: bit = LXReaderQorChapterBlockFormatBold; break;
        case kTIndent:
          bit = LXReaderQorChapterBlockFormatNoTextIndent;
          // The key says that there is an indent while the bit says that there is none, so the
          // sense is turned round: false sets 0x8 and true clears it.
          set = !value;
          break;
        default: break;
      }
      if (bit) {
        owner.format = set ? (owner.format | bit) : (owner.format & ~bit);
        // Claimed for false as well as true. That is how a child can refuse a bit that its
        // container sets.
        owner.formatMask |= bit;
        return;
      }
    } else if (state.type == kBlockDataState) {
      if (state.keyword == kIsAnchor) {
        setInfo(LXReaderQorChapterParserContainerBlockAnchorInfoKey, value);
        return;
      }
      if (state.keyword == kExpandable) {
        setInfo(LXReaderQorChapterParserImageBlockExpandableInfoKey, value);
        return;
      }
    }
    LXReaderQorLogWarning("Unrecognized boolean value \"%s\".", value ? "true" : "false");
  }

  void endDictionary() {
    State& state = top();
    // Calls to go before and after everything this level has gathered. Either may stay null when
    // the delegate does not want it.
    CallRef opening, closing;
    bool meta = false;
    if (state.type == kTextState) {
      if (state.kind & LXReaderQorChapterTextKindFootnote) {
        opening = record(RecordedCall::StartFootnote, LXReaderQorChapterParserDelegate::DidStartFootnote);
        closing = record(RecordedCall::EndFootnote, LXReaderQorChapterParserDelegate::DidEndFootnote);
      }
      LXReaderQorChapterTextKind kind = state.kind & ~LXReaderQorChapterTextKindFootnote;
      if (!state.runText.empty()) {
        if (CallRef call = record(RecordedCall::FoundText, LXReaderQorChapterParserDelegate::FoundText)) {
          call->text = std::move(state.runText);
          call->textKind = kind;
          state.calls.push_back(std::move(call));
        }
      } else if (!state.calls.empty() && kind != 0) {
        // A kind given after the content reaches the runs outside nested footnotes.
        int depth = 0;
        // Runs that closed before the kind was read could not inherit it, so it is added to them
        // now. For runs that did inherit it, the OR changes nothing.
        for (const CallRef& call : state.calls) {
          if (call->kind == RecordedCall::StartFootnote) ++depth;
          if (call->kind == RecordedCall::EndFootnote) --depth;
          if (call->kind == RecordedCall::FoundText && depth == 0) call->textKind |= kind;
        }
      }
    } else if (state.type == kBlockState) {
      if (state.blockType == LXReaderQorChapterBlockTypeUnspecified) {
        LXReaderQorLogWarning("Encountered block with unspecified type.");
        abort();
        // Leaves the level on the stack, so parse() cannot find the stack back at its base and
        // returns false.
        return;
      }
      // Both steps change the info or the gathered calls, so they have to come before the block's
      // start is recorded and before the container's first block is examined.
      if (state.blockType == LXReaderQorChapterBlockTypeImage) postProcessImageBlock(state);
      if (state.blockType == LXReaderQorChapterBlockTypeContainer) postProcessContainerBlock(state);
      if (const Value* summarized = state.info.find(_LXReaderQorChapterParserImageTextSummarizedInfoKey)) {
        // For a legend the outer pair is the image text, and the block's own start and end go
        // inside it. The result is StartImageText, StartBlock, content, EndBlock, EndImageText.
        opening = record(RecordedCall::StartImageText, LXReaderQorChapterParserDelegate::DidStartImageText);
        if (opening) opening->summarized = summarized->asBool();
        closing = record(RecordedCall::EndImageText, LXReaderQorChapterParserDelegate::DidEndImageText);
      }
      if (state.blockType != LXReaderQorChapterBlockTypeContainer) {
        if (CallRef start = recordBlockStart(state.blockType, state.blockID, state.format, state.info,
                                             state.formatMask)) {
          if (opening)
            state.calls.insert(state.calls.begin(), std::move(start));
          else
            opening = std::move(start);
        }
        if (CallRef end = record(RecordedCall::EndBlock, LXReaderQorChapterParserDelegate::DidEndBlock)) {
          if (closing)
            state.calls.push_back(std::move(end));
          else
            closing = std::move(end);
        }
      } else {
        // A container makes no start or end call of its own. Only its first block decides whether
        // it counts as a meta container, and that block's format already includes what the
        // container handed down.
        for (const CallRef& call : state.calls) {
          if (call->kind != RecordedCall::StartBlock) continue;
          meta = (call->format & LXReaderQorChapterBlockFormatMetaStyleMask) != 0;
          break;
        }
      }
    }

    // Copied because state refers to the top of the stack, which pop() removes.
    StateType closedType = state.type;
    LXReaderQorChapterBlockType closedBlockType = state.blockType;
    State closed = pop();
    CallList& calls = top().calls;
    if (opening) calls.push_back(std::move(opening));
    append(calls, closed.calls);
    if (closing) calls.push_back(std::move(closing));

    if (closedType == kBlockState && (closedBlockType == LXReaderQorChapterBlockTypeImage ||
                                      closedBlockType == LXReaderQorChapterBlockTypeContainer) &&
        typesettingStyle_ == 1) {
      // Goes to the parent level, after the closed block and before the flush, so it is delivered
      // together with that block. With this typesetting style, a page break takes the place of the
      // paragraph that would follow a meta container.
      appendExtraBlock(LXReaderQorChapterBlockTypePageBreak, 0);
    } else if (meta) {
      appendExtraBlock(LXReaderQorChapterBlockTypeParagraph, LXReaderQorChapterBlockFormatAfterMetaContainer);
    }
    flushPendingCallsIfPossible();
  }

 private:
  // Takes over the whole list when the target is empty, which spares the common case any copying.
  // The source is not to be used afterwards, as its entries may have been moved out.
  static void append(CallList& to, CallList& from) {
    if (to.empty()) {
      to.swap(from);
      return;
    }
    to.insert(to.end(), std::make_move_iterator(from.begin()), std::make_move_iterator(from.end()));
  }

  // Adds a block without content, id or info. Its mask of 0 lets a container around it apply its
  // full format.
  void appendExtraBlock(LXReaderQorChapterBlockType type, LXReaderQorChapterBlockFormat format) {
    CallList& calls = top().calls;
    if (CallRef start = recordBlockStart(type, LXReaderQorNotFound, format, Value(), 0))
      calls.push_back(std::move(start));
    if (CallRef end = record(RecordedCall::EndBlock, LXReaderQorChapterParserDelegate::DidEndBlock))
      calls.push_back(std::move(end));
  }

  // Width and height arrive as separate events in either order, so the stored text is read,
  // changed on one side and written back. Width 300 gives {300, 0}, and height 200 then makes it
  // {300, 200}. A side that never comes stays 0.
  void setSizeSide(const char* key, bool width, double length) {
    State& owner = block();
    CGSize size{0, 0};
    if (const Value* text = owner.info.find(key); text && text->isString()) size = CGSizeFromString(text->string());
    (width ? size.width : size.height) = length;
    owner.info.set(key, NSStringFromCGSize(size));
  }

  // Completes an image block once all its keys are known: the thumbnail size falls back to the
  // full size, and an expandable image that has a caption but no full legend gets a full legend
  // made from the caption.
  void postProcessImageBlock(State& state) {
    const Value* size = state.info.find(LXReaderQorChapterParserImageBlockSizeInfoKey);
    if (size && !state.info.find(LXReaderQorChapterParserImageBlockThumbnailSizeInfoKey))
      state.info.set(LXReaderQorChapterParserImageBlockThumbnailSizeInfoKey, Value(*size));

    // Ranges of the top-level image texts: [first, last] positions.
    size_t summarizedFirst = kNoStackPosition, summarizedLast = kNoStackPosition;
    bool hasFull = false;
    // Counts open image texts, so those of an image nested inside a legend are not taken for this
    // image's own.
    int depth = 0;
    size_t first = 0;
    bool firstSummarized = false;
    for (size_t i = 0; i < state.calls.size(); ++i) {
      const RecordedCall& call = *state.calls[i];
      if (call.kind == RecordedCall::StartImageText) {
        if (depth++ == 0) {
          first = i;
          firstSummarized = call.summarized;
        }
      } else if (call.kind == RecordedCall::EndImageText && depth > 0) {
        if (--depth == 0) {
          if (firstSummarized) {
            summarizedFirst = first;
            summarizedLast = i;
          } else {
            hasFull = true;
          }
        }
      }
    }
    // A full legend given by the chapter wins, so nothing is made up beside it.
    if (summarizedFirst == kNoStackPosition || hasFull) return;
    if (!isTrue(state.info.find(LXReaderQorChapterParserImageBlockExpandableInfoKey))) return;
    // Without both markers, the delegate would receive the caption's blocks twice with nothing to
    // tell the copies apart.
    if (!implements(LXReaderQorChapterParserDelegate::DidStartImageText) ||
        !implements(LXReaderQorChapterParserDelegate::DidEndImageText))
      return;
    // The number of calls strictly between the two markers. For StartImageText at 0 and
    // EndImageText at 4 that is 3, so 5 calls are admitted and the copy goes in at position 5.
    size_t inside = summarizedLast - summarizedFirst - 1;
    if (!admit(inside + 2)) return;
    // Built as a separate list because a vector may not insert a range of its own elements. Only
    // the markers are new objects; the calls between them are shared with the caption, so a later
    // change to one shows in both.
    CallList copy;
    copy.reserve(inside + 2);
    auto start = std::make_shared<RecordedCall>(RecordedCall::StartImageText);
    start->summarized = false;
    copy.push_back(std::move(start));
    copy.insert(copy.end(), state.calls.begin() + static_cast<std::ptrdiff_t>(summarizedFirst + 1),
                state.calls.begin() + static_cast<std::ptrdiff_t>(summarizedLast));
    copy.push_back(std::make_shared<RecordedCall>(RecordedCall::EndImageText));
    state.calls.insert(state.calls.begin() + static_cast<std::ptrdiff_t>(summarizedLast + 1), copy.begin(),
                       copy.end());
  }

  // Passes the container's id, anchor and format on to its blocks, since the delegate never hears
  // of the container itself.
  void postProcessContainerBlock(State& state) {
    if (state.calls.empty()) return;
    bool hasID = state.blockID != LXReaderQorNotFound;
    const Value* anchor = state.info.find(LXReaderQorChapterParserContainerBlockAnchorInfoKey);
    if (!hasID && !anchor && state.format == 0) return;
    int depth = 0;
    for (const CallRef& call : state.calls) {
      if (call->kind == RecordedCall::EndBlock) --depth;
      if (call->kind != RecordedCall::StartBlock) continue;
      // Only outermost blocks are changed. Blocks inside a legend lie deeper and are passed over,
      // but their starts still have to be counted to keep the depth right.
      if (depth++ != 0) continue;
      Value info = call->blockInfo ? *call->blockInfo : Value(Value::Dictionary());
      if (hasID) info.set(LXReaderQorChapterParserContainerBlockIDInfoKey, state.blockID);
      if (anchor) info.set(LXReaderQorChapterParserContainerBlockAnchorInfoKey, *anchor);
      // The dictionary was copied and is now replaced, because the recorded one is const.
      call->blockInfo = std::make_shared<const Value>(std::move(info));
      // Bits that the block set itself are left out. If a container has quote and bold (0x3) and a
      // child said "p_bold": false, the child's mask is 0x2 and it receives only 0x1.
      if (state.format != 0) call->format |= state.format & ~call->formatMask;
    }
  }

  void flushPendingCallsIfPossible() {
    // Inside a block, an enclosing container or image may still have to alter the calls, so they
    // wait.
    if (blockLevel_ != 0) return;
    CallList calls;
    // Taken out of the state before delivery, which leaves the level empty for the next block and
    // lets the limit on held calls start again from zero.
    calls.swap(top().calls);
    heldCalls_ = 0;
    if (calls.empty() || !delegate_) return;
    // Nothing in this loop looks for an abort, so a delegate that aborts in one call still
    // receives the remaining calls of the same batch.
    for (const CallRef& call : calls) invoke(*call);
  }

  void invoke(const RecordedCall& call) {
    switch (call.kind) {
      case RecordedCall::StartBlock:
        delegate_->chapterParserDidStartBlock(parser_, call.blockType, call.blockID, call.format, call.blockInfo);
        break;
      case RecordedCall::EndBlock: delegate_->chapterParserDidEndBlock(parser_); break;
      case RecordedCall::StartImageText: delegate_->chapterParserDidStartImageText(parser_, call.summarized); break;
      case RecordedCall::EndImageText: delegate_->chapterParserDidEndImageText(parser_); break;
      case RecordedCall::StartFootnote: delegate_->chapterParserDidStartFootnote(parser_); break;
      case RecordedCall::EndFootnote: delegate_->chapterParserDidEndFootnote(parser_); break;
      case RecordedCall::FoundText: delegate_->chapterParserFoundText(parser_, call.text, call.textKind); break;
    }
  }

  LXReaderQorChapterParser* parser_;
  ZKJSONParser* reader_;
  std::vector<State>& stack_;
  size_t& blockLevel_;
  size_t& heldCalls_;
  uint32_t callbacks_;
  uint64_t typesettingStyle_;
  LXReaderQorChapterParserDelegate* delegate_;
};

}  // namespace

// Relies on run_ being set, which holds because the JSON reader sends its events from within
// parse().
#define LX_MACHINE                                                                                           \
  ParserMachine machine(this, run_->reader.get(), run_->stack, run_->blockLevel, run_->heldCalls,           \
                        delegateCallbacks_, run_->typesettingStyle, run_->delegate.get())

void LXReaderQorChapterParser::JSONParserFoundNull(ZKJSONParser*) {
  LX_MACHINE;
  machine.null();
}
void LXReaderQorChapterParser::JSONParserFoundBool(ZKJSONParser*, bool value) {
  LX_MACHINE;
  machine.boolean(value);
}
void LXReaderQorChapterParser::JSONParserFoundNumber(ZKJSONParser*, const Value& number, ZKJSONNumberKind kind) {
  LX_MACHINE;
  machine.number(number, kind);
}
void LXReaderQorChapterParser::JSONParserFoundString(ZKJSONParser*, std::optional<std::string_view> string) {
  LX_MACHINE;
  machine.string(string);
}
void LXReaderQorChapterParser::JSONParserDidMapKey(ZKJSONParser*, std::optional<std::string_view> key) {
  LX_MACHINE;
  machine.key(key);
}
void LXReaderQorChapterParser::JSONParserDidStartDictionary(ZKJSONParser*) {
  LX_MACHINE;
  machine.startDictionary();
}
void LXReaderQorChapterParser::JSONParserDidEndDictionary(ZKJSONParser*) {
  LX_MACHINE;
  machine.endDictionary();
}
void LXReaderQorChapterParser::JSONParserDidStartArray(ZKJSONParser*) {
  LX_MACHINE;
  machine.startArray();
}
void LXReaderQorChapterParser::JSONParserDidEndArray(ZKJSONParser*) {
  LX_MACHINE;
  machine.endArray();
}
#undef LX_MACHINE

// Only logs; the return value of parse() is worked out separately when the reader has finished.
void LXReaderQorChapterParser::JSONParserErrorOccurred(ZKJSONParser*, const Ref<NSError>& error) {
  LXReaderQorLogWarning("Error occurred when parse, due to \"%s\", \"%s\".", error->localizedDescription().c_str(),
       error->localizedFailureReason().empty() ? "(null)" : error->localizedFailureReason().c_str());
}

// Runs the whole parse before returning, with the delegate called along the way. True means that
// the reader succeeded and all levels closed; parts that were not recognized are logged and do not
// make it false.
bool LXReaderQorChapterParser::parse() {
  // Guards against a delegate starting a second parse from inside a call, which would replace the
  // Run that the current event still refers to.
  if (run_) {
    LXReaderQorLogWarning("Method \"%s\" cannot be called when there is an in-progress parse.", "parse");
    return false;
  }
  Ref<LXReaderQorPackage> package = chapter_->chapterPackage();
  Ref<NSInputStream> stream =
      package ? LXReaderQorPackageGetEntryStream(*package, "content", kMaximumContentLength) : nullptr;
  if (!stream) {
    LXReaderQorLogWarning("Failed to locate and initiate stream for the file named \"content\" in the given package \"%s\".",
         package ? package->packagePath().c_str() : "(null)");
    return false;
  }
  stream->open();
  NSStreamStatus status = stream->streamStatus();
  // A stream that is still opening is accepted too, as the reader can go on from there.
  if (status != NSStreamStatusOpen && status != NSStreamStatusOpening) {
    if (status != NSStreamStatusNotOpen && status != NSStreamStatusClosed) stream->close();
    LXReaderQorLogWarning("Failed to open stream for the file named \"content\".");
    return false;
  }
  Ref<ZKJSONParser> reader = ZKJSONParser::initWithStream(stream);
  if (!reader) {
    LXReaderQorLogWarning("Failed to create the underlying JSON parser instance.");
    stream->close();
    return false;
  }
  // Limits have to be in place before reader->parse() begins.
  reader->setMaximumStringLength(kMaximumStringLength);
  run_ = std::make_unique<Run>();
  run_->reader = reader;
  run_->delegate = delegate_.lock();
  // If the delegate has gone away, its mask is still stored from setDelegate(). Clearing it keeps
  // record() from gathering calls that nobody would receive.
  if (!run_->delegate) delegateCallbacks_ = 0;
  run_->typesettingStyle = chapter_->chapterTypesettingStyle();
  run_->stack.reserve(16);
  State initial;
  initial.type = kInitialState;
  // The machine always looks at the top of the stack, so this base level must be there before the
  // first event.
  run_->stack.push_back(std::move(initial));
  reader->setDelegate(selfAs<LXReaderQorChapterParser>());

  bool parsed = reader->parse();
  // Read before run_ is reset. The size check also catches a level left open on purpose, as with a
  // block that has no type.
  bool result = parsed && run_->stack.size() == 1;
  Ref<NSError> error = reader->parserError();
  // Ends the parse: the strong hold on the delegate is dropped and parse() may be called again,
  // with a new stream.
  run_.reset();
  stream->close();
  if (!result) {
    if (error) {
      std::string reason = error->localizedFailureReason();
      LXReaderQorLogWarning("Failed to parse, due to \"%s\", \"%s\".", error->localizedDescription().c_str(),
           reason.empty() ? "(null)" : reason.c_str());
    } else {
      LXReaderQorLogWarning("Failed to parse.");
    }
  }
  return result;
}
