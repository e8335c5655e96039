// Reading a book as the reader does: a reader context, the page-count pass and
// every page rendered on the rendering queue into a bitmap. Cold starts from an
// empty cache (entities and layouts built); warm finds the caches on disk.
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <vector>

#include "bench/BenchReaderLibrary.h"
#include "data/LXWorks.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIScreen.h"
#include "reader/core/chapter/LXWorksPublication.h"
#include "reader/core/context/LXReaderContext.h"
#include "vxkit/VXBitmap.h"
#include "vxkit/VXPage.h"

namespace {

constexpr uint64_t kSampleWorksID = 1;
constexpr uint64_t kLongWorksID = 2;

// Draws into a screen-sized bitmap, as a page view would; nothing is written.
class BitmapDrawable : public LXReaderDrawable {
 public:
  std::string renderingIdentifier() override { return "bench"; }
  void renderPage(const Ref<VXPage>& page, CGPoint point, VXImageAttachmentManager* images,
                  LXReaderTextSelectionMnemonicProvider*) override {
    const CGRect screen = UIScreen::mainScreen()->bounds();
    const double scale = UIScreen::mainScreen()->scale();
    Ref<VXBitmap> bitmap = VXBitmap::bitmapWithSize({screen.size.width * scale, screen.size.height * scale},
                                                    VTBitmapFormatBGRAPremultiplied, 0);
    page->renderInBitmap(*bitmap, point, images);
    done = true;
  }
  std::atomic<bool> done{false};
};


// The two works: the sample book and one long generated chapter.
bench_reader::Library& library() {
  static bench_reader::Library& shared = []() -> bench_reader::Library& {
    bench_reader::Library& made = bench_reader::library();
    made.installSampleBook(kSampleWorksID);
    made.installGeneratedWorks(kLongWorksID, 1, 600);
    return made;
  }();
  return shared;
}

// Opens the works, counts its pages and renders every page; answers the pages.
uint64_t readWholeWorks(uint64_t worksID) {
  auto context = LXReaderContext::contextWithPublication(
      LXWorksPublication::publicationWithWorks(LXWorks::worksWithID(worksID)));
  std::atomic<bool> counted{false};
  context->buildChapterNumberOfPagesCacheWithCompletion([&] { counted = true; });
  pumpMainUntil([&] { return counted.load(); }, 600);
  std::vector<Ref<BitmapDrawable>> drawables;
  for (uint64_t chapter = 0; chapter < context->numberOfChapters(); ++chapter) {
    if (context->statusForChapterAtIndex(chapter) != LXReaderContextChapterStatusReady) continue;
    for (uint64_t page = 0; page < context->numberOfPagesInChapter(chapter); ++page) {
      drawables.push_back(std::make_shared<BitmapDrawable>());
      context->renderPage(page, chapter, drawables.back());
    }
  }
  pumpMainUntil([&] {
    for (const auto& drawable : drawables)
      if (!drawable->done) return false;
    return true;
  }, 600);
  return drawables.size();
}

void BM_ReaderRenderCold(benchmark::State& state) {
  const uint64_t worksID = state.range(0);
  uint64_t pages = 0;
  for (auto _ : state) {
    state.PauseTiming();
    library().evict(worksID);
    state.ResumeTiming();
    pages = readWholeWorks(worksID);
  }
  state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_ReaderRenderCold)->Arg(kSampleWorksID)->Arg(kLongWorksID)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ReaderRenderWarm(benchmark::State& state) {
  const uint64_t worksID = state.range(0);
  readWholeWorks(worksID);
  uint64_t pages = 0;
  for (auto _ : state) pages = readWholeWorks(worksID);
  state.counters["pages"] = static_cast<double>(pages);
}
BENCHMARK(BM_ReaderRenderWarm)->Arg(kSampleWorksID)->Arg(kLongWorksID)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
