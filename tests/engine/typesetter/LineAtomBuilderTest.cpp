/*
 * Builds small paragraphs by hand, runs them through LineAtomBuilder and compares the vertical
 * list of boxes, glue and penalties that comes out. The Paragraph fixture supplies atoms, lines
 * and styles without any line breaking, and the describe functions turn the resulting items into
 * short strings that a failed comparison can print. The builder writes into a vector the caller
 * owns and carries spacing from one append_paragraph call to the next, so paragraphs are appended
 * in reading order and finish comes last. In the expected lists a penalty of 1000 holds two lines
 * together and one of -1000 forces a break.
 */
#include "engine/typesetter/LineAtomBuilder.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/atoms/Atom.h"
#include "engine/atoms/FormulaPieceNode.h"
#include "tests/engine/typesetter/TypesetterTestSupport.h"

namespace {

using namespace veltrix;
using namespace veltrix::typesetter;
using namespace typesetter_test;
using atoms::Atom;
using utility::IntrusivePtr;
using utility::make_intrusive;

// A paragraph of QorTest at 20 px (line height 21.8, line gap 1.8; "A" is
// 14 high on the baseline) whose lines are given as texts: each line one box.
struct Paragraph {
  // The style points at this object's own settings, so a copied or moved Paragraph would still
  // refer to the settings of the one it came from. The same pointer lets a test change settings
  // after construction and have the builder see it.
  explicit Paragraph(const std::vector<std::u16string>& lines, IntrusivePtr<font::Font> font = testFont()) {
    info.style.font = font;
    info.style.paragraph_style = &settings;
    for (const auto& line : lines) {
      const uint64_t first = info.atoms.size();
      // The box takes its offset before the line's text is appended. For "A", "\f", "AAA" the
      // boxes start at 0, 1 and 2, and the lines start at atoms 0, 2 and 4, as each line owns one
      // box and one glue.
      info.atoms.push_back(Atom::box(text.size(), line.size(), 0));
      info.atoms.push_back(Atom::glue(0, 0, 0));
      info.lines.push_back({first, 2});
      text += line;
    }
    // One run covers the whole text and holds a copy of the style as it is now; later changes to
    // info.style don't reach that copy.
    atoms::StyleRun run;
    run.start = 0;
    run.length = text.size();
    run.style = info.style;
    info.style_runs.push_back(run);
  }
  // The pointer is good only while text is neither changed nor destroyed.
  const uint16_t* units() const { return reinterpret_cast<const uint16_t*>(text.data()); }

  model::ParagraphStyle settings;
  atoms::ParagraphLineBreakInfo info;
  std::u16string text;
};

// Text offsets, text lengths and paragraph indices are left out, so a test that cares about them
// has to read the item's fields. Stretch is shown only when it isn't zero.
std::string describe(const VerticalItem& item) {
  switch (item.kind) {
    case VerticalItemKind::Box:
      // A box without a line is pure space, told apart from a line's box by kNoLine.
      if (item.line_index == VerticalItem::kNoLine) return "spacer " + std::to_string(item.height);
      return "line " + std::to_string(item.line_index) + " h" + std::to_string(item.height);
    case VerticalItemKind::Glue:
      return "glue " + std::to_string(item.height) + (item.stretch ? " +" + std::to_string(item.stretch) : "");
    case VerticalItemKind::Penalty:
      return "penalty " + std::to_string(item.value);
  }
  return "?";
}

std::vector<std::string> describe(const std::vector<VerticalItem>& items) {
  std::vector<std::string> lines;
  for (const auto& item : items) lines.push_back(describe(item));
  return lines;
}

using Lines = std::vector<std::string>;

TEST(LineAtomBuilderTest, MinimumLineHeightBecomesBoxAndLeading) {
  Paragraph p({u"A"});
  p.settings.min_line_height_multiple = 1.5f;  // 32.7 px
  std::vector<VerticalItem> items;
  LineAtomBuilder builder(&items, true, true);
  const LineMeasure m = builder.measure_line(p.info, p.info.lines[0], p.units());
  EXPECT_EQ(m.height, 14u);   // the ascent
  EXPECT_EQ(m.leading, 19u);  // ceil(32.7) - 14
  p.settings.min_line_height_multiple = 0.5f;  // natural (14 + 1.8) wins
  // Half the line height is 10.9, less than 15.8, so the leading is ceil(15.8) - 14 = 2.
  EXPECT_EQ(builder.measure_line(p.info, p.info.lines[0], p.units()).leading, 2u);
  p.settings.min_line_height_multiple = -20.0f;  // 20 points at backing scale 1
  EXPECT_EQ(builder.measure_line(p.info, p.info.lines[0], p.units()).leading, 6u);
}

// Gives the paragraph's one line a formula piece of width 10 and the given height after its text.
void add_formula(Paragraph& p, geometry::Float height) {
  auto source = IntrusivePtr<model::EntityLaTeXNode>::adopt(new model::EntityLaTeXNode());
  source->range = {1, 0};
  auto piece = IntrusivePtr<model::EntityContentNode>::adopt(new atoms::FormulaPieceNode(
      source, p.info.style, make_intrusive<layout::TextualLikeNode>(layout::Frame{0, 0, 10, height}),
      atoms::FormulaPieceNode::kFirstPiece | atoms::FormulaPieceNode::kLastPiece));
  // nodes holds a bare pointer, so owned_nodes must keep the reference that keeps the piece alive.
  p.info.nodes.push_back(piece.get());
  p.info.owned_nodes.push_back(piece);
  // A formula box has length 0 and its start is the node's index plus one, so 1 means nodes[0].
  // That holds only for the first formula added to a paragraph.
  p.info.atoms.push_back(Atom::box(1, 0, 10));
  // The line now spans its text box, its glue and the formula box, which works because the
  // paragraph's only line ends at the last atom.
  p.info.lines[0].count = 3;
}

TEST(LineAtomBuilderTest, ALineWithAFormulaKeepsItsWholeHeightInTheBox) {
  Paragraph p({u"A"});
  p.settings.min_line_height_multiple = 1.5f;
  add_formula(p, 0);
  std::vector<VerticalItem> items;
  LineAtomBuilder builder(&items, true, true);
  const LineMeasure m = builder.measure_line(p.info, p.info.lines[0], p.units());
  // The formula run adds a sixth of 20 px (3) above and below its baseline: 14 + 3.
  EXPECT_EQ(m.height, 17u);
  // The line still takes 33 px in all: what the box gains, from 14 to 17, the leading loses, from
  // 19 to 16.
  EXPECT_EQ(m.leading, 16u);
}

TEST(LineAtomBuilderTest, AFormulaTallerThanTheListHoldsIsHeldAtItsLargestHeight) {
  Paragraph p({u"A"});
  p.settings.min_line_height_multiple = 0;
  add_formula(p, 1e30);
  std::vector<VerticalItem> items;
  LineAtomBuilder builder(&items, true, true);
  builder.append_paragraph(p.info, p.units(), 0);
  // The box stops at the largest signed 32-bit value, and no leading is left to add.
  EXPECT_EQ(describe(items), (Lines{"glue 0", "line 0 h2147483647"}));
}

TEST(LineAtomBuilderTest, SpacingBetweenParagraphsIsTheLargerOfAfterAndBefore) {
  struct Case {
    const char* what;
    float after_a, before_b;
    Lines expected;
  } cases[] = {
      // 0.6 em = 12 px after A, 1 em = 20 before B: one glue grows from 12 to 20.
      {"before wins", 0.6f, 1.0f, {"glue 2", "line 0 h14", "glue 20", "line 0 h14", "penalty -1000"}},
      {"after wins", 0.6f, 0.5f, {"glue 2", "line 0 h14", "glue 12", "line 0 h14", "penalty -1000"}},
      {"none", 0, 0, {"glue 2", "line 0 h14", "glue 2", "line 0 h14", "penalty -1000"}},
      // -3 points at backing scale 1; 1e-20 em is no spacing at all.
      {"points", -3.0f, 1e-20f, {"glue 2", "line 0 h14", "glue 3", "line 0 h14", "penalty -1000"}},
      // Spacing past what a height holds stops at its largest, also when added to spacing before it.
      {"huge after", 1e30f, 0, {"glue 2", "line 0 h14", "glue 2147483647", "line 0 h14", "penalty -1000"}},
      {"huge before", 0.6f, 1e30f, {"glue 2", "line 0 h14", "glue 2147483647", "line 0 h14", "penalty -1000"}},
  };
  for (const Case& c : cases) {
    Paragraph a({u"A"}), b({u"A"});
    a.settings.min_line_height_multiple = b.settings.min_line_height_multiple = 0;
    a.settings.paragraph_spacing = c.after_a;
    b.settings.paragraph_spacing_before = c.before_b;
    std::vector<VerticalItem> items;
    LineAtomBuilder builder(&items, true, true);
    builder.append_paragraph(a.info, a.units(), 0);
    builder.append_paragraph(b.info, b.units(), 1);
    // Adds the closing penalty of -1000 that ends each expected list.
    builder.finish();
    EXPECT_EQ(describe(items), c.expected) << c.what;
  }
}

// With orphans disallowed, a penalty follows the first line. A headline also gets one after its
// last line, tying it to whatever comes next, and a first-level headline starts with a forced
// break.
TEST(LineAtomBuilderTest, WidowsOrphansAndHeadlinesKeepLinesTogether) {
  struct Case {
    const char* what;
    size_t lines;
    bool widow, orphan;
    uint8_t flags;
    Lines expected;
  } cases[] = {
      {"two lines, neither allowed", 2, false, false, 0,
       {"glue 2", "line 0 h14", "penalty 1000", "glue 2", "line 1 h14"}},
      {"two lines, both allowed", 2, true, true, 0, {"glue 2", "line 0 h14", "glue 2", "line 1 h14"}},
      {"three lines, orphans not allowed", 3, true, false, 0,
       {"glue 2", "line 0 h14", "penalty 1000", "glue 2", "line 1 h14", "glue 2", "line 2 h14"}},
      {"headline", 2, true, true, model::kIsHeadline,
       {"glue 2", "line 0 h14", "penalty 1000", "glue 2", "line 1 h14", "penalty 1000"}},
      {"first-level headline", 1, true, true, model::kIsHeadline | model::kIsHeadline1,
       {"penalty -1000", "glue 2", "line 0 h14", "penalty 1000"}},
  };
  for (const Case& c : cases) {
    // The parentheses matter: they ask for c.lines copies of "A", where braces would mean a list
    // of elements.
    Paragraph p(std::vector<std::u16string>(c.lines, u"A"));
    p.settings.min_line_height_multiple = 0;
    // Only the paragraph's style gets the flags, as the style run copied its style earlier.
    p.info.style.flags = c.flags;
    std::vector<VerticalItem> items;
    LineAtomBuilder builder(&items, c.widow, c.orphan);
    builder.append_paragraph(p.info, p.units(), 0);
    EXPECT_EQ(describe(items), c.expected) << c.what;
  }
}

// The space before a headline becomes a box followed by a penalty of 1000, so no break parts it
// from the headline. Space already given after the previous paragraph is subtracted: 24 - 18
// leaves a spacer of 6.
TEST(LineAtomBuilderTest, HeadlineSpaceBeforeStaysWithTheHeadline) {
  for (float previous_after : {0.0f, 0.9f}) {  // 0 or 18 px
    Paragraph a({u"A"}), headline({u"A"});
    a.settings.min_line_height_multiple = 0;
    a.settings.paragraph_spacing = previous_after;
    headline.settings.min_line_height_multiple = -20.0f;  // 20 px
    headline.settings.paragraph_spacing_before = 1.2f;    // 24 px
    headline.info.style.flags = model::kIsHeadline;
    std::vector<VerticalItem> items;
    LineAtomBuilder builder(&items, true, true);
    builder.append_paragraph(a.info, a.units(), 0);
    const size_t before = items.size();
    builder.append_paragraph(headline.info, headline.units(), 1);
    // Takes the first three items the headline added; it must have added at least that many.
    const Lines added = describe(std::vector<VerticalItem>(items.begin() + before, items.begin() + before + 3));
    const std::string spacer = previous_after == 0 ? "spacer 24" : "spacer 6";
    EXPECT_EQ(added, (Lines{"glue 0 +4", spacer, "penalty 1000"})) << previous_after;
  }
}

// The form feed's line yields a forced break instead of glue and a box, yet it still counts, so
// the next line is number 2.
TEST(LineAtomBuilderTest, FormFeedsForceBreaks) {
  Paragraph p({u"A", u"\f", u"AAA"});
  p.settings.min_line_height_multiple = 0;
  std::vector<VerticalItem> items;
  LineAtomBuilder builder(&items, true, true);
  builder.append_paragraph(p.info, p.units(), 0);
  builder.finish();
  // A second finish adds nothing after a forced break, while finish on an empty list still adds
  // one.
  builder.finish();
  EXPECT_EQ(describe(items), (Lines{"glue 2", "line 0 h14", "penalty -1000", "glue 2", "line 2 h14", "penalty -1000"}));
  std::vector<VerticalItem> empty;
  LineAtomBuilder(&empty, true, true).finish();
  EXPECT_EQ(describe(empty), (Lines{"penalty -1000"}));
}

TEST(LineAtomBuilderTest, LocationsPastSixteenBitsAreKept) {
  // A paragraph of 70,000 characters in one line, then one more line.
  Paragraph p({std::u16string(70000, u'A'), u"AV"});
  p.settings.min_line_height_multiple = 0;
  std::vector<VerticalItem> items;
  LineAtomBuilder builder(&items, true, true);
  builder.append_paragraph(p.info, p.units(), 70000);
  // Glue and box for each of the two lines; the boxes are items 1 and 3.
  ASSERT_EQ(items.size(), 4u);
  EXPECT_EQ(items[1].text_length, 70000u);
  EXPECT_EQ(items[3].text_offset, 70000u);
  EXPECT_EQ(items[3].text_length, 2u);
  EXPECT_EQ(items[3].paragraph_index, 70000u);
}

TEST(LineAtomBuilderTest, MissingStyleRunsAndFontsStopTheBuilder) {
  Paragraph p({u"A"});
  p.info.style_runs.clear();
  std::vector<VerticalItem> items;
  EXPECT_DEATH(LineAtomBuilder(&items, true, true).append_paragraph(p.info, p.units(), 0),
               "Malformed ParagraphLineBreakInfo");
  Paragraph q({u"A"});
  // The style run still holds its copy of the font, so it is the paragraph's own font that is
  // missing here.
  q.info.style.font.reset();
  EXPECT_DEATH(LineAtomBuilder(&items, true, true).append_paragraph(q.info, q.units(), 0), "Font is missing");
}

}  // namespace
