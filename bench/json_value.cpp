// A 50 MiB reply decoded into a Value against RapidJSON's DOM parse of the same
// bytes in memory: each alone, with and without the release of the tree, and
// paired (both in every iteration, timed on the thread's CPU clock, so that the
// machine's load falls on both alike; the ratio ours / RapidJSON's is a counter). A deep copy of the decoded
// Value is the floor of its containers: the same allocations without reading
// any text.
#include <benchmark/benchmark.h>

#include <rapidjson/document.h>

#include <time.h>

#include <chrono>
#include <memory>
#include <string>

#include "bench/BenchJSON.h"
#include "platform/net/NSJSONSerialization.h"

namespace {

// CPU time of the calling thread: on a loaded machine the wall clock also
// counts the time other processes hold the core.
std::chrono::nanoseconds threadTime() {
  timespec now;
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

const std::string& reply() {
  static const std::string json = bench_json::worksListJSON(size_t{50} << 20);
  return json;
}

void BM_JSONDecodeValue(benchmark::State& state) {
  Data bytes(reply());
  for (auto _ : state) {
    auto value = NSJSONSerialization::JSONObjectWithData(bytes);
    if (!value) state.SkipWithError("not decoded");
    benchmark::DoNotOptimize(value);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply().size()));
}

void BM_JSONDecodeRapidJSONDOM(benchmark::State& state) {
  for (auto _ : state) {
    rapidjson::Document document;
    document.Parse(reply().data(), reply().size());
    if (document.HasParseError()) state.SkipWithError("not parsed");
    benchmark::DoNotOptimize(document);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply().size()));
}

// The parse alone: each tree is released outside the timing, for both readers.
void BM_JSONDecodeValueParseOnly(benchmark::State& state) {
  Data bytes(reply());
  for (auto _ : state) {
    auto value = NSJSONSerialization::JSONObjectWithData(bytes);
    if (!value) state.SkipWithError("not decoded");
    benchmark::DoNotOptimize(value);
    state.PauseTiming();
    value.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply().size()));
}

void BM_JSONDecodeRapidJSONDOMParseOnly(benchmark::State& state) {
  for (auto _ : state) {
    auto document = std::make_unique<rapidjson::Document>();
    document->Parse(reply().data(), reply().size());
    if (document->HasParseError()) state.SkipWithError("not parsed");
    benchmark::DoNotOptimize(document);
    state.PauseTiming();
    document.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply().size()));
}

void BM_JSONValueCopy(benchmark::State& state) {
  auto decoded = NSJSONSerialization::JSONObjectWithData(Data(reply()));
  for (auto _ : state) {
    Value copy = *decoded;
    benchmark::DoNotOptimize(copy);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * reply().size()));
}

// Both decoders in every iteration, each tree released within its own time.
void BM_JSONDecodeValuePairedWithRapidJSON(benchmark::State& state) {
  Data bytes(reply());
  std::chrono::nanoseconds ours{}, theirs{};
  for (auto _ : state) {
    const std::chrono::nanoseconds start = threadTime();
    {
      auto value = NSJSONSerialization::JSONObjectWithData(bytes);
      if (!value) state.SkipWithError("not decoded");
      benchmark::DoNotOptimize(value);
    }
    const std::chrono::nanoseconds middle = threadTime();
    {
      rapidjson::Document document;
      document.Parse(reply().data(), reply().size());
      if (document.HasParseError()) state.SkipWithError("not parsed");
      benchmark::DoNotOptimize(document);
    }
    theirs += threadTime() - middle;
    ours += middle - start;
  }
  const double iterations = double(state.iterations());
  state.counters["value_cpu_ms"] = std::chrono::duration<double, std::milli>(ours).count() / iterations;
  state.counters["rapidjson_cpu_ms"] = std::chrono::duration<double, std::milli>(theirs).count() / iterations;
  state.counters["ratio"] = double(ours.count()) / double(theirs.count());
}

BENCHMARK(BM_JSONDecodeValue)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JSONDecodeRapidJSONDOM)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JSONDecodeValueParseOnly)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JSONDecodeRapidJSONDOMParseOnly)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JSONValueCopy)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_JSONDecodeValuePairedWithRapidJSON)->UseRealTime()->Unit(benchmark::kMillisecond)->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
