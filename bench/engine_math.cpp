// Formula parsing: create_formula runs once per formula of every paragraph the
// atom builders see; the dump only for diagnostics. A chapter-sized formula and
// a megabyte one show that the parser stays linear.
#include <benchmark/benchmark.h>

#include <string>

#include "engine/math/Formula.h"
#include "engine/math/FormulaDump.h"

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

}  // namespace

BENCHMARK_MAIN();
