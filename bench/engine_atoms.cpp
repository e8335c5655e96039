// Atom building of whole chapters: atoms per second for a long English chapter
// (hyphenated, left-aligned) and a long Chinese chapter (justified, ideographs
// one box each, CJK punctuation and CJK-Latin spacing), each paragraph built
// as line breaking builds it; and the same texts as one paragraph of 1 MB of
// UTF-8, which must cost no more per atom than the chapters do.

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/atoms/ParagraphAtoms.h"
#include "engine/base/VTFont.h"
#include "engine/model/Entity.h"
#include "platform/foundation/Unicode.h"

namespace {

using namespace veltrix;

// The last sentence carries a web address and a mail address, so the URL and e-mail detection
// flags have something to find. Every sentence ends in a space, which lets them be joined without
// a separator.
const char* const kEnglish[] = {
    "The boats came in before dawn, heavy with the night's catch, and the gulls followed them home. ",
    "Nobody on the pier remembered a quieter morning; the harbourmaster said so twice. ",
    "She read the letter again (it was short) and folded it into the pocket of her coat. ",
    "See https://example.com/harbour/history for the records of 1921, or write to archive@example.org. ",
};
// The last entry mixes plain digits and a Latin word into the escaped text, which gives the
// CJK-Latin spacing flag places to act.
const char* const kChinese[] = {
    "\xe6\xb8\x94\xe8\x88\xb9\xe5\x9c\xa8\xe9\xbb\x8e\xe6\x98\x8e\xe5\x89\x8d\xe5\x9b\x9e\xe6\xb8\xaf\xef\xbc\x8c"
    "\xe6\xb5\xb7\xe9\xb8\xa5\xe8\xb7\x9f\xe7\x9d\x80\xe5\xae\x83\xe4\xbb\xac\xe9\xa3\x9e\xe5\x9b\x9e\xe6\x9d\xa5\xe3\x80\x82",
    "\xe3\x80\x8c\xe4\xbb\x8a\xe5\xa4\xa9\xe7\x9a\x84\xe6\xb5\xb7\xe5\xbe\x88\xe5\xb9\xb3\xe9\x9d\x99\xe3\x80\x8d"
    "\xe4\xbb\x96\xe8\xaf\xb4\xe3\x80\x82",
    "\xe8\xbf\x99\xe5\xba\xa7 1921 \xe5\xb9\xb4\xe9\x87\x8d\xe5\xbb\xba\xe7\x9a\x84 harbour "
    "\xe6\x9c\x89\xe4\xb8\x80\xe7\x99\xbe\xe5\xb9\xb4\xe7\x9a\x84\xe5\x8e\x86\xe5\x8f\xb2\xe3\x80\x82",
};

// Everything that atom building reads for one text. The style table sits behind a pointer, so its
// address stays the same when the chapter is moved, and the chapter itself can be moved but not
// copied.
struct Chapter {
  model::Entity* entity = nullptr;
  std::u16string text;
  model::StyleRef last_resort;
  std::unique_ptr<model::StyleTable> table = std::make_unique<model::StyleTable>();
};

// 400 paragraphs of 8 sentences each, in one entity; or, with `one_megabyte`,
// one paragraph of the sentences repeated up to 1 MB of UTF-8.
Chapter makeChapter(const char* const* sentences, size_t count, uint32_t alignment, uint8_t flags,
                    bool one_megabyte = false) {
  Chapter chapter;
  chapter.last_resort = model::create_last_resort_style();
  // The font comes back null when it is not installed. The style's font then stays unset, and
  // buildChapter reads that as the sign to skip. When there is a font, the style takes its own
  // reference before the one from creation is released.
  VTFont* font = VTFontCreateWithName("DejaVuSans", 16, 72, 2);
  if (font) {
    chapter.last_resort->font = font->font_ref();
    VTRelease(font);
  }
  chapter.last_resort->paragraph_style->text_alignment = alignment;
  chapter.last_resort->paragraph_style->flags = flags;
  chapter.entity = model::Entity::create_mutable(model::kEntityOptionTextInMemory);
  const int paragraphs = one_megabyte ? 1 : 400;
  for (int p = 0; p < paragraphs; ++p) {
    std::string paragraph;
    if (one_megabyte) {
      // The size is tested before each append, so the paragraph ends on a whole sentence and
      // passes 1,048,576 bytes by less than one sentence.
      for (size_t s = 0; paragraph.size() < (size_t{1} << 20); ++s) paragraph += sentences[s % count];
    } else {
      // Starting at sentence p makes neighbouring paragraphs differ. With the four English
      // sentences, paragraph 0 takes 0 1 2 3 0 1 2 3 and paragraph 1 takes 1 2 3 0 1 2 3 0; with
      // the three Chinese ones, paragraph 0 takes 0 1 2 0 1 2 0 1.
      for (int s = 0; s < 8; ++s) paragraph += sentences[(p + s) % count];
    }
    std::u16string units = utf8ToUtf16Lossy(paragraph);
    chapter.entity->begin_paragraph(nullptr, uint64_t(p));
    chapter.entity->append_inline_text(nullptr, false, units.data(), units.size());
    chapter.entity->end_paragraph();
  }
  // The entity is closed to changes before its text is read, so the copy below holds all the
  // paragraphs in one run of UTF-16 units.
  chapter.entity->make_immutable();
  model::Entity::Text text = chapter.entity->text();
  chapter.text.assign(text.units, text.length);
  return chapter;
}

void buildChapter(benchmark::State& state, const Chapter& chapter) {
  // Tested before the timing loop, because the atoms cannot be measured without the font; the
  // benchmark then reports an error instead of a figure.
  if (!chapter.last_resort->font) {
    state.SkipWithError("DejaVuSans is not installed");
    return;
  }
  const uint64_t paragraphs = chapter.entity->paragraph_count();
  std::vector<model::EntityParagraph> roots;
  // The paragraphs are looked up once, ahead of the loop, so the timing covers atom building and
  // not access to the entity.
  for (uint64_t i = 0; i < paragraphs; ++i) roots.push_back(chapter.entity->paragraph(i));
  int64_t atomCount = 0;
  for (auto _ : state) {
    for (const auto& root : roots) {
      // Both objects are made anew for each paragraph, so no atoms or stack contents carry over
      // from the one before, and the cost of their allocations is part of the measured time.
      atoms::ParagraphLineBreakInfo info;
      atoms::ClassStackBuffer stack;
      // Each call receives the text of the whole chapter, not a slice for its paragraph. The cast
      // only changes the unit type from char16_t to uint16_t, which have the same size.
      atoms::build_paragraph_atoms(*root, reinterpret_cast<const uint16_t*>(chapter.text.data()), chapter.text.size(),
                                   &chapter.table, chapter.last_resort, stack, info);
      atomCount += int64_t(info.atoms.size());
      benchmark::DoNotOptimize(info.atoms.data());
    }
  }
  state.SetItemsProcessed(atomCount);
  // The count has grown over all iterations, so it is divided back to one pass: 3 passes that
  // total 600,000 atoms give 200,000 per chapter. The items figure above uses the undivided total,
  // since it is set against the total time.
  state.counters["atoms_per_chapter"] = double(atomCount) / double(state.iterations());
}

void BM_EnglishChapter(benchmark::State& state) {
  // Static, because the library may call this function several times while it settles on an
  // iteration count; the chapter is built on the first call only, outside the timing loop.
  static const Chapter chapter = makeChapter(kEnglish, std::size(kEnglish), model::kTextAlignmentLeft,
                                             model::kAllowsHyphenation | model::kShouldDetectURL |
                                                 model::kShouldDetectEmail);
  buildChapter(state, chapter);
}
BENCHMARK(BM_EnglishChapter)->Unit(benchmark::kMillisecond);

void BM_ChineseChapter(benchmark::State& state) {
  static const Chapter chapter =
      makeChapter(kChinese, std::size(kChinese), model::kTextAlignmentJustified,
                  model::kTailorableIdeographicWords | model::kInsertSpacesBetweenCJKAndLatin);
  buildChapter(state, chapter);
}
BENCHMARK(BM_ChineseChapter)->Unit(benchmark::kMillisecond);

void BM_EnglishParagraphOf1MB(benchmark::State& state) {
  // Sentences, alignment and flags match BM_EnglishChapter, so the atoms per second of the two can
  // be compared directly and a gap points to the paragraph's length. Change the flags in both
  // places together.
  static const Chapter chapter = makeChapter(kEnglish, std::size(kEnglish), model::kTextAlignmentLeft,
                                             model::kAllowsHyphenation | model::kShouldDetectURL |
                                                 model::kShouldDetectEmail,
                                             true);
  buildChapter(state, chapter);
}
BENCHMARK(BM_EnglishParagraphOf1MB)->Unit(benchmark::kMillisecond);

void BM_ChineseParagraphOf1MB(benchmark::State& state) {
  // Must keep the same alignment and flags as BM_ChineseChapter, for the comparison to be about
  // length alone.
  static const Chapter chapter =
      makeChapter(kChinese, std::size(kChinese), model::kTextAlignmentJustified,
                  model::kTailorableIdeographicWords | model::kInsertSpacesBetweenCJKAndLatin, true);
  buildChapter(state, chapter);
}
BENCHMARK(BM_ChineseParagraphOf1MB)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
