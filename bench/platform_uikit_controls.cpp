// Costs of the table's measured rows and of layers drawn through a picture:
// reloading and scrolling 100,000 self-sizing rows, and a perspective card.
#include <benchmark/benchmark.h>

#include "platform/uikit/CALayer.h"
#include "platform/uikit/UITableView.h"
#include "platform/uikit/UIWindow.h"

namespace {

class SizedCell : public UITableViewCell {
 public:
  // The height follows from the tag, so the tag must be set before the cell is measured: tag 0
  // gives 30, tag 6 gives 66 and tag 8 gives 36.
  CGSize sizeThatFits(CGSize size) const override { return {size.width, 30 + double(tag() % 7) * 6}; }
};

class Rows : public UITableViewDataSource, public UITableViewDelegate {
 public:
  int64_t numberOfRowsInSection(UITableView&, int64_t) override { return 100000; }
  Ref<UITableViewCell> cellForRowAtIndexPath(UITableView& table, NSIndexPath path) override {
    auto cell = table.dequeueReusableCellWithIdentifier("row", path);
    // A reused cell can still carry the tag of an earlier row, and sizeThatFits reads it. Row 10
    // needs its own tag to come out 48 high.
    cell->setTag(path.item);
    return cell;
  }
};

struct Table {
  Ref<UIWindow> window = UIWindow::create(CGRectMake(0, 0, 375, 667));
  Ref<UITableView> table = UITableView::create(CGRectMake(0, 0, 375, 667));
  Ref<Rows> rows = std::make_shared<Rows>();
  Table() {
    table->registerClass([] { return std::make_shared<SizedCell>(); }, "row");
    table->setRowHeight(UITableViewAutomaticDimension);
    // No cell measures exactly 44: the heights run 30, 36, 42, 48 and on to 66, so a measured row
    // always differs from its estimate.
    table->setEstimatedRowHeight(44);
    table->setDataSource(rows);
    table->setDelegate(rows);
    window->addSubview(table);
    table->layoutIfNeeded();
  }
};

void BM_TableReload100k(benchmark::State& state) {
  Table t;
  for (auto _ : state) {
    t.table->reloadData();
    benchmark::DoNotOptimize(t.table->contentSize());
  }
}
BENCHMARK(BM_TableReload100k)->Unit(benchmark::kMillisecond);

// One screen further each time, wrapping at the end: rows come on screen and are measured.
void BM_TableScrollScreen100k(benchmark::State& state) {
  Table t;
  double y = 0;
  for (auto _ : state) {
    y += 667;
    // The end is asked for at each step, since it can move as measured heights replace estimates.
    if (y > t.table->maximumContentOffset().y) y = 0;
    t.table->setContentOffset({0, y});
    benchmark::DoNotOptimize(t.table->visibleCells().size());
  }
}
BENCHMARK(BM_TableScrollScreen100k)->Unit(benchmark::kMicrosecond);

void BM_PerspectiveCard(benchmark::State& state) {
  Ref<CALayer> root = CALayer::layer();
  root->setFrame(CGRectMake(0, 0, 300, 300));
  Ref<CALayer> card = CALayer::layer();
  card->setFrame(CGRectMake(50, 50, 200, 200));
  card->setBackgroundColor(CGColor{0.9, 0.8, 0.6, 1});
  CATransform3D perspective = CATransform3DIdentity;
  // Set before CATransform3DRotate, which puts its rotation ahead of the transform it is given, so
  // depth from the turn reaches the perspective divide. Without m34 the turned card would only
  // look narrower, about 153 wide instead of 200.
  perspective.m34 = -1.0 / 500;
  card->setTransform(CATransform3DRotate(perspective, 0.7, 0, 1, 0));
  root->addSublayer(card);
  Ref<CGContext> context = CGContext::createBitmap(600, 600, 2);
  for (auto _ : state) root->renderInContext(*context);
}
BENCHMARK(BM_PerspectiveCard)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
