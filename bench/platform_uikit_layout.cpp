// Costs of a constraint layout pass: a 500-view chain solved after one
// constant changes, and a screen-like tree of shallow views.
#include <benchmark/benchmark.h>

#include "platform/uikit/UIView.h"
#include "tests/platform/uikit/ViewRow.h"

namespace {

void BM_LayoutChain500(benchmark::State& state) {
  ViewRow chain(500);
  int turn = 0;
  for (auto _ : state) {
    chain.wishes[250]->setConstant(20 + (++turn % 5));
    chain.row->layoutIfNeeded();
    benchmark::DoNotOptimize(chain.views.back()->frame());
  }
}
BENCHMARK(BM_LayoutChain500)->Unit(benchmark::kMillisecond);

// 50 cards of three views each, every view tied to its card or the screen.
void BM_LayoutScreen(benchmark::State& state) {
  Ref<UIView> screen = UIView::create(CGRectMake(0, 0, 375, 10000));
  std::vector<Ref<NSLayoutConstraint>> heights;
  for (int i = 0; i < 50; ++i) {
    Ref<UIView> card = UIView::create(), image = UIView::create(), title = UIView::create();
    for (const Ref<UIView>& v : {card, image, title}) v->setTranslatesAutoresizingMaskIntoConstraints(false);
    screen->addSubview(card);
    card->addSubview(image);
    card->addSubview(title);
    NSLayoutConstraint::Views views{{"card", card}, {"image", image}, {"title", title}};
    NSLayoutConstraint::Metrics metrics{{"top", 8.0 + 120 * i}};
    for (const char* format : {"H:|-16-[card]-16-|", "V:|-top-[card]", "H:|-8-[image(60)]-8-[title]-8-|",
                               "V:|-8-[image(90)]-8-|", "V:|-8-[title]"}) {
      NSLayoutConstraint::activateConstraints(NSLayoutConstraint::constraintsWithVisualFormat(format, 0, metrics, views));
    }
    auto height = NSLayoutConstraint::constraintWithItem(title, NSLayoutAttributeHeight, NSLayoutRelationEqual, nullptr,
                                                         NSLayoutAttributeNotAnAttribute, 1, 20);
    height->setActive(true);
    heights.push_back(height);
  }
  int turn = 0;
  for (auto _ : state) {
    heights[25]->setConstant(20 + (++turn % 5));
    screen->layoutIfNeeded();
    benchmark::DoNotOptimize(screen->subviews().back()->frame());
  }
}
BENCHMARK(BM_LayoutScreen)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
