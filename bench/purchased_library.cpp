// The purchased library over 10,000 owned works: the loading session paged to
// the end from an in-memory library (500 pages of 20, answered on main), and
// the owned-list driver rendering every page into a recording evaluator (one
// render script and one status script a page). Both should grow linearly with
// the works, not with their square.
#include <benchmark/benchmark.h>

#include "library/LXOwnedListPageDriver.h"
#include "library/LXPurchasedPublicationsLoadingSession.h"
#include "platform/dispatch/PumpMain.h"
#include "tests/library/FakeLibrary.h"

namespace {

struct CountingSessionDelegate : LXPurchasedPublicationsLoadingSessionDelegate {};

void BM_PurchasedSessionPagesToTheEnd(benchmark::State& state) {
  const auto count = static_cast<uint64_t>(state.range(0));
  for (auto _ : state) {
    auto library = std::make_shared<FakeLibrary>();
    library->count = count;
    auto delegate = std::make_shared<CountingSessionDelegate>();
    auto session = LXPurchasedPublicationsLoadingSession::initWithDelegate(delegate, std::nullopt,
                                                                          library->requestsInterface());
    while (!session->isFinished()) {
      session->loadMore();
      pumpMainUntilIdle();
    }
    benchmark::DoNotOptimize(session->numberOfLoadedPublications());
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_PurchasedSessionPagesToTheEnd)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

void BM_OwnedListRendersEveryPage(benchmark::State& state) {
  const auto count = static_cast<uint64_t>(state.range(0));
  Value::Array works;
  for (uint64_t id = 1; id <= count; ++id)
    works.push_back(Value::dictionary({{"id", id}, {"title", "Works " + std::to_string(id)}, {"author", "Author"}}));
  for (auto _ : state) {
    size_t scripts = 0;
    auto driver = LXOwnedListPageDriver::create([&scripts](const std::string&) { ++scripts; },
                                                [](uint64_t) -> Ref<NSProgress> { return nullptr; });
    driver->setWebViewLoaded(true);
    for (size_t page = 0; page < works.size(); page += 20) {
      Value::Array slice(works.begin() + page, works.begin() + std::min(works.size(), page + 20));
      driver->render(slice, page == 0, page + 20 < works.size());
    }
    benchmark::DoNotOptimize(scripts);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OwnedListRendersEveryPage)->Arg(1000)->Arg(10000)->Complexity(benchmark::oN);

}  // namespace

BENCHMARK_MAIN();
