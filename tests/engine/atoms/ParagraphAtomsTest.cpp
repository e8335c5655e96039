#include "engine/atoms/ParagraphAtoms.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include <thread>

#include "tests/engine/atoms/AtomTestSupport.h"

using namespace atoms_test;
using namespace veltrix;

namespace {

struct Result {
  bool built;
  Lines atoms;
};

Result buildWith(Sheet& sheet, std::u16string_view text) {
  BuiltParagraph built(sheet, text);
  return {built.built, describe(built.info.atoms)};
}

TEST(ParagraphAtomsTest, TheParagraphStyleChoosesAlignmentAndIndent) {
  struct Row {
    uint32_t alignment;
    float indent;
    Lines expected;
  };
  const Lines words = ragged() + Lines{"B 0+2 w20"} + ragged() + space() + ragged() + Lines{"B 3+2 w20"} +
                      paragraphEnd();
  const Row rows[] = {
      {model::kTextAlignmentLeft, 2.0f, Lines{"B 0+0 w40"} + words},
      {model::kTextAlignmentRight, 2.0f, Lines{"B 0+0 w40"} + words},
      {model::kTextAlignmentCenter, 2.0f, words},  // never indented
      {model::kTextAlignmentCenter, -1.5f, words},
      {model::kTextAlignmentLeft, 0.0f, words},
      {model::kTextAlignmentLeft, -1.0f, words},  // a hanging indent has no box
      {model::kTextAlignmentJustified, 0.5f,
       Lines{"B 0+0 w10", "G w0 +1 +1", "B 0+2 w20", "G w0 +1 +1", "G w4 +1 +1", "G w0 +1 +1", "B 3+2 w20"} +
           paragraphEnd()},
  };
  for (const Row& row : rows) {
    Sheet sheet;
    sheet.paragraph().text_alignment = row.alignment;
    sheet.paragraph().first_line_head_indent = row.indent;
    Result result = buildWith(sheet, u"ab cd");
    EXPECT_TRUE(result.built);
    EXPECT_EQ(result.atoms, row.expected) << "alignment " << row.alignment << ", indent " << row.indent;
  }
}

TEST(ParagraphAtomsTest, TheParagraphFlagsReachTheBuilder) {
  Sheet sheet;
  sheet.paragraph().flags = model::kAllowsHyphenation;
  EXPECT_EQ(buildWith(sheet, u"table").atoms,
            (ragged() + Lines{"B 0+2 w20", "P 1000", "G w0 +4 +0", "P 500 f w5", "G w0 -4 +0", "B 2+3 w30"} +
             paragraphEnd()));
  sheet.paragraph().flags = model::kInsertSpacesBetweenCJKAndLatin;  // and ideographs kept whole
  EXPECT_EQ(buildWith(sheet, u"\u4E2D\u6587ab").atoms,
            (ragged() + Lines{"B 0+2 w40", "G w0 +5 +0", "P 0", "G w5 -5 +0", "B 2+2 w20"} + paragraphEnd()));
}

// The CJK-Latin space goes between ideographs and Latin words only: kana next
// to a Latin word, in either order, gets a ragged break whatever the flag.
TEST(ParagraphAtomsTest, KanaNextToLatinGetsNoScriptBoundarySpace) {
  Sheet sheet;
  sheet.paragraph().flags = model::kInsertSpacesBetweenCJKAndLatin;
  const Lines scriptSpace = {"G w0 +5 +0", "P 0", "G w5 -5 +0"};
  const struct {
    std::u16string text;
    Lines expected;
  } cases[] = {
      {u"\u4E2D\u6587ab", ragged() + Lines{"B 0+2 w40"} + scriptSpace + Lines{"B 2+2 w20"} + paragraphEnd()},
      {u"ab\u4E2D\u6587", ragged() + Lines{"B 0+2 w20"} + scriptSpace + Lines{"B 2+2 w40"} + paragraphEnd()},
      // The test font has no kana: each is measured as the space (4) the line shows.
      {u"\u304B\u306Aab", ragged() + Lines{"B 0+2 w8"} + ragged() + Lines{"B 2+2 w20"} + paragraphEnd()},
      {u"ab\u30AB\u30FC", ragged() + Lines{"B 0+2 w20"} + ragged() + Lines{"B 2+2 w8"} + paragraphEnd()},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(buildWith(sheet, c.text).atoms, c.expected) << std::string(c.text.begin(), c.text.end());
  }
}

TEST(ParagraphAtomsTest, ACentredParagraphEndsOnItsNaturalWidth) {
  Sheet sheet;
  sheet.paragraph().text_alignment = model::kTextAlignmentCenter;
  Result centred = buildWith(sheet, u"\u4E2D\u201D");
  sheet.paragraph().text_alignment = model::kTextAlignmentLeft;
  Result left = buildWith(sheet, u"\u4E2D\u201D");
  ASSERT_EQ(centred.atoms.size(), left.atoms.size());
  const size_t quote = std::find(left.atoms.begin(), left.atoms.end(), "B 1+1 w16 a2") - left.atoms.begin();
  ASSERT_LT(quote, left.atoms.size());
  EXPECT_EQ(centred.atoms[quote], "B 1+1 w16");  // the doubling mark goes, the width stays
}

TEST(ParagraphAtomsTest, ParagraphsWithoutSettingsOrFontAreRefused) {
  Sheet noSettings;
  noSettings.last_resort->paragraph_style.reset();
  EXPECT_FALSE(buildWith(noSettings, u"ab").built);
  Sheet noFont(nullptr);
  EXPECT_FALSE(buildWith(noFont, u"ab").built);
}

TEST(ParagraphAtomsTest, ParagraphsSharingAFontBuildOnSeveralThreads) {
  Sheet sheet;
  sheet.paragraph().flags |= model::kAllowsHyphenation | model::kInsertSpacesBetweenCJKAndLatin;
  const std::u16string text = u"The table of \u4E2D\u6587 www.example.com \u300D\u300C present-day words. ";
  const Lines expected = buildWith(sheet, text).atoms;
  std::vector<Lines> results(4);
  std::vector<std::thread> threads;
  for (auto& result : results) {
    threads.emplace_back([&] {
      for (int i = 0; i < 20; ++i) result = buildWith(sheet, text).atoms;
    });
  }
  for (auto& thread : threads) thread.join();
  for (const auto& result : results) EXPECT_EQ(result, expected);
}

// A long paragraph of words, punctuation, CJK text and links builds the same
// atoms per repeated piece as a short one: nothing is lost or doubled on the
// way through list growth, the CJK punctuation scan and the run splitting.
TEST(ParagraphAtomsTest, ALongParagraphRepeatsTheAtomsOfItsPieces) {
  Sheet sheet;
  sheet.paragraph().flags |= model::kShouldDetectURL | model::kInsertSpacesBetweenCJKAndLatin;
  const std::u16string piece = u"ab, www.example.com \u4E2D\u300D\u300C\u4E2D ";
  struct Built {
    std::vector<atoms::Atom> atoms;
    size_t runs;
  };
  auto build = [&](size_t count) {
    std::u16string text;
    for (size_t i = 0; i < count; ++i) text += piece;
    BuiltParagraph built(sheet, text);
    EXPECT_TRUE(built.built);
    const auto& info = built.info;
    return Built{std::vector<atoms::Atom>(info.atoms.begin(), info.atoms.end()), info.style_runs.size()};
  };
  const Built one = build(1), two = build(2);
  const size_t perPiece = two.atoms.size() - one.atoms.size();
  ASSERT_EQ(two.runs - one.runs, 2u);  // the link and the text after it
  const size_t count = 10000;
  const Built many = build(count);
  ASSERT_EQ(many.atoms.size(), one.atoms.size() + (count - 1) * perPiece);
  EXPECT_EQ(many.runs, one.runs + (count - 1) * 2);
  // The last two pieces match the two-piece paragraph, boxes moved by the text before them.
  const uint32_t shift = uint32_t((count - 2) * piece.size());
  for (size_t i = 0; i < two.atoms.size(); ++i) {
    atoms::Atom expected = two.atoms[i];
    if (expected.is_box() && expected.length() != 0) {
      expected = atoms::Atom::box(expected.start() + shift, expected.length(), expected.width);
      expected.set_adjust(two.atoms[i].adjust());
    }
    EXPECT_EQ(describe(many.atoms[many.atoms.size() - two.atoms.size() + i]), describe(expected)) << i;
  }
}

TEST(ParagraphAtomsTest, FirstLineIndentRoundsUp) {
  EXPECT_EQ(atoms::first_line_indent_for(1.01f, 20), 21u);
  EXPECT_EQ(atoms::first_line_indent_for(1e-20f, 20), 0u);
  EXPECT_EQ(atoms::first_line_indent_for(-2.0f, 20), 0u);
  // Indents no integer holds saturate; no length is no indent.
  EXPECT_EQ(atoms::first_line_indent_for(1e30f, 20), uint64_t(atoms::kLengthLimit));
  EXPECT_EQ(atoms::first_line_indent_for(HUGE_VALF, 20), uint64_t(atoms::kLengthLimit));
  EXPECT_EQ(atoms::first_line_indent_for(NAN, 20), 0u);
  Sheet sheet;
  sheet.paragraph().first_line_head_indent = 1e30f;
  EXPECT_EQ(buildWith(sheet, u"ab").atoms.front(), "B 0+0 w32767");
}

}  // namespace
