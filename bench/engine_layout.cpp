// A long chapter (600 paragraphs, some 160 pages of 320 x 480 points) through the layout engine:
// typeset cold, against opened warm from the layout file an earlier run wrote,
// which is what the reader does for every chapter it has shown before.

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

#include "engine/api/VTLayoutEngine.h"
#include "engine/base/VTFont.h"

namespace {

// Compares two ways of getting a page count for the same text. One Chapter, built on first use,
// holds the entity, style sheet and font, and engine() makes a fresh engine from them for each
// iteration. The cold run lays that engine out; the warm run writes one finished layout to the
// directory before timing starts, and its new engines read it back instead. Creating and releasing
// the engine is inside both timed loops, so the difference lies in laying out against reading.
struct Chapter {
  Chapter() {
    font = VTFontCreateWithName("DejaVuSans", 16, 72, 2);
    // The setting's value is the pointer itself, so it gets the address and size of a VTObject*
    // variable, not of the font.
    VTObject* font_value = font;
    const VTStyleSetting settings[] = {{kVTStyleFont, sizeof font_value, &font_value}};
    sheet = VTStyleSheetCreateWithLastResort(settings, sizeof settings);
    entity = VTEntityCreateMutableWithOptions(VTEntityOptionTextInMemory);
    for (int i = 0; i < 600; ++i) {
      // Only the last digit of the index is written: paragraph 123 starts with "Paragraph 3", so
      // the paragraphs are all of equal length.
      std::u16string text = u"Paragraph " + std::u16string(1, char16_t(u'0' + i % 10)) +
                            u" walks the long road through the hills, past rivers and villages, where every inn "
                            u"keeps a fire and every traveller a story told until the night is over and the "
                            u"morning finds them on the road again.";
      VTEntityBeginParagraph(entity, nullptr, ~uint64_t{0});
      VTEntityAppendInlineText(entity, nullptr, false, text.data(), text.size());
      VTEntityEndParagraph(entity);
    }
    VTEntityMakeImmutable(entity);
    directory = (std::filesystem::temp_directory_path() / ("qor-bench-layout-" + std::to_string(getpid()))).string();
  }
  ~Chapter() {
    // With an error code remove_all does not throw, and a directory that was never written, as
    // after a cold run alone, is no error.
    std::error_code error;
    std::filesystem::remove_all(directory, error);
    VTRelease(entity);
    VTRelease(sheet);
    VTRelease(font);
  }
  // The caller owns the returned engine and must release it. Scale and page size are set here,
  // before any layout or read.
  VTLayoutEngine* engine() const {
    VTLayoutEngine* made = VTLayoutEngineCreate(entity, sheet);
    VTLayoutEngineSetBackingScale(made, 2);
    const VTSize size{320, 480};
    VTLayoutEngineSetConstrainedSize(made, &size);
    return made;
  }

  VTFont* font = nullptr;
  VTStyleSheet* sheet = nullptr;
  VTEntity* entity = nullptr;
  std::string directory;
};

const Chapter& chapter() {
  static const Chapter made;
  return made;
}

void BM_LayoutCold(benchmark::State& state) {
  const Chapter& book = chapter();
  uint64_t pages = 0;
  for (auto _ : state) {
    VTLayoutEngine* engine = book.engine();
    VTLayoutEngineLayout(engine);
    pages = VTLayoutEngineGetNumberOfPages(engine);
    VTRelease(engine);
  }
  state.counters["pages"] = double(pages);
}
BENCHMARK(BM_LayoutCold)->Unit(benchmark::kMillisecond);

void BM_OpenFromLayoutFileWarm(benchmark::State& state) {
  const Chapter& book = chapter();
  {
    VTLayoutEngine* engine = book.engine();
    VTLayoutEngineLayout(engine);
    VTLayoutEngineWriteLayoutToDirectory(engine, book.directory.c_str(), "chapter");
    VTRelease(engine);
  }
  uint64_t pages = 0;
  for (auto _ : state) {
    VTLayoutEngine* engine = book.engine();
    if (!VTLayoutEngineReadLayoutFromDirectory(engine, book.directory.c_str(), "chapter")) state.SkipWithError("read");
    pages = VTLayoutEngineGetNumberOfPages(engine);
    VTRelease(engine);
  }
  state.counters["pages"] = double(pages);
}
BENCHMARK(BM_OpenFromLayoutFileWarm)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
