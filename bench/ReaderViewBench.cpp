// One scroll step of the reader's paging view: finding the pages under the
// bounds and swapping the page views that enter and leave. It must not grow
// with the length of the chapter scrolled through.
#include <benchmark/benchmark.h>

#include <memory>

#include "platform/uikit/UIWindow.h"
#include "reader/screen/LXReaderView.h"

namespace {

class Chapter : public LXReaderViewDataSource {
 public:
  explicit Chapter(uint64_t pages) : pages_(pages) {}
  uint64_t numberOfPagesInChapter(LXReaderView&, uint64_t) override { return pages_; }
  Ref<LXReaderPageView> viewForPageAtIndexPath(LXReaderView& view, NSIndexPath indexPath) override {
    return LXReaderPageView::dequeueReusableViewInReaderView<LXReaderPageView>(view, indexPath);
  }

 private:
  uint64_t pages_;
};

// Steps of a tenth of a page back and forth across two page borders in the
// middle of a chapter of state.range(0) pages.
void BM_LayoutStep(benchmark::State& state) {
  const uint64_t pages = static_cast<uint64_t>(state.range(0));
  constexpr double kWidth = 375;
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, kWidth, 667));
  Ref<LXReaderView> reader = LXReaderView::create(window->bounds());
  auto chapter = std::make_shared<Chapter>(pages);
  reader->registerReusableViewClass<LXReaderPageView>();
  reader->setDataSource(chapter);
  window->addSubview(reader);
  reader->reloadData();
  const double base = static_cast<double>(pages / 2 - 1) * kWidth;
  int step = 0;
  for (auto _ : state) {
    int phase = step++ % 40;
    double along = phase < 20 ? phase : 40 - phase;
    reader->setContentOffset({base + along * kWidth / 10, 0});
  }
  benchmark::DoNotOptimize(reader->indexPathsForVisiblePages().size());
}
BENCHMARK(BM_LayoutStep)->Arg(10)->Arg(100'000);

}  // namespace

BENCHMARK_MAIN();
