// The document model's hot paths: resolving a run's style (once per text run
// during atom building) and decoding a paragraph from an opened entity (once
// per paragraph fetched by layout).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/model/Entity.h"
#include "engine/model/EntityParagraphBuilder.h"
#include "engine/model/ParagraphSerialization.h"
#include "engine/model/StyleResolution.h"
#include "engine/model/StyleSheet.h"

using namespace veltrix::model;

namespace {

// Times two operations on input prepared before the loop. The first resolves a run's own classes
// inside two enclosing class lists against a sheet of six styles, writing into the same result
// object each time. The second builds an entity of one paragraph, serializes that paragraph once
// and decodes the same bytes over and over.
void ResolveStyleOfANestedRun(benchmark::State& state) {
  StyleSheet* sheet = StyleSheet::create_with_last_resort(nullptr, 0);
  uint32_t colour = 0xFF336699;
  // Holds the address of colour, so colour must stay in scope while the styles are added; all six
  // share this one setting.
  VTStyleSetting setting{kVTStyleForegroundColor, sizeof colour, &colour};
  for (const char* name : {"p", "em", "box", "strong", "note", "quote"})
    sheet->add_style(name, &setting, sizeof setting);
  std::vector<ClassNames> lists = {parse_class_list("box, note"), parse_class_list("p, quote")};
  std::vector<ClassList> stack(lists.begin(), lists.end());
  ClassNames own = parse_class_list("em, strong");
  ResolvedStyle result;
  for (auto _ : state) {
    compute_style(&sheet->table(), ClassStack(stack), ClassList(own.data(), own.size()), sheet->last_resort(), result);
    benchmark::DoNotOptimize(result.foreground_color);
  }
  // Emptied while the sheet still exists, so that the result holds on to nothing from its styles
  // when the sheet is released.
  result = ResolvedStyle();
  VTRelease(sheet);
}
BENCHMARK(ResolveStyleOfANestedRun);

void DecodeAParagraphOfRuns(benchmark::State& state) {
  Entity* entity = Entity::create_mutable(kEntityOptionTextInMemory);
  std::u16string run(40, u'x');
  entity->begin_paragraph("p, body", 1);
  // Odd runs get the class and even ones none, so neighbours always differ: 8 runs make 320
  // characters, four of the runs with "em".
  for (int64_t i = 0; i < state.range(0); ++i)
    entity->append_inline_text(i % 2 ? "em" : nullptr, false, run.data(), run.size());
  entity->end_paragraph();
  entity->make_immutable();
  ParagraphBytes bytes;
  serialize_paragraph(*entity->paragraph(0), bytes);
  for (auto _ : state) {
    DecodedParagraph decoded = deserialize_paragraph(bytes.data(), bytes.size());
    benchmark::DoNotOptimize(decoded.paragraph.get());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  VTRelease(entity);
}
BENCHMARK(DecodeAParagraphOfRuns)->Arg(8)->Arg(64);

}  // namespace

BENCHMARK_MAIN();
