// The layout file of a page list with 10,000 and 100,000 pages of 40 items:
// encoding it, and checking and decoding it as a load does. Both must grow
// linearly with the page count.

#include <benchmark/benchmark.h>

#include <vector>

#include "engine/api/LayoutFile.h"

namespace {

using namespace veltrix;
using typesetter::InMemoryPageList;
using typesetter::VerticalItem;

InMemoryPageList pagesOf(uint64_t count) {
  constexpr uint64_t kItems = 40;
  InMemoryPageList pages;
  pages.items.reserve(count * kItems);
  for (uint64_t p = 0; p < count; ++p)
    for (uint64_t k = 0; k < kItems; ++k)
      pages.items.push_back(k % 2 ? VerticalItem::glue(3) : VerticalItem::line_box(p % 1000, k, k * 10, 10, 18));
  for (uint64_t p = 0; p < count; ++p) pages.pages.push_back({pages.items.data() + p * kItems, kItems});
  return pages;
}

void BM_EncodeLayout(benchmark::State& state) {
  const InMemoryPageList pages = pagesOf(state.range(0));
  std::vector<uint8_t> bytes;
  for (auto _ : state) {
    api::encode_layout(pages, bytes);
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_EncodeLayout)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

void BM_DecodeLayout(benchmark::State& state) {
  std::vector<uint8_t> bytes;
  api::encode_layout(pagesOf(state.range(0)), bytes);
  for (auto _ : state) {
    auto loaded = api::decode_layout(bytes.data(), bytes.size(), nullptr, nullptr);
    benchmark::DoNotOptimize(loaded.get());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DecodeLayout)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
