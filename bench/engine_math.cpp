// Formula parsing: create_formula runs once per formula of every paragraph the
// atom builders see; the dump only for diagnostics. A chapter-sized formula and
// a megabyte one show that the parser stays linear. Layout runs once per
// formula too, under the one formula lock; drawing once per page shown.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/math/Formula.h"
#include "engine/base/Bitmap.h"
#include "engine/base/RenderTarget.h"
#include "engine/math/FormulaDump.h"
#include "engine/math/LaTeXNode.h"

using namespace veltrix::latex;

namespace {

const char* const kTypical =
    "\\sum_{i=1}^n x_i^2 \\le \\left( \\frac{a+b}{\\sqrt[3]{c}} \\right)^2 + \\int_0^\\infty e^{-t} \\, dt";

void ParseATypicalFormula(benchmark::State& state) {
  SourceBuffer source;
  for (auto _ : state) {
    source.append(kTypical);
    benchmark::DoNotOptimize(create_formula(source, 0));
  }
}
BENCHMARK(ParseATypicalFormula);

void ParseAWideFormula(benchmark::State& state) {
  std::string text;
  for (int64_t i = 0; i < state.range(0); ++i) text += "a_1+";
  SourceBuffer source;
  for (auto _ : state) {
    source.append(text);
    benchmark::DoNotOptimize(create_formula(source, 0));
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(ParseAWideFormula)->Range(1 << 8, 1 << 18);

void DumpATypicalFormula(benchmark::State& state) {
  SourceBuffer source;
  source.append(kTypical);
  auto formula = create_formula(source, 0);
  for (auto _ : state) benchmark::DoNotOptimize(dump_formula(formula->root(), formula->source()));
}
BENCHMARK(DumpATypicalFormula);

// As the atom builder does it; the thread's font set is warm after the first
// round, as in a chapter.
double lay_out(const Formula& formula) {
  auto fonts = font_set_for(16, 72, 2);
  auto node = create_latex_node(&formula, fonts.get());
  node->layout();
  return node->frame.w;
}

void LayOutATypicalFormula(benchmark::State& state) {
  SourceBuffer source;
  source.append(kTypical);
  auto formula = create_formula(source, 0);
  for (auto _ : state) benchmark::DoNotOptimize(lay_out(*formula));
}
BENCHMARK(LayOutATypicalFormula);

void LayOutAWideFormula(benchmark::State& state) {
  std::string text;
  for (int64_t i = 0; i < state.range(0); ++i) text += "a_1+";
  SourceBuffer source;
  source.append(text);
  auto formula = create_formula(source, 0);
  for (auto _ : state) benchmark::DoNotOptimize(lay_out(*formula));
  state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}
BENCHMARK(LayOutAWideFormula)->Range(1 << 8, 1 << 16);

void DrawATypicalFormula(benchmark::State& state) {
  SourceBuffer source;
  source.append(kTypical);
  auto formula = create_formula(source, 0);
  auto fonts = font_set_for(16, 72, 2);
  auto node = create_latex_node(formula.get(), fonts.get());
  node->layout();
  auto bitmap = veltrix::graphics::MemoryBitmap::create(uint64_t(node->frame.w), uint64_t(node->frame.h),
                                                        uint64_t(node->frame.w), VTBitmapFormatGrey, false, true);
  veltrix::graphics::BitmapRenderTarget target(
      veltrix::utility::make_intrusive<veltrix::graphics::BitmapRenderSurface>(bitmap), 0xFFFFFFFF);
  for (auto _ : state) node->draw_formula(target, {0, 0});
}
BENCHMARK(DrawATypicalFormula);

}  // namespace

BENCHMARK_MAIN();
