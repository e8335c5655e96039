// Bridging attributed strings into the engine: the time should grow with the
// text and its runs, not with their product.
#include <benchmark/benchmark.h>

#include "platform/uikit/UIColor.h"
#include "vxkit/VXAttributedStringBridge.h"

namespace {

// Builds one long string with evenly spaced coloured runs, which the two benchmarks bridge as a
// plan and as an entity at growing sizes. Runs must not be zero, since it divides.
Ref<NSMutableAttributedString> makeString(uint64_t units, uint64_t runs) {
  auto string = std::make_shared<NSMutableAttributedString>(std::u16string(units, u'a'), NSAttributes{});
  Ref<NSObject> red = UIColor::colorWithRed(1, 0, 0, 1);
  // Half of each run's share stays uncoloured, so neighbours do not merge: 25,600 units and 256
  // runs give stretches of 50, starting at 0, 100, 200.
  const uint64_t stretch = units / (runs * 2);
  for (uint64_t i = 0; i < runs; ++i) string->addAttribute(NSForegroundColorAttributeName, red, {i * 2 * stretch, stretch});
  // One unit replaces one, so length and offsets hold; nine breaks make ten paragraphs at any
  // size.
  for (uint64_t p = 1; p < 10; ++p) string->replaceCharactersInRange({p * units / 10, 1}, "\n");
  return string;
}

void BM_BridgePlan(benchmark::State& state) {
  const uint64_t runs = static_cast<uint64_t>(state.range(0));
  Ref<NSMutableAttributedString> string = makeString(runs * 100, runs);
  for (auto _ : state) benchmark::DoNotOptimize(vx_bridgePlan(*string));
  // Text is 100 units a run, so linear cost fits N and a product would fit N squared.
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BridgePlan)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

void BM_BridgeEntity(benchmark::State& state) {
  const uint64_t runs = static_cast<uint64_t>(state.range(0));
  Ref<NSMutableAttributedString> string = makeString(runs * 100, runs);
  for (auto _ : state) {
    string->removeAttribute("absent", {0, 1});  // a change, so the bridge is built again
    benchmark::DoNotOptimize(vx_entity(*string));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BridgeEntity)->RangeMultiplier(4)->Range(256, 16384)->Complexity();

}  // namespace

BENCHMARK_MAIN();
