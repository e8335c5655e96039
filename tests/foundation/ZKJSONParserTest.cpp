/*
 * Feeds JSON text to ZKJSONParser through input streams and compares the callbacks it sends with
 * expected event lists. A Recorder turns each callback into a word, parseWith opens the stream,
 * runs the parser and returns the result, events and error together, and the tests judge that
 * Outcome. ChunkedInputStream controls how many bytes each read delivers and when the connection
 * breaks, so one document can be parsed under many splits. Further tests cover aborting, deep
 * nesting, the delegate's lifetime, repeated parsing and the bound on string length.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ZKJSONParser.h"

namespace {

// Hands out at most `chunk` bytes a read and fails (like a broken connection)
// once `failAt` bytes were delivered.
class ChunkedInputStream : public NSInputStream {
 public:
  // Without a failAt the stream never breaks. The chunk has to be at least 1, because a read that
  // can deliver nothing marks the stream as ended.
  ChunkedInputStream(std::string bytes, size_t chunk, size_t failAt = std::string::npos)
      : bytes_(std::move(bytes)), chunk_(chunk), failAt_(failAt) {}

  int64_t read(uint8_t* buffer, uint64_t maxLength) override {
    ++reads;
    // Tested before the open check: a stream at its end is no longer open, yet further reads have
    // to give 0 and not the failure value -1.
    if (streamStatus() == NSStreamStatusAtEnd) return 0;
    if (streamStatus() != NSStreamStatusOpen) return -1;
    // Comes before the size computation, which subtracts position_ from failAt_ without sign and
    // would wrap around if the position were past it.
    if (position_ >= failAt_) {
      failWithError(NSError::withDescription("TestStreamDomain", 42, "connection lost"));
      return -1;
    }
    // The last term makes a read stop exactly at the break. With 9 bytes, chunk 2 and failAt 5,
    // the reads give 2, 2 and 1 bytes, and the fourth fails.
    size_t limit = std::min({static_cast<size_t>(maxLength), chunk_, bytes_.size() - position_, failAt_ - position_});
    if (limit == 0) {
      setStreamStatus(NSStreamStatusAtEnd);
      return 0;
    }
    std::copy_n(bytes_.data() + position_, limit, buffer);
    position_ += limit;
    return static_cast<int64_t>(limit);
  }
  bool hasBytesAvailable() const override { return position_ < bytes_.size(); }

  // Counts every call, including those that fail or report the end.
  int reads = 0;

 private:
  std::string bytes_;
  size_t chunk_;
  size_t failAt_;
  size_t position_ = 0;
};

const char* kindName(ZKJSONNumberKind kind) {
  switch (kind) {
    case ZKJSONNumberKind::UnsignedInt:
      return "u32";
    case ZKJSONNumberKind::Int:
      return "i32";
    case ZKJSONNumberKind::UnsignedLongLong:
      return "u64";
    case ZKJSONNumberKind::LongLong:
      return "i64";
    case ZKJSONNumberKind::Double:
      return "double";
  }
  // Reached only by a value outside the five kinds.
  return "?";
}

// Writes each event as a short word: { } [ ] key:… str:… num:kind:value …
// and aborts the parse from the callback of the event `abortAt`.
class Recorder : public ZKJSONParserDelegate {
 public:
  void JSONParserFoundNull(ZKJSONParser* parser) override { record(parser, "null"); }
  void JSONParserFoundBool(ZKJSONParser* parser, bool b) override { record(parser, b ? "true" : "false"); }
  // Kind and value are both written out, because the value alone does not show the kind: 1.0 is
  // recorded as "num:double:1".
  void JSONParserFoundNumber(ZKJSONParser* parser, const Value& number, ZKJSONNumberKind kind) override {
    record(parser, std::string("num:") + kindName(kind) + ":" + number.description());
  }
  // A string that could not be made arrives as no value and is written "str:nil", distinct from an
  // empty string, which is "str:".
  void JSONParserFoundString(ZKJSONParser* parser, std::optional<std::string_view> s) override {
    record(parser, s ? "str:" + std::string(*s) : "str:nil");
  }
  void JSONParserDidMapKey(ZKJSONParser* parser, std::optional<std::string_view> k) override {
    record(parser, k ? "key:" + std::string(*k) : "key:nil");
  }
  void JSONParserDidStartDictionary(ZKJSONParser* parser) override { record(parser, "{"); }
  void JSONParserDidEndDictionary(ZKJSONParser* parser) override { record(parser, "}"); }
  void JSONParserDidStartArray(ZKJSONParser* parser) override { record(parser, "["); }
  void JSONParserDidEndArray(ZKJSONParser* parser) override { record(parser, "]"); }
  // Only the code goes into the events. Domain, description and reason are checked on the parser's
  // own error.
  void JSONParserErrorOccurred(ZKJSONParser* parser, const Ref<NSError>& error) override {
    record(parser, "error:" + std::to_string(error->code()));
  }

  std::vector<std::string> events;
  // Empty by default, which matches no event, so nothing is aborted.
  std::string abortAt;

 private:
  // The abort is requested from inside the callback and the event is stored afterwards, so the
  // expected lists show the aborting event first and "error:-1" right behind it.
  void record(ZKJSONParser* parser, std::string event) {
    if (event == abortAt) parser->abortParsing();
    events.push_back(std::move(event));
  }
};

std::string joined(const std::vector<std::string>& events) {
  std::string out;
  for (const auto& e : events) out += (out.empty() ? "" : " ") + e;
  return out;
}

struct Outcome {
  bool ok;
  std::string events;
  Ref<NSError> error;
};

// The stream is opened here because parsing one that is not open is fatal. The default recorder is
// made anew on each call, so events do not pile up across documents, and the parameter keeps it
// alive while the parser runs, as the parser does not own its delegate.
Outcome parseWith(Ref<NSInputStream> stream, bool validate = false, bool recover = false,
                  Ref<Recorder> recorder = std::make_shared<Recorder>()) {
  stream->open();
  auto parser = ZKJSONParser::initWithStream(stream);
  parser->setDelegate(recorder);
  parser->setShouldValidateUTF8(validate);
  parser->setAllowsErrorRecovery(recover);
  bool ok = parser->parse();
  return {ok, joined(recorder->events), parser->parserError()};
}

// Goes through a string_view, which carries the length, so a document with a zero byte in the
// middle reaches the parser whole.
Outcome parseText(const std::string& text, bool validate = false, bool recover = false) {
  return parseWith(NSInputStream::inputStreamWithData(Data(std::string_view(text))), validate, recover);
}

// One document with its two parser settings and everything expected of it.
struct DocumentCase {
  const char* name;
  // A std::string and not a C string, because some documents contain zero bytes and are built with
  // an explicit length.
  std::string json;
  bool validate;
  bool recover;
  std::string events;  // the error event included, when one is sent
  int64_t code;        // 0 for success
  // Null for documents that succeed.
  const char* reason;  // failure reason of a parsing error
};

// The number rows sit on both sides of each type's limit: 4294967295 is the last unsigned 32-bit
// value, -2147483648 the last signed one, and 18446744073709551616 is one past the unsigned 64-bit
// range and falls back to double. The rows that fail list the events sent before the error as
// well, since those are not taken back.
const DocumentCase kDocuments[] = {
    {"object with every kind of value",
     R"({"s":"a\"b\u00e9\ud83d\ude00","n":null,"t":true,"f":false,"a":[1,-1,2.5],"o":{}})", false, false,
     "{ key:s str:a\"bé😀 key:n null key:t true key:f false key:a [ num:u32:1 num:i32:-1 num:double:2.5 ] key:o { } }",
     0, nullptr},
    {"largest unsigned 32-bit", "[4294967295]", false, false, "[ num:u32:4294967295 ]", 0, nullptr},
    {"one past it is unsigned 64-bit", "[4294967296]", false, false, "[ num:u64:4294967296 ]", 0, nullptr},
    {"smallest signed 32-bit", "[-2147483648]", false, false, "[ num:i32:-2147483648 ]", 0, nullptr},
    {"one below it is signed 64-bit", "[-2147483649]", false, false, "[ num:i64:-2147483649 ]", 0, nullptr},
    {"a fraction is a double even when whole", "[1.0]", false, false, "[ num:double:1 ]", 0, nullptr},
    {"too large for 64 bits is a double", "[18446744073709551616]", false, false,
     "[ num:double:1.8446744073709552e+19 ]", 0, nullptr},
    {"a bare scalar is a document", " \n\t\"x\" ", false, false, "str:x", 0, nullptr},
    {"empty stream", "", false, false, "error:-2", -2, "The document is empty."},
    {"only whitespace", " \r\n\t ", false, false, "error:-2", -2, "The document is empty."},
    {"a byte-order mark is not skipped", "\xEF\xBB\xBF[]", false, false, "error:-2", -2, "Invalid value."},
    {"trailing letter is never read without recovery", "[1]x", false, false, "[ num:u32:1 ]", 0, nullptr},
    {"trailing letter fails with recovery", "[1]x", false, true, "[ num:u32:1 ] error:-2", -2,
     "The document root must not follow by other values."},
    {"trailing whitespace passes with recovery", "[1] \n", false, true, "[ num:u32:1 ]", 0, nullptr},
    {"events before a failure stay delivered", R"({"a":[1,)", false, false, "{ key:a [ num:u32:1 error:-2", -2,
     "Invalid value."},
    {"missing member name", "{1:2}", false, false, "{ error:-2", -2, "Missing a name for object member."},
    {"missing colon", R"({"a" 1})", false, false, "{ key:a error:-2", -2,
     "Missing a colon after a name of object member."},
    {"missing comma in object", R"({"a":1 "b":2})", false, false, "{ key:a num:u32:1 error:-2", -2,
     "Missing a comma or '}' after an object member."},
    {"missing comma in array", "[1 2]", false, false, "[ num:u32:1 error:-2", -2,
     "Missing a comma or ']' after an array element."},
    {"bad hex escape", R"(["\u12G4"])", false, false, "[ error:-2", -2,
     "Incorrect hex digit after \\u escape in string."},
    {"lone surrogate escape", R"(["\ud800"])", false, false, "[ error:-2", -2,
     "The surrogate pair in string is invalid."},
    {"bad escape", R"(["\q"])", false, false, "[ error:-2", -2, "Invalid escape character in string."},
    {"unterminated string", R"(["abc)", false, false, "[ error:-2", -2, "Missing a closing quotation mark in string."},
    {"number too big", "[1e400]", false, false, "[ error:-2", -2, "Number too big to be stored in double."},
    {"missing fraction", "[1.]", false, false, "[ error:-2", -2, "Miss fraction part in number."},
    {"missing exponent", "[1e]", false, false, "[ error:-2", -2, "Miss exponent in number."},
    {"invalid UTF-8 is nil without validation", "[\"a\xFF\",{\"\xC3\":1}]", false, false,
     "[ str:nil { key:nil num:u32:1 } ]", 0, nullptr},
    {"invalid UTF-8 fails with validation", "[\"a\xFF\"]", true, false, "[ error:-2", -2,
     "Invalid encoding in string."},
    {"valid UTF-8 passes validation", "[\"\xC3\xA9\"]", true, false, "[ str:é ]", 0, nullptr},
    {"a lone low surrogate escape makes no string", R"(["\udc00",{"x\udc00":1}])", false, false,
     "[ str:nil { key:nil num:u32:1 } ]", 0, nullptr},
    {"a lone low surrogate escape makes no string with validation", R"(["\udc00",{"x\udc00":1}])", true, false,
     "[ str:nil { key:nil num:u32:1 } ]", 0, nullptr},
    {"a zero byte ends the input", std::string("[1]\0[2]", 7), false, true, "[ num:u32:1 ]", 0, nullptr},
    {"a zero byte first leaves the document empty", std::string("\0[1]", 4), false, false, "error:-2", -2,
     "The document is empty."},
    {"a zero byte inside a string ends the input", std::string("[\"ab\0c\"]", 8), false, false, "[ error:-2", -2,
     "Missing a closing quotation mark in string."},
    {"a control byte inside a string", "[\"abcdefghij\x01\"]", false, false, "[ error:-2", -2,
     "Invalid escape character in string."},
    {"long strings with and without escapes",
     R"({"plain text of some length":"and an \"escaped\" one","k\u00e9y":"x"})", false, false,
     "{ key:plain text of some length str:and an \"escaped\" one key:k\xC3\xA9y str:x }", 0, nullptr},
    {"multi-byte text without validation", "[\"caf\xC3\xA9 \xE6\xB5\xB7\xE6\xB8\xAF \xF0\x9F\x98\x80 end\"]", false,
     false, "[ str:caf\xC3\xA9 \xE6\xB5\xB7\xE6\xB8\xAF \xF0\x9F\x98\x80 end ]", 0, nullptr},
    {"multi-byte text with validation", "[\"caf\xC3\xA9 \xE6\xB5\xB7\xE6\xB8\xAF \xF0\x9F\x98\x80 end\"]", true, false,
     "[ str:caf\xC3\xA9 \xE6\xB5\xB7\xE6\xB8\xAF \xF0\x9F\x98\x80 end ]", 0, nullptr},
    {"a surrogate encoded as UTF-8 fails validation", "[\"long enough text \xED\xA0\x80\"]", true, false, "[ error:-2",
     -2, "Invalid encoding in string."},
    {"a sequence cut short by the quote fails validation", "[\"long enough text \xE6\xB5\"]", true, false, "[ error:-2",
     -2, "Invalid encoding in string."},
    {"an overlong sequence after an escape fails validation", "[\"\\n then \xC0\xAF\"]", true, false, "[ error:-2", -2,
     "Invalid encoding in string."},
};

}  // namespace

TEST(ZKJSONParserTest, DocumentsGiveTheirEventsAndErrors) {
  for (const DocumentCase& c : kDocuments) {
    SCOPED_TRACE(c.name);
    Outcome outcome = parseText(c.json, c.validate, c.recover);
    EXPECT_EQ(outcome.ok, c.code == 0);
    EXPECT_EQ(outcome.events, c.events);
    // A successful row has no reason to compare with, so the checks on the error are skipped.
    if (c.code == 0) {
      EXPECT_EQ(outcome.error, nullptr);
      continue;
    }
    ASSERT_NE(outcome.error, nullptr);
    EXPECT_EQ(outcome.error->domain(), ZKJSONParserErrorDomain);
    EXPECT_EQ(outcome.error->code(), c.code);
    EXPECT_EQ(outcome.error->localizedDescription(), "Parsing error.");
    EXPECT_EQ(outcome.error->localizedFailureReason(), c.reason);
  }
}

// Any token can be cut by the end of a read: at chunk 1 every escape, number and multi-byte
// character is. The reference is the same document parsed in one piece. The empty document has no
// split to try, so its inner loop does not run.
TEST(ZKJSONParserTest, DocumentsSplitAtEveryChunkBoundaryParseTheSame) {
  for (const DocumentCase& c : kDocuments) {
    SCOPED_TRACE(c.name);
    Outcome whole = parseText(c.json, c.validate, c.recover);
    for (size_t chunk = 1; chunk <= c.json.size(); ++chunk) {
      Outcome split = parseWith(std::make_shared<ChunkedInputStream>(c.json, chunk), c.validate, c.recover);
      EXPECT_EQ(split.ok, whole.ok) << "chunk " << chunk;
      EXPECT_EQ(split.events, whole.events) << "chunk " << chunk;
    }
  }
}

// Strings are scanned sixteen bytes at a time: whatever ends a string's plain
// run (its quote, an escape, a multi-byte character, a bad byte), at any
// offset of the first or second step, the string parses as the reader alone
// parses it, a byte a read.
TEST(ZKJSONParserTest, StringsParseAlikeWhereverTheirRunEnds) {
  const std::string stops[] = {"", "\\n", "\\u00e9", "\xC3\xA9", "\xE6\xB5\xB7", "\xC3", "\xFF", "\x01", "\x7F"};
  for (bool validate : {false, true}) {
    for (const std::string& stop : stops) {
      // 33 is two steps of sixteen and one more, so the stop falls before, on and after both step
      // boundaries.
      for (size_t n = 0; n <= 33; ++n) {
        std::string plain(n, 'a');
        // Puts the stop at offset n in the key, at offset 0 in the first element and at offset n
        // with text behind it in the second. With n = 2 and an escaped newline the document is
        // {"aa\n":["\naa","aa\naa"]}.
        std::string json = "{\"" + plain + stop + "\":[\"" + stop + plain + "\",\"" + plain + stop + plain + "\"]}";
        SCOPED_TRACE(json + (validate ? " validated" : ""));
        Outcome whole = parseText(json, validate);
        // With one byte a read there is never a run of sixteen to scan, which makes this the plain
        // reader's answer.
        Outcome byteByByte = parseWith(std::make_shared<ChunkedInputStream>(json, 1), validate);
        EXPECT_EQ(whole.ok, byteByByte.ok);
        EXPECT_EQ(whole.events, byteByByte.events);
        // Two successes compare as two empty reasons. When both fail, the reasons have to match
        // too, not just the fact of failure.
        EXPECT_EQ(whole.error ? whole.error->localizedFailureReason() : "",
                  byteByByte.error ? byteByByte.error->localizedFailureReason() : "");
      }
    }
  }
}

TEST(ZKJSONParserTest, LongDocumentCrossesTheAdaptersBufferIntact) {
  struct Items {
    const char* text;
    bool validate;
  };
  // Multi-byte characters land across the buffer's 4,096-byte boundaries at every offset.
  for (Items items : {Items{"item ", false}, Items{"\xE6\xB5\xB7 caf\xC3\xA9 ", false},
                      Items{"\xE6\xB5\xB7 caf\xC3\xA9 ", true}, Items{"\xF0\x9F\x98\x80", true}}) {
    std::string json = "[";
    std::string expected = "[";
    // The growing numbers change the length of the items, so the boundaries fall at shifting
    // places within them. Even the shortest of the four documents comes to 31,891 bytes, several
    // buffers long.
    for (int i = 0; i < 3000; ++i) {
      json += (i ? ",\"" : "\"") + std::string(items.text) + std::to_string(i) + "\"";
      expected += " str:" + std::string(items.text) + std::to_string(i);
    }
    json += "]";
    expected += " ]";
    // 4095 and 4097 are one byte to either side of the buffer's size, so that reads and buffer do
    // not line up. The first size delivers single bytes and the last offers everything at once.
    for (size_t chunk : {size_t{1}, size_t{4095}, size_t{4097}, json.size()}) {
      SCOPED_TRACE(std::string(items.text) + " chunk " + std::to_string(chunk));
      Outcome outcome = parseWith(std::make_shared<ChunkedInputStream>(json, chunk), items.validate);
      EXPECT_TRUE(outcome.ok);
      EXPECT_EQ(outcome.events, expected);
    }
  }
}

TEST(ZKJSONParserTest, WithoutRecoveryNothingAfterTheRootValueIsRead) {
  // One byte a read is essential here: a larger read would hand the 'x' over together with the
  // bracket, and the stream could no longer show whether the parser had asked for it.
  auto stream = std::make_shared<ChunkedInputStream>("[1]x", 1);
  Outcome outcome = parseWith(stream);
  EXPECT_TRUE(outcome.ok);
  uint8_t rest[4];
  ASSERT_EQ(stream->read(rest, sizeof rest), 1);
  EXPECT_EQ(rest[0], 'x');
}

TEST(ZKJSONParserTest, AbortFromACallbackCancelsRightAfterIt) {
  struct AbortCase {
    const char* json;
    const char* abortAt;
    // Each list ends right after the aborting event: after "[" the number 1 is never sent.
    const char* events;
  };
  const AbortCase cases[] = {
      {R"({"a":[1,2],"b":3})", "[", "{ key:a [ error:-1"},
      {R"({"a":[1,2],"b":3})", "key:a", "{ key:a error:-1"},
      {R"(["plain","x"])", "str:plain", "[ str:plain error:-1"},
      {R"(["esc\"aped","x"])", "str:esc\"aped", "[ str:esc\"aped error:-1"},
  };
  for (const AbortCase& c : cases) {
    // Whole, strings are sent where they lie in the buffer; a byte a read, the reader decodes them.
    for (size_t chunk : {std::string_view(c.json).size(), size_t{1}}) {
      SCOPED_TRACE(std::string(c.json) + " aborted at " + c.abortAt + ", chunk " + std::to_string(chunk));
      // Built by hand because abortAt has to be set before parsing starts.
      auto recorder = std::make_shared<Recorder>();
      recorder->abortAt = c.abortAt;
      Outcome outcome = parseWith(std::make_shared<ChunkedInputStream>(c.json, chunk), false, false, recorder);
      EXPECT_FALSE(outcome.ok);
      EXPECT_EQ(outcome.events, c.events);
      ASSERT_NE(outcome.error, nullptr);
      EXPECT_EQ(outcome.error->code(), ZKJSONParserErrorCancelled);
      EXPECT_EQ(outcome.error->localizedDescription(), "Cancelled.");
    }
  }
}

TEST(ZKJSONParserTest, StreamErrorTakesPrecedenceOverTheParseErrorItCaused) {
  // The reader sees its input end inside the array, yet the stream's failure is the cause.
  auto stream = std::make_shared<ChunkedInputStream>("[1, 2, 3]", 2, 5);
  Outcome outcome = parseWith(stream);
  EXPECT_FALSE(outcome.ok);
  // The 2 is still sent: the end of the input closes a number just as a comma would, although the
  // stream broke right behind it.
  EXPECT_EQ(outcome.events, "[ num:u32:1 num:u32:2 error:-5");
  ASSERT_NE(outcome.error, nullptr);
  EXPECT_EQ(outcome.error->code(), ZKJSONParserErrorStream);
  EXPECT_EQ(outcome.error->localizedDescription(), "Stream error.");
  // The stream's own error, with its code 42, stays reachable beneath the parser's.
  ASSERT_NE(outcome.error->underlyingError(), nullptr);
  EXPECT_EQ(outcome.error->underlyingError()->code(), 42);
  EXPECT_EQ(stream->reads, 4) << "three reads deliver 5 bytes, the fourth fails and is the last";
}

// Not one byte arrives, which would otherwise look like an empty document with code -2.
TEST(ZKJSONParserTest, StreamThatFailsAtOnceIsAStreamError) {
  Outcome outcome = parseWith(std::make_shared<ChunkedInputStream>("[]", 2, 0));
  ASSERT_NE(outcome.error, nullptr);
  EXPECT_EQ(outcome.error->code(), ZKJSONParserErrorStream);
}

TEST(ZKJSONParserTest, DeepNestingFailsOrPassesWithoutExhaustingTheStack) {
  // A parser that called itself for each level would need a million nested stack frames. Both
  // outcomes are tried: arrays that are never closed, which is a parsing error, and a balanced
  // document, which passes.
  const size_t depth = 1'000'000;
  Outcome open = parseWith(std::make_shared<ChunkedInputStream>(std::string(depth, '['), 4096), false, false,
                           std::make_shared<Recorder>());
  EXPECT_FALSE(open.ok);
  ASSERT_NE(open.error, nullptr);
  EXPECT_EQ(open.error->code(), ZKJSONParserErrorParsing);

  // Counts instead of storing a string for each of the two million events.
  class Counter : public ZKJSONParserDelegate {
   public:
    // The flags are combined into a mask of the callbacks the delegate wants.
    uint32_t implementedJSONParserCallbacks() const override { return DidStartArray | DidEndArray; }
    void JSONParserDidStartArray(ZKJSONParser*) override { ++starts; }
    void JSONParserDidEndArray(ZKJSONParser*) override { ++ends; }
    size_t starts = 0, ends = 0;
  };
  auto counter = std::make_shared<Counter>();
  auto stream = NSInputStream::inputStreamWithData(Data(std::string(depth, '[') + std::string(depth, ']')));
  stream->open();
  auto parser = ZKJSONParser::initWithStream(stream);
  parser->setDelegate(counter);
  EXPECT_TRUE(parser->parse());
  EXPECT_EQ(counter->starts, depth);
  EXPECT_EQ(counter->ends, depth);
}

TEST(ZKJSONParserTest, OnlyTheImplementedCallbacksAreSent) {
  class KeysOnly : public Recorder {
   public:
    // The recorder's other overrides are inherited and would write their events if called, so a
    // list of keys alone shows that the mask is obeyed.
    uint32_t implementedJSONParserCallbacks() const override { return DidMapKey; }
  };
  auto keys = std::make_shared<KeysOnly>();
  Outcome outcome = parseWith(NSInputStream::inputStreamWithData(Data(std::string_view(R"({"a":[1],"b":{"c":null}})"))),
                              false, false, keys);
  EXPECT_TRUE(outcome.ok);
  EXPECT_EQ(outcome.events, "key:a key:b key:c");

  // The protocol's base class used as it is: a delegate that overrides nothing must not disturb
  // the parse.
  auto silent = std::make_shared<ZKJSONParserDelegate>();
  auto stream = NSInputStream::inputStreamWithData(Data(std::string_view("[1,{\"x\":\"y\"}]")));
  stream->open();
  auto parser = ZKJSONParser::initWithStream(stream);
  parser->setDelegate(silent);
  EXPECT_TRUE(parser->parse());
}

TEST(ZKJSONParserTest, ParsingWithoutDelegateOrAfterItWentStillSucceeds) {
  auto stream = NSInputStream::inputStreamWithData(Data(std::string_view("[1,2]")));
  stream->open();
  auto parser = ZKJSONParser::initWithStream(stream);
  {
    // The only reference to the recorder ends with this block, so a null delegate afterwards shows
    // that the parser holds it weakly.
    auto recorder = std::make_shared<Recorder>();
    parser->setDelegate(recorder);
  }
  EXPECT_EQ(parser->delegate(), nullptr);
  EXPECT_TRUE(parser->parse());
}

TEST(ZKJSONParserTest, ParsingAgainClearsTheLastError) {
  // Four bytes a read hand over exactly "[1,]" first, so none of the second document is in the
  // first parse's read. The stream stays open between the two parses.
  auto stream = std::make_shared<ChunkedInputStream>("[1,]   [2]", 4);
  stream->open();
  auto parser = ZKJSONParser::initWithStream(stream);
  EXPECT_FALSE(parser->parse());
  ASSERT_NE(parser->parserError(), nullptr);
  // The first parse buffered "[1,]" and stopped; what follows is a fresh document.
  EXPECT_TRUE(parser->parse());
  EXPECT_EQ(parser->parserError(), nullptr);
}

// The second error is another object with the same domain, code and text, and is not announced
// again. Clearing the error sends nothing either, while a different one is announced. No parse is
// needed for this, so the stream is never opened.
TEST(ZKJSONParserTest, SettingAnEqualErrorTellsTheDelegateOnce) {
  auto recorder = std::make_shared<Recorder>();
  auto parser = ZKJSONParser::initWithStream(NSInputStream::inputStreamWithData(Data()));
  parser->setDelegate(recorder);
  parser->setParserError(NSError::withDescription("D", 1, "one"));
  parser->setParserError(NSError::withDescription("D", 1, "one"));
  parser->setParserError(nullptr);
  parser->setParserError(NSError::withDescription("D", 2, "two"));
  EXPECT_EQ(joined(recorder->events), "error:1 error:2");
  EXPECT_EQ(parser->parserError()->code(), 2);
}

// The stream is left closed on purpose.
TEST(ZKJSONParserDeathTest, ParsingAStreamThatIsNotOpenIsFatal) {
  auto parser = ZKJSONParser::initWithStream(NSInputStream::inputStreamWithData(Data(std::string_view("[]"))));
  EXPECT_DEATH(parser->parse(), "!!! ZKFatal: Stream must be opened and configured prior to parsing\\.");
}

TEST(ZKJSONParserDeathTest, CommentsAreFatal) {
  auto stream = NSInputStream::inputStreamWithData(Data(std::string_view("[]")));
  stream->open();
  auto parser = ZKJSONParser::initWithStream(stream);
  // Setting the option is accepted; the process ends only when parsing starts. The document holds
  // no comment, so the option alone is enough.
  parser->setAllowsComments(true);
  EXPECT_DEATH(parser->parse(), "!!! ZKFatal: \"allowsComments\" is not yet supported\\.");
}

namespace {

// "[\"" and then one byte without end, counting what it hands out.
class EndlessStringStream : public NSInputStream {
 public:
  explicit EndlessStringStream(char fill) : fill_(fill) {}
  int64_t read(uint8_t* buffer, uint64_t maxLength) override {
    if (streamStatus() != NSStreamStatusOpen) return -1;
    // Positions count from the start of the stream and not of the read, so the opening bracket and
    // quote come out once, even if the first read asks for a single byte.
    for (uint64_t i = 0; i < maxLength; ++i) buffer[i] = delivered + i < 2 ? "[\""[delivered + i] : fill_;
    // Advanced after the loop, which needs the count as it stood before this read.
    delivered += maxLength;
    return static_cast<int64_t>(maxLength);
  }
  bool hasBytesAvailable() const override { return true; }
  // Counts the bytes handed to the caller, including any it has buffered but not yet looked at.
  uint64_t delivered = 0;

 private:
  char fill_;
};

}  // namespace

TEST(ZKJSONParserTest, AStringPastTheBoundIsAParsingErrorThatNamesIt) {
  // More than two buffers of 4,096 bytes, so a string of this length cannot lie within one of
  // them.
  constexpr size_t kBound = 10000;
  const std::string atBound(kBound, 'a');
  // The bound counts decoded bytes, not written ones. In the last row 9,999 letters and an escaped
  // newline take 10,001 bytes in the document but make a string of 10,000, which passes. In the
  // row before the key fits no more: 10,001 decoded bytes are refused wherever the extra one comes
  // from.
  struct Case {
    const char* what;
    std::string json;
    bool validate;
    bool refused;
  } cases[] = {
      {"a string of the bound's length", "[\"" + atBound + "\"]", false, false},
      {"a byte more", "[\"" + atBound + "a\"]", false, true},
      {"a byte more, validated", "[\"" + atBound + "a\"]", true, true},
      {"a byte more as a key", "{\"" + atBound + "a\":1}", false, true},
      {"a byte more through an escape", "[\"" + atBound + "\\n\"]", false, true},
      {"an escape within the bound", "[\"" + atBound.substr(1) + "\\n\"]", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The first size makes the string arrive over several reads, the second offers the whole
    // document at once.
    for (size_t chunk : {size_t{4096}, c.json.size()}) {
      auto stream = std::make_shared<ChunkedInputStream>(c.json, chunk);
      stream->open();
      auto parser = ZKJSONParser::initWithStream(stream);
      auto recorder = std::make_shared<Recorder>();
      parser->setDelegate(recorder);
      parser->setShouldValidateUTF8(c.validate);
      parser->setMaximumStringLength(kBound);
      EXPECT_EQ(parser->parse(), !c.refused);
      // The remaining checks concern the error, which an accepted document does not have.
      if (!c.refused) continue;
      ASSERT_TRUE(parser->parserError());
      EXPECT_EQ(parser->parserError()->code(), ZKJSONParserErrorParsing);
      EXPECT_EQ(parser->parserError()->localizedFailureReason(), "A string is longer than the bound of 10000 bytes.");
      EXPECT_EQ(recorder->events.back(), "error:-2") << "the delegate hears of the error";
    }
  }
  // A short string within one read goes to the delegate in place; the bound still holds.
  Ref<NSInputStream> stream = NSInputStream::inputStreamWithData(Data(std::string_view("[\"abcdef\"]")));
  stream->open();
  auto parser = ZKJSONParser::initWithStream(stream);
  // One less than the six letters of "abcdef".
  parser->setMaximumStringLength(5);
  EXPECT_FALSE(parser->parse());
  EXPECT_EQ(parser->parserError()->localizedFailureReason(), "A string is longer than the bound of 5 bytes.");
}

// The stream never ends, so only the bound can make the parse return. It is tried with and without
// validation.
TEST(ZKJSONParserTest, AStringWithoutEndStopsRightAfterTheBound) {
  for (bool validate : {false, true}) {
    auto stream = std::make_shared<EndlessStringStream>('a');
    stream->open();
    auto parser = ZKJSONParser::initWithStream(stream);
    parser->setShouldValidateUTF8(validate);
    parser->setMaximumStringLength(1 << 20);
    EXPECT_FALSE(parser->parse());
    EXPECT_EQ(parser->parserError()->localizedFailureReason(), "A string is longer than the bound of 1048576 bytes.");
    // The bound is 1,048,576 bytes, and the allowance of two buffers covers the two opening bytes
    // and whatever the last read brought in beyond the limit.
    EXPECT_LE(stream->delivered, (1u << 20) + 2 * 4096) << "nothing is read past the bound but the read in hand";
    stream->close();
  }
}
