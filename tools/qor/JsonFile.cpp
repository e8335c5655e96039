/*
 * Loads a JSON file into a rapidjson document while limiting how deeply it may nest.
 * qorReadJsonObject has the document populate itself from a reader, whose events pass through
 * DepthBoundHandler on their way to the document. The handler counts the open containers and stops
 * the parse by returning false, and its verdict helps choose the message returned.
 */
#include "tools/qor/JsonFile.h"

#include <rapidjson/memorystream.h>
#include <rapidjson/reader.h>

#include <cstdint>
#include <vector>

#include "platform/foundation/FileIO.h"

namespace {

// Passes the reader's events to the document, refusing to open a container
// deeper than the limit.
class DepthBoundHandler {
 public:
  typedef char Ch;
  typedef rapidjson::SizeType SizeType;

  explicit DepthBoundHandler(rapidjson::Document& document) : document_(document) {}
  bool tooDeep() const { return tooDeep_; }

  bool Null() { return document_.Null(); }
  bool Bool(bool b) { return document_.Bool(b); }
  bool Int(int i) { return document_.Int(i); }
  bool Uint(unsigned u) { return document_.Uint(u); }
  bool Int64(int64_t i) { return document_.Int64(i); }
  bool Uint64(uint64_t u) { return document_.Uint64(u); }
  bool Double(double d) { return document_.Double(d); }
  bool RawNumber(const Ch* s, SizeType length, bool copy) { return document_.RawNumber(s, length, copy); }
  bool String(const Ch* s, SizeType length, bool copy) { return document_.String(s, length, copy); }
  bool Key(const Ch* s, SizeType length, bool copy) { return document_.Key(s, length, copy); }
  bool StartObject() { return enter() && document_.StartObject(); }
  bool EndObject(SizeType members) { return leave() && document_.EndObject(members); }
  bool StartArray() { return enter() && document_.StartArray(); }
  bool EndArray(SizeType elements) { return leave() && document_.EndArray(elements); }

 private:
  bool enter() {
    // Counts before comparing, so 512 open containers pass and the 513th is refused before the
    // document hears of it.
    tooDeep_ = ++depth_ > kQorMaximumJsonDepth;
    return !tooDeep_;
  }
  bool leave() {
    --depth_;
    return true;
  }

  rapidjson::Document& document_;
  size_t depth_ = 0;
  bool tooDeep_ = false;
};

}  // namespace

std::string qorReadJsonObject(const std::string& path, rapidjson::Document& document) {
  std::vector<uint8_t> bytes;
  if (!readWholeFile(path, bytes)) return "cannot read " + path;
  bool tooDeep = false;
  bool parsed = false;
  auto generate = [&](rapidjson::Document& target) {
    rapidjson::MemoryStream stream(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    DepthBoundHandler handler(target);
    rapidjson::Reader reader;
    parsed = !reader.Parse<rapidjson::kParseIterativeFlag>(stream, handler).IsError();
    tooDeep = handler.tooDeep();
    return parsed;
  };
  // Populate takes the parsed value over only when generate returns true, so a failed parse leaves
  // the document's earlier value in place.
  document.Populate(generate);
  // Tested first, because a refused container also makes the parse fail and would otherwise be
  // reported as not being a JSON object.
  if (tooDeep) return path + " nests deeper than " + std::to_string(kQorMaximumJsonDepth) + " levels";
  if (!parsed || !document.IsObject()) return path + " is not a JSON object";
  return {};
}
