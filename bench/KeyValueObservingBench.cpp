// Cost of announcing property changes: every setter of an observable property
// pays it, observed or not.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>

#include "platform/foundation/NSObject.h"

namespace {

// Both benchmarks drive this one observable property; the string "count" must stay the same in the
// setter, the lookup below and the observer's registration.
class Counter : public NSObject {
 public:
  void setCount(int count) {
    // The store is handed over as a closure, so changeValueForKey itself decides when it runs
    // relative to the announcement.
    changeValueForKey("count", [&] { count_ = count; });
  }
  Value valueForKey(const std::string& key) const override {
    if (key == "count") return count_;
    return NSObject::valueForKey(key);
  }

 private:
  int count_ = 0;
};

class Sink : public NSObject {
 public:
  std::atomic<int> calls{0};
  void observeValueForKeyPath(const std::string&, NSObject*, const NSKeyValueChangeRecord&, void*) override {
    // Relaxed order is enough: the tally guards no other data.
    calls.fetch_add(1, std::memory_order_relaxed);
  }
};

void BM_AnnounceUnobserved(benchmark::State& state) {
  auto counter = std::make_shared<Counter>();
  int i = 0;
  // Incrementing first makes every set a real change: 0 to 1, then 1 to 2.
  for (auto _ : state) counter->setCount(++i);
}
BENCHMARK(BM_AnnounceUnobserved);

void BM_AnnounceObservedOldAndNew(benchmark::State& state) {
  auto counter = std::make_shared<Counter>();
  auto sink = std::make_shared<Sink>();
  counter->addObserver(sink.get(), "count", NSKeyValueObservingOptionOld | NSKeyValueObservingOptionNew, nullptr);
  int i = 0;
  for (auto _ : state) counter->setCount(++i);
  // Reading the tally once, after the timed loop, keeps that load out of the measurement.
  benchmark::DoNotOptimize(sink->calls.load());
}
BENCHMARK(BM_AnnounceObservedOldAndNew);

}  // namespace

BENCHMARK_MAIN();
