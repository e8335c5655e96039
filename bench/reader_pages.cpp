// The reader's page-count pass over a whole generated book (by default 100
// chapters, about 7,000 pages), as the reader runs it before it can show page
// numbers: cold (no caches: every entity and layout built), warm (every cache
// valid on disk, a new context) and after a content-size change (entities
// kept, every layout built again). Counters: the book's pages, pages a second
// of wall time (all cores), and the process's peak resident memory during the
// timed pass. Arguments: chapters, paragraphs a chapter; fewer chapters show
// whether the time grows with them in a straight line.
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

#include "bench/BenchReaderLibrary.h"
#include "data/LXWorks.h"
#include "platform/dispatch/PumpMain.h"
#include "reader/core/chapter/LXWorksPublication.h"
#include "reader/core/context/LXReaderContext.h"

namespace {

namespace fs = std::filesystem;

constexpr LXReaderStyleContentStyleType kOpeningSize = LXReaderStyleContentStyleTypeMedium;
constexpr LXReaderStyleContentStyleType kChangedSize = LXReaderStyleContentStyleTypeLarge;

// A works id of its own for every shape of book, installed on first use.
uint64_t worksWithShape(int chapters, int paragraphs) {
  static std::set<uint64_t> installed;
  const uint64_t worksID = 1000 + static_cast<uint64_t>(chapters) * 10000 + static_cast<uint64_t>(paragraphs);
  if (installed.insert(worksID).second) bench_reader::library().installGeneratedWorks(worksID, chapters, paragraphs);
  return worksID;
}

// The peak resident memory is measured from here on (Linux resets the mark).
void resetPeakMemory() { std::ofstream("/proc/self/clear_refs") << "5"; }

double peakMemoryMiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmHWM:")) return std::strtod(line.c_str() + 6, nullptr) / 1024.0;
  return 0;
}

Ref<LXReaderContext> openWorks(uint64_t worksID, LXReaderStyleContentStyleType size) {
  LXReaderContext::setPersistentContentStyleType(size);
  return LXReaderContext::contextWithPublication(
      LXWorksPublication::publicationWithWorks(LXWorks::worksWithID(worksID)));
}

// Runs the pass as the reader screen does; answers the book's pages.
uint64_t countPages(LXReaderContext& context) {
  std::atomic<bool> counted{false};
  context.buildChapterNumberOfPagesCacheWithCompletion([&] { counted = true; });
  if (!pumpMainUntil([&] { return counted.load(); }, 600)) std::abort();
  uint64_t pages = 0;
  for (uint64_t chapter = 0; chapter < context.numberOfChapters(); ++chapter)
    pages += context.numberOfPagesInChapter(chapter);
  return pages;
}

// Removes the layout files of one content style from every chapter cache, so
// that the next pass at that size lays every chapter out again.
void removeLayouts(uint64_t worksID, LXReaderStyleContentStyleType size) {
  const std::string name = LXReaderStyleContentStyleTypeToString(size);
  for (const auto& cache : fs::directory_iterator(bench_reader::library().worksDirectory(worksID))) {
    if (!cache.path().filename().string().ends_with(".cache")) continue;
    for (const auto& entry : fs::directory_iterator(cache.path()))
      if (entry.path().filename().string().find(name) != std::string::npos) fs::remove_all(entry.path());
  }
}

struct Figures {
  uint64_t pages = 0;
  double seconds = 0;  // of all rounds
  int64_t rounds = 0;
  double peakMiB = 0;
};

void report(benchmark::State& state, const Figures& figures) {
  state.counters["pages"] = static_cast<double>(figures.pages);
  state.counters["pages_per_s"] = figures.seconds > 0 ? figures.pages * figures.rounds / figures.seconds : 0;
  state.counters["peak_MiB"] = figures.peakMiB;
}

// Times one call of `pass` within the state's timing, peak memory included.
template <typename Pass>
void timePass(Figures& figures, Pass pass) {
  using Clock = std::chrono::steady_clock;
  resetPeakMemory();
  const Clock::time_point start = Clock::now();
  figures.pages = pass();
  figures.seconds += std::chrono::duration<double>(Clock::now() - start).count();
  ++figures.rounds;
  figures.peakMiB = std::max(figures.peakMiB, peakMemoryMiB());
}

void BM_ReaderPageCountCold(benchmark::State& state) {
  const uint64_t worksID = worksWithShape(state.range(0), state.range(1));
  Figures figures;
  for (auto _ : state) {
    state.PauseTiming();
    bench_reader::library().evict(worksID);
    Ref<LXReaderContext> context = openWorks(worksID, kOpeningSize);
    state.ResumeTiming();
    timePass(figures, [&] { return countPages(*context); });
  }
  report(state, figures);
}

void BM_ReaderPageCountWarm(benchmark::State& state) {
  const uint64_t worksID = worksWithShape(state.range(0), state.range(1));
  Ref<LXReaderContext> built = openWorks(worksID, kOpeningSize);
  countPages(*built);
  built.reset();
  Figures figures;
  for (auto _ : state) {
    timePass(figures, [&] {
      Ref<LXReaderContext> context = openWorks(worksID, kOpeningSize);
      return countPages(*context);
    });
  }
  report(state, figures);
}

void BM_ReaderPageCountSizeChange(benchmark::State& state) {
  const uint64_t worksID = worksWithShape(state.range(0), state.range(1));
  Ref<LXReaderContext> context = openWorks(worksID, kOpeningSize);
  countPages(*context);
  Figures figures;
  for (auto _ : state) {
    state.PauseTiming();
    context->setContentStyleType(kOpeningSize);
    context->purge();
    removeLayouts(worksID, kChangedSize);
    state.ResumeTiming();
    timePass(figures, [&] {
      // As the reader screen does when the size slider moves.
      context->setContentStyleType(kChangedSize);
      context->purge();
      return countPages(*context);
    });
  }
  report(state, figures);
  context->setContentStyleType(kOpeningSize);
}

void bookShapes(benchmark::internal::Benchmark* benchmark) {
  benchmark->ArgNames({"chapters", "paragraphs"});
  benchmark->Args({25, 245})->Args({50, 245})->Args({100, 245});
  benchmark->Unit(benchmark::kMillisecond)->UseRealTime();
}

// A cold pass or a size change takes seconds: one round each.
BENCHMARK(BM_ReaderPageCountCold)->Apply(bookShapes)->Iterations(1);
BENCHMARK(BM_ReaderPageCountWarm)->Apply(bookShapes);
BENCHMARK(BM_ReaderPageCountSizeChange)->Apply(bookShapes)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
