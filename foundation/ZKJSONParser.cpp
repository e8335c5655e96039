#include "foundation/ZKJSONParser.h"

#include <rapidjson/reader.h>

#include <bit>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>
#include <string>

#include "foundation/ZKFatal.h"
#include "platform/foundation/Unicode.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr size_t kChunkSize = 4096;

// What the input adapter reads from: the stream, its 4,096-byte buffer and
// the bookkeeping of the reads. Once a read has returned 0 or failed, the
// stream is not read again during this parse.
struct ZKJSONStreamSource {
  ZKJSONStreamSource(NSInputStream* stream, size_t maximumStringLength)
      : stream(stream), maximumStringLength(maximumStringLength) {}
  // Ends the input where it stands: what is buffered is read, then the
  // reader meets the end and fails, so nothing more of the string is kept.
  void refuseLongString() {
    stringTooLong = true;
    lastReadResult = 0;
  }
  NSInputStream* stream;
  size_t maximumStringLength;
  bool stringTooLong = false;
  // A zero byte follows the buffered bytes, and string scans read sixteen
  // bytes at a time up to it, hence the room past a full chunk.
  uint8_t buffer[kChunkSize + 16] = {};
  int64_t lastReadResult = std::numeric_limits<int64_t>::max();
  size_t consumedBeforeBuffer = 0;
};

#if !defined(__SSE2__)
// Gathers the top bits of sixteen bytes, byte i's into bit i.
inline RAPIDJSON_FORCEINLINE uint32_t topBits(const void* sixteenBytes) {
  uint64_t halves[2];
  std::memcpy(halves, sixteenBytes, sizeof halves);
  uint32_t bits = 0;
  for (int half = 0; half < 2; ++half) {
    uint64_t word = halves[half];
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    bits |= static_cast<uint32_t>(((word & 0x8080808080808080ULL) * 0x0002040810204081ULL) >> 56) << (8 * half);
  }
  return bits;
}
#endif

// Of the sixteen bytes at `p`: bit i of the result is set when byte i ends a
// run of plain string bytes (a quote, a backslash or a byte below 0x20), bit
// i of `high` when byte i is not ASCII.
inline RAPIDJSON_FORCEINLINE uint32_t plainRunStops(const uint8_t* p, uint32_t& high) {
#if defined(__SSE2__)
  __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
  __m128i quotes = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('"'));
  __m128i backslashes = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\\'));
  __m128i controls = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(0x1F)), bytes);
  high = static_cast<uint32_t>(_mm_movemask_epi8(bytes));
  return static_cast<uint32_t>(_mm_movemask_epi8(_mm_or_si128(_mm_or_si128(quotes, backslashes), controls)));
#else
  typedef uint8_t Bytes __attribute__((vector_size(16)));
  Bytes bytes;
  std::memcpy(&bytes, p, sizeof bytes);
  auto stops = (bytes == '"') | (bytes == '\\') | (bytes < 0x20);
  high = topBits(&bytes);
  return topBits(&stops);
#endif
}

struct PlainRun {
  const uint8_t* end;
  bool ascii;
};

// Finds the end of the run of plain string bytes at `p`. The zero after the
// buffered bytes ends every run, so the scan needs no bound.
inline RAPIDJSON_FORCEINLINE PlainRun scanPlainRun(const uint8_t* p) {
  uint32_t highBits = 0;
  for (;; p += 16) {
    uint32_t high;
    uint32_t stops = plainRunStops(p, high);
    if (stops) {
      highBits |= high & ((stops & (~stops + 1)) - 1);
      return {p + std::countr_zero(stops), highBits == 0};
    }
    highBits |= high;
  }
}

// Where the bytes end when a multi-byte sequence at their end is cut short.
inline const uint8_t* withoutCutSequence(const uint8_t* begin, const uint8_t* end) {
  for (const uint8_t* p = end; p != begin && end - p < 4;) {
    uint8_t c = *--p;
    if ((c & 0xC0) == 0x80) continue;
    ptrdiff_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    return end - p < length ? p : end;
  }
  return end;
}

// Where the reader decodes the strings that cannot be sent in place: its
// scratch stack, as in the reader's own string parsing, but through a type
// of ours so that the bulk moves of the adapter can be fitted to it.
class ZKJSONStringOutput {
 public:
  typedef char Ch;
  ZKJSONStringOutput(rapidjson::internal::Stack<rapidjson::CrtAllocator>& stack, ZKJSONStreamSource* source)
      : stack_(stack), source_(source) {}
  RAPIDJSON_FORCEINLINE void Put(Ch c) {
    *stack_.Push<Ch>() = c;
    grow(1);
  }
  RAPIDJSON_FORCEINLINE Ch* Push(size_t count) {
    Ch* room = stack_.Push<Ch>(count);
    grow(count);
    return room;
  }
  // Takes the string back off the stack; valid until the stack grows again.
  std::string_view pop() { return {stack_.Pop<Ch>(length_), length_}; }

 private:
  // The length counts the closing zero too, hence the one byte of slack.
  RAPIDJSON_FORCEINLINE void grow(size_t count) {
    length_ += count;
    if (length_ > source_->maximumStringLength && length_ - 1 > source_->maximumStringLength &&
        !source_->stringTooLong) {
      source_->refuseLongString();
    }
  }

  rapidjson::internal::Stack<rapidjson::CrtAllocator>& stack_;
  ZKJSONStreamSource* source_;
  size_t length_ = 0;
};

enum class InPlaceString { NotPlain, Sent, Stopped };

// The reader's input: a cursor over the source's buffer, refilled from the
// stream when it runs dry; a zero byte looks like the end of input to the
// reader. The cursor is a few words that the reader keeps a copy of in
// registers (see StreamTraits below), since Peek and Take run once per byte.
class ZKJSONInputStreamAdapter {
 public:
  typedef char Ch;

  explicit ZKJSONInputStreamAdapter(ZKJSONStreamSource* source)
      : source_(source),
        current_(source->buffer),
        end_(source->buffer),
        origin_(reinterpret_cast<uintptr_t>(source->buffer)) {}

  RAPIDJSON_FORCEINLINE Ch Peek() {
    if (current_ == end_ && !refill()) return '\0';
    return static_cast<Ch>(*current_);
  }
  RAPIDJSON_FORCEINLINE Ch Take() {
    if (current_ == end_ && !refill()) return '\0';
    return static_cast<Ch>(*current_++);
  }
  // The reader asks for the position before each character of a string, so
  // it is one subtraction from where position 0 would lie in the buffer.
  size_t Tell() const { return reinterpret_cast<uintptr_t>(current_) - origin_; }
  ZKJSONStreamSource* source() const { return source_; }

  // With the cursor on a string's opening quote: a string that ends within
  // the buffer and has nothing to decode (no escape, and well-formed UTF-8
  // when validating) goes to the handler where it lies, without the reader's
  // copy. Anything else is left to the reader, with the cursor unmoved.
  template <bool validate, class Handler>
  RAPIDJSON_FORCEINLINE InPlaceString sendStringInPlace(Handler& handler, bool isKey) {
    const uint8_t* begin = current_ + 1;
    PlainRun run = scanPlainRun(begin);
    if (*run.end != '"') return InPlaceString::NotPlain;
    std::string_view bytes(reinterpret_cast<const char*>(begin), static_cast<size_t>(run.end - begin));
    if (validate && !run.ascii && !isValidUtf8(bytes)) return InPlaceString::NotPlain;
    current_ = run.end + 1;
    // The bytes are known good: ASCII, or checked just above.
    return handler.string(bytes, isKey, run.ascii || validate) ? InPlaceString::Sent : InPlaceString::Stopped;
  }

  // Moves the run of plain string bytes at the cursor to the reader's string
  // in one copy.
  RAPIDJSON_FORCEINLINE void copyPlainRun(ZKJSONStringOutput& output) {
    const uint8_t* end = scanPlainRun(current_).end;
    if (end == current_) return;
    size_t length = static_cast<size_t>(end - current_);
    std::memcpy(output.Push(length), current_, length);
    current_ = end;
  }

  // With validation the reader checks a string one character at a time from
  // a character that is neither a quote, a backslash nor a control byte. The
  // run of plain bytes from there, less a sequence the chunk cuts short, is
  // moved at once when it is well-formed UTF-8; false leaves the character to
  // the reader.
  RAPIDJSON_FORCEINLINE bool copyValidRun(ZKJSONStringOutput& output) {
    PlainRun run = scanPlainRun(current_);
    const uint8_t* end = run.ascii ? run.end : withoutCutSequence(current_, run.end);
    std::string_view bytes(reinterpret_cast<const char*>(current_), static_cast<size_t>(end - current_));
    if (bytes.empty() || (!run.ascii && !isValidUtf8(bytes))) return false;
    std::memcpy(output.Push(bytes.size()), current_, bytes.size());
    current_ = end;
    return true;
  }

  // Skips blanks within the chunk without copying the cursor in and out, as
  // the reader's generic skip would before every token.
  RAPIDJSON_FORCEINLINE void skipWhitespace() {
    for (;;) {
      while (current_ != end_) {
        uint8_t c = *current_;
        if (c != ' ' && c != '\n' && c != '\r' && c != '\t') return;
        ++current_;
      }
      if (!refill()) return;
    }
  }

  // The reader never writes to a stream it only parses from.
  Ch* PutBegin() { return nullptr; }
  void Put(Ch) {}
  void Flush() {}
  size_t PutEnd(Ch*) { return 0; }

 private:
  struct Chunk {
    const uint8_t* begin;
    const uint8_t* end;
    uintptr_t origin;
  };

  // False at the end of input. The read stays out of line and hands the new
  // bounds back by value, so the reader's copy of the cursor never has its
  // address taken and can live in registers.
  bool refill() {
    Chunk chunk = readChunk(source_, end_);
    if (chunk.begin == chunk.end) return false;
    current_ = chunk.begin;
    end_ = chunk.end;
    origin_ = chunk.origin;
    return true;
  }

  __attribute__((noinline)) static Chunk readChunk(ZKJSONStreamSource* source, const uint8_t* previousEnd) {
    if (source->lastReadResult < 1) return {previousEnd, previousEnd, 0};
    source->lastReadResult = source->stream->read(source->buffer, kChunkSize);
    if (source->lastReadResult < 1) return {previousEnd, previousEnd, 0};
    source->consumedBeforeBuffer += static_cast<size_t>(previousEnd - source->buffer);
    uint8_t* end = source->buffer + source->lastReadResult;
    *end = 0;
    return {source->buffer, end, reinterpret_cast<uintptr_t>(source->buffer) - source->consumedBeforeBuffer};
  }

  ZKJSONStreamSource* source_;
  const uint8_t* current_;
  const uint8_t* end_;
  uintptr_t origin_;
};

// Found by argument-dependent lookup ahead of the reader's generic template.
inline void SkipWhitespace(ZKJSONInputStreamAdapter& input) { input.skipWhitespace(); }

bool sameError(const Ref<NSError>& a, const Ref<NSError>& b) {
  if (a == b) return true;
  if (!a || !b) return false;
  return a->domain() == b->domain() && a->code() == b->code() && a->userInfo() == b->userInfo() &&
         a->underlyingError() == b->underlyingError();
}

// The reader's English texts as callers have always seen them; later releases
// of the reader reworded some, so they are kept here rather than taken from it.
const char* const kParseErrorReasons[] = {
    "No error.",
    "The document is empty.",
    "The document root must not follow by other values.",
    "Invalid value.",
    "Missing a name for object member.",
    "Missing a colon after a name of object member.",
    "Missing a comma or '}' after an object member.",
    "Missing a comma or ']' after an array element.",
    "Incorrect hex digit after \\u escape in string.",
    "The surrogate pair in string is invalid.",
    "Invalid escape character in string.",
    "Missing a closing quotation mark in string.",
    "Invalid encoding in string.",
    "Number too big to be stored in double.",
    "Miss fraction part in number.",
    "Miss exponent in number.",
    "Terminate parsing due to Handler error.",
    "Unspecific syntax error.",
};

// The length of the text's leading run of ASCII bytes, found a word at a time.
size_t asciiPrefixLength(std::string_view text) {
  size_t i = 0;
  for (; text.size() - i >= 8; i += 8) {
    uint64_t word;
    std::memcpy(&word, text.data() + i, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    if (uint64_t high = word & 0x8080808080808080ULL) return i + std::countr_zero(high) / 8;
  }
  while (i != text.size() && !(static_cast<unsigned char>(text[i]) & 0x80)) ++i;
  return i;
}

Ref<NSError> parsingError(rapidjson::ParseErrorCode code) {
  Value info;
  info.set(NSLocalizedDescriptionKey, "Parsing error.");
  auto index = static_cast<size_t>(code);
  const char* reason = index < std::size(kParseErrorReasons) ? kParseErrorReasons[index] : "Unknown error.";
  info.set(NSLocalizedFailureReasonErrorKey, reason);
  return NSError::create(ZKJSONParserErrorDomain, ZKJSONParserErrorParsing, std::move(info));
}

Ref<NSError> stringTooLongError(size_t maximumStringLength) {
  Value info;
  info.set(NSLocalizedDescriptionKey, "Parsing error.");
  info.set(NSLocalizedFailureReasonErrorKey,
           "A string is longer than the bound of " + std::to_string(maximumStringLength) + " bytes.");
  return NSError::create(ZKJSONParserErrorDomain, ZKJSONParserErrorParsing, std::move(info));
}

Ref<NSError> streamError(const Ref<NSError>& underlying) {
  Value info;
  info.set(NSLocalizedDescriptionKey, "Stream error.");
  return NSError::create(ZKJSONParserErrorDomain, ZKJSONParserErrorStream, std::move(info), underlying);
}

// The iterative reader keeps its nesting on the heap, so "[[[[…" cannot
// exhaust the stack; its events and error codes are the recursive reader's.
constexpr unsigned parseFlags(bool recover, bool validate) {
  return rapidjson::kParseIterativeFlag | (recover ? 0 : rapidjson::kParseStopWhenDoneFlag) |
         (validate ? rapidjson::kParseValidateEncodingFlag : 0);
}

}  // namespace

// Turns the reader's callbacks into delegate messages. Each answers "go on"
// exactly when no abort was asked for.
class ZKJSONParserEventHandler {
 public:
  typedef char Ch;
  typedef rapidjson::SizeType SizeType;

  ZKJSONParserEventHandler(ZKJSONParser* parser, size_t maximumStringLength, bool& stringTooLong)
      : parser_(parser), maximumStringLength_(maximumStringLength), stringTooLong_(stringTooLong) {}

  bool Null() {
    send(ZKJSONParserDelegate::FoundNull, [&](ZKJSONParserDelegate& d) { d.JSONParserFoundNull(parser_); });
    return goOn();
  }
  bool Bool(bool b) {
    send(ZKJSONParserDelegate::FoundBool, [&](ZKJSONParserDelegate& d) { d.JSONParserFoundBool(parser_, b); });
    return goOn();
  }
  bool Int(int i) { return number(i, ZKJSONNumberKind::Int); }
  bool Uint(unsigned u) { return number(u, ZKJSONNumberKind::UnsignedInt); }
  bool Int64(int64_t i) { return number(static_cast<long long>(i), ZKJSONNumberKind::LongLong); }
  bool Uint64(uint64_t u) { return number(static_cast<unsigned long long>(u), ZKJSONNumberKind::UnsignedLongLong); }
  bool Double(double d) { return number(d, ZKJSONNumberKind::Double); }
  bool RawNumber(const Ch*, SizeType, bool) { return goOn(); }
  bool StartObject() {
    send(ZKJSONParserDelegate::DidStartDictionary,
         [&](ZKJSONParserDelegate& d) { d.JSONParserDidStartDictionary(parser_); });
    return goOn();
  }
  bool EndObject(SizeType) {
    send(ZKJSONParserDelegate::DidEndDictionary,
         [&](ZKJSONParserDelegate& d) { d.JSONParserDidEndDictionary(parser_); });
    return goOn();
  }
  bool StartArray() {
    send(ZKJSONParserDelegate::DidStartArray, [&](ZKJSONParserDelegate& d) { d.JSONParserDidStartArray(parser_); });
    return goOn();
  }
  bool EndArray(SizeType) {
    send(ZKJSONParserDelegate::DidEndArray, [&](ZKJSONParserDelegate& d) { d.JSONParserDidEndArray(parser_); });
    return goOn();
  }

  // A string or key; `knownGood` when the caller already knows its bytes are
  // well-formed UTF-8.
  bool string(std::string_view bytes, bool isKey, bool knownGood) {
    if (bytes.size() > maximumStringLength_) {
      stringTooLong_ = true;
      return false;
    }
    if (isKey) {
      send(ZKJSONParserDelegate::DidMapKey,
           [&](ZKJSONParserDelegate& d) { d.JSONParserDidMapKey(parser_, text(bytes, knownGood)); });
    } else {
      send(ZKJSONParserDelegate::FoundString,
           [&](ZKJSONParserDelegate& d) { d.JSONParserFoundString(parser_, text(bytes, knownGood)); });
    }
    return goOn();
  }

 private:
  bool wants(uint32_t callback) const { return parser_->delegateCallbacks_ & callback; }
  // The delegate is locked once and kept for the parse (an atomic count per
  // event would cost more than the event), taken again only when it changes.
  // One that has gone since it was set receives nothing.
  template <class Send>
  void send(uint32_t callback, Send&& message) {
    if (!wants(callback)) return;
    if (generation_ != parser_->delegateGeneration_) {
      delegate_ = parser_->delegate_.lock();
      generation_ = parser_->delegateGeneration_;
    }
    if (delegate_) message(*delegate_);
  }
  bool goOn() const { return !parser_->flags_.aborting; }
  // The number is boxed only for a delegate that takes it.
  template <class Number>
  bool number(Number n, ZKJSONNumberKind kind) {
    send(ZKJSONParserDelegate::FoundNumber,
         [&](ZKJSONParserDelegate& d) { d.JSONParserFoundNumber(parser_, Value(n), kind); });
    return goOn();
  }
  // Malformed UTF-8 makes no string.
  // Even a validating reader lets a lone second half of a surrogate pair
  // ("\udc00") through its escape decoding, so only bytes the caller has
  // vouched for skip the check.
  std::optional<std::string_view> text(std::string_view bytes, bool knownGood) const {
    if (knownGood) return bytes;
    size_t asciiLength = asciiPrefixLength(bytes);
    if (asciiLength == bytes.size() || isValidUtf8(bytes.substr(asciiLength))) return bytes;
    return std::nullopt;
  }

  ZKJSONParser* parser_;
  size_t maximumStringLength_;
  bool& stringTooLong_;
  Ref<ZKJSONParserDelegate> delegate_;
  uint64_t generation_ = 0;
};

namespace {

// A character the adapter could not take in bulk, for the encoding's own check.
struct ZKJSONOneCharacter {
  typedef char Ch;
  ZKJSONInputStreamAdapter& input;
  Ch Take() { return input.Take(); }
};

}  // namespace

namespace rapidjson {
// Lets the reader work on a local copy of the cursor, which it copies back when done.
template <>
struct StreamTraits<ZKJSONInputStreamAdapter> {
  enum { copyOptimization = 1 };
};

// Without validation the reader lets its input move runs of plain bytes at
// once instead of one byte at a time.
template <>
template <>
inline void GenericReader<UTF8<>, UTF8<>, CrtAllocator>::ScanCopyUnescapedString(ZKJSONInputStreamAdapter& input,
                                                                                 ZKJSONStringOutput& output) {
  input.copyPlainRun(output);
}

// With validation it checks one character at a time unless the input can
// move a well-formed run at once.
template <>
template <>
inline bool UTF8<char>::Validate(ZKJSONInputStreamAdapter& input, ZKJSONStringOutput& output) {
  if (input.copyValidRun(output)) return true;
  ZKJSONOneCharacter one{input};
  return Validate(one, output);
}

// Most strings are sent where they lie in the buffer. The others (escapes, a
// chunk boundary, malformed bytes) the reader decodes into its stack, as its
// own string parsing does.
#define ZK_JSON_STRINGS_IN_PLACE(flags)                                                                                \
  template <>                                                                                                          \
  template <>                                                                                                          \
  inline void                                                                                                          \
  GenericReader<UTF8<>, UTF8<>, CrtAllocator>::ParseString<flags, ZKJSONInputStreamAdapter, ZKJSONParserEventHandler>( \
      ZKJSONInputStreamAdapter & input, ZKJSONParserEventHandler & handler, bool isKey) {                              \
    bool goOn;                                                                                                         \
    switch (input.sendStringInPlace<((flags)&kParseValidateEncodingFlag) != 0>(handler, isKey)) {                      \
      case InPlaceString::Sent:                                                                                        \
        return;                                                                                                        \
      case InPlaceString::Stopped:                                                                                     \
        goOn = false;                                                                                                  \
        break;                                                                                                         \
      case InPlaceString::NotPlain: {                                                                                  \
        input.Take();                                                                                                  \
        ZKJSONStringOutput output(stack_, input.source());                                                             \
        ParseStringToStream<flags, UTF8<>, UTF8<>>(input, output);                                                     \
        if (HasParseError()) return;                                                                                   \
        std::string_view bytes = output.pop();                                                                         \
        goOn = handler.string(bytes.substr(0, bytes.size() - 1), isKey, false);                                        \
        break;                                                                                                         \
      }                                                                                                                \
    }                                                                                                                  \
    if (!goOn) SetParseError(kParseErrorTermination, input.Tell());                                                    \
  }
ZK_JSON_STRINGS_IN_PLACE(parseFlags(false, false))
ZK_JSON_STRINGS_IN_PLACE(parseFlags(false, true))
ZK_JSON_STRINGS_IN_PLACE(parseFlags(true, false))
ZK_JSON_STRINGS_IN_PLACE(parseFlags(true, true))
#undef ZK_JSON_STRINGS_IN_PLACE
}  // namespace rapidjson

ZKJSONParser::ZKJSONParser(Ref<NSInputStream> stream) : stream_(std::move(stream)) {}

Ref<ZKJSONParser> ZKJSONParser::initWithStream(Ref<NSInputStream> stream) {
  return std::make_shared<ZKJSONParser>(std::move(stream));
}

void ZKJSONParser::setDelegate(const Ref<ZKJSONParserDelegate>& delegate) {
  Ref<ZKJSONParserDelegate> current = delegate_.lock();
  if (current && current == delegate) return;
  delegate_ = delegate;
  delegateCallbacks_ = delegate ? delegate->implementedJSONParserCallbacks() : 0;
  ++delegateGeneration_;
}

void ZKJSONParser::setParserError(const Ref<NSError>& error) {
  if (sameError(error, parserError_)) return;
  parserError_ = error;
  if (!error) return;
  if (!(delegateCallbacks_ & ZKJSONParserDelegate::ErrorOccurred)) return;
  if (auto d = delegate()) d->JSONParserErrorOccurred(this, parserError_);
}

bool ZKJSONParser::parse() {
  NSStreamStatus status = stream_->streamStatus();
  if (status != NSStreamStatusOpening && status != NSStreamStatusOpen) {
    ZKFatal("Stream must be opened and configured prior to parsing.");
  }
  parserError_ = nullptr;
  flags_.aborting = false;
  ZKJSONStreamSource source(stream_.get(), maximumStringLength_);
  ZKJSONInputStreamAdapter input(&source);
  if (flags_.allowsComments) ZKFatal("\"allowsComments\" is not yet supported.");

  rapidjson::Reader reader;
  ZKJSONParserEventHandler handler(this, maximumStringLength_, source.stringTooLong);
  rapidjson::ParseResult result;
  bool recover = flags_.allowsErrorRecovery;
  bool validate = flags_.shouldValidateUTF8;
  if (!recover && !validate)
    result = reader.Parse<parseFlags(false, false)>(input, handler);
  else if (!recover)
    result = reader.Parse<parseFlags(false, true)>(input, handler);
  else if (!validate)
    result = reader.Parse<parseFlags(true, false)>(input, handler);
  else
    result = reader.Parse<parseFlags(true, true)>(input, handler);

  // The input was cut short on purpose, or the string was refused whole.
  if (source.stringTooLong) {
    setParserError(stringTooLongError(maximumStringLength_));
    return false;
  }
  // A failed read explains whatever the reader made of its input ending there.
  if (source.lastReadResult < 0) {
    setParserError(streamError(stream_->streamError()));
    return false;
  }
  if (result.Code() == rapidjson::kParseErrorTermination) {
    setParserError(NSError::withDescription(ZKJSONParserErrorDomain, ZKJSONParserErrorCancelled, "Cancelled."));
    return false;
  }
  if (result.IsError()) {
    setParserError(parsingError(result.Code()));
    return false;
  }
  return parserError_ == nullptr;
}
