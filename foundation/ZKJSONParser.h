#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/foundation/NSError.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSStream.h"
#include "platform/foundation/Value.h"

inline constexpr const char* ZKJSONParserErrorDomain = "ZKJSONParserErrorDomain";

enum : int64_t {
  ZKJSONParserErrorCancelled = -1,
  ZKJSONParserErrorParsing = -2,
  ZKJSONParserErrorStream = -5,
};

// How the document wrote a number; the Value carries it as signed, unsigned or
// double, and this tells 32-bit integers from 64-bit ones.
enum class ZKJSONNumberKind {
  UnsignedInt,       // 0 … 4,294,967,295
  Int,               // −2,147,483,648 … −1
  UnsignedLongLong,  // larger non-negative integers that fit 64 bits
  LongLong,          // smaller negative integers that fit 64 bits
  Double,            // a fraction or exponent, or too large for 64 bits
};

class ZKJSONParser;

// Receives a document's events in document order. Every callback is optional:
// the default bodies do nothing. Strings and keys point into the parser's
// scratch memory and are valid only during the callback; nullopt stands for
// bytes that are not UTF-8.
class ZKJSONParserDelegate {
 public:
  enum Callback : uint32_t {
    FoundNull = 1u << 0,
    FoundBool = 1u << 1,
    FoundNumber = 1u << 2,
    FoundString = 1u << 3,
    DidMapKey = 1u << 4,
    DidStartDictionary = 1u << 5,
    DidEndDictionary = 1u << 6,
    DidStartArray = 1u << 7,
    DidEndArray = 1u << 8,
    ErrorOccurred = 1u << 9,
    AllCallbacks = (1u << 10) - 1,
  };

  virtual ~ZKJSONParserDelegate() = default;

  // The callbacks this delegate implements; the parser asks once when the
  // delegate is set and skips the others at the cost of one bit test.
  virtual uint32_t implementedJSONParserCallbacks() const { return AllCallbacks; }

  virtual void JSONParserFoundNull(ZKJSONParser*) {}
  virtual void JSONParserFoundBool(ZKJSONParser*, bool) {}
  virtual void JSONParserFoundNumber(ZKJSONParser*, const Value& /*number*/, ZKJSONNumberKind) {}
  virtual void JSONParserFoundString(ZKJSONParser*, std::optional<std::string_view> /*string*/) {}
  virtual void JSONParserDidMapKey(ZKJSONParser*, std::optional<std::string_view> /*key*/) {}
  virtual void JSONParserDidStartDictionary(ZKJSONParser*) {}
  virtual void JSONParserDidEndDictionary(ZKJSONParser*) {}
  virtual void JSONParserDidStartArray(ZKJSONParser*) {}
  virtual void JSONParserDidEndArray(ZKJSONParser*) {}
  // Every failure of a parse, once, before parse returns false.
  virtual void JSONParserErrorOccurred(ZKJSONParser*, const Ref<NSError>&) {}
};

// Reads one JSON document from an opened input stream and reports it to its
// delegate as events, never building a tree. The stream is read in chunks of
// 4,096 bytes; the parser neither opens nor closes it. Used on one thread.
class ZKJSONParser : public NSObject {
 public:
  explicit ZKJSONParser(Ref<NSInputStream> stream);
  static Ref<ZKJSONParser> initWithStream(Ref<NSInputStream> stream);

  Ref<ZKJSONParserDelegate> delegate() const { return delegate_.lock(); }
  // Held weakly; setting the same delegate again changes nothing.
  void setDelegate(const Ref<ZKJSONParserDelegate>& delegate);

  // Parses one document, sending events. False with parserError set on
  // failure: cancelled (-1), a parsing error (-2, the reader's reason as
  // failure reason, or the string bound) or a stream error (-5, the stream's
  // error underneath), the string bound and then the stream error taking
  // precedence. The stream must be opening or open, and allowsComments must
  // be off; anything else stops the process.
  bool parse();
  // Stops the running parse right after the current event.
  void abortParsing() { flags_.aborting = true; }

  // The error of the last failed parse; nullptr after a successful one.
  const Ref<NSError>& parserError() const { return parserError_; }
  // Stores the error and tells the delegate; nullptr clears it silently.
  void setParserError(const Ref<NSError>& error);

  bool allowsComments() const { return flags_.allowsComments; }
  // Comments are not supported: parsing with this set is a programming error.
  void setAllowsComments(bool allows) { flags_.allowsComments = allows; }
  bool allowsErrorRecovery() const { return flags_.allowsErrorRecovery; }
  // Off: parsing ends right after the root value and reads nothing more.
  // On: anything but whitespace after the root value is a parsing error.
  void setAllowsErrorRecovery(bool allows) { flags_.allowsErrorRecovery = allows; }
  bool shouldValidateUTF8() const { return flags_.shouldValidateUTF8; }
  // On: a string that is not UTF-8 is a parsing error; off: it arrives as nullopt.
  void setShouldValidateUTF8(bool validate) { flags_.shouldValidateUTF8 = validate; }
  size_t maximumStringLength() const { return maximumStringLength_; }
  // A string or key of more bytes is a parsing error that names the bound,
  // raised as soon as the string passes it, so a huge one is never held.
  // Unbounded unless set.
  void setMaximumStringLength(size_t length) { maximumStringLength_ = length; }

 private:
  friend class ZKJSONParserEventHandler;

  Ref<NSInputStream> stream_;
  struct {
    bool aborting : 1;
    bool allowsComments : 1;
    bool allowsErrorRecovery : 1;
    bool shouldValidateUTF8 : 1;
  } flags_{};
  // The delegate's implementedJSONParserCallbacks, cached by setDelegate.
  uint32_t delegateCallbacks_ = 0;
  // Counts setDelegate calls, so a running parse notices a new delegate.
  uint64_t delegateGeneration_ = 1;
  size_t maximumStringLength_ = SIZE_MAX;
  Weak<ZKJSONParserDelegate> delegate_;
  Ref<NSError> parserError_;
};
