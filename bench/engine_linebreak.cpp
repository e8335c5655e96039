// Line and page breaking alone (atoms built beforehand): optimum fit over a
// chapter of 400 English or Chinese paragraphs and over one paragraph of
// 1 MB of each, which must cost about the same per atom (the active list
// stays bounded); and page breaking with balancing of 100,000 paragraphs'
// vertical items, which must cost about the same per item as 1,000.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/atoms/ParagraphAtoms.h"
#include "engine/base/VTFont.h"
#include "engine/model/Entity.h"
#include "engine/typesetter/OptimumFit.h"
#include "engine/typesetter/PageBreaking.h"

namespace {

using namespace veltrix;

// Measures breaking apart from atom building. build makes the paragraphs of a text and their
// atoms, and each text benchmark keeps the result in a static, so repeated calls of the function
// by the library reuse it. break_all then breaks the same atoms again in every iteration, dropping
// the earlier lines first, and skips the run if build could not get its font. The page benchmark
// shares none of this state: it puts its vertical items together by hand, breaks them into pages
// and then balances those.
const char16_t* const kEnglishWords[] = {u"the ", u"boats ", u"came ", u"in ", u"before ", u"dawn, ", u"heavy ",
                                         u"with ", u"the ", u"night's ", u"catch; ", u"harbourmaster ", u"said ",
                                         u"so ", u"twice. "};
// Unlike the English words, these carry no trailing space except for the Latin one, so the CJK
// pieces join directly. The Latin word gives the text borders between the two scripts.
const char16_t* const kChineseWords[] = {u"\u6E14\u8239\u5728", u"\u9ECE\u660E\u524D", u"\u56DE\u6E2F\uFF0C",
                                         u"\u300C\u4ECA\u5929\u7684\u6D77\u300D", u"\u5F88\u5E73\u9759\u3002",
                                         u"harbour "};

// The atoms of every paragraph of a text, built once.
struct Paragraphs {
  std::vector<atoms::ParagraphLineBreakInfo> infos;
  // Sum of the atoms over all infos; break_all reports its speed in this unit, which makes texts
  // of different shape comparable.
  uint64_t atom_count = 0;
  // Set at the very end of build; while it is false, infos is empty and break_all reports an error
  // instead of timing nothing.
  bool ok = false;
};

Paragraphs build(const char16_t* const* words, size_t word_count, uint32_t alignment, uint8_t flags,
                 size_t paragraphs, size_t units_per_paragraph) {
  Paragraphs result;
  model::StyleRef last_resort = model::create_last_resort_style();
  VTFont* font = VTFontCreateWithName("DejaVuSans", 16, 72, 2);
  // Returns before the entity exists, so there is nothing to release on this path.
  if (!font) return result;
  last_resort->font = font->font_ref();
  VTRelease(font);
  last_resort->paragraph_style->text_alignment = alignment;
  last_resort->paragraph_style->flags = flags;
  auto table = std::make_unique<model::StyleTable>();
  model::Entity* entity = model::Entity::create_mutable(model::kEntityOptionTextInMemory);
  for (size_t p = 0; p < paragraphs; ++p) {
    std::u16string text;
    // Starting at word p varies the paragraphs: with 15 English words, paragraph 16 begins at
    // index 1, "boats ". Whole words are added until the limit is reached, so a text may run over
    // it: at a limit of 600 the longest word, of 14 units, can take it to 613.
    for (size_t w = p; text.size() < units_per_paragraph; ++w) text += words[w % word_count];
    entity->begin_paragraph(nullptr, p);
    entity->append_inline_text(nullptr, false, text.data(), text.size());
    entity->end_paragraph();
  }
  entity->make_immutable();
  // Fetched once, after the last append, and shared by all paragraphs: each call below gets the
  // text of the whole entity along with its own paragraph.
  const model::Entity::Text text = entity->text();
  result.infos.resize(paragraphs);
  for (size_t p = 0; p < paragraphs; ++p) {
    atoms::ClassStackBuffer stack;
    atoms::build_paragraph_atoms(*entity->paragraph(p), reinterpret_cast<const uint16_t*>(text.units), text.length,
                                 &table, last_resort, stack, result.infos[p]);
    result.atom_count += result.infos[p].atoms.size();
  }
  // Text and paragraphs belong to the entity, so it must live until the last atoms are built.
  VTRelease(entity);
  result.ok = true;
  return result;
}

void break_all(benchmark::State& state, Paragraphs& paragraphs) {
  if (!paragraphs.ok) {
    state.SkipWithError("DejaVuSans is not installed");
    return;
  }
  typesetter::LineBreakSettings settings;
  uint64_t lines = 0;
  for (auto _ : state) {
    for (auto& info : paragraphs.infos) {
      // The atoms are reused but the lines are not: the pass starts from an empty list, and the
      // count added below covers this pass alone.
      info.lines.clear();
      typesetter::OptimumFitAlgorithmPass::run_passes(settings, 640, info);
      lines += info.lines.size();
    }
  }
  state.SetItemsProcessed(int64_t(paragraphs.atom_count * state.iterations()));
  // The sum runs over all iterations, so dividing gives the lines of one pass over the text,
  // whatever number of iterations the library chose.
  state.counters["lines"] = double(lines) / double(state.iterations());
}

void BM_EnglishChapter(benchmark::State& state) {
  static Paragraphs p = build(kEnglishWords, std::size(kEnglishWords), model::kTextAlignmentLeft,
                              model::kAllowsHyphenation, 400, 600);
  break_all(state, p);
}
BENCHMARK(BM_EnglishChapter)->Unit(benchmark::kMillisecond);

void BM_ChineseChapter(benchmark::State& state) {
  static Paragraphs p = build(kChineseWords, std::size(kChineseWords), model::kTextAlignmentJustified,
                              model::kInsertSpacesBetweenCJKAndLatin, 400, 300);
  break_all(state, p);
}
BENCHMARK(BM_ChineseChapter)->Unit(benchmark::kMillisecond);

void BM_EnglishParagraphOf1MB(benchmark::State& state) {
  // The words are plain ASCII, so 1,048,576 units are also about that many bytes of UTF-8.
  static Paragraphs p = build(kEnglishWords, std::size(kEnglishWords), model::kTextAlignmentLeft,
                              model::kAllowsHyphenation, 1, size_t{1} << 20);
  break_all(state, p);
}
BENCHMARK(BM_EnglishParagraphOf1MB)->Unit(benchmark::kMillisecond);

void BM_ChineseParagraphOf1MB(benchmark::State& state) {
  // A third of a million CJK characters: 1 MB of UTF-8.
  static Paragraphs p = build(kChineseWords, std::size(kChineseWords), model::kTextAlignmentJustified,
                              model::kInsertSpacesBetweenCJKAndLatin, 1, (size_t{1} << 20) / 3);
  break_all(state, p);
}
BENCHMARK(BM_ChineseParagraphOf1MB)->Unit(benchmark::kMillisecond);

// Paragraphs of three 16-pixel lines with 6 pixels of stretchable space before each.
void BM_PageBreaking(benchmark::State& state) {
  const uint64_t paragraphs = uint64_t(state.range(0));
  typesetter::InMemoryPageList list;
  for (uint64_t p = 0; p < paragraphs; ++p) {
    list.items.push_back(typesetter::VerticalItem::glue(6, 2));
    for (uint64_t k = 0; k < 3; ++k) {
      if (k > 0) list.items.push_back(typesetter::VerticalItem::glue(2));
      list.items.push_back(typesetter::VerticalItem::line_box(p, k, 0, 1, 14));
    }
  }
  // The closing break belongs to no paragraph. A paragraph adds six items (one glue before it,
  // three lines, two glues between them), so 1,000 paragraphs make 6,001.
  list.items.push_back(typesetter::VerticalItem::penalty(atoms::kForcedBreakPenalty));
  for (auto _ : state) {
    // The list is both input and output: the items are passed as a pointer into list.items, and
    // the pages end up in the same object. Balancing works on those pages, so it has to come
    // second and with the same height of 1000.
    typesetter::break_into_pages({list.items.data(), list.items.size(), 1000}, list);
    typesetter::balance_page_heights(1000, 21.0, list);
    benchmark::DoNotOptimize(list.pages.data());
  }
  state.SetItemsProcessed(int64_t(list.items.size() * state.iterations()));
}
BENCHMARK(BM_PageBreaking)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
