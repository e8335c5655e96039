// Glyph lookups through a fallback chain (a Latin face, then the system
// cascade with its CJK face): the cached path that repeated text takes, and the
// uncached path of text with more distinct characters than a cache has slots.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "engine/base/VTFont.h"

namespace {

VTFont* benchFont() {
  static VTFont* const font = VTFontCreateWithName("DejaVuSans", 12, 72, 2);
  return font;
}

double lookUp(veltrix::font::Font& font, uint32_t codePoint) {
  const int64_t index = font.chain_index(codePoint);
  if (index < 0) return 0;
  veltrix::font::SizedFontFace& face = font.sized_face(size_t(index));
  return face.advance(face.face().has_glyph(codePoint));
}

// Mixed Latin and CJK text of few distinct characters: every answer is cached.
void BM_CachedGlyphLookup(benchmark::State& state) {
  VTFont* font = benchFont();
  if (font == nullptr) return state.SkipWithError("DejaVuSans is not installed");
  const std::vector<uint32_t> text = {'T', 'h', 'e', ' ', 0x4E2D, 0x6587, 'b', 'o', 'o', 'k', 0x3002, '.'};
  for (uint32_t c : text) lookUp(font->font(), c);
  for (auto _ : state) {
    for (uint32_t c : text) benchmark::DoNotOptimize(lookUp(font->font(), c));
  }
  state.SetItemsProcessed(int64_t(state.iterations() * text.size()));
}
BENCHMARK(BM_CachedGlyphLookup);

// 4,096 distinct ideographs cycle through 256-slot caches, so most lookups walk
// the chain and ask FreeType again.
void BM_UncachedGlyphLookup(benchmark::State& state) {
  VTFont* font = benchFont();
  if (font == nullptr) return state.SkipWithError("DejaVuSans is not installed");
  uint32_t next = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(lookUp(font->font(), 0x4E00 + (next++ & 4095)));
  }
  state.SetItemsProcessed(int64_t(state.iterations()));
}
BENCHMARK(BM_UncachedGlyphLookup);

// The chain walk alone, without the font's chain-index cache.
void BM_ChainWalk(benchmark::State& state) {
  VTFont* font = benchFont();
  if (font == nullptr) return state.SkipWithError("DejaVuSans is not installed");
  for (auto _ : state) {
    benchmark::DoNotOptimize(veltrix::font::Font::face_index_for_code_point(font->font(), 0x4E2D));
  }
}
BENCHMARK(BM_ChainWalk);

}  // namespace

BENCHMARK_MAIN();
