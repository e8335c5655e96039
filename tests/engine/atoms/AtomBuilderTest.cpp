/*
 * Checks the list of atoms that a paragraph is turned into for line breaking: boxes for text, glue
 * for space and penalties for breaks. A Paragraph holds the text and a Sheet the fonts and styles,
 * and Build joins them with Flags around one builder, whose atoms are listed as short text lines
 * for comparison. Tests that build the whole paragraph get its closing atoms too. Those that call
 * a single builder method have to choose the font with useFont first. LogCapture is set up before
 * the call whose warnings are counted.
 */
#include "engine/atoms/AtomBuilder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "engine/base/BreakIterator.h"
#include "engine/base/GlyphRun.h"
#include "engine/base/TextConversion.h"
#include "tests/engine/atoms/AtomTestSupport.h"
#include "tests/engine/model/LogCapture.h"

using namespace atoms_test;
using veltrix::model::kTextAlignmentCenter;
using veltrix::model::kTextAlignmentJustified;
using veltrix::model::kTextAlignmentLeft;
using veltrix::model::kTextAlignmentRight;

namespace {

Flags aligned(veltrix::model::TextAlignment alignment) {
  Flags flags;
  flags.alignment = alignment;
  return flags;
}

Flags hyphenating(veltrix::model::TextAlignment alignment = kTextAlignmentLeft) {
  Flags flags = aligned(alignment);
  flags.hyphenation = true;
  return flags;
}

Flags cjkLatin(bool on) {
  Flags flags;
  flags.cjk_latin_spaces = on;
  return flags;
}

const Lines kJustifiedSeparator = {"G w0 +1 +1"};

// A line in expected names one atom. B 3+2 w20 is a box that starts at UTF-16 unit 3, covers 2
// units and is 20 pixels wide, here two letters of 10. G w4 +1 +1 is glue of width 4 with its
// stretch and shrink. P is a penalty: 1000 stands where a break is ruled out and -1000 where one
// is forced. An f marks it as flagged, and its w is the width the line gains by breaking there: 5
// for an added hyphen, 0 after a hyphen already in the text.
struct Case {
  const char* name;
  std::u16string text;
  Flags flags;
  // Widths follow from the 20 pixel font. An ideograph or a corner bracket is 20 wide, and a mark
  // that gives up its blank half is 10. A quote 8 wide next to an ideograph is doubled to 16, and
  // when a bracket after it takes half away again it is back at 8. Offsets and lengths stay those
  // of the source text whatever happens to the width.
  Lines expected;
};

// The numeric cases of one-run paragraphs, in the synthetic font at 20 px.
const Case kCases[] = {
    {"a space between two words, left", u"ab cd", aligned(kTextAlignmentLeft),
     ragged() + Lines{"B 0+2 w20"} + ragged() + space() + ragged() + Lines{"B 3+2 w20"} + paragraphEnd()},
    {"right alignment builds what left builds", u"ab cd", aligned(kTextAlignmentRight),
     ragged() + Lines{"B 0+2 w20"} + ragged() + space() + ragged() + Lines{"B 3+2 w20"} + paragraphEnd()},
    {"a justified space is one glue that stretches and shrinks", u"ab cd", aligned(kTextAlignmentJustified),
     Lines{"G w0 +1 +1", "B 0+2 w20", "G w0 +1 +1", "G w4 +1 +1", "G w0 +1 +1", "B 3+2 w20"} + paragraphEnd()},
    {"a closing mark after a space keeps the space, unbreakable", u"ab )", aligned(kTextAlignmentLeft),
     ragged() + Lines{"B 0+2 w20", "P 1000", "G w4 +0 +0", "B 3+1 w5"} + ragged() + paragraphEnd()},
    {"a justified closing mark keeps the space before it, unbreakable", u"ab )", aligned(kTextAlignmentJustified),
     Lines{"G w0 +1 +1", "B 0+2 w20", "P 1000", "G w4 +1 +1", "B 3+1 w5", "G w0 +1 +1"} + paragraphEnd()},
    {"a space before an opening quote is an ordinary break", u"ab \"cd\"", aligned(kTextAlignmentLeft),
     ragged() + Lines{"B 0+2 w20"} + ragged() + space() + ragged() + ragged() +
         Lines{"B 3+1 w5", "P 1000", "B 4+2 w20", "P 1000", "B 6+1 w5", "P 1000"} + paragraphEnd()},
    {"a space before an opening curly quote is an ordinary break", u"ab \u201Ccd\u201D", aligned(kTextAlignmentLeft),
     ragged() + Lines{"B 0+2 w20"} + ragged() + space() + ragged() + ragged() +
         Lines{"B 3+1 w8", "P 1000", "B 4+2 w20", "P 1000", "B 6+1 w8", "P 1000"} + paragraphEnd()},
    {"a justified space before an opening quote breaks", u"ab \"cd\"", aligned(kTextAlignmentJustified),
     Lines{"G w0 +1 +1", "B 0+2 w20", "G w0 +1 +1", "G w4 +1 +1", "G w0 +1 +1", "G w0 +1 +1", "B 3+1 w5", "P 1000",
           "B 4+2 w20", "P 1000", "B 6+1 w5", "P 1000"} +
         paragraphEnd()},
    {"a quote after a space and before one closes: the space is kept, unbreakable", u"ab \" cd",
     aligned(kTextAlignmentLeft),
     ragged() + Lines{"B 0+2 w20", "P 1000", "G w4 +0 +0", "B 3+1 w5", "P 1000"} + space() + ragged() +
         Lines{"B 5+2 w20"} + paragraphEnd()},
    {"two em dashes stay together, one may break on both sides", u"a\u2014\u2014b", aligned(kTextAlignmentLeft),
     ragged() + Lines{"B 0+1 w10"} + ragged() + ragged() + Lines{"B 1+1 w20", "P 1000", "B 2+1 w20"} + ragged() +
         Lines{"G w0 +5 +0", "P 0", "P 1000", "G w0 -5 +0", "B 3+1 w10"} + paragraphEnd()},
    {"a line feed at the end keeps its fill glue but not its break", u"ab\n", aligned(kTextAlignmentLeft),
     ragged() + Lines{"B 0+2 w20"} + ragged() + Lines{"G w0 +5 +0", "P 0", "P 1000", "G w0 -5 +0", "B 2+1 w0"} +
         Lines{"G w0 +32767 +0"} + paragraphEnd()},
    {"CR LF at the end: two boxes, the first with its forced break", u"ab\r\n", aligned(kTextAlignmentLeft),
     ragged() + Lines{"B 0+2 w20"} + ragged() + ragged() + Lines{"B 2+1 w0", "G w0 +32767 +0", "P -1000"} +
         Lines{"G w0 +5 +0", "P 0", "P 1000", "G w0 -5 +0", "B 3+1 w0", "G w0 +32767 +0"} + paragraphEnd()},
    {"a lone last character is tied to the break before it", u"ab c", aligned(kTextAlignmentLeft),
     ragged() + Lines{"B 0+2 w20"} + ragged() + space() +
         Lines{"G w0 +5 +0", "P 0", "P 1000", "G w0 -5 +0", "B 3+1 w10"} + paragraphEnd()},
    {"a justified lone last character is tied to the box before it", u"ab c", aligned(kTextAlignmentJustified),
     Lines{"G w0 +1 +1", "B 0+2 w20", "P 1000", "G w0 +1 +1", "G w4 +1 +1", "G w0 +1 +1", "B 3+1 w10"} +
         paragraphEnd()},
    {"a justified paragraph of one character gets no tie", u"c", aligned(kTextAlignmentJustified),
     Lines{"G w0 +1 +1", "B 0+1 w10"} + paragraphEnd()},
    {"a closing bracket then an opening one: the opening loses its leading half", u"\u300D\u300C",
     aligned(kTextAlignmentLeft),
     Lines{"P 1000", "B 0+1 w20"} + ragged() + ragged() + Lines{"G w0 +5 +0", "P 0", "P 1000", "G w0 -5 +0"} +
         Lines{"B 1+1 w10 a5", "P 1000"} + paragraphEnd()},
    {"a full stop before a closing bracket loses its trailing half", u"\u3002\u300D", aligned(kTextAlignmentLeft),
     Lines{"P 1000", "B 0+1 w10 a1", "P 1000", "B 1+1 w20"} + ragged() + paragraphEnd()},
    {"a narrow opening quote after an ideograph is doubled, its blank leading", u"\u4E2D\u201C",
     aligned(kTextAlignmentLeft),
     Lines{"G w0 +5 +0", "P 0", "P 1000", "G w0 -5 +0", "B 0+1 w20", "P 1000", "B 1+1 w16 a6", "P 1000"} +
         paragraphEnd()},
    {"a closing bracket before another loses its trailing half", u"\u300D\u300D", aligned(kTextAlignmentLeft),
     Lines{"P 1000", "B 0+1 w10 a1", "P 1000", "B 1+1 w20"} + ragged() + paragraphEnd()},
    // Pairs of closing brackets and stops: the first mark gives up only a
    // blank half; a bracket its face centres (U+FF09 here) has none, and keeps
    // its width so that the mark after it stands apart.
    {"a closing bracket before a full stop loses its trailing half", u"\u300D\u3002", aligned(kTextAlignmentLeft),
     Lines{"P 1000", "B 0+1 w10 a1", "P 1000", "B 1+1 w20"} + ragged() + paragraphEnd()},
    {"a closing bracket before a comma loses its trailing half", u"\u300D\uFF0C", aligned(kTextAlignmentLeft),
     Lines{"P 1000", "B 0+1 w10 a1", "P 1000", "B 1+1 w20"} + ragged() + paragraphEnd()},
    {"a centred closing bracket before a full stop keeps its width", u"\uFF09\u3002", aligned(kTextAlignmentLeft),
     Lines{"P 1000", "B 0+1 w20", "P 1000", "B 1+1 w20"} + ragged() + paragraphEnd()},
    {"a centred closing bracket before a comma keeps its width", u"\uFF09\uFF0C", aligned(kTextAlignmentLeft),
     Lines{"P 1000", "B 0+1 w20", "P 1000", "B 1+1 w20"} + ragged() + paragraphEnd()},
    {"a centred closing bracket before another keeps its width", u"\uFF09\u300D", aligned(kTextAlignmentLeft),
     Lines{"P 1000", "B 0+1 w20", "P 1000", "B 1+1 w20"} + ragged() + paragraphEnd()},
    {"a closing bracket before a centred one loses its trailing half", u"\u300D\uFF09", aligned(kTextAlignmentLeft),
     Lines{"P 1000", "B 0+1 w10 a1", "P 1000", "B 1+1 w20"} + ragged() + paragraphEnd()},
    {"a narrow closing quote after an ideograph is doubled", u"\u4E2D\u201D", aligned(kTextAlignmentLeft),
     Lines{"G w0 +5 +0", "P 0", "P 1000", "G w0 -5 +0", "B 0+1 w20", "P 1000", "B 1+1 w16 a2", "P 1000"} +
         paragraphEnd()},
    {"a doubled quote halved by the bracket after it is back to its width", u"\u4E2D\u201D\u300D",
     aligned(kTextAlignmentLeft),
     Lines{"G w0 +5 +0", "P 0", "P 1000", "G w0 -5 +0", "B 0+1 w20", "P 1000", "B 1+1 w8", "P 1000", "B 2+1 w20"} +
         ragged() + paragraphEnd()},
    {"a narrow closing quote before an ideograph is doubled", u"\u201D\u4E2D", aligned(kTextAlignmentLeft),
     Lines{"P 1000", "B 0+1 w16 a2", "P 1000", "B 1+1 w20"} + paragraphEnd()},
    {"a letter before an opening bracket changes nothing", u"a\u300C", aligned(kTextAlignmentLeft),
     ragged() + Lines{"B 0+1 w10"} + ragged() + Lines{"G w0 +5 +0", "P 0", "P 1000", "G w0 -5 +0", "B 1+1 w20"} +
         Lines{"P 1000"} + paragraphEnd()},
    {"ideographs then letters with CJK-Latin spaces", u"\u4E2D\u6587ab", cjkLatin(true),
     ragged() + Lines{"B 0+1 w20"} + ragged() + Lines{"B 1+1 w20"} + Lines{"G w0 +5 +0", "P 0", "G w5 -5 +0"} +
         Lines{"B 2+2 w20"} + paragraphEnd()},
    {"ideographs then letters without CJK-Latin spaces", u"\u4E2D\u6587ab", cjkLatin(false),
     ragged() + Lines{"B 0+1 w20"} + ragged() + Lines{"B 1+1 w20"} + ragged() + Lines{"B 2+2 w20"} +
         paragraphEnd()},
    {"letters then ideographs with CJK-Latin spaces", u"ab\u4E2D\u6587", cjkLatin(true),
     ragged() + Lines{"B 0+2 w20"} + Lines{"G w0 +5 +0", "P 0", "G w5 -5 +0"} + Lines{"B 2+1 w20"} +
         Lines{"G w0 +5 +0", "P 0", "P 1000", "G w0 -5 +0", "B 3+1 w20"} + paragraphEnd()},
    {"\"table\" is hyphenated after \"ta\"", u"table", hyphenating(),
     ragged() + Lines{"B 0+2 w20", "P 1000", "G w0 +4 +0", "P 500 f w5", "G w0 -4 +0", "B 2+3 w30"} + paragraphEnd()},
    {"\"table\" in a justified paragraph: a lone flagged penalty", u"table", hyphenating(kTextAlignmentJustified),
     Lines{"G w0 +1 +1", "B 0+2 w20", "P 50 f w5", "B 2+3 w30"} + paragraphEnd()},
    {"\"present\" is never hyphenated", u"present", hyphenating(), ragged() + Lines{"B 0+7 w70"} + paragraphEnd()},
    {"a compound's hyphen: its one break is after it, flagged", u"a-b", aligned(kTextAlignmentLeft),
     ragged() + Lines{"B 0+1 w10", "P 1000", "B 1+1 w6", "P 1000", "G w0 +4 +0", "P 50 f w0", "P 1000", "G w0 -4 +0"} +
         Lines{"B 2+1 w10"} + paragraphEnd()},
    {"a justified compound's hyphen: no glue in the word", u"a-b", aligned(kTextAlignmentJustified),
     Lines{"G w0 +1 +1", "B 0+1 w10", "P 1000", "B 1+1 w6", "P 50 f w0", "B 2+1 w10"} + paragraphEnd()},
    {"a hyphen-minus after a space: tied to it, breaks after it, then the flagged 50", u"a -b",
     aligned(kTextAlignmentLeft),
     ragged() + Lines{"B 0+1 w10", "P 1000", "G w4 +0 +0", "B 2+1 w6"} + ragged() + Lines{"P 50 f w0"} +
         Lines{"G w0 +5 +0", "P 0", "P 1000", "G w0 -5 +0", "B 3+1 w10"} + paragraphEnd()},
};

// In a ragged separator the stretch of +5 before the penalty and the -5 after it sum to 0, so a
// line that does not break there gains no stretch from it. The comparison is not fatal and prints
// the name, so a changed rule shows the rows it touches.
TEST(AtomBuilderTest, NumericCases) {
  for (const Case& c : kCases) {
    EXPECT_EQ(atomsOf(c.text, c.flags), c.expected) << c.name;
  }
}

// Calls the separator method alone, with the kind of the word before it set by hand. Only
// ideographs next to letters or a number get the extra space, in either order; kana do not, even
// with the flag on. The space is 5 pixels, a quarter of the 20 pixel font size, and belongs to the
// glue after the penalty.
TEST(AtomBuilderTest, SeparatorsByThePreviousAndTheNextWordKind) {
  using namespace ::veltrix::unicode;
  struct Row {
    WordKind previous, next;
    bool script_boundary;
  };
  const Row rows[] = {
      {word_none, word_ideographs, false},   {word_letters, word_ideographs, true},
      {word_number, word_ideographs, true},  {word_ideographs, word_letters, true},
      {word_ideographs, word_number, true},  {word_kana, word_letters, false},
      {word_letters, word_kana, false},      {word_ideographs, word_kana, false},
      {word_letters, word_letters, false},   {word_ideographs, word_ideographs, false},
  };
  Sheet sheet;
  Paragraph paragraph;
  for (const Row& row : rows) {
    for (bool on : {false, true}) {
      Flags flags = cjkLatin(on);
      Build build(paragraph, sheet, flags);
      build.useFont(sheet.last_resort->font);
      build.builder.previous_class = row.previous;
      build.builder.append_boundary_group(row.next);
      EXPECT_EQ(build.atoms(), ragged(on && row.script_boundary ? 5 : 0))
          << word_kind_name(row.previous) << " then " << word_kind_name(row.next) << ", spaces " << on;
    }
  }
}

// An indent is a box that covers no text, so an empty paragraph with an indent has that one box
// before its end and still no separator.
TEST(AtomBuilderTest, EmptyParagraphIsThePargraphEndOnly) {
  Sheet sheet;
  Paragraph paragraph;
  EXPECT_EQ(Build(paragraph, sheet).build(), paragraphEnd());
  Flags indented;
  indented.indent = 24;
  EXPECT_EQ(Build(paragraph, sheet, indented).build(), (Lines{"B 0+0 w24"} + paragraphEnd()));
}

TEST(AtomBuilderTest, FirstLineIndentOpensTheList) {
  Flags flags;
  flags.indent = 24;
  EXPECT_EQ(atomsOf(u"ab", flags), (Lines{"B 0+0 w24"} + ragged() + Lines{"B 0+2 w20"} + paragraphEnd()));
}

// The second call goes to the builder itself and the atoms are then listed again; a build that
// started over would have appended the paragraph once more.
TEST(AtomBuilderTest, BuildingTwiceAddsNothing) {
  Sheet sheet;
  Paragraph paragraph;
  paragraph.addText(u"ab cd");
  Build build(paragraph, sheet);
  Lines first = build.build();
  build.builder.build();
  EXPECT_EQ(build.atoms(), first);
}

TEST(AtomBuilderTest, AtomListsMoveToTheHeapAndGrowByHalf) {
  Sheet sheet;
  Paragraph paragraph;
  Build build(paragraph, sheet);
  build.useFont(sheet.last_resort->font);
  auto& atoms = build.info.atoms;
  for (int i = 0; i < 128; ++i) build.builder.append_text_box(0, 0);
  EXPECT_TRUE(atoms.is_inline());
  build.builder.append_text_box(0, 0);
  EXPECT_FALSE(atoms.is_inline());
  EXPECT_EQ(atoms.capacity(), 192u);
  // A long paragraph moves its atoms a logarithmic number of times, not once
  // per sixteen appends.
  size_t growths = 0;
  for (int i = 0; i < 100000; ++i) {
    const size_t before = atoms.capacity();
    build.builder.append_text_box(0, 0);
    growths += atoms.capacity() != before;
    ASSERT_EQ(atoms.capacity() % 16, 0u);
  }
  EXPECT_LT(growths, 20u);
  EXPECT_EQ(atoms.size(), 100129u);
}

// The run is appended by itself, so no paragraph end follows. Breaks are allowed before and after
// the pair, but the penalty of 1000 holds the two dashes together.
TEST(AtomBuilderTest, TwoEmDashesInOneRun) {
  Sheet sheet;
  Paragraph paragraph;
  paragraph.addText(u"\u2014\u2014");
  Build build(paragraph, sheet);
  build.useFont(sheet.last_resort->font);
  build.builder.append_text_run(0, 2);
  // The outer parentheses are needed: the macro would otherwise take the commas inside the braces
  // as ends of its arguments.
  EXPECT_EQ(build.atoms(), (ragged() + Lines{"B 0+1 w20", "P 1000", "B 1+1 w20"} + ragged()));
}

// The style named -qor-code turns the space into a box 4 wide, so it can neither stretch nor
// shrink as glue would. Separators of neighbouring characters are not merged, so several may stand
// in a row.
TEST(AtomBuilderTest, SpacesAndBreaksInCode) {
  Sheet sheet;
  sheet.add("-qor-code");
  Paragraph paragraph;
  paragraph.addText(u"a b", names({"-qor-code"}));
  // Every character has its box and a break on both sides; the space is a box too.
  EXPECT_EQ(Build(paragraph, sheet).build(), (ragged() + Lines{"B 0+1 w10"} + ragged() + ragged() + ragged() + Lines{"B 1+1 w4"} + ragged() +
                Lines{"G w0 +5 +0", "P 0", "P 1000", "G w0 -5 +0", "B 2+1 w10"} + ragged() + paragraphEnd()));
}

// The second argument of useFont turns on the treatment of code. The text has 4 UTF-16 units but 3
// characters: U+20000 takes two units and gets one box, B 2+2. A separator follows each character,
// the last one too; in justified text it is a single glue.
TEST(AtomBuilderTest, CodeWordsAreOneBoxPerCharacter) {
  Sheet sheet;
  Paragraph paragraph;
  paragraph.addText(u"ab\U00020000");
  Build build(paragraph, sheet);
  build.useFont(sheet.last_resort->font, true);
  build.builder.append_text_box(0, 4);
  EXPECT_EQ(build.atoms(), (Lines{"B 0+1 w10"} + ragged() + Lines{"B 1+1 w10"} + ragged() + Lines{"B 2+2 w20"} +
                            ragged()));
  Flags justified = aligned(kTextAlignmentJustified);
  Build justifiedBuild(paragraph, sheet, justified);
  justifiedBuild.useFont(sheet.last_resort->font, true);
  justifiedBuild.builder.append_text_box(0, 2);
  EXPECT_EQ(justifiedBuild.atoms(), (Lines{"B 0+1 w10", "G w0 +1 +1", "B 1+1 w10", "G w0 +1 +1"}));
}

// Both methods take a start and an end, not a start and a length: 1 to 3 is the surrogate pair of
// U+20000, and 3 to 5 is the final ab. Widths are rounded up to whole pixels, so the text is not
// given less room than it needs.
TEST(AtomBuilderTest, MeasuringOneCodePointOrARun) {
  Sheet sheet;
  Paragraph paragraph;
  paragraph.addText(u"A\U00020000ab");
  Build build(paragraph, sheet);
  build.useFont(sheet.last_resort->font);
  EXPECT_EQ(build.builder.measure_code_point(0, 1), 8u);  // 7.2 rounded up
  EXPECT_EQ(build.builder.measure_code_point(1, 3), 20u);
  EXPECT_EQ(build.builder.measure_text_run(3, 5), 20u);
  EXPECT_EQ(build.builder.measure_text_run(0, 0), 0u);
  build.builder.append_text_box(0, 0);
  EXPECT_EQ(build.atoms(), (Lines{"B 0+0 w0"}));
}

// A run's box is the width its glyph run gets on the line, rounded up once:
// kerning inside the run, and a character no face has measured as a space.
TEST(AtomBuilderTest, RunsAreMeasuredAsTheirGlyphRuns) {
  // The sum is rounded, not each advance: 7.2 + 7.2 = 14.4 gives 15, where rounding each first
  // would give 16. Kerning depends on the order, so AV comes to 22.4 and then 23, but VA stays at
  // 24.
  struct Case {
    const char* name;
    std::string font_path;
    std::u16string text;
    uint64_t width;
  } cases[] = {
      {"kerned pair (12 + 12 - 1.6)", testFontPath("QorTest-Regular.ttf"), u"AV", 23},
      {"unkerned order", testFontPath("QorTest-Regular.ttf"), u"VA", 24},
      {"fractional advances summed before rounding (7.2 + 7.2)", atomTestFontDirectory() + "/QorAtoms-Regular.ttf",
       u"AA", 15},
      {"no glyph: a space (10 + 4 + 10)", atomTestFontDirectory() + "/QorAtoms-Regular.ttf", u"a\U0001F600b", 24},
  };
  for (const Case& c : cases) {
    Sheet sheet(fontOfFile(c.font_path));
    Paragraph paragraph;
    paragraph.addText(c.text);
    Build build(paragraph, sheet);
    build.useFont(sheet.last_resort->font);
    const uint64_t width = build.builder.measure_text_run(0, c.text.size());
    EXPECT_EQ(width, c.width) << c.name;

    // The same text is laid out as a run node and has to come out at the same width. If the two
    // disagreed, lines would be broken for widths that the laid-out runs do not have.
    layout::TextualRunNode run;
    std::vector<uint32_t> code_points;
    unicode::convert_utf16_to_utf32(reinterpret_cast<const uint16_t*>(c.text.data()), c.text.size(), code_points);
    run.set_code_points(code_points.data(), code_points.size());
    run.font = sheet.last_resort->font;
    run.layout();
    EXPECT_EQ(width, uint64_t(std::ceil(run.frame.w))) << c.name;
  }
}

TEST(AtomBuilderTest, ARunEndingInAHighSurrogateIsMeasuredWithIt) {
  LogCapture log;
  Sheet sheet;
  Paragraph paragraph;
  paragraph.addText(u"ab\xD83D");
  Build build(paragraph, sheet);
  build.useFont(sheet.last_resort->font);
  // The surrogate has no glyph: it is measured as a space (4).
  EXPECT_EQ(build.builder.measure_text_run(0, 3), 24u);
  EXPECT_EQ(log.count("convert_utf16_to_utf32: source was exhausted, an unpaired high surrogate was encountered, "
                      "value = 0xd83d"),
            1u);
}

// When tailorable, which is the default, the word becomes one box for each ideograph with
// separators between. Otherwise it is a single box of 3 * 20 = 60 with no break inside. The
// separator before the last ideograph carries an extra penalty of 1000, as it does before a lone
// last character.
TEST(AtomBuilderTest, IdeographicWordsSplitOnlyWhenTailorable) {
  Flags tailorable;
  EXPECT_EQ(atomsOf(u"\u65E5\u672C\u8A9E", tailorable), (ragged() + Lines{"B 0+1 w20"} + ragged() + Lines{"B 1+1 w20"} +
                Lines{"G w0 +5 +0", "P 0", "P 1000", "G w0 -5 +0", "B 2+1 w20"} + paragraphEnd()));
  Flags whole;
  whole.tailorable = false;
  EXPECT_EQ(atomsOf(u"\u65E5\u672C\u8A9E", whole), (ragged() + Lines{"B 0+3 w60"} + paragraphEnd()));
}

// The glue goes only between characters, unlike the code boxes, which have one after the last as
// well. What stands at either end is left to the caller.
TEST(AtomBuilderTest, JustifiedCharacterBoxesHaveOneGlueBetweenCharacters) {
  Sheet sheet;
  Paragraph paragraph;
  paragraph.addText(u"\u65E5\u672C\u8A9E");
  Build build(paragraph, sheet, aligned(kTextAlignmentJustified));
  build.useFont(sheet.last_resort->font);
  build.builder.append_character_boxes(0, 3);
  EXPECT_EQ(build.atoms(), (Lines{"B 0+1 w20", "G w0 +1 +1", "B 1+1 w20", "G w0 +1 +1", "B 2+1 w20"}));
}

// The stretch of a separator comes from the width of U+2005. This font has no such glyph, so the
// separator's glue gets no stretch; its penalty stays 0, so the line may still break there. The
// ordinary space keeps its atoms.
TEST(AtomBuilderTest, AFontWithoutTheSpacingCharacterGivesRigidBreaks) {
  LogCapture log;
  Sheet sheet(atomFont("QorAtomsBare-Regular.ttf"));
  Paragraph paragraph;
  paragraph.addText(u"ab cd");
  EXPECT_EQ(Build(paragraph, sheet).build(),
            ((Lines{"G w0 +0 +0", "P 0", "G w0 +0 +0", "B 0+2 w20", "G w0 +0 +0", "P 0", "G w0 +0 +0"}) + space() +
                Lines{"G w0 +0 +0", "P 0", "G w0 +0 +0", "B 3+2 w20"} + paragraphEnd()));
  // One warning for each of the three separators: the failed look-up is repeated, not remembered.
  EXPECT_EQ(log.count("atom_builder: no glyph found for U+2005"), 3u);
}

// Code blocks keep their line feeds: each one ends a line and is nothing to draw.
TEST(AtomBuilderTest, ALineFeedInsideTheTextIsAForcedBreakWithoutAGlyphLookUp) {
  LogCapture log;
  Sheet sheet;
  Paragraph paragraph;
  // Units 2 and 5 are a line feed and a line separator. Both become boxes of width 0 followed by
  // glue with a very large stretch and a forced break, so the glue fills the rest of the line. A
  // line feed that ends the paragraph keeps the glue but not the penalty, as the numeric cases
  // show.
  paragraph.addText(u"ab\ncd\u2028ef");
  const Lines atoms = Build(paragraph, sheet).build();
  EXPECT_EQ(log.count_prefix("atom_builder: no glyph found"), 0u);
  for (const char* box : {"B 2+1 w0", "B 5+1 w0"}) {
    auto at = std::find(atoms.begin(), atoms.end(), box);
    ASSERT_LE(at + 3, atoms.end()) << box;
    EXPECT_EQ(*(at + 1), "G w0 +32767 +0") << box;
    EXPECT_EQ(*(at + 2), "P -1000") << box;
  }
}

// U+1F600 takes two units, so the box covers 0+2, and with no glyph its width is 0. When a whole
// run is measured, such a character counts as a space instead.
TEST(AtomBuilderTest, NoGlyphWarningsNameTheCodePointInLowerCaseHex) {
  LogCapture log;
  Sheet sheet;
  Paragraph paragraph;
  paragraph.addText(u"\U0001F600");
  Build build(paragraph, sheet);
  build.useFont(sheet.last_resort->font);
  build.builder.append_text_run(0, 2);
  EXPECT_EQ(build.atoms(), (ragged() + Lines{"B 0+2 w0"} + ragged()));
  EXPECT_EQ(log.count("atom_builder: no glyph found for U+1f600"), 1u);
}

// A stray surrogate gives a warning and no box, and the text around it keeps its atoms at its own
// offsets: in the last case unit 0 is dropped and the comma is still B 1+1. A lone low surrogate
// leaves the list empty, without even a separator.
TEST(AtomBuilderTest, MalformedSurrogatesInTextRuns) {
  Sheet sheet;
  struct SurrogateCase {
    const char* name;
    std::u16string text;
    const char* message;
    Lines expected;
  };
  const SurrogateCase cases[] = {
      {"a high surrogate ending the run", u"a\xD83D", "atom_builder: An unpaired surrogate was encountered.",
       ragged() + Lines{"B 0+1 w10"} + ragged()},
      {"a lone low surrogate", u"\xDC00", "atom_builder: Unexpected low surrogate.", {}},
      // The comma after the stray unit is text of its own and keeps its atoms.
      {"a high surrogate before a comma", u"\xD83D,", "atom_builder: Low surrogate expected.",
       Lines{"P 1000", "B 1+1 w5"} + ragged()},
  };
  for (const auto& c : cases) {
    LogCapture log;
    Paragraph paragraph;
    paragraph.addText(c.text);
    Build build(paragraph, sheet);
    build.useFont(sheet.last_resort->font);
    build.builder.append_text_run(0, c.text.size());
    EXPECT_EQ(build.atoms(), c.expected) << c.name;
    EXPECT_EQ(log.count(c.message), 1u) << c.name;
  }
}

// The stray unit at 1 adds no box and no separator of its own, so the two ideographs have one
// separator between them, not two. The second box starts at 2, as the skipped unit still counts in
// the offsets.
TEST(AtomBuilderTest, LoneSurrogatesAreSkippedByCharacterBoxesInEveryAlignment) {
  Sheet sheet;
  for (auto alignment : {kTextAlignmentLeft, kTextAlignmentJustified}) {
    LogCapture log;
    Paragraph paragraph;
    paragraph.addText(u"\u65E5\xDC00\u672C");
    Build build(paragraph, sheet, aligned(alignment));
    build.useFont(sheet.last_resort->font);
    build.builder.append_character_boxes(0, 3);
    Lines between = alignment == kTextAlignmentJustified ? Lines{"G w0 +1 +1"} : ragged();
    EXPECT_EQ(build.atoms(), (Lines{"B 0+1 w20"} + between + Lines{"B 2+1 w20"})) << alignment;
    EXPECT_EQ(log.count("atom_builder: Unexpected low surrogate."), 1u);
  }
}

// 4000 letters of 10 pixels make 40,000, more than the 32,767 that a signed 16-bit number can
// hold. The width is held at that limit, because wrapping around would make it -25,536.
TEST(AtomBuilderTest, OversizedWidthsAreHeldAtTheFieldLimit) {
  Sheet sheet;
  Paragraph paragraph;
  paragraph.addText(std::u16string(4000, u'a'));  // 40,000 px
  Flags flags;
  flags.hyphenation = false;
  Build build(paragraph, sheet, flags);
  Lines atoms = build.build();
  // The first three atoms are the separator before the word, so its box is at index 3.
  ASSERT_GE(atoms.size(), 4u);
  EXPECT_EQ(atoms[3], "B 0+4000 w32767");
}

// The hyphen is looked for as U+00AD, U+2010 and U+002D. When none has a glyph, the break inside
// the word stays, with a width of 0. Two words are hyphenated but each warning comes once, so the
// failure is remembered for the paragraph, unlike the look-up of U+2005.
TEST(AtomBuilderTest, AMissingHyphenGlyphLeavesTheWidthZeroAndGoesOn) {
  LogCapture log;
  Sheet sheet(atomFont("QorAtomsBare-Regular.ttf"));
  Paragraph paragraph;
  paragraph.addText(u"table table");
  Build build(paragraph, sheet, hyphenating(kTextAlignmentJustified));
  Lines atoms = build.build();
  EXPECT_EQ(atoms, (Lines{"G w0 +0 +0", "B 0+2 w20", "P 50 f w0", "B 2+3 w30", "G w0 +0 +0", "G w4 +1 +1",
                          "G w0 +0 +0", "B 6+2 w20", "P 50 f w0", "B 8+3 w30"}) +
                       paragraphEnd());
  EXPECT_EQ(log.count("atom_builder: no available hyphen glyphs were found"), 1u);
  EXPECT_EQ(log.count("atom_builder: no glyph found for U+ad"), 1u);
  EXPECT_EQ(log.count("atom_builder: no glyph found for U+2010"), 1u);
  EXPECT_EQ(log.count("atom_builder: no glyph found for U+2d"), 1u);
}

// Both words need the hyphen's width, yet the missing U+00AD is reported once: the 5 pixels found
// for the first word stay in hyphen_width and serve the second.
TEST(AtomBuilderTest, TheHyphenWidthFoundFirstServesTheParagraph) {
  LogCapture log;
  Sheet sheet;
  Paragraph paragraph;
  paragraph.addText(u"table table");
  Build build(paragraph, sheet, hyphenating());
  build.build();
  EXPECT_EQ(build.builder.hyphen_width, 5u);  // U+2010, after U+00AD was missing
  EXPECT_EQ(log.count("atom_builder: no glyph found for U+ad"), 1u);
}

}  // namespace
