// Costs of the constraint solver on what layout asks of it: building a
// 500-view chain, editing constants of a built one, squeezing it.
#include <benchmark/benchmark.h>

#include "platform/solver/Solver.h"
#include "tests/platform/solver/ViewChain.h"

namespace {

constexpr size_t kViews = 500;
constexpr int kEdits = 1000;

void BM_Chain500Build(benchmark::State& state) {
  for (auto _ : state) {
    ViewChain chain(kViews);
    solver::Solver solver;
    chain.addTo(solver, 30000);
    solver.updateVariables();
    benchmark::DoNotOptimize(chain.leading.back().value());
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kViews));
}
BENCHMARK(BM_Chain500Build)->Unit(benchmark::kMillisecond);

// 1,000 edits of spacings spread over the chain, each read back as layout would.
void BM_Chain500SpacingEdits(benchmark::State& state) {
  ViewChain chain(kViews);
  solver::Solver solver;
  chain.addTo(solver, 30000);
  for (auto _ : state) {
    for (int edit = 0; edit < kEdits; ++edit) {
      size_t view = (static_cast<size_t>(edit) * 7919) % kViews;
      solver.suggestValue(chain.spacing[view], 4 + edit % 13);
      benchmark::DoNotOptimize(solver.valueOf(chain.leading.back()));
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kEdits));
}
BENCHMARK(BM_Chain500SpacingEdits)->Unit(benchmark::kMillisecond);

// Edits of the container's width that squeeze a few dozen views below the
// width they wish for and let them go again: each moves many rows of the chain.
void BM_Chain500SqueezeEdits(benchmark::State& state) {
  constexpr int kSqueezes = 20;
  ViewChain chain(kViews);
  solver::Solver solver;
  chain.addTo(solver, 30000);
  for (auto _ : state) {
    for (int edit = 0; edit < kSqueezes; ++edit) {
      solver.suggestValue(chain.containerWidth, edit % 2 ? 23500 : 24500);
      benchmark::DoNotOptimize(solver.valueOf(chain.width.back()));
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kSqueezes));
}
BENCHMARK(BM_Chain500SqueezeEdits)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
