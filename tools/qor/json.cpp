/*
 * Streams a JSON document from a plain file or a zip entry through the parser and prints what it
 * reports, one line an event. Both sources end up as the same kind of input stream, so opening,
 * parsing and closing are shared. The parser drives the output by calling the printer while it
 * reads, and a failure is reported after the events that came before it.
 */
#include <cinttypes>
#include <cstdio>
#include <string>

#include "foundation/ZKJSONParser.h"
#include "foundation/ZKZipFileArchive.h"
#include "tools/qor/Command.h"

namespace json_command {
namespace {

const char* kindName(ZKJSONNumberKind kind) {
  switch (kind) {
    case ZKJSONNumberKind::UnsignedInt:
      return "unsigned-int";
    case ZKJSONNumberKind::Int:
      return "int";
    case ZKJSONNumberKind::UnsignedLongLong:
      return "unsigned-long-long";
    case ZKJSONNumberKind::LongLong:
      return "long-long";
    case ZKJSONNumberKind::Double:
      return "double";
  }
  return "?";
}

// Writes a string as a JSON literal, or nil for bytes that are not UTF-8.
void printText(const char* event, std::optional<std::string_view> text) {
  if (!text) {
    std::printf("%s nil\n", event);
    return;
  }
  std::string line = std::string(event) + " \"";
  // The bytes are taken as unsigned so that those of a multi-byte UTF-8 character, 0x80 and above,
  // do not compare as negative and fall into the control character branch; they are copied
  // unchanged.
  for (unsigned char c : *text) {
    if (c == '"' || c == '\\') {
      line += '\\';
      line += static_cast<char>(c);
    } else if (c < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", c);
      line += escape;
    } else {
      line += static_cast<char>(c);
    }
  }
  line += "\"\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
}

// Prints one event a line.
class EventPrinter : public ZKJSONParserDelegate {
 public:
  void JSONParserFoundNull(ZKJSONParser*) override { std::puts("null"); }
  void JSONParserFoundBool(ZKJSONParser*, bool value) override { std::puts(value ? "bool true" : "bool false"); }
  void JSONParserFoundNumber(ZKJSONParser*, const Value& number, ZKJSONNumberKind kind) override {
    // The value's own type picks the accessor and the format, while the printed name comes from
    // the kind the parser passes. Seventeen digits let a double be read back exactly, so 0.1 shows
    // as 0.10000000000000001.
    if (number.isDouble())
      std::printf("number %s %.17g\n", kindName(kind), number.asDouble());
    else if (number.isUInt())
      std::printf("number %s %" PRIu64 "\n", kindName(kind), number.asUInt64());
    else
      std::printf("number %s %" PRId64 "\n", kindName(kind), number.asInt64());
  }
  void JSONParserFoundString(ZKJSONParser*, std::optional<std::string_view> string) override {
    printText("string", string);
  }
  void JSONParserDidMapKey(ZKJSONParser*, std::optional<std::string_view> key) override { printText("key", key); }
  void JSONParserDidStartDictionary(ZKJSONParser*) override { std::puts("start-dictionary"); }
  void JSONParserDidEndDictionary(ZKJSONParser*) override { std::puts("end-dictionary"); }
  void JSONParserDidStartArray(ZKJSONParser*) override { std::puts("start-array"); }
  void JSONParserDidEndArray(ZKJSONParser*) override { std::puts("end-array"); }
};

// Joins up to three texts, as in "description (reason) (underlying description)", leaving out an
// empty reason or an absent underlying error. It goes one level down, not through a chain of
// underlying errors.
std::string describe(const NSError& error) {
  std::string text = error.localizedDescription();
  std::string reason = error.localizedFailureReason();
  if (!reason.empty()) text += " (" + reason + ")";
  if (error.underlyingError()) text += " (" + error.underlyingError()->localizedDescription() + ")";
  return text;
}

int run(const QorArguments& args);

const QorCommand kJson{"json", "FILE | ARCHIVE ENTRY",
                       "Print the events of a JSON document, read from a file or a zip entry", run};

int run(const QorArguments& args) {
  if (args.size() != 1 && args.size() != 2) return qorUsageError(kJson);
  Ref<NSInputStream> stream;
  // Declared out here so that the archive is still held while the stream of its entry is being
  // read.
  Ref<ZKZipFileArchive> archive;
  if (args.size() == 1) {
    stream = NSInputStream::inputStreamWithFileAtPath(args[0]);
  } else {
    archive = ZKZipFileArchive::archiveWithContentsOfFile(args[0]);
    if (!archive) return qorFailure("json", "cannot open the archive " + args[0]);
    auto found = archive->dictionaryOfEntries().find(args[1]);
    if (found == archive->dictionaryOfEntries().end()) {
      return qorFailure("json", "no entry \"" + args[1] + "\" in " + args[0]);
    }
    stream = found->second->stream();
  }
  stream->open();
  // open() gives no result here, so failure is found from the stream's status, and the error is
  // added only if there is one.
  if (stream->streamStatus() != NSStreamStatusOpen) {
    Ref<NSError> error = stream->streamError();
    return qorFailure("json", "cannot open " + args[0] + (error ? ": " + error->localizedDescription() : ""));
  }
  auto parser = ZKJSONParser::initWithStream(stream);
  // This reference keeps the printer alive until parse() has made its last call to it.
  auto printer = std::make_shared<EventPrinter>();
  parser->setDelegate(printer);
  bool parsed = parser->parse();
  stream->close();
  // Empties the buffered events first, so that they come out ahead of the report of a failure.
  std::fflush(stdout);
  if (!parsed) return qorFailure("json", describe(*parser->parserError()));
  return 0;
}

QorCommandRegistration registration(kJson);

}  // namespace
}  // namespace json_command
