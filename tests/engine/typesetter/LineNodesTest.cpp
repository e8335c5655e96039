/*
 * Lays out single lines from hand-written atoms and checks where the runs land, how wide they are,
 * which text they cover and what padding they carry. ParagraphOfAs owns the text, style and break
 * info; its line() swaps in new atoms, declares them all one broken line and hands them to
 * build_line_nodes. The resulting line stores its children rightmost first, so child(0) is the end
 * of the line in these tests.
 */
#include "engine/typesetter/LineNodes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/atoms/Atom.h"
#include "tests/engine/typesetter/TypesetterTestSupport.h"

namespace {

using namespace veltrix;
using namespace veltrix::typesetter;
using namespace typesetter_test;
using atoms::Atom;
using utility::IntrusivePtr;

// One paragraph of "A"s in QorTest at 20 px (an A is 12 wide), one style run.
struct ParagraphOfAs {
  // info.style is filled before the style run copies it, so both refer to the same font and
  // settings. The style points into this object's own settings member, so a copied fixture would
  // still refer to the original's settings.
  explicit ParagraphOfAs(size_t characters) : text(characters, u'A') {
    info.style.font = testFont();
    info.style.paragraph_style = &settings;
    atoms::StyleRun run;
    run.length = characters;
    run.style = info.style;
    info.style_runs.push_back(run);
  }
  const uint16_t* units() const { return reinterpret_cast<const uint16_t*>(text.data()); }
  // The old atoms and lines are cleared first, so one fixture can build several lines in turn;
  // text and style runs carry over. An empty atom list gives a line with a count of 0.
  IntrusivePtr<EntityNode_TextualLine> line(std::vector<Atom> atoms, float ratio = 0,
                                            model::TextAlignment alignment = model::kTextAlignmentJustified) {
    info.atoms.clear();
    for (const Atom& atom : atoms) info.atoms.push_back(atom);
    info.lines.clear();
    info.lines.push_back({0, atoms.size(), ratio});
    auto lines = build_line_nodes(info, alignment, units());
    EXPECT_EQ(lines.size(), 1u);
    return lines.front();
  }

  model::ParagraphStyle settings;
  atoms::ParagraphLineBreakInfo info;
  std::u16string text;
};

// The frame x of each child, left to right.
std::vector<double> xs(const layout::Node& line) {
  std::vector<double> result;
  // Counting down from child_count() undoes the rightmost-first storage, and i-- > 0 ends cleanly
  // at zero although i is unsigned.
  for (size_t i = line.child_count(); i-- > 0;) result.push_back(line.child(i).frame.x);
  return result;
}

// Glue is width, stretch, shrink. At ratio 0.5 it measures 4 + 0.5 * 6 = 7, so the second A stands
// at 12 + 7 = 19 and the third at 38. Left alignment ignores the ratio and keeps 4, giving 16 and
// 32.
TEST(LineNodesTest, GlueMovesThePenByItsWidthAndTheJustifiedRatio) {
  struct Case {
    const char* what;
    float ratio;
    model::TextAlignment alignment;
    Atom glue;
    std::vector<double> expected;
  } cases[] = {
      {"stretched", 0.5f, model::kTextAlignmentJustified, Atom::glue(4, 6, 2), {0, 19, 38}},
      {"left-aligned keeps natural widths", 0.5f, model::kTextAlignmentLeft, Atom::glue(4, 6, 2), {0, 16, 32}},
      // 12 + 3.5 = 15.5 rounds to 16; the pen keeps the fraction: 15.5 + 12 + 3.5 = 31.
      {"shrunk", -0.25f, model::kTextAlignmentJustified, Atom::glue(4, 6, 2), {0, 16, 31}},
  };
  for (const Case& c : cases) {
    ParagraphOfAs p(3);
    auto line = p.line({Atom::box(0, 1, 12), c.glue, Atom::box(1, 1, 12), c.glue, Atom::box(2, 1, 12)}, c.ratio,
                       c.alignment);
    EXPECT_EQ(xs(*line), c.expected) << c.what;
  }
}

// Widths of 6 and 24 are half and double the 12 of an A. The leading bit moves the glyph as well:
// 6 to the left when halved, 12 to the right when doubled.
TEST(LineNodesTest, HalvedAndDoubledBoxesPlaceTheirGlyphs) {
  struct Case {
    uint32_t adjust;
    double x, width;
  } cases[] = {
      {atoms::kAdjustHalfWidth | atoms::kAdjustLeading, 94, 6},  // pen 100: the glyph starts half its width before
      {atoms::kAdjustHalfWidth, 100, 6},
      {atoms::kAdjustDoubleWidth, 100, 24},
      {atoms::kAdjustDoubleWidth | atoms::kAdjustLeading, 112, 24},
  };
  for (const Case& c : cases) {
    ParagraphOfAs p(1);
    Atom box = Atom::box(0, 1, 12);
    box.set_adjust(c.adjust);
    auto line = p.line({Atom::box(0, 0, 100), box});  // a fixed space of 100 first
    ASSERT_EQ(line->child_count(), 1u) << c.adjust;
    EXPECT_EQ(line->child(0).frame.x, c.x) << c.adjust;
    EXPECT_EQ(line->child(0).frame.w, c.width) << c.adjust;
  }
}

// The flagged penalty adds a run at 24, right after the two As. That run covers no text, so the
// line's range still counts just the two characters.
TEST(LineNodesTest, AHyphenationPointEndsTheLineWithASoftHyphenRun) {
  ParagraphOfAs p(2);
  auto line = p.line({Atom::box(0, 2, 24), Atom::penalty(50, true, 7)});
  ASSERT_EQ(line->child_count(), 2u);
  const auto& hyphen = static_cast<const EntityNode_TextualRun&>(line->child(0));
  ASSERT_TRUE(is_kind(hyphen, kEntityNodeTextualRun));
  EXPECT_EQ(hyphen.code_points.size(), 1u);
  EXPECT_EQ(hyphen.code_points[0], 0xADu);
  EXPECT_EQ(hyphen.text_range, (TextRange{0, 0}));
  EXPECT_EQ(hyphen.frame.x, 24);
  EXPECT_EQ(line->text_range, (TextRange{0, 2}));
  // Earlier tests of the suite leave worker threads behind.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(p.line({Atom::glue(4, 0, 0), Atom::penalty(50, true, 7)}), "Hyphen must always follow a box");
}

// "AA-" ending its line at the flagged break after its own hyphen: the
// hyphen is drawn once, as the text shows it.
TEST(LineNodesTest, ALineEndingAfterAnExplicitHyphenShowsNoSecondOne) {
  ParagraphOfAs p(3);
  p.text[2] = u'-';
  for (auto alignment : {model::kTextAlignmentLeft, model::kTextAlignmentJustified}) {
    // The closing penalty is given no width, unlike the 7 of the hyphenation point in the test
    // before. Two children mean that just the two boxes became runs, and the last of them covers
    // the hyphen at unit 2.
    auto line = p.line({Atom::box(0, 2, 24), Atom::penalty(1000, false), Atom::box(2, 1, 7), Atom::penalty(50, true)},
                       0, alignment);
    ASSERT_EQ(line->child_count(), 2u) << alignment;
    const auto& last = static_cast<const EntityNode_TextualRun&>(line->child(0));
    ASSERT_EQ(last.code_points.size(), 1u);
    EXPECT_EQ(last.code_points[0], uint32_t('-'));
    EXPECT_EQ(last.text_range, (TextRange{2, 1}));
  }
}

TEST(LineNodesTest, InlinePaddingGoesToTheEndsOfItsSpan) {
  ParagraphOfAs p(3);
  const model::EdgeInsets own{0.1, 0.2, 0.15, 0.25};  // 2, 4, 3, 5 px at 20 px
  // The style keeps a pointer to own, which therefore has to live until the line is built. All
  // three boxes share this one style run, so the span's left padding goes to the first, its right
  // padding to the last, and top and bottom to each.
  p.info.style_runs[0].style.padding = &own;
  p.info.style_runs[0].style.corner_radius = nullptr;
  auto line = p.line({Atom::box(0, 1, 12), Atom::box(1, 1, 12), Atom::box(2, 1, 12)});
  const auto& first = static_cast<const EntityNode_TextualRun&>(line->child(2));
  const auto& middle = static_cast<const EntityNode_TextualRun&>(line->child(1));
  const auto& last = static_cast<const EntityNode_TextualRun&>(line->child(0));
  EXPECT_EQ(first.padding, (Insets{2, 0, 3, 5}));
  EXPECT_EQ(middle.padding, (Insets{2, 0, 3, 0}));
  EXPECT_EQ(last.padding, (Insets{2, 4, 3, 0}));
  // The 5 added to the text height is the top 2 plus the bottom 3.
  EXPECT_EQ(first.frame.h, 14 + 5);
}

TEST(LineNodesTest, IndentsAndEmptyLines) {
  ParagraphOfAs p(1);
  // An indent is a box without characters: it moves the pen by 32 but makes no child, while the
  // line's width still counts it, 32 + 12 = 44.
  auto line = p.line({Atom::box(0, 0, 32), Atom::box(0, 1, 12)});
  EXPECT_EQ(xs(*line), (std::vector<double>{32}));
  EXPECT_EQ(line->frame.w, 44);
  auto empty = p.line({});
  EXPECT_EQ(empty->child_count(), 0u);
  EXPECT_EQ(empty->frame.h, 0);
}

TEST(LineNodesTest, AMegabyteParagraphInOneLine) {
  ParagraphOfAs p(1 << 20);
  std::vector<Atom> atoms;
  // This makes 65,536 boxes of sixteen As, 16 * 12 = 192 wide, each followed by glue. Glue makes
  // no node, hence half as many children as atoms.
  for (uint64_t i = 0; i < (1 << 20); i += 16) {
    atoms.push_back(Atom::box(i, 16, 192));
    atoms.push_back(Atom::glue(4, 2, 1));
  }
  auto line = p.line(atoms, 0.5f);
  EXPECT_EQ(line->child_count(), atoms.size() / 2);
  EXPECT_EQ(line->text_range, (TextRange{0, 1 << 20}));
}

}  // namespace
