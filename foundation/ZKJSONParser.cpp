#include "foundation/ZKJSONParser.h"

#include <rapidjson/reader.h>

#include <cstdint>
#include <cstring>
#include <iterator>
#include <limits>

#include "foundation/ZKFatal.h"
#include "platform/foundation/Unicode.h"

namespace {

// What the input adapter reads from: the stream, its 4,096-byte buffer and
// the bookkeeping of the reads. Once a read has returned 0 or failed, the
// stream is not read again during this parse.
struct ZKJSONStreamSource {
  explicit ZKJSONStreamSource(NSInputStream* stream) : stream(stream) {}
  NSInputStream* stream;
  uint8_t buffer[4096];
  int64_t lastReadResult = std::numeric_limits<int64_t>::max();
  size_t consumedBeforeBuffer = 0;
};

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

  // Moves the run of plain string bytes at the cursor (up to a quote, a
  // backslash, a control byte or the end of the chunk) to the reader's
  // string in one copy.
  template <class Output>
  RAPIDJSON_FORCEINLINE void copyPlainRun(Output& output) {
    const uint8_t* p = current_;
    while (p != end_ && *p != '"' && *p != '\\' && *p >= 0x20) ++p;
    if (p == current_) return;
    size_t length = static_cast<size_t>(p - current_);
    std::memcpy(output.Push(static_cast<rapidjson::SizeType>(length)), current_, length);
    current_ = p;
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
    source->lastReadResult = source->stream->read(source->buffer, sizeof source->buffer);
    if (source->lastReadResult < 1) return {previousEnd, previousEnd, 0};
    source->consumedBeforeBuffer += static_cast<size_t>(previousEnd - source->buffer);
    return {source->buffer, source->buffer + source->lastReadResult,
            reinterpret_cast<uintptr_t>(source->buffer) - source->consumedBeforeBuffer};
  }

  ZKJSONStreamSource* source_;
  const uint8_t* current_;
  const uint8_t* end_;
  uintptr_t origin_;
};

// Found by argument-dependent lookup ahead of the reader's generic template.
inline void SkipWhitespace(ZKJSONInputStreamAdapter& input) { input.skipWhitespace(); }

}  // namespace

namespace rapidjson {
// Lets the reader work on a local copy of the cursor, which it copies back when done.
template <>
struct StreamTraits<ZKJSONInputStreamAdapter> {
  enum { copyOptimization = 1 };
};

// Strings are most of a chapter's bytes: without validation the reader lets
// its input copy runs of plain bytes at once instead of one byte at a time.
template <>
template <>
inline void GenericReader<UTF8<>, UTF8<>, CrtAllocator>::ScanCopyUnescapedString(
    ZKJSONInputStreamAdapter& input, GenericReader<UTF8<>, UTF8<>, CrtAllocator>::StackStream<char>& output) {
  input.copyPlainRun(output);
}
}  // namespace rapidjson

namespace {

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

bool isAscii(std::string_view text) {
  const char* p = text.data();
  const char* end = p + text.size();
  for (; end - p >= 8; p += 8) {
    uint64_t word;
    std::memcpy(&word, p, sizeof word);
    if (word & 0x8080808080808080ULL) return false;
  }
  for (; p != end; ++p) {
    if (static_cast<unsigned char>(*p) & 0x80) return false;
  }
  return true;
}

Ref<NSError> parsingError(rapidjson::ParseErrorCode code) {
  Value info;
  info.set(NSLocalizedDescriptionKey, "Parsing error.");
  auto index = static_cast<size_t>(code);
  const char* reason = index < std::size(kParseErrorReasons) ? kParseErrorReasons[index] : "Unknown error.";
  info.set(NSLocalizedFailureReasonErrorKey, reason);
  return NSError::create(ZKJSONParserErrorDomain, ZKJSONParserErrorParsing, std::move(info));
}

Ref<NSError> streamError(const Ref<NSError>& underlying) {
  Value info;
  info.set(NSLocalizedDescriptionKey, "Stream error.");
  return NSError::create(ZKJSONParserErrorDomain, ZKJSONParserErrorStream, std::move(info), underlying);
}

}  // namespace

// Turns the reader's callbacks into delegate messages. Each answers "go on"
// exactly when no abort was asked for.
class ZKJSONParserEventHandler {
 public:
  typedef char Ch;
  typedef rapidjson::SizeType SizeType;

  explicit ZKJSONParserEventHandler(ZKJSONParser* parser) : parser_(parser) {}

  bool Null() {
    send(ZKJSONParserDelegate::FoundNull, [&](ZKJSONParserDelegate& d) { d.JSONParserFoundNull(parser_); });
    return goOn();
  }
  bool Bool(bool b) {
    send(ZKJSONParserDelegate::FoundBool, [&](ZKJSONParserDelegate& d) { d.JSONParserFoundBool(parser_, b); });
    return goOn();
  }
  bool Int(int i) { return number(Value(i), ZKJSONNumberKind::Int); }
  bool Uint(unsigned u) { return number(Value(u), ZKJSONNumberKind::UnsignedInt); }
  bool Int64(int64_t i) { return number(Value(static_cast<long long>(i)), ZKJSONNumberKind::LongLong); }
  bool Uint64(uint64_t u) {
    return number(Value(static_cast<unsigned long long>(u)), ZKJSONNumberKind::UnsignedLongLong);
  }
  bool Double(double d) { return number(Value(d), ZKJSONNumberKind::Double); }
  bool RawNumber(const Ch*, SizeType, bool) { return goOn(); }
  bool String(const Ch* bytes, SizeType length, bool) {
    send(ZKJSONParserDelegate::FoundString,
         [&](ZKJSONParserDelegate& d) { d.JSONParserFoundString(parser_, text(bytes, length)); });
    return goOn();
  }
  bool Key(const Ch* bytes, SizeType length, bool) {
    send(ZKJSONParserDelegate::DidMapKey,
         [&](ZKJSONParserDelegate& d) { d.JSONParserDidMapKey(parser_, text(bytes, length)); });
    return goOn();
  }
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
  bool number(const Value& value, ZKJSONNumberKind kind) {
    send(ZKJSONParserDelegate::FoundNumber,
         [&](ZKJSONParserDelegate& d) { d.JSONParserFoundNumber(parser_, value, kind); });
    return goOn();
  }
  std::optional<std::string_view> text(const Ch* bytes, SizeType length) const {
    std::string_view view(bytes, length);
    // A validating parse has already refused malformed bytes; plain ASCII,
    // most of a chapter's text, needs no decoding to be known good.
    if (parser_->flags_.shouldValidateUTF8 || isAscii(view)) return view;
    if (!isValidUtf8(view)) return std::nullopt;
    return view;
  }

  ZKJSONParser* parser_;
  Ref<ZKJSONParserDelegate> delegate_;
  uint64_t generation_ = 0;
};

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
  ZKJSONStreamSource source(stream_.get());
  ZKJSONInputStreamAdapter input(&source);
  if (flags_.allowsComments) ZKFatal("\"allowsComments\" is not yet supported.");

  // The iterative reader keeps its nesting on the heap, so "[[[[…" cannot
  // exhaust the stack; its events and error codes are the recursive reader's.
  constexpr unsigned kBase = rapidjson::kParseIterativeFlag;
  constexpr unsigned kStop = rapidjson::kParseStopWhenDoneFlag;
  constexpr unsigned kValidate = rapidjson::kParseValidateEncodingFlag;
  rapidjson::Reader reader;
  ZKJSONParserEventHandler handler(this);
  rapidjson::ParseResult result;
  bool recover = flags_.allowsErrorRecovery;
  bool validate = flags_.shouldValidateUTF8;
  if (!recover && !validate)
    result = reader.Parse<kBase | kStop>(input, handler);
  else if (!recover)
    result = reader.Parse<kBase | kStop | kValidate>(input, handler);
  else if (!validate)
    result = reader.Parse<kBase>(input, handler);
  else
    result = reader.Parse<kBase | kValidate>(input, handler);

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
