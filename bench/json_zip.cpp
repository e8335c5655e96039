// The chapter road's two hot loops against their bare libraries: parsing a large
// JSON document through ZKJSONParser (stream adapter, event handler, delegate)
// against RapidJSON's SAX reader over the same bytes in memory, and streaming a
// large deflated entry through ZKZipEntryInputStream (size cap and CRC-32
// included) against zlib's raw inflate into the same buffer size.

#include <benchmark/benchmark.h>
#include <rapidjson/reader.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "foundation/ZKJSONParser.h"
#include "foundation/ZKZipEntryInputStream.h"

namespace {

// About 24 MB of chapter-like blocks. Text beyond ASCII comes as \u escapes
// or, as in most chapters, as raw UTF-8.
std::string chapterDocument(bool rawUtf8) {
  // The escaped form keeps its backslash, so the apostrophe takes six ASCII bytes there and three
  // in raw UTF-8; harbour takes twelve against six. A raw block is thus nine bytes shorter, and
  // the two documents differ in size.
  const char* apostrophe = rawUtf8 ? "\u2019" : R"(\u2019)";
  const char* harbour = rawUtf8 ? "\u6d77\u6e2f" : R"(\u6d77\u6e2f)";
  std::string json = "[";
  for (int i = 0; i < 60000; ++i) {
    if (i) json += ",";
    // Width is printed with six decimals, so block 3 has level 3 and width 9.750000, and the
    // readers meet both integers and fractions.
    json += R"({"id":"b)" + std::to_string(i) + R"(","type":"paragraph","data":{"level":)" + std::to_string(i % 7) +
            R"(,"width":)" + std::to_string(i * 3.25) +
            R"(,"runs":[{"type":"plaintext","text":"The boats came in before dawn, heavy with the night)" + apostrophe +
            R"(s catch, and the gulls followed them home."},{"type":"emphasize","text":")" + harbour +
            R"( at first light"},{"type":"footnote","id":null,"open":true,)"
            R"("text":"The harbour was rebuilt in 1921 after the storm that took the old pier away."}]}})";
  }
  return json + "]";
}

const std::string& largeDocument(bool rawUtf8) {
  // Both documents are built on the first call, whichever is asked for. Callers take the reference
  // before their timed loop, so the building is never measured.
  static const std::string documents[] = {chapterDocument(false), chapterDocument(true)};
  return documents[rawUtf8];
}

// Counts events the way a delegate that builds something would see them.
class CountingDelegate : public ZKJSONParserDelegate {
 public:
  void JSONParserFoundNull(ZKJSONParser*) override { ++events; }
  void JSONParserFoundBool(ZKJSONParser*, bool) override { ++events; }
  void JSONParserFoundNumber(ZKJSONParser*, const Value&, ZKJSONNumberKind) override { ++events; }
  // An absent string counts as zero bytes. Strings and keys add to bytes only, the other callbacks
  // to events only, as in CountingHandler.
  void JSONParserFoundString(ZKJSONParser*, std::optional<std::string_view> s) override { bytes += s ? s->size() : 0; }
  void JSONParserDidMapKey(ZKJSONParser*, std::optional<std::string_view> k) override { bytes += k ? k->size() : 0; }
  void JSONParserDidStartDictionary(ZKJSONParser*) override { ++events; }
  void JSONParserDidEndDictionary(ZKJSONParser*) override { ++events; }
  void JSONParserDidStartArray(ZKJSONParser*) override { ++events; }
  void JSONParserDidEndArray(ZKJSONParser*) override { ++events; }
  uint64_t events = 0;
  uint64_t bytes = 0;
};

// The base class sends each callback not defined here to Default(), so nulls, numbers and brackets
// are all counted there. Returning false from any of them would end the parse with an error.
struct CountingHandler : rapidjson::BaseReaderHandler<rapidjson::UTF8<>, CountingHandler> {
  bool Default() {
    ++events;
    return true;
  }
  bool String(const char*, rapidjson::SizeType length, bool) {
    bytes += length;
    return true;
  }
  bool Key(const char*, rapidjson::SizeType length, bool) {
    bytes += length;
    return true;
  }
  uint64_t events = 0;
  uint64_t bytes = 0;
};

// A delegate that takes no events: the cost of the reader and the stream alone.
class DeafDelegate : public ZKJSONParserDelegate {
 public:
  uint32_t implementedJSONParserCallbacks() const override { return 0; }
};

void BM_ZKJSONParser(benchmark::State& state) {
  const std::string& json = largeDocument(state.range(2) != 0);
  // The braces matter: with parentheses around json this line would declare a function named data.
  Data data(std::string_view{json});
  // Kept apart from delegate so that the count can still be read after the loop; it stays zero
  // when the deaf delegate is the one in use.
  auto counting = std::make_shared<CountingDelegate>();
  Ref<ZKJSONParserDelegate> delegate = counting;
  if (state.range(1) == 0) delegate = std::make_shared<DeafDelegate>();
  for (auto _ : state) {
    // A parse consumes its stream, so each iteration makes a new stream and parser, and their
    // setup is part of the time.
    auto stream = NSInputStream::inputStreamWithData(data);
    stream->open();
    auto parser = ZKJSONParser::initWithStream(stream);
    parser->setDelegate(delegate);
    parser->setShouldValidateUTF8(state.range(0) != 0);
    if (!parser->parse()) state.SkipWithError("parse failed");
    stream->close();
  }
  // Makes the total observable, so that the compiler cannot drop the counting as unused work.
  benchmark::DoNotOptimize(counting->events);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}
BENCHMARK(BM_ZKJSONParser)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->ArgNames({"validate", "events", "utf8"})
    ->Unit(benchmark::kMillisecond);

// RapidJSON takes its parse flags as template arguments, so each combination is a separately
// compiled reader.
template <unsigned flags>
bool parseBare(const std::string& json, CountingHandler& handler) {
  rapidjson::Reader reader;
  // StringStream has no length and stops at the terminating null, which c_str() guarantees.
  rapidjson::StringStream stream(json.c_str());
  return !reader.Parse<flags>(stream, handler).IsError();
}

// Bare reader, recursive (as the bare baseline) and iterative (as the parser
// runs it, so that deep nesting cannot exhaust the stack).
void BM_RapidJSONReader(benchmark::State& state) {
  using namespace rapidjson;
  const std::string& json = largeDocument(state.range(2) != 0);
  CountingHandler handler;
  bool validate = state.range(0) != 0;
  bool iterative = state.range(1) != 0;
  for (auto _ : state) {
    bool ok;
    if (iterative) {
      // The run-time switches choose among four instantiations. Each has kParseStopWhenDoneFlag,
      // which ends the parse at the root array's closing bracket without looking at what follows.
      ok = validate
               ? parseBare<kParseStopWhenDoneFlag | kParseValidateEncodingFlag | kParseIterativeFlag>(json, handler)
               : parseBare<kParseStopWhenDoneFlag | kParseIterativeFlag>(json, handler);
    } else {
      ok = validate ? parseBare<kParseStopWhenDoneFlag | kParseValidateEncodingFlag>(json, handler)
                    : parseBare<kParseStopWhenDoneFlag>(json, handler);
    }
    if (!ok) state.SkipWithError("parse failed");
  }
  benchmark::DoNotOptimize(handler.events);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * json.size()));
}
// The first and third arguments mean the same as for BM_ZKJSONParser, so runs pair up by validate
// and utf8; the second differs.
BENCHMARK(BM_RapidJSONReader)
    ->ArgsProduct({{0, 1}, {0, 1}, {0, 1}})
    ->ArgNames({"validate", "iterative", "utf8"})
    ->Unit(benchmark::kMillisecond);

// The size and CRC describe the text before compression, which is what a reader of the entry has
// to reproduce.
struct DeflatedEntry {
  Data compressed;
  uint64_t size;
  uint32_t crc;
};

// About 48 MB of text made of words picked by a fixed pseudo-random sequence,
// which deflates about as well as book text does (3 to 4 times).
const DeflatedEntry& largeEntry() {
  static const DeflatedEntry entry = [] {
    static const char* const kWords[] = {
        "the",  "harbour", "boats",    "came", "in",    "before", "dawn",  "heavy", "with",    "night's", "catch",
        "and",  "gulls",   "followed", "them", "home",  "tide",   "waits", "for",   "no",      "one",     "rope",
        "salt", "wind",    "across",   "pier", "storm", "light",  "water", "nets",  "morning", "quiet"};
    std::string content;
    content.reserve(48u << 20);
    uint32_t state = 12345;
    while (content.size() < (48u << 20)) {
      // Unsigned arithmetic wraps modulo 2^32, and the fixed seed gives the same text on every
      // run. The choices below use shifted bits because the lowest ones repeat after very short
      // periods.
      state = state * 1664525u + 1013904223u;
      content += kWords[(state >> 8) % std::size(kWords)];
      content += (state >> 20) % 11 ? " " : ".\n";
      // About one word in 97 is followed by a number with no separator after it, so the next word
      // runs on, as in 12345the.
      if ((state >> 4) % 97 == 0) content += std::to_string(state % 100000);
    }
    z_stream z{};
    // Negative window bits give raw deflate data without zlib's header and trailer, the form a zip
    // entry holds; BM_ZlibInflate must pass the same value.
    deflateInit2(&z, Z_DEFAULT_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    // The bound depends on the settings above, so it is taken after the init. With that much room
    // a single Z_FINISH call completes the stream.
    std::vector<uint8_t> out(deflateBound(&z, content.size()));
    z.next_in = reinterpret_cast<Bytef*>(content.data());
    z.avail_in = static_cast<uInt>(content.size());
    z.next_out = out.data();
    z.avail_out = static_cast<uInt>(out.size());
    deflate(&z, Z_FINISH);
    out.resize(z.total_out);
    deflateEnd(&z);
    uint32_t crc = static_cast<uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(content.data()), static_cast<z_size_t>(content.size())));
    return DeflatedEntry{Data(std::move(out)), content.size(), crc};
  }();
  return entry;
}

void BM_ZKZipEntryInputStream(benchmark::State& state) {
  const DeflatedEntry& entry = largeEntry();
  state.counters["ratio"] = static_cast<double>(entry.size) / static_cast<double>(entry.compressed.size());
  std::vector<uint8_t> buffer(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    ZKZipEntryInputStream stream(entry.compressed, 8, entry.size, entry.crc);
    stream.open();
    // Declared outside the loop so that the check below can tell the end of the entry (0) from a
    // failure (negative).
    int64_t n;
    while ((n = stream.read(buffer.data(), buffer.size())) > 0) benchmark::DoNotOptimize(buffer.data());
    if (n < 0) state.SkipWithError("read failed");
    stream.close();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * entry.size));
}
BENCHMARK(BM_ZKZipEntryInputStream)->Arg(4096)->Arg(65536)->ArgName("buffer")->Unit(benchmark::kMillisecond);

void BM_ZlibInflate(benchmark::State& state) {
  const DeflatedEntry& entry = largeEntry();
  std::vector<uint8_t> buffer(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    z_stream z{};
    inflateInit2(&z, -MAX_WBITS);
    // zlib declares next_in without const but does not write through it. The whole input is handed
    // over at once, so Z_OK below means there is more output to fetch.
    z.next_in = const_cast<Bytef*>(entry.compressed.bytes());
    z.avail_in = static_cast<uInt>(entry.compressed.size());
    int result = Z_OK;
    while (result == Z_OK) {
      // Each pass overwrites the same buffer, as the reads in BM_ZKZipEntryInputStream do.
      z.next_out = buffer.data();
      z.avail_out = static_cast<uInt>(buffer.size());
      result = inflate(&z, Z_NO_FLUSH);
      benchmark::DoNotOptimize(buffer.data());
    }
    // Truncated or damaged input also ends the loop, with a code other than Z_STREAM_END.
    if (result != Z_STREAM_END) state.SkipWithError("inflate failed");
    inflateEnd(&z);
  }
  // Counts uncompressed bytes, as the stream's benchmark does, so the two throughputs compare
  // directly.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * entry.size));
}
BENCHMARK(BM_ZlibInflate)->Arg(4096)->Arg(65536)->ArgName("buffer")->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
