// Formulas laid out with the STIX fonts at 10 points, 72 dpi and backing
// scale 2 (an em of 20 pixels), the math nodes' geometry and their drawing.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Bitmap.h"
#include "engine/base/GlyphRun.h"
#include "engine/base/RenderTarget.h"
#include "engine/math/FormulaLayout.h"
#include "engine/math/LaTeXNode.h"
#include "engine/math/MathNodes.h"
#include "tests/engine/model/LogCapture.h"
#include "tests/support/EngineGolden.h"
#include "tests/support/TempDir.h"

namespace {

using namespace veltrix;
using layout::Node;
using layout::TextualLikeNode;
using utility::IntrusivePtr;
using utility::make_intrusive;

// create_latex_node is given raw pointers to the formula and the fonts, so all three are held
// together while a test looks at the node. Members are destroyed in reverse order, the node first.
// The node stays null when the source did not parse.
struct Laid {
  IntrusivePtr<latex::Formula> formula;
  IntrusivePtr<latex::FontSet> fonts;
  IntrusivePtr<latex::LaTeXNode> node;

  // The top-level list: the newest row's first child.
  Node& list() const { return node->child(0).child(0); }
  // The list's atoms in reading order, its strut left out.
  std::vector<TextualLikeNode*> atoms() const {
    std::vector<TextualLikeNode*> out;
    // Children are stored last atom first with the strut at the end, so the walk runs backwards.
    // For a+b the list is b, +, a, strut: i starts at 3, is lowered to 2 before the first use, and
    // yields a, +, b. The list must hold at least its strut, or the unsigned subtraction wraps.
    for (size_t i = list().child_count() - 1; i-- > 0;) out.push_back(&latex::as_textual(list().child(i)));
    return out;
  }
};

Laid lay_out(const std::string& source, uint64_t size = 10) {
  Laid laid;
  latex::SourceBuffer buffer;
  buffer.append(source);
  laid.formula = latex::create_formula(buffer, 0);
  // EXPECT with a return by hand, because an ASSERT cannot be used in a function that returns a
  // value.
  EXPECT_TRUE(laid.formula) << source;
  if (!laid.formula) return laid;
  laid.fonts = latex::make_font_set(size, 72, 2);
  laid.node = latex::create_latex_node(laid.formula.get(), laid.fonts.get());
  laid.node->layout();
  return laid;
}

// The gap between an atom and the one before it.
double gap_before(const std::vector<TextualLikeNode*>& atoms, size_t i) {
  // Frames leave the margins out, so the distance between two of them shows the spacing the layout
  // put there. An index of at least 1 is required.
  return atoms[i]->frame.x - (atoms[i - 1]->frame.x + atoms[i - 1]->frame.w);
}

bool is_glyph_tuple(const Node& node) { return node.type_name() == layout::kTextualGlyphTupleNodeTypeName; }

TEST(FormulaLayoutTest, OperatorsKeepAQuarterEmOnEachSide) {
  Laid laid = lay_out("a+b");
  auto atoms = laid.atoms();
  ASSERT_EQ(atoms.size(), 3u);
  EXPECT_EQ(atoms[0]->frame.x, 0);
  // A quarter of the 20-pixel em is 5. The letters add nothing of their own, so both gaps come
  // from the plus sign.
  EXPECT_DOUBLE_EQ(gap_before(atoms, 1), 5);
  EXPECT_DOUBLE_EQ(gap_before(atoms, 2), 5);
  EXPECT_EQ(static_cast<layout::TextualRunNode*>(atoms[1])->code_points.data()[0], U'+');
}

TEST(FormulaLayoutTest, DelimiterGlyphsCarryNoMargins) {
  Laid laid = lay_out("a=(b)");
  auto atoms = laid.atoms();
  ASSERT_EQ(atoms.size(), 5u);
  // The atoms are a, =, (, b and ), which puts the parentheses at 2 and 4. symbol_margins gives
  // '(' a left margin of 0.25, yet the delimiter node carries none, so the 5 pixels before it
  // belong to the equals sign alone.
  for (size_t i : {2, 4}) {
    EXPECT_TRUE(is_glyph_tuple(*atoms[i])) << i;
    EXPECT_EQ(atoms[i]->margin, layout::Insets{}) << i;
    EXPECT_EQ(atoms[i]->vertical_alignment(), layout::kVerticalAlignmentMiddle);
  }
  EXPECT_EQ(atoms[1]->margin, (layout::Insets{0, 5, 0, 5}));
  EXPECT_DOUBLE_EQ(gap_before(atoms, 1), 5);
  EXPECT_DOUBLE_EQ(gap_before(atoms, 2), 5);
  EXPECT_DOUBLE_EQ(gap_before(atoms, 3), 0);
  EXPECT_DOUBLE_EQ(gap_before(atoms, 4), 0);
}

// A sign that opens a list or follows an operator or an opening belongs to
// its operand; after an operand it is an operation.
TEST(FormulaLayoutTest, UnarySignsTakeNoBinarySpacing) {
  struct Case {
    const char* source;
    // An index into atoms(), where spacing commands count as atoms and a base with its script
    // counts as one: the sign is at 2 in =\quad -1 but at 1 in x^2-1.
    size_t sign;
    double margin;
  } cases[] = {
      {"x-y", 1, 5},        // between operands
      {"(-y", 1, 0},        // after an opening parenthesis
      {"=-y", 1, 0},        // after a relation
      {"+-y", 1, 0},        // after another operator
      {"-y", 0, 0},         // opening the formula
      {"\\pm y", 0, 0},     // a plus-minus opening it too
      {"=\\pm y", 1, 0},    // and after a relation
      {"a\\pm b", 1, 5},    // between operands
      {"(a)-b", 3, 5},      // after a closing parenthesis
      {"x^2-1", 1, 5},      // after a script
      {"=\\quad -1", 2, 0},  // after a relation and a space
      {"x\\,-y", 2, 5},      // after an operand and a space
  };
  for (const Case& c : cases) {
    Laid laid = lay_out(c.source);
    auto atoms = laid.atoms();
    ASSERT_GT(atoms.size(), c.sign) << c.source;
    EXPECT_EQ(atoms[c.sign]->margin.left, c.margin) << c.source;
    EXPECT_EQ(atoms[c.sign]->margin.right, c.margin) << c.source;
  }
  // A group that a sign opens: -b inside braces, and inside \left( ... \right).
  Laid braces = lay_out("a={-b}");
  Laid fenced = lay_out("\\left(-b\\right)");
  // The braces become a list that is itself the third atom, after a and =, while \left...\right
  // wraps its list in a group as child 0. The cast gives both pointers one type, which the
  // initializer list needs.
  for (Node* list : {static_cast<Node*>(braces.atoms()[2]), &fenced.atoms()[0]->child(0)}) {
    ASSERT_EQ(list->child_count(), 3u);  // b, the sign, the strut
    EXPECT_EQ(latex::as_textual(list->child(1)).margin, layout::Insets{});
  }
}

// Scripts are set tight: relations, operators and signs in them keep no space.
TEST(FormulaLayoutTest, ScriptsSetTheirOperatorsWithoutSpacing) {
  for (const char* source : {"\\sum_{k=1}^{n}", "\\lim_{x\\to 0}", "e^{a+b}", "x_{i,j}"}) {
    Laid laid = lay_out(source);
    size_t spaced = 0;
    // Walks the whole tree with a stack of its own; the order does not matter for a count. The
    // sources have no spaced atom outside their scripts, so a single margin found anywhere is a
    // failure.
    std::vector<Node*> pending{laid.node.get()};
    while (!pending.empty()) {
      Node* node = pending.back();
      pending.pop_back();
      for (size_t i = 0; i < node->child_count(); ++i) pending.push_back(&node->child(i));
      if (node->is_textual() && latex::as_textual(*node).margin != layout::Insets{}) ++spaced;
    }
    EXPECT_EQ(spaced, 0u) << source;
  }
}

TEST(FormulaLayoutTest, IntegralLimitsStandBesideTheSign) {
  Laid laid = lay_out("\\int_0^1");
  auto atoms = laid.atoms();
  ASSERT_EQ(atoms.size(), 1u);
  auto& op = static_cast<latex::MathBigOperatorNode&>(*atoms[0]);
  ASSERT_TRUE(op.lower && op.upper);
  EXPECT_EQ(op.em, 20u);
  // The lower limit starts 12 pixels further left than the upper one, so the two are not aligned
  // in a column.
  EXPECT_DOUBLE_EQ(op.lower->frame.x, 12);
  EXPECT_DOUBLE_EQ(op.upper->frame.x, 24);
  EXPECT_EQ(op.lower->frame.y, 0);
  // With y counted upwards, the lower limit sits on the sign's bottom edge and the upper one ends
  // at its top edge. That is why the limits add nothing to the operator's height, checked next.
  EXPECT_DOUBLE_EQ(op.upper->frame.y + op.upper->frame.h, op.operator_node->frame.h);
  EXPECT_EQ(op.frame.h, op.operator_node->frame.h);
}

TEST(FormulaLayoutTest, SumLimitsAreCentredAboveAndBelow) {
  Laid laid = lay_out("\\sum_{i=1}^{n}");
  auto& op = static_cast<latex::MathBigOperatorNode&>(*laid.atoms()[0]);
  ASSERT_TRUE(op.lower && op.upper);
  const Node& sign = *op.operator_node;
  // Stacked from the bottom: lower limit, 4 pixels, sign, 4 pixels, upper limit. The sign
  // therefore does not start at 0 once there is a lower limit.
  EXPECT_DOUBLE_EQ(sign.frame.y, op.lower->frame.h + 4);
  EXPECT_DOUBLE_EQ(op.upper->frame.y, sign.frame.y + sign.frame.h + 4);
  // Compares the middle of the limit with the middle of the operator. Half a pixel is allowed,
  // which leaves room for a position set on whole pixels.
  EXPECT_LE(std::abs(op.lower->frame.x + op.lower->frame.w / 2 - op.frame.w / 2), 0.5);
  EXPECT_EQ(op.vertical_alignment(), layout::kVerticalAlignmentMiddle);
}

TEST(FormulaLayoutTest, FractionsStackWithAGapAndKeepAnEighthEmAside) {
  Laid laid = lay_out("\\frac{a}{bb}");
  auto& fraction = static_cast<latex::MathFractionNode&>(*laid.atoms()[0]);
  EXPECT_DOUBLE_EQ(fraction.gap, 4);
  // An eighth of the 20-pixel em, 20 / 8 = 2.5.
  EXPECT_DOUBLE_EQ(fraction.margin.left, 2.5);
  EXPECT_DOUBLE_EQ(fraction.margin.right, 2.5);
  // Child 0 is the denominator and child 1 the rule node, which in turn holds the numerator; the
  // test of nested fractions reaches the inner ones through it.
  const Node& denominator = fraction.child(0);
  auto& rule = static_cast<latex::MathRuleNode&>(fraction.child(1));
  EXPECT_DOUBLE_EQ(rule.frame.y, denominator.frame.h + 4);
  EXPECT_EQ(denominator.frame.x, 0);  // the wider part
  EXPECT_EQ(rule.rule_rect.w, fraction.frame.w);
  // rule_rect is in the rule node's own coordinates, and that node is shifted right to centre the
  // narrower numerator. If it stood 5 pixels in, the bar would have to start at -5 to reach the
  // fraction's left edge.
  EXPECT_EQ(rule.rule_rect.x, -rule.frame.x);
  EXPECT_GT(rule.rule_thickness, 0);
}

TEST(FormulaLayoutTest, NestedFractionsShrinkByPowersOfTheScriptFactor) {
  Laid laid = lay_out("\\frac{\\frac{\\frac{a}{b}}{c}}{d}");
  auto& outer = static_cast<latex::MathFractionNode&>(*laid.atoms()[0]);
  auto& middle = static_cast<latex::MathFractionNode&>(outer.child(1).child(0));
  auto& inner = static_cast<latex::MathFractionNode&>(middle.child(1).child(0));
  EXPECT_DOUBLE_EQ(outer.gap, 4);                                   // 10 points
  // 7 points are 14 pixels at scale 2, and a gap is 0.2 of the em: 2.8 pixels.
  EXPECT_DOUBLE_EQ(middle.gap, 0.2 * 14);                           // round(7.07) = 7 points
  // The innermost fraction is at the third power of the factor, and rounding is applied once, to
  // the whole product: 3.53 gives 4 points and a gap of 1.6. Going on from the rounded 7 points
  // would give 3.499, so 3 points and 1.2.
  EXPECT_DOUBLE_EQ(inner.gap, 0.2 * 2 * std::lround(10 * 0.707 * 0.707 * 0.707));  // 3.53 -> 4 points
}

TEST(FormulaLayoutTest, TheNodeKeepsASixthOfAnEmAroundTheFormula) {
  Laid laid = lay_out("x");
  // A sixth of 20 is 3.33, kept as 3 whole pixels. The 6 added to width and height below is this
  // inset on both sides.
  EXPECT_EQ(laid.node->inset_x, 3);
  EXPECT_EQ(laid.node->inset_y, 3);
  const Node& row = laid.node->child(0);
  EXPECT_EQ(laid.node->frame.w, std::ceil(row.frame.w + 6));
  EXPECT_EQ(laid.node->frame.h, std::ceil(row.frame.h + 6));
  const auto& textual = latex::as_textual(const_cast<Node&>(row));
  // Measured up from the node's bottom edge: the inset, then what the row has below its own
  // baseline, its depth and its bottom inset.
  EXPECT_DOUBLE_EQ(laid.node->baseline(), 3 + textual.depth + textual.insets.bottom);
}

TEST(FormulaLayoutTest, SuperscriptsStandAnXHeightAboveTheBaseline) {
  Laid laid = lay_out("x^2");
  auto& scripts = static_cast<latex::MathScriptsNode&>(*laid.atoms()[0]);
  ASSERT_TRUE(scripts.superscript);
  const auto& base = latex::as_textual(scripts.child(0));
  const auto& two = latex::as_textual(*scripts.superscript);
  EXPECT_GT(scripts.x_height, 0);
  // A node's bottom edge plus its depth is the height of its baseline, so this difference is the
  // distance between the two baselines rather than between the boxes.
  EXPECT_DOUBLE_EQ(two.frame.y + two.depth - (base.frame.y + base.depth), scripts.x_height);
  EXPECT_EQ(two.frame.x, base.frame.w);
  // A superscript alone must not move the baseline of the whole, or the atom would sit too high or
  // too low in its row.
  EXPECT_EQ(scripts.depth, base.depth);
  // Scripts are at 0.707 of the size: 7 points, 14 pixels to the em.
  EXPECT_EQ(static_cast<const layout::TextualGlyphNode&>(two).font->sized_face(0).pixel_size(), 14u);
  // Both scripts after the base, one above the other, whichever comes first.
  Laid one = lay_out("x_1^2"), other = lay_out("x^2_1");
  auto& a = static_cast<latex::MathScriptsNode&>(*one.atoms()[0]);
  auto& b = static_cast<latex::MathScriptsNode&>(*other.atoms()[0]);
  ASSERT_TRUE(a.superscript && a.subscript && b.superscript && b.subscript);
  EXPECT_EQ(a.frame, b.frame);
  EXPECT_EQ(a.superscript->frame, b.superscript->frame);
  EXPECT_EQ(a.subscript->frame, b.subscript->frame);
  EXPECT_EQ(a.subscript->frame.x, a.superscript->frame.x);
  EXPECT_GT(a.superscript->frame.y, a.subscript->frame.y);
  EXPECT_EQ(laid.node->description(),
            "Concatenation {\n  SuperScript {\n    Script: {\n      Text: 2\n    }\n    Text: x\n  }\n}\n");
}

TEST(FormulaLayoutTest, GroupsStretchTheirDelimitersAroundTheBody) {
  Laid laid = lay_out("\\left( \\frac{a}{b} \\right)");
  auto& group = static_cast<latex::MathGroupNode&>(*laid.atoms()[0]);
  ASSERT_TRUE(group.left && group.right);
  const Node& body = group.child(0);
  // Allows the delimiter to fall short of the rounded-up body by one pixel.
  EXPECT_GE(group.left->frame.h, std::ceil(body.frame.h) - 1);
  EXPECT_EQ(body.frame.x, group.left->frame.w);
  EXPECT_EQ(group.right->frame.x, body.frame.x + body.frame.w);
  EXPECT_EQ(group.vertical_alignment(), layout::kVerticalAlignmentMiddle);
  // Only one side, and unstretched kinds.
  Laid one = lay_out("\\left. x \\right)");
  auto& half = static_cast<latex::MathGroupNode&>(*one.atoms()[0]);
  EXPECT_FALSE(half.left);
  // The body and the right delimiter. The dot after \left makes no node at all, so the body is
  // child 0 with or without a left side.
  EXPECT_EQ(half.child_count(), 2u);
  Laid bars = lay_out("\\left| x \\right|");
  auto& bar = static_cast<latex::MathGroupNode&>(*bars.atoms()[0]);
  // The bar keeps its plain character when its code point is asked for, whatever height the body
  // needs.
  EXPECT_EQ(static_cast<latex::MathGlyphNode&>(*bar.left).code_point(0), 0x7Cu);
}

TEST(FormulaLayoutTest, RadicalsReachTheRadicandAndPutTheIndexAtTheSign) {
  Laid laid = lay_out("\\sqrt[3]{x}");
  auto& radical = static_cast<latex::MathRadicalNode&>(*laid.atoms()[0]);
  ASSERT_TRUE(radical.has_index);
  // With an index the children are index, radicand and sign, in that order. The checks below
  // depend on it.
  const Node& sign = radical.child(2);
  const Node& radicand = radical.child(1);
  const Node& index = radical.child(0);
  EXPECT_EQ(radical.frame.h, sign.frame.h);
  EXPECT_EQ(radicand.frame.x, sign.frame.x + sign.frame.w);
  EXPECT_EQ(radical.rule_rect.x, radicand.frame.x);
  EXPECT_EQ(radical.rule_rect.w, radicand.frame.w);
  // The index may reach over the sign up to half its width. The 1e-9 absorbs floating-point error
  // when it ends exactly there.
  EXPECT_LE(index.frame.x + index.frame.w, sign.frame.x + sign.frame.w * 0.5 + 1e-9);
  EXPECT_EQ(index.frame.y + index.frame.h, sign.frame.h);
}

// Every slot leaves exactly one node, including the ones without a glyph or
// a layout of their own.
TEST(FormulaLayoutTest, EveryConstructLaysOutToOneAtom) {
  const char* sources[] = {
      "\\binom{n}{k}",   "\\idotsint",          "\\iint_a^b",        "\\oint",         "\\prod_{k}",
      "\\bigcup^n",      "\\lim_{x \\to 0}",    "\\overline{xy}",    "\\bar{x}",       "\\hat{x}",
      "\\underline{x}",  "\\Big(",              "\\mathbb{R}",       "\\mathcal{A}",   "\\operatorname{sin}",
      "\\sin",           "\\left\\langle x \\right\\rangle", "\\left\\lfloor x \\right\\rceil", "{x_1}^2",
      "x_1^2",           "x^2_1",               "\\quad",            "\\!",            "\\alpha",
      "\\binom{}{k}",    "\\left\\| x \\right\\|", "\\left\\ulcorner x \\right\\lrcorner", "\\sqrt{\\frac{1}{2}}",
  };
  for (const char* source : sources) {
    latex::SourceBuffer buffer;
    buffer.append(source);
    // Tried here first because lay_out records a failure for a source that does not parse, while
    // this test means to pass over it.
    if (!latex::create_formula(buffer, 0)) continue;  // not every spelling parses
    Laid laid = lay_out(source);
    EXPECT_EQ(laid.atoms().size(), 1u) << source;
    EXPECT_TRUE(std::isfinite(laid.node->frame.w) && std::isfinite(laid.node->frame.h)) << source;
  }
  Laid binom = lay_out("\\binom{n}{k}");
  // A binomial is a group with delimiters whose body is a grid. The grid counts from the bottom:
  // child 0 is k, child 1 is n.
  auto& group = static_cast<latex::MathGroupNode&>(*binom.atoms()[0]);
  auto& grid = static_cast<latex::MathGridNode&>(group.child(0));
  ASSERT_EQ(grid.child_count(), 2u);
  EXPECT_DOUBLE_EQ(grid.child(1).frame.y, grid.child(0).frame.h + 4);  // n over k, a fraction's gap apart
}

TEST(FormulaLayoutTest, TakeLastNodeGivesTheAtomThenTheStrutThenNothing) {
  latex::SourceBuffer buffer;
  buffer.append("x");
  auto formula = latex::create_formula(buffer, 0);
  auto fonts = latex::make_font_set(10, 72, 2);
  auto root = make_intrusive<Node>();
  latex::FormulaLayoutSession session(*formula, fonts->set(), *root);
  auto atom = make_intrusive<latex::MathSpaceNode>();
  session.append_node(atom);
  ASSERT_EQ(root->child_count(), 1u);
  // The session made a list under the root and put the new atom in front of the strut, at index 0.
  // So the last node in reading order is the first child.
  ASSERT_EQ(root->child(0).child_count(), 2u);
  const Node& strut = root->child(0).child(1);
  EXPECT_EQ(strut.frame.w, 0);
  EXPECT_GT(strut.frame.h, 0);
  EXPECT_EQ(session.take_last_node().get(), atom.get());
  EXPECT_EQ(atom->parent(), nullptr);
  // Nothing in the test holds the strut once it is taken out, so the reference must not be used
  // after this line.
  EXPECT_EQ(session.take_last_node().get(), &strut);
  EXPECT_EQ(session.take_last_node().get(), nullptr);
  // The emptied list has been removed from the root as well, not just its children.
  EXPECT_EQ(root->child_count(), 0u);
}

TEST(FormulaLayoutTest, AnEmptyFormulaHasNoPieces) {
  Laid laid = lay_out("");
  EXPECT_TRUE(latex::take_formula_pieces(*laid.node).empty());
  Laid pieces = lay_out("a+\\frac{1}{2}");
  auto taken = latex::take_formula_pieces(*pieces.node);
  // The pieces are a, + and the fraction, in reading order. They are detached from the list but
  // keep their margins, so whoever places them can still space them.
  ASSERT_EQ(taken.size(), 3u);
  EXPECT_EQ(taken[0]->parent(), nullptr);
  EXPECT_EQ(taken[1]->margin.left, 5);
  EXPECT_EQ(pieces.list().child_count(), 1u);  // the strut stays
}

TEST(FormulaLayoutTest, ANarrowWidthLowersTheSizeAPointARoundDownToOnePoint) {
  const std::string source = "a+b+c+d+e+f+g";
  // Eleven entries, so that an index equals its point size; entry 0 is not used.
  std::vector<double> widths(11, 0);
  for (uint64_t size = 1; size <= 10; ++size) widths[size] = lay_out(source, size).node->frame.w;
  Laid laid = lay_out(source);
  // Starting from 10 points, the size drops to 9, 8 and 7, where the width equals the limit
  // exactly. An exact fit counts as fitting.
  laid.node->layout_within(widths[7]);
  EXPECT_EQ(laid.node->font_set->size, 7u);
  EXPECT_EQ(laid.node->frame.w, widths[7]);
  // A wide limit does not bring back the 10 points: the size that an earlier call lowered is the
  // new starting point.
  laid.node->layout_within(DBL_MAX);  // no shrinking, at the size it has
  EXPECT_EQ(laid.node->font_set->size, 7u);
  // No size fits half a pixel. The lowering ends at one point and the formula is left wider than
  // asked, as the last check confirms.
  laid.node->layout_within(0.5);
  EXPECT_EQ(laid.node->font_set->size, 1u);
  EXPECT_GT(laid.node->frame.w, 0.5);
}

TEST(FormulaLayoutTest, BadUtf8BecomesReplacementCharactersWithWarnings) {
  // A bad sequence yields one replacement character for all its bytes, not one for each. In F4 90
  // 80 80 the lead byte gives 4 << 18 = 0x100000 and the next 0x10 << 12 = 0x10000, together
  // 0x110000, just past the last valid 0x10FFFF. E2 82 lacks its third byte, so the message shows
  // the lead byte instead of a decoded value.
  struct Case {
    std::string bytes;
    std::vector<uint32_t> expected;
    const char* message;
  } cases[] = {
      {"\xF4\x90\x80\x80", {0xFFFD}, "convert_utf8_to_utf32: UTF-32 values over Plane 17 are illegal, value = 0x110000"},
      {"\xED\xA0\x80", {0xFFFD}, "convert_utf8_to_utf32: UTF-16 surrogate values are illegal in UTF-32, value = 0xd800"},
      {"a\xE2\x82", {'a', 0xFFFD}, "convert_utf8_to_utf32: UTF-8 sequence cut by the end of its text, value = 0xe2"},
      {"\xC3\xA9\xE2\x82\xAC", {0xE9, 0x20AC}, nullptr},
  };
  for (const Case& c : cases) {
    LogCapture log;
    std::vector<uint32_t> out;
    latex::convert_utf8_to_utf32(c.bytes, out);
    EXPECT_EQ(out, c.expected);
    if (c.message) {
      EXPECT_EQ(log.count(c.message), 1u) << c.message;
    }
  }
  LogCapture log;
  // The same bytes taken through the whole layout. One warning in the log also shows that the text
  // is converted a single time on the way.
  Laid laid = lay_out("\xF4\x90\x80\x80");
  auto& run = static_cast<layout::TextualRunNode&>(*laid.atoms()[0]);
  ASSERT_EQ(run.code_points.size(), 1u);
  EXPECT_EQ(run.code_points.data()[0], 0xFFFDu);
  EXPECT_EQ(log.count_prefix("convert_utf8_to_utf32: UTF-32 values over Plane 17"), 1u);
}

TEST(FormulaLayoutTest, HostileSizesLayOutInLinearTime) {
  std::string wide;
  for (int i = 0; i < 50000; ++i) wide += "a+";
  Laid laid = lay_out(wide);
  EXPECT_EQ(laid.atoms().size(), 100000u);
  std::string deep;
  // Nesting tells linear from exponential time: if a level laid out its child twice, 40 levels
  // would need about 2^40 layouts, and this test would not finish.
  for (int i = 0; i < 40; ++i) deep += "\\frac{1}{";
  deep += "x" + std::string(40, '}');
  Laid nested = lay_out(deep);
  EXPECT_EQ(nested.atoms().size(), 1u);
  std::string roots;
  for (int i = 0; i < 50; ++i) roots += "\\sqrt{";
  roots += "x" + std::string(50, '}');
  EXPECT_EQ(lay_out(roots).atoms().size(), 1u);
  EXPECT_EQ(lay_out("\\left(" + std::string(100000, 'x') + "\\right)").atoms().size(), 1u);
  // Sizes grow by 2.059 a level; faces stop at eight times the formula's size.
  std::string big;
  // From 10 points the third level would already be 87, above the limit of 80, so the other levels
  // must not grow further. The unlimited size after 60 levels would be astronomically large.
  for (int i = 0; i < 60; ++i) big += "\\Bigg{";
  big += "x" + std::string(60, '}');
  Laid grown = lay_out(big);
  EXPECT_GT(grown.node->frame.h, 40);
  // Eight times the 20-pixel em is 160, with 10 pixels left for insets and rounding.
  EXPECT_LT(grown.node->frame.h, 8 * 20 + 10);
  // Both ends of the range for a 10-point formula: at most 8 x 10 = 80 points, at least 1.
  EXPECT_EQ(latex::math_point_size(grown.fonts->set(), 1e30), 80u);
  EXPECT_EQ(latex::math_point_size(grown.fonts->set(), 1e-9), 1u);
}

// Drawn in white on black, the bytes of a grey bitmap are the coverage.
IntrusivePtr<graphics::MemoryBitmap> draw(latex::LaTeXNode& node) {
  // A grey pixel is one byte, so the row length equals the width. The node must have been laid out
  // before; its frame is then a whole number of pixels, and the casts lose nothing.
  auto bitmap = graphics::MemoryBitmap::create(uint64_t(node.frame.w), uint64_t(node.frame.h), uint64_t(node.frame.w),
                                               VTBitmapFormatGrey, false, true);
  graphics::BitmapRenderTarget target(make_intrusive<graphics::BitmapRenderSurface>(bitmap), 0xFFFFFFFF);
  node.draw_formula(target, {0, 0});
  return bitmap;
}

int coverage(graphics::Bitmap& bitmap, uint64_t x, uint64_t y) {
  // Takes y upwards from the bottom, as the nodes do, while the bitmap stores its top row first:
  // at a height of 10, y = 0 is row 9.
  return static_cast<const uint8_t*>(bitmap.data())[(bitmap.height() - 1 - y) * bitmap.bytes_per_row() + x];
}

TEST(FormulaLayoutTest, AFractionDrawsItsBarAcrossTheWholeWidth) {
  Laid laid = lay_out("\\frac{a}{bbbb}");
  auto bitmap = draw(*laid.node);
  auto& fraction = static_cast<latex::MathFractionNode&>(*laid.atoms()[0]);
  const auto& rule = static_cast<latex::MathRuleNode&>(fraction.child(1));
  const Node& row = laid.node->child(0);
  // The bar's row in the bitmap: insets, the row's and the list's offsets, the fraction's and the rule's.
  // fill_rect floors the rectangle's corner.
  const double bar_y = std::floor(3 + row.child(0).frame.y + fraction.frame.y + rule.frame.y);
  const double left = 3 + row.child(0).frame.x + fraction.frame.x;
  int inked = 0;
  // Leaves out a column at both ends, where the bar may cover a pixel in part. With left 3 and
  // width 40, x runs from 4 to 41, which is 38 columns, the width less 2 that is expected below.
  for (uint64_t x = uint64_t(left) + 1; x + 1 < uint64_t(left + fraction.frame.w); ++x)
    inked += coverage(*bitmap, x, uint64_t(bar_y)) > 0;
  EXPECT_EQ(inked, int(fraction.frame.w) - 2);
  EXPECT_EQ(coverage(*bitmap, 0, 0), 0);  // the inset stays empty
}

// Layout and drawing on two threads at once; run under ThreadSanitizer too.
TEST(FormulaLayoutTest, TwoThreadsLayOutAndDrawFormulasAtOnce) {
  const char* sources[] = {"\\sum_{i=1}^{n} i = \\frac{n(n+1)}{2}", "\\left( \\sqrt[3]{x^2} \\right) + \\int_0^1 f"};
  std::vector<std::thread> threads;
  std::vector<uint64_t> inked(2, 0);
  for (int t = 0; t < 2; ++t) {
    // The index is captured by value, since the loop changes it while the threads run. The
    // counters were allocated beforehand and a thread adds to its own element, so they need no
    // lock.
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        latex::SourceBuffer buffer;
        buffer.append(sources[t]);
        auto formula = latex::create_formula(buffer, 0);
        // Both threads ask for the same three sizes, 10 to 12 points, so they meet on the same
        // fonts.
        auto fonts = latex::font_set_for(10 + round, 72, 2);
        auto node = latex::create_latex_node(formula.get(), fonts.get());
        node->layout();
        auto bitmap = draw(*node);
        for (uint64_t i = 0; i < bitmap->height() * bitmap->bytes_per_row(); ++i)
          inked[t] += static_cast<const uint8_t*>(bitmap->data())[i] > 0;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_GT(inked[0], 0u);
  EXPECT_GT(inked[1], 0u);
}

// Lines draw their pieces on several threads at once, outside the formula
// lock: the fonts' caches are shared. Run under ThreadSanitizer too.
TEST(FormulaLayoutTest, PiecesDrawOnSeveralThreadsAlike) {
  Laid laid = lay_out("\\sum_{i=1}^{n} i = \\frac{n(n+1)}{2} + \\sqrt{x} \\left( \\int_0^1 f \\right)");
  auto pieces = latex::take_formula_pieces(*laid.node);
  ASSERT_FALSE(pieces.empty());
  std::vector<IntrusivePtr<graphics::MemoryBitmap>> bitmaps(4);
  std::vector<std::thread> threads;
  for (size_t t = 0; t < bitmaps.size(); ++t) {
    // The pieces are shared by all threads, while bitmap, target and pen position belong to one
    // thread. Drawing must therefore leave a piece unchanged.
    threads.emplace_back([&, t] {
      bitmaps[t] = graphics::MemoryBitmap::create(400, 80, 400, VTBitmapFormatGrey, false, true);
      graphics::BitmapRenderTarget target(make_intrusive<graphics::BitmapRenderSurface>(bitmaps[t]), 0xFFFFFFFF);
      double x = 0;
      for (const auto& piece : pieces) {
        piece->draw(target, {x, 20}, {0, 0, 400, 80});
        x += piece->frame.w + 4;
      }
    });
  }
  for (auto& thread : threads) thread.join();
  const size_t bytes = 400 * 80;
  size_t inked = 0;
  for (size_t i = 0; i < bytes; ++i) inked += static_cast<const uint8_t*>(bitmaps[0]->data())[i] > 0;
  // Without this, four empty bitmaps would compare equal and the test would pass with nothing
  // drawn.
  EXPECT_GT(inked, 100u);
  for (size_t t = 1; t < bitmaps.size(); ++t)
    EXPECT_EQ(std::memcmp(bitmaps[0]->data(), bitmaps[t]->data(), bytes), 0) << t;
}

}  // namespace

// Drawn in black on white, for pictures a person looks at.
IntrusivePtr<graphics::MemoryBitmap> draw_on_white(latex::LaTeXNode& node) {
  const auto width = uint64_t(node.frame.w), height = uint64_t(node.frame.h);
  auto bitmap = graphics::MemoryBitmap::create(width, height, width, VTBitmapFormatGrey, false, true);
  graphics::BitmapRenderTarget target(make_intrusive<graphics::BitmapRenderSurface>(bitmap), 0xFFFFFFFF);
  // The white ground has to be painted before the colour is changed, because filling and drawing
  // both use the target's current colour.
  target.fill_rect({0, 0}, {0, 0, double(width), double(height)});
  target.state().colour() = 0xFF000000;
  node.draw_formula(target, {0, 0});
  return bitmap;
}

// Accents stand over their body's middle (a slanted letter's a little right
// of it), clear of the body, and the wide ones take a larger size variant.
TEST(FormulaLayoutTest, AccentsStandOverTheMiddleOfTheirBody) {
  struct Case {
    const char* source;
    // Single slanted letters shift their mark to the right. The digit, the upright c and the body
    // of several letters are expected to have a shift of exactly 0.
    bool skewed;
  } cases[] = {{"\\hat{x}", true},  {"\\vec{v}", true},  {"\\tilde{n}", true},       {"\\dot{a}", true},
               {"\\ddot{y}", true}, {"\\hat{1}", false}, {"\\widehat{xyz}", false}, {"\\mathring{A}", true},
               {"\\check{\\mathrm{c}}", false}};
  for (const Case& c : cases) {
    Laid laid = lay_out(c.source);
    ASSERT_EQ(laid.atoms().size(), 1u) << c.source;
    auto* accent = dynamic_cast<latex::MathAccentMarkNode*>(laid.atoms()[0]);
    ASSERT_NE(accent, nullptr) << c.source;
    const Node& body = accent->child(0);
    const auto& mark = static_cast<const latex::MathGlyphNode&>(accent->child(1));
    const font::GlyphMetrics& ink = accent->mark_ink;
    // The middle of the visible ink, not of the mark's frame: a mark at 2 with a bearing of 1 and
    // ink 6 wide has its middle at 2 + 1 + 3 = 6.
    const double middle = mark.frame.x + ink.bearing_x + ink.width / 2;
    EXPECT_NEAR(middle, body.frame.w / 2 + accent->skew, 1e-9) << c.source;
    if (c.skewed) {
      EXPECT_GT(accent->skew, 0.5) << c.source;
      EXPECT_LT(accent->skew, 3) << c.source;  // within 0.15 em
    } else {
      EXPECT_EQ(accent->skew, 0) << c.source;
    }
    // The mark's ink lies above the body's box and inside the accent's.
    const double ink_bottom = mark.frame.y + ink.bearing_y - ink.height;
    EXPECT_GE(ink_bottom, body.frame.h - 1.5) << c.source;
    EXPECT_LE(mark.frame.y + ink.bearing_y, accent->frame.h) << c.source;
    EXPECT_GT(accent->frame.h, body.frame.h) << c.source;
    // A mark broader than its letter does not widen the atom, so an accent leaves the spacing to
    // its neighbours as it was.
    EXPECT_EQ(accent->frame.w, body.frame.w) << c.source;
  }
  Laid narrow = lay_out("\\hat{xyz}");
  Laid wide = lay_out("\\widehat{xyz}");
  const double hat = static_cast<latex::MathAccentMarkNode*>(narrow.atoms()[0])->mark_ink.width;
  const double widehat = static_cast<latex::MathAccentMarkNode*>(wide.atoms()[0])->mark_ink.width;
  // Both have the same body, so the difference comes from the command alone: \hat keeps its size,
  // \widehat picks a wider variant that still fits in the atom.
  EXPECT_GT(widehat, 1.5 * hat);
  EXPECT_LE(widehat, wide.atoms()[0]->frame.w);
  // \not strikes its body through instead of standing over it.
  Laid negated = lay_out("\\not{=}");
  auto& strike = static_cast<latex::MathAccentMarkNode&>(*negated.atoms()[0]);
  EXPECT_TRUE(strike.overlay);
  // The strike starts below the body's top edge, so the two overlap; an ordinary accent has its
  // ink above that edge.
  EXPECT_LT(strike.child(1).frame.y, strike.child(0).frame.h);
}

// Bars, double bars and angle brackets reach a tall body as parentheses do.
TEST(FormulaLayoutTest, BarsAndAngleBracketsStretchAroundATallBody) {
  const char* tall = "\\frac{\\frac{a}{b}}{c}";
  for (const char* fence : {"|", "\\|", "\\vert", "\\Vert", "\\langle", "("}) {
    // Angle brackets and parentheses have a closing form of their own, while the bars close with
    // the same spelling they open with.
    std::string right = std::string(fence) == "\\langle" ? "\\rangle" : std::string(fence) == "(" ? ")" : fence;
    const std::string source = std::string("\\left") + fence + " " + tall + " \\right" + right;
    Laid laid = lay_out(source);
    ASSERT_EQ(laid.atoms().size(), 1u) << source;
    auto& group = static_cast<latex::MathGroupNode&>(*laid.atoms()[0]);
    ASSERT_TRUE(group.left && group.right) << source;
    const Node& body = group.child(0);
    for (const Node* side : {group.left.get(), group.right.get()}) {
      EXPECT_GE(side->frame.h, 0.9 * body.frame.h) << source;
      // Height alone would let a fence float above the body. It must also begin no higher than a
      // tenth of the way up, so that it spans the body from its foot.
      EXPECT_LE(side->frame.y, body.frame.y + 0.1 * body.frame.h) << source;
    }
  }
  Laid angle = lay_out(std::string("\\left\\langle ") + tall + " \\right\\rangle");
  auto& group = static_cast<latex::MathGroupNode&>(*angle.atoms()[0]);
  EXPECT_EQ(static_cast<latex::MathGlyphNode&>(*group.left).code_point(0), 0x27E8u);
  EXPECT_EQ(static_cast<latex::MathGlyphNode&>(*group.right).code_point(0), 0x27E9u);
  // A double bar draws two stems, as tall as the node, within its width.
  Laid parallel = lay_out(std::string("\\left\\| ") + tall + " \\right\\|");
  // The double bar is drawn as stems by a node type of its own, not as a glyph, so the cast is
  // checked before the stems are read.
  auto* bar = dynamic_cast<latex::MathBarNode*>(static_cast<latex::MathGroupNode&>(*parallel.atoms()[0]).left.get());
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->stems, 2);
  // The second stem starts to the right of where the first one ends, which leaves a visible gap
  // between them.
  EXPECT_GT(bar->stem_x[1], bar->stem_x[0] + bar->stem_width);
  EXPECT_LE(bar->stem_x[1] + bar->stem_width, bar->frame.w);
}

TEST(FormulaLayoutTest, AccentsAndStretchedFencesLookLikeTheGoldens) {
  struct Picture {
    const char* source;
    const char* golden;
  } pictures[] = {
      {"\\hat{x} \\quad \\vec{v} \\quad \\tilde{n} \\quad \\dot{a} \\quad \\ddot{y} \\quad \\widehat{xyz} \\quad "
       "\\hat{A} \\quad \\bar{x}",
       "formula-accents.png"},
      {"\\left| \\frac{\\frac{a}{b}}{c} \\right| \\quad \\left\\| \\frac{\\frac{a}{b}}{c} \\right\\| \\quad "
       "\\left\\langle \\frac{\\frac{a}{b}}{c} \\right\\rangle \\quad \\left\\vert \\frac{\\frac{a}{b}}{c} \\right\\Vert",
       "formula-fences.png"},
      {"x=\\frac{-b\\pm\\sqrt{b^2-4ac}}{2a} \\quad e^{-x^2} \\quad \\sum_{k=1}^{n} a_k \\quad \\lim_{x\\to 0} f(x)",
       "formula-spacing.png"},
  };
  for (const Picture& picture : pictures) {
    // Laid out at 16 points, an em of 32 pixels at scale 2, so the golden pictures match this size
    // and no other.
    Laid laid = lay_out(picture.source, 16);
    auto bitmap = draw_on_white(*laid.node);
    expectLikeGolden(*bitmap, sourceDir() + "/tests/fixtures/math/" + picture.golden);
  }
}
