// The utility kit's hot paths: the handoff lock, array diffs, per-device lookups
// and key-value observation through the controller.
#include <benchmark/benchmark.h>

#include <map>
#include <string>

#include "foundation/ZKArrayDiff.h"
#include "foundation/ZKDeviceSpecificAsset.h"
#include "foundation/ZKHandoffLock.h"
#include "foundation/ZKKVOController.h"

namespace {

// Times four small utilities in isolation: each function builds its data before the loop, so the
// loop holds little beyond the call being measured. The lock here is static but registered without
// a thread count, so one thread takes and releases it and never waits.
void HandoffLockUncontended(benchmark::State& state) {
  static ZKHandoffLock lock{0};
  for (auto _ : state) {
    ZKHandoffLockLock(&lock);
    ZKHandoffLockUnlock(&lock);
  }
}
BENCHMARK(HandoffLockUncontended);

// Every benchmark thread runs this body, so both statics are shared. The guard holds the lock
// until the iteration ends, which keeps the plain increment of counter free of a data race.
void HandoffLockContended(benchmark::State& state) {
  static ZKHandoffLock lock{0};
  static long counter = 0;
  for (auto _ : state) {
    ZKHandoffLockGuard guard(lock);
    benchmark::DoNotOptimize(++counter);
  }
}
BENCHMARK(HandoffLockContended)->Threads(1)->Threads(4)->Threads(8);

void ArrayDiff(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  std::vector<int> source(n), destination(n);
  for (int i = 0; i < n; ++i) {
    source[i] = i;
    // Multiples of 7 become negative values that source lacks; 0 stays 0. For n = 100 that
    // replaces 14 of the 100 elements.
    destination[i] = i % 7 == 0 ? -i : i;
  }
  for (auto _ : state) benchmark::DoNotOptimize(ZKArrayDiff::actionsFromSourceArray(source, destination));
}
BENCHMARK(ArrayDiff)->Arg(100)->Arg(1000);

void DeviceSpecificLookup(benchmark::State& state) {
  // No key is the bare name, so an exact match on "block" cannot answer the lookup.
  std::map<std::string, double> table{{"block@2x", 1}, {"block-568h@2x", 2}, {"block-667h@2x", 3},
                                      {"block@3x", 4},  {"block~ipad", 5},    {"block~ipad@2x", 6}};
  std::string key = "block";
  for (auto _ : state) benchmark::DoNotOptimize(zk_deviceSpecificObjectForKey(table, key));
}
BENCHMARK(DeviceSpecificLookup);

class Counter : public NSObject {
 public:
  void setCount(int64_t count) {
    // The write happens inside the block so that the observation machinery surrounds it.
    changeValueForKey("count", [&] { count_ = count; });
  }
  Value valueForKey(const std::string& key) const override { return key == "count" ? Value(count_) : Value(); }

 private:
  int64_t count_ = 0;
};

void KVOControllerDelivery(benchmark::State& state) {
  auto observer = std::make_shared<NSObject>();
  auto counter = std::make_shared<Counter>();
  int64_t seen = 0;
  zk_observeObject(observer.get(), counter.get(), "count", NSKeyValueObservingOptionNew,
                   [&](NSObject*, NSObject*, const std::string&, const NSKeyValueChangeRecord& change) {
                     seen = change.newValue.asInt64();
                   });
  int64_t i = 0;
  // Each value differs from the last, so every iteration is a real change.
  for (auto _ : state) counter->setCount(++i);
  benchmark::DoNotOptimize(seen);
}
BENCHMARK(KVOControllerDelivery);

}  // namespace

BENCHMARK_MAIN();
