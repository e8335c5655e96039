// Text selection on a laid-out page: the word under a long press, and the
// rectangles of a selection over the whole chapter, on a page of a long
// chapter and on a page inside a paragraph of a megabyte. Both should cost
// what one page costs, whatever the chapter's length.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <string>

#include "engine/api/VTLayoutEngine.h"
#include "engine/api/VTPage.h"
#include "engine/api/VTTextSelection.h"
#include "engine/base/VTFont.h"

namespace {

// Lays out a text once and keeps the engine with one page from its middle, so that the benchmarks
// time selection calls and no layout. Two such texts exist, each built on first use and shared:
// one of many short paragraphs, one of a single huge paragraph. wordAtPoint and rectsOfEverything
// each run on both, and comparing the two results shows whether the cost depends on the text
// around the page.
struct Laid {
  // `paragraphs` paragraphs of `repeats` copies of a sentence.
  Laid(int paragraphs, int repeats) {
    font = VTFontCreateWithName("DejaVuSans", 16, 72, 2);
    VTObject* font_value = font;
    const VTStyleSetting settings[] = {{kVTStyleFont, sizeof font_value, &font_value}};
    sheet = VTStyleSheetCreateWithLastResort(settings, sizeof settings);
    entity = VTEntityCreateMutableWithOptions(VTEntityOptionTextInMemory);
    std::u16string text;
    for (int r = 0; r < repeats; ++r) text += u"The long road runs past rivers and villages to the hills. ";
    for (int i = 0; i < paragraphs; ++i) {
      VTEntityBeginParagraph(entity, nullptr, ~uint64_t{0});
      VTEntityAppendInlineText(entity, nullptr, false, text.data(), text.size());
      VTEntityEndParagraph(entity);
    }
    VTEntityMakeImmutable(entity);
    engine = VTLayoutEngineCreate(entity, sheet);
    VTLayoutEngineSetBackingScale(engine, 2);
    const VTSize size{320, 480};
    VTLayoutEngineSetConstrainedSize(engine, &size);
    VTLayoutEngineLayout(engine);
    // The middle page has text before and after it, and in the one-paragraph text it lies inside
    // that paragraph. With a single page the index is 0.
    page = VTLayoutEngineCreatePageAtIndex(engine, VTLayoutEngineGetNumberOfPages(engine) / 2);
    // Needs at least one paragraph, as 0 - 1 would wrap to a huge index.
    last_paragraph = uint64_t(paragraphs - 1);
    last_length = VTEntityGetCharacterRangeForParagraph(entity, last_paragraph).length;
  }
  ~Laid() {
    // Released in reverse order of creation: the page before its engine, the engine before the
    // entity and sheet it was made from.
    VTRelease(page);
    VTRelease(engine);
    VTRelease(entity);
    VTRelease(sheet);
    VTRelease(font);
  }

  // Each pointer is a reference that the destructor gives back, so a copy of this struct would
  // release them twice; pass it by reference.
  VTFont* font = nullptr;
  VTStyleSheet* sheet = nullptr;
  VTEntity* entity = nullptr;
  VTLayoutEngine* engine = nullptr;
  VTPage* page = nullptr;
  uint64_t last_paragraph = 0, last_length = 0;
};

const Laid& chapter() {
  static const Laid made(2000, 3);
  return made;
}

const Laid& megabyteParagraph() {
  // The sentence has 58 characters, so this gives 18,078 copies, or 1,048,524 characters, just
  // under 1 << 20.
  static const Laid made(1, (1 << 20) / 58);
  return made;
}

void wordAtPoint(benchmark::State& state, const Laid& laid) {
  const VTSize size = VTPageGetSize(laid.page);
  for (auto _ : state) {
    // The session is passed by address, so each iteration starts from a zeroed one and no state
    // carries over from the call before.
    VTTextSelectionSession session{};
    session.granularity = VTTextSelectionGranularityWord;
    session.page = laid.page;
    session.point = {size.width / 2, size.height / 2};
    benchmark::DoNotOptimize(VTLayoutEngineUpdateTextSelection(laid.engine, &session));
  }
}

void rectsOfEverything(benchmark::State& state, const Laid& laid) {
  for (auto _ : state) {
    // The range runs from the first character of paragraph 0 to the end of the last paragraph, far
    // past the one page passed with it. The caller owns the result and frees it with std::free,
    // which also accepts null.
    VTTextSelectionMnemonicInfo* info = VTLayoutEngineCreateTextSelectionMnemonicInfo(
        laid.engine, laid.page, 0, 0, laid.last_paragraph, laid.last_length, VTTextSelectionMnemonicBackground);
    benchmark::DoNotOptimize(info);
    std::free(info);
  }
}

void BM_WordAtPointInALongChapter(benchmark::State& state) { wordAtPoint(state, chapter()); }
BENCHMARK(BM_WordAtPointInALongChapter)->Unit(benchmark::kMicrosecond);
// The text is laid out while the argument is evaluated, before the timed loop begins.
void BM_WordAtPointInAMegabyteParagraph(benchmark::State& state) { wordAtPoint(state, megabyteParagraph()); }
BENCHMARK(BM_WordAtPointInAMegabyteParagraph)->Unit(benchmark::kMicrosecond);
void BM_SelectionRectsOfALongChapterOnOnePage(benchmark::State& state) { rectsOfEverything(state, chapter()); }
BENCHMARK(BM_SelectionRectsOfALongChapterOnOnePage)->Unit(benchmark::kMicrosecond);
void BM_SelectionRectsOfAMegabyteParagraphOnOnePage(benchmark::State& state) {
  rectsOfEverything(state, megabyteParagraph());
}
BENCHMARK(BM_SelectionRectsOfAMegabyteParagraphOnOnePage)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
