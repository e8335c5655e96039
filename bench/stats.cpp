// The statistics library's two costs on the app's side: recording events into
// event files (each event rewrites its file of up to 500 events, so 10,000
// events make 20 files and 5 million dictionary writes), and turning one full
// file of 500 events into the gzip-compressed batch document an upload sends.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <string>

#include "net/shared/HVKDataAdditions.h"
#include "net/stats/HVKMobileStat.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/net/NSJSONSerialization.h"

namespace {

std::string freshDirectory() {
  char pattern[] = "/tmp/qor-bench-stats-XXXXXX";
  return mkdtemp(pattern);
}

std::shared_ptr<HVKStatEvent> sampleEvent(int i) {
  auto event = std::make_shared<HVKStatEvent>();
  event->name = "read_chapter";
  event->label = "{\"works\":" + std::to_string(i) + ",\"chapter\":12,\"source\":\"shelf\"}";
  event->net = "wifi";
  event->count = 1;
  return event;
}

void BM_Record10000Events(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    std::string directory = freshDirectory();
    auto storage = std::make_shared<HVKMobileStatEventStorage>(directory);
    state.ResumeTiming();
    for (int i = 0; i < 10000; ++i) storage->writelEventToDisk(sampleEvent(i));
    state.PauseTiming();
    storage.reset();
    NSFileManager::defaultManager()->removeItemAtPath(directory);
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * 10000);
}
BENCHMARK(BM_Record10000Events)->Unit(benchmark::kMillisecond);

void BM_Gzip500EventBatch(benchmark::State& state) {
  Value::Array events;
  for (int i = 0; i < 500; ++i) events.push_back(sampleEvent(i)->toMutableDictionary());
  auto imp = HVKMobileStatImp::sharedInstance();
  size_t compressed = 0;
  for (auto _ : state) {
    std::optional<Value> document = imp->events2Dictionary(events);
    std::optional<std::string> json = NSJSONSerialization::dataWithJSONObject(*document);
    std::optional<Data> gzip = hvk_gzipDeflate(Data(*json));
    compressed = gzip->size();
    benchmark::DoNotOptimize(gzip);
  }
  state.counters["gzip_bytes"] = static_cast<double>(compressed);
}
BENCHMARK(BM_Gzip500EventBatch)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
