// Whole texts into pages: the bundled licence text (52 KB) and the Chinese
// essay repeated to about 42 KB, DejaVu Sans 16 px (with the system's CJK
// fallback), justified, 400 x 600 pixels a page. Layout alone; layout and
// every page built; layout, every page built and drawn into a bitmap; and one
// paragraph of 1 MB, whose pages must cost no more each than a chapter's do.
// The texts are read from QOR_SOURCE_DIR (default: the working directory).

#include <benchmark/benchmark.h>

#include <string>

#include "bench/BenchTexts.h"
#include "engine/base/Bitmap.h"
#include "engine/base/RenderTarget.h"

namespace {

using namespace veltrix;
using bench_texts::readText;
using bench_texts::Text;

constexpr uint64_t kWidth = 400, kHeight = 600;

Text& english() {
  static Text text(readText("gpl-licences.txt"), false);
  return text;
}

Text& chinese() {
  static Text text = [] {
    const std::string essay = readText("chinese-essay.txt");
    std::string repeated;
    for (int i = 0; i < 10; ++i) repeated += essay;
    return Text(repeated, false);
  }();
  return text;
}

Text& megabyte() {
  static Text text = [] {
    const std::string licence = readText("gpl-licences.txt");
    std::string long_text;
    while (long_text.size() < (1u << 20)) long_text += licence;
    return Text(long_text, true);
  }();
  return text;
}

enum Work { kLayout, kPages, kDrawn };

void typeset(benchmark::State& state, Text& text, Work work) {
  auto bitmap = graphics::MemoryBitmap::create(kWidth, kHeight + 100, kWidth * 4, VTBitmapFormatBGRAPremultiplied,
                                               false, true);
  graphics::BitmapRenderTarget target(utility::make_intrusive<graphics::BitmapRenderSurface>(bitmap), 0xFF000000);
  uint64_t pages = 0;
  for (auto _ : state) {
    auto typesetter = text.typesetter(kWidth, kHeight);
    if (!typesetter->layout()) {
      state.SkipWithError("layout failed");
      return;
    }
    pages = typesetter->number_of_pages();
    if (work == kLayout) continue;
    for (uint64_t p = 0; p < pages; ++p) {
      auto page = typesetter->create_page(p);
      if (work == kDrawn && page != nullptr) page->draw(target, {0, 0}, {0, 0, double(kWidth), double(kHeight)});
      benchmark::DoNotOptimize(page.get());
    }
  }
  state.counters["pages"] = double(pages);
  state.counters["pages/s"] = benchmark::Counter(double(pages), benchmark::Counter::kIsIterationInvariantRate);
}

void BM_EnglishLayout(benchmark::State& state) { typeset(state, english(), kLayout); }
void BM_EnglishPages(benchmark::State& state) { typeset(state, english(), kPages); }
void BM_EnglishPagesDrawn(benchmark::State& state) { typeset(state, english(), kDrawn); }
void BM_ChineseLayout(benchmark::State& state) { typeset(state, chinese(), kLayout); }
void BM_ChinesePages(benchmark::State& state) { typeset(state, chinese(), kPages); }
void BM_ChinesePagesDrawn(benchmark::State& state) { typeset(state, chinese(), kDrawn); }
void BM_OneMegabyteParagraphPages(benchmark::State& state) { typeset(state, megabyte(), kPages); }

BENCHMARK(BM_EnglishLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnglishPages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_EnglishPagesDrawn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChineseLayout)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChinesePages)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ChinesePagesDrawn)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OneMegabyteParagraphPages)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

BENCHMARK_MAIN();
