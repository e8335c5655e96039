// The content walk of the atom builder: styled containers, run styles and their
// padding, style runs and links, inline images and formulas, malformed trees.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "engine/atoms/FormulaPieceNode.h"
#include "engine/atoms/ImageObjectNode.h"
#include "engine/base/GlyphRun.h"
#include "tests/engine/atoms/AtomTestSupport.h"
#include "tests/engine/model/LogCapture.h"

using namespace atoms_test;
using veltrix::model::EdgeInsets;

namespace {

// Atoms are compared as text. "B s+n w" is a box with its start, character count and width, "G w
// +a +b" a glue with its width, stretch and shrink, and "P p" a penalty. This triple allows a
// break and takes no room whether or not the break is used.
const Lines kZeroSpace = {"G w0 +0 +0", "P 0", "G w0 +0 +0"};
// Read the two glues as a sum: with no break at the penalty they give width 0+5 = 5 and stretch
// 5-5 = 0, a rigid quarter em at 20 px. With a break there, the first glue alone stays at the end
// of the line and brings the stretch that leaves it ragged.
const Lines kSpacing = {"G w0 +5 +0", "P 0", "G w5 -5 +0"};  // breakable U+2005 space (A, A)

// A sheet whose style "pad" sets half an em of padding on both sides.
Sheet paddedSheet() {
  Sheet sheet;
  *sheet.add("pad").padding = EdgeInsets{0, 0.5, 0, 0.5};
  return sheet;
}

// Half an em at 20 px is a box of 10 with no characters. The penalty of 1000 stands on the inner
// side of each padding box, after the leading one and before the trailing one, so that the padding
// holds on to its text.
TEST(AtomBuilderWalkTest, OwnPaddingFramesAnInlineRun) {
  Sheet sheet = paddedSheet();
  Paragraph paragraph;
  paragraph.addText(u"ab", names({"pad"}));
  EXPECT_EQ(Build(paragraph, sheet).build(),
            (Lines{"B 0+0 w10", "P 1000"} + ragged() + Lines{"B 0+2 w20", "P 1000", "B 0+0 w10"} + paragraphEnd()));
}

// Only the last member of the insets is set here, and it comes out as the first atom, so that
// member is the leading side. A padding of 0.02 em still yields a box, of width 0, whereas a
// padding of exactly zero yields no box, as the "plain" class shows further down.
TEST(AtomBuilderWalkTest, PaddingWidthsRoundToTheNearestPixel) {
  struct Row {
    double em;
    const char* box;
  };
  // At 20 px: 10.2 -> 10, 10.5 -> 11 (halves away from zero), 0.4 -> 0; huge
  // widths saturate at the largest box instead of overflowing to a negative one.
  const Row rows[] = {{0.51, "B 0+0 w10"},    {0.525, "B 0+0 w11"},   {0.02, "B 0+0 w0"},
                      {1e300, "B 0+0 w32767"}, {1e17, "B 0+0 w32767"}, {HUGE_VAL, "B 0+0 w32767"}};
  // Sheet and paragraph are built anew for each row, so no style or atom carries over. The em
  // value is streamed into the failure message because several rows expect the same box.
  for (const Row& row : rows) {
    Sheet sheet;
    *sheet.add("pad").padding = EdgeInsets{0, 0, 0, row.em};
    Paragraph paragraph;
    paragraph.addText(u"ab", names({"pad"}));
    EXPECT_EQ(Build(paragraph, sheet).build().front(), row.box) << row.em;
  }
}

TEST(AtomBuilderWalkTest, PaddingOfContainersAndOfBlockTextAddsNothing) {
  Sheet sheet = paddedSheet();
  Paragraph inContainer;
  // The class sits on the container and the text has none of its own, so this checks that padding
  // is not handed down to children.
  inContainer.addText(u"ab", {}, veltrix::model::kTextKindByte, &inContainer.addContainer(names({"pad"})));
  EXPECT_EQ(Build(inContainer, sheet).build(), (ragged() + Lines{"B 0+2 w20"} + paragraphEnd()));

  Paragraph block;
  // Here the text carries the class itself, but its kind byte 0x12 makes it block text, and the
  // same atoms come out as for text without padding.
  block.addText(u"ab", names({"pad"}), 0x12);
  EXPECT_EQ(Build(block, sheet).build(), (ragged() + Lines{"B 0+2 w20"} + paragraphEnd()));
}

TEST(AtomBuilderWalkTest, OwnClassesDecideWhereThePaddingComesFrom) {
  Sheet sheet = paddedSheet();
  sheet.add("plain");
  {
    LogCapture log;
    Paragraph paragraph;
    // An unknown class is skipped, not fatal: the search goes on to "pad" and its box of 10
    // appears. The name is looked up twice, once for the computed style and once for the padding,
    // so each lookup logs its own warning exactly once.
    paragraph.addText(u"ab", names({"nope", "pad"}));
    EXPECT_EQ(Build(paragraph, sheet).build().front(), "B 0+0 w10");
    EXPECT_EQ(log.count("compute_style: cannot find style matching class \"nope\""), 1u);
    EXPECT_EQ(log.count("atom_builder: cannot find style matching class \"nope\""), 1u);
  }
  {
    // Every style has a padding, so the first found class's (zero) one wins.
    Paragraph paragraph;
    paragraph.addText(u"ab", names({"plain", "pad"}));
    EXPECT_EQ(Build(paragraph, sheet).build(), (ragged() + Lines{"B 0+2 w20"} + paragraphEnd()));
  }
  {
    LogCapture log;
    Paragraph paragraph;
    // An empty name is treated like an unknown one, skipped with a warning from each of the two
    // lookups, but the message differs, so it never reads as a missing class called "".
    paragraph.addText(u"ab", names({"", "pad"}));
    EXPECT_EQ(Build(paragraph, sheet).build().front(), "B 0+0 w10");
    EXPECT_EQ(log.count("compute_style: encountered empty class name"), 1u);
    EXPECT_EQ(log.count("atom_builder: encountered empty class name"), 1u);
  }
}

// Unlike padding, an inset is glue, not a box, and a line may break inside it. Unbroken, the pair
// adds up to width 20 and stretch 80-80 = 0, which is exactly one em. The same three atoms stand
// before and after the text.
TEST(AtomBuilderWalkTest, InsetsBecomeBreakableSpaces) {
  Sheet sheet;
  *sheet.add("inset").inset = EdgeInsets{0, 1.0, 0, 1.0};  // 20 px: k 4, X 80
  Paragraph paragraph;
  paragraph.addText(u"ab", names({"inset"}));
  Lines inset = {"G w0 +80 +0", "P 0", "G w20 -80 +0"};
  EXPECT_EQ(Build(paragraph, sheet).build(), (inset + ragged() + Lines{"B 0+2 w20"} + inset + paragraphEnd()));
}

// Each container entered must be matched by one left, or classes would leak into later siblings.
// Twenty nested levels and then an empty container leave the atoms of the plain text unchanged and
// the stack empty.
TEST(AtomBuilderWalkTest, ContainersRestoreTheClassStack) {
  Sheet sheet;
  Paragraph paragraph;
  veltrix::model::EntityContainerNode* parent = nullptr;
  for (int i = 0; i < 20; ++i) parent = &paragraph.addContainer({}, parent);
  paragraph.addText(u"ab", {}, veltrix::model::kTextKindByte, parent);
  paragraph.addContainer();
  Build build(paragraph, sheet);
  EXPECT_EQ(build.build(), (ragged() + Lines{"B 0+2 w20"} + paragraphEnd()));
  EXPECT_TRUE(build.stack.empty());
}

// Runs are measured in characters of the whole paragraph and follow on from each other: "ab "
// covers 0 to 2, its space included, so "cd" starts at 3. Two neighbouring nodes of the same style
// still keep separate runs.
TEST(AtomBuilderWalkTest, EachTextNodeLeavesAStyleRun) {
  Sheet sheet;
  Paragraph paragraph;
  paragraph.addText(u"ab ");
  paragraph.addText(u"cd");
  Build build(paragraph, sheet);
  build.build();
  ASSERT_EQ(build.info.style_runs.size(), 2u);
  EXPECT_EQ(build.info.style_runs[0].start, 0u);
  EXPECT_EQ(build.info.style_runs[0].length, 3u);
  EXPECT_EQ(build.info.style_runs[1].start, 3u);
  EXPECT_EQ(build.info.style_runs[1].length, 2u);
  // The pointers are compared, not the font's properties: with no matching class, the run must
  // share the very font object of the sheet's last resort style.
  EXPECT_EQ(build.info.style_runs[1].style.font.get(), sheet.last_resort->font.get());
}

TEST(AtomBuilderWalkTest, AUrlBecomesARunOfItsOwnSetCharacterByCharacter) {
  Sheet sheet;
  veltrix::model::Style& url = sheet.add("$url");
  url.foreground_color = std::make_unique<uint32_t>(0xFF0000FF);
  Paragraph paragraph;
  paragraph.addText(u"see www.example.com now");
  Build build(paragraph, sheet);
  Lines atoms = build.build();

  const auto& runs = build.info.style_runs;
  ASSERT_EQ(runs.size(), 3u);
  EXPECT_EQ(runs[0].start, 0u);
  EXPECT_EQ(runs[0].length, 4u);
  EXPECT_EQ(runs[1].start, 4u);
  EXPECT_EQ(runs[1].length, 15u);
  EXPECT_EQ(runs[1].style.url_link, (veltrix::model::CharacterRange{4, 15}));
  // This compares addresses: the run's colour points into the sheet's "$url" style and is not a
  // copy, so the style must outlive the run.
  EXPECT_EQ(runs[1].style.foreground_color, url.foreground_color.get());
  EXPECT_TRUE(runs[0].style.url_link.is_absent());
  EXPECT_EQ(runs[2].start, 19u);
  EXPECT_EQ(runs[2].length, 4u);

  // "see", the space, then one box per character of the address with breaks
  // between them, then the space and "now" segmented as usual.
  Lines expected = ragged() + Lines{"B 0+3 w30"} + ragged() + space() + ragged();
  for (uint32_t i = 4; i < 19; ++i) {
    // The break opportunity before the first character is already the last part of the starting
    // list, so it is added only from the second character on.
    if (i > 4) expected = expected + ragged();
    char box[32];
    // The string stops at "w" because widths differ along the address: a full stop is 5 wide, a
    // letter 10. For the same reason the loop below compares only as many characters as the
    // expected string has.
    std::snprintf(box, sizeof box, "B %u+1 w", i);
    expected.push_back(box);
  }
  // What follows the address is 3 atoms of ragged break, 3 of space, 3 of ragged break, 1 box for
  // "now" and 2 for the paragraph's end. The assertion must stop the test on a mismatch, since the
  // lines below index into the list.
  ASSERT_EQ(atoms.size(), expected.size() + 3 + 3 + 3 + 1 + 2);
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_EQ(atoms[i].substr(0, expected[i].size()), expected[i]) << i;
  }
  EXPECT_EQ(atoms[expected.size() + 3], "G w0 +4 +0");  // the space after the address
}

TEST(AtomBuilderWalkTest, LinksAtTheEndOfARunAndAddresses) {
  Sheet sheet;
  {
    Paragraph paragraph;
    paragraph.addText(u"see www.example.com");
    Build build(paragraph, sheet);
    build.build();
    ASSERT_EQ(build.info.style_runs.size(), 2u);
    EXPECT_EQ(build.info.style_runs[1].length, 15u);
  }
  {
    Paragraph paragraph;
    paragraph.addText(u"to a@b.com");
    Build build(paragraph, sheet);
    build.build();
    ASSERT_EQ(build.info.style_runs.size(), 2u);
    EXPECT_EQ(build.info.style_runs[1].style.email_link, (veltrix::model::CharacterRange{3, 7}));
  }
  {
    Flags noEmail;
    noEmail.email = false;
    Paragraph paragraph;
    paragraph.addText(u"to a@b.com");
    Build build(paragraph, sheet, noEmail);
    build.build();
    EXPECT_EQ(build.info.style_runs.size(), 1u);
  }
}

TEST(AtomBuilderWalkTest, CodeIsNotSearchedForLinks) {
  Sheet sheet;
  sheet.add("-qor-code");
  Paragraph paragraph;
  paragraph.addText(u"www.example.com", names({"-qor-code"}));
  Build build(paragraph, sheet);
  build.build();
  EXPECT_EQ(build.info.style_runs.size(), 1u);
}

// An object box has no characters, and its start is the node's position in the list counted from
// 1, so "B 1+0" refers to nodes[0]. The image adds no style run.
TEST(AtomBuilderWalkTest, AnInlineImageIsOneObjectBoxBetweenSpaces) {
  Sheet sheet;
  Paragraph paragraph;
  veltrix::model::EntityImageNode& image = paragraph.addImage(120);
  Build build(paragraph, sheet);
  EXPECT_EQ(build.build(), (Lines{"P 1000"} + kZeroSpace + kSpacing + Lines{"B 1+0 w120"} + kSpacing + kZeroSpace +
                            paragraphEnd()));
  ASSERT_EQ(build.info.nodes.size(), 1u);
  ASSERT_EQ(build.info.owned_nodes.size(), 1u);
  // The builder's result keeps each object twice: owned_nodes holds its lifetime and nodes a plain
  // pointer to it, so nodes is valid only as long as owned_nodes is.
  EXPECT_EQ(build.info.nodes[0], build.info.owned_nodes[0].get());
  auto* object = static_cast<veltrix::atoms::ImageObjectNode*>(build.info.nodes[0]);
  EXPECT_EQ(object->kind_byte, veltrix::atoms::ImageObjectNode::kKindByte);
  EXPECT_EQ(object->source.get(), &image);
  EXPECT_EQ(object->owner, nullptr);
  EXPECT_EQ(build.builder.previous_class, 0u);
  EXPECT_TRUE(build.info.style_runs.empty());
}

// An object removes the glue directly before it. The space after "ab" therefore ends at its "P 0"
// with the image's penalty of 1000 next, and the zero space after the first image loses its last
// glue to the second one in the same way. Padding boxes stand outside the image's spacing but
// inside its zero spaces.
TEST(AtomBuilderWalkTest, ImagesAfterTextAndWithPadding) {
  Sheet sheet = paddedSheet();
  Paragraph paragraph;
  paragraph.addText(u"ab ");
  paragraph.addImage(120, names({"pad"}));
  paragraph.addImage(40000);  // held at the widest width a box can have
  Lines atoms = Build(paragraph, sheet).build();
  Lines expected = ragged() + Lines{"B 0+2 w20"} + ragged() + Lines{"G w0 +4 +0", "P 0", "P 1000"} + kZeroSpace +
                   Lines{"B 0+0 w10"} + kSpacing + Lines{"B 1+0 w120"} + kSpacing + Lines{"B 0+0 w10"} +
                   Lines{"G w0 +0 +0", "P 0", "P 1000"} + kZeroSpace + kSpacing + Lines{"B 2+0 w32767"} + kSpacing +
                   kZeroSpace + paragraphEnd();
  EXPECT_EQ(atoms, expected);
}

// In justified text a space is a single glue, so removing the glue before the image removes the
// whole space: nothing of width 4 is left between "ab" and the penalty. The image's own spacing is
// then one glue of 5 that can stretch and shrink, instead of a triple.
TEST(AtomBuilderWalkTest, AJustifiedImageTakesTheSpacesBeforeIt) {
  Sheet sheet;
  Paragraph paragraph;
  paragraph.addText(u"ab ");
  paragraph.addImage(120);
  Flags justified;
  justified.alignment = veltrix::model::kTextAlignmentJustified;
  EXPECT_EQ(Build(paragraph, sheet, justified).build(),
            (Lines{"G w0 +1 +1", "B 0+2 w20", "P 1000", "G w0 +0 +0", "G w5 +1 +1", "B 1+0 w120", "G w5 +1 +1",
                   "G w0 +0 +0"} +
             paragraphEnd()));
}

// The text a formula's object nodes show, in reading order.
std::u32string shownText(const veltrix::atoms::ParagraphLineBreakInfo& info) {
  std::u32string shown;
  for (const auto* node : info.nodes) {
    auto* object = static_cast<const veltrix::atoms::FormulaPieceNode*>(node);
    auto* run = dynamic_cast<const veltrix::layout::TextualRunNode*>(object->piece.get());
    if (!run) return U"<not text>";
    if (!shown.empty()) shown += U'|';
    shown.append(run->code_points.data(), run->code_points.data() + run->code_points.size());
  }
  return shown;
}

// A formula that cannot be laid out shows its source, delimiters included, in
// its frame, one piece per word (cut before commands); the warning stays.
TEST(AtomBuilderWalkTest, AFormulaThatCannotBeLaidOutShowsItsSource) {
  // The cases cover two ways to fail, each with its own warning: a source that does not parse, and
  // one that parses but holds a part with no layout. In "\text{if } x" the cuts fall at the two
  // spaces, which are dropped, giving three pieces. The closing delimiter stays with the last
  // piece although it starts with a backslash.
  struct Case {
    const char16_t* source;
    uint8_t kind;
    const char32_t* shown;
    const char* warning;
  } cases[] = {
      {u"\\frac12", veltrix::model::kLaTeXKindByte, U"\\(\\frac12\\)",
       "atom_builder: Failed to parse non-inline LaTeX source \"\\frac12\"."},
      {u"\\text{if } x", veltrix::model::kLaTeXKindByte, U"\\(\\text{if|}|x\\)",
       "atom_builder: Failed to parse non-inline LaTeX source \"\\text{if } x\"."},
      {u"\\begin{pmatrix}a\\end{pmatrix}", veltrix::model::kLaTeXKindByte, U"\\(\\begin{pmatrix}a|\\end{pmatrix}\\)",
       "atom_builder: LaTeX source \"\\begin{pmatrix}a\\end{pmatrix}\" holds a part that cannot be laid out."},
      {u"\\frac{a}{", uint8_t(0x14), U"\\[\\frac{a}{\\]",
       "atom_builder: LaTeX source \"\\frac{a}{\" holds a part that cannot be laid out."},
  };
  for (const Case& c : cases) {
    LogCapture log;
    Sheet sheet = paddedSheet();
    Paragraph paragraph;
    paragraph.addText(u"ab");
    veltrix::model::EntityLaTeXNode& formula = paragraph.addFormula(c.source, c.kind);
    formula.class_names = names({"pad"});
    Build build(paragraph, sheet);
    const Lines atoms = build.build();
    EXPECT_EQ(log.count(c.warning), 1u) << c.warning;
    EXPECT_TRUE(shownText(build.info) == c.shown) << c.warning;
    EXPECT_EQ(build.builder.previous_class, 2u);
    const bool block = c.kind != veltrix::model::kLaTeXKindByte;
    // An inline formula keeps its padding; a displayed one stands on a line of its own.
    EXPECT_EQ(std::count(atoms.begin(), atoms.end(), "B 0+0 w10"), block ? 0 : 2) << c.warning;
    // One penalty of -1000 is there even with an inline formula. A displayed formula adds a
    // second, the forced break that parts it from "ab".
    EXPECT_EQ(std::count(atoms.begin(), atoms.end(), "P -1000"), block ? 2 : 1) << c.warning;
  }
}

// A huge source that cannot be laid out: a piece per command, built in one pass.
TEST(AtomBuilderWalkTest, AHugeSourceThatCannotBeLaidOutBecomesOnePiecePerCommand) {
  LogCapture log;
  Sheet sheet;
  Paragraph paragraph;
  std::u16string source = u"\\text{";
  for (int i = 0; i < 50000; ++i) source += u"\\alpha";
  paragraph.addFormula(source);
  Build build(paragraph, sheet);
  build.build();
  EXPECT_EQ(build.info.nodes.size(), 50001u);  // "\(\text{" opens, "\alpha\)" closes
  // Only the start of the warning is matched, because the message goes on with the source, here
  // 300,006 characters long.
  EXPECT_EQ(log.count_prefix("atom_builder: Failed to parse non-inline LaTeX source"), 1u);
}

// A formula is laid out with the math fonts of its text's size; each of its
// top-level atoms becomes an object box as wide as the atom, between its math
// spacings. A displayed formula (display 1) gets the same boxes without its
// own padding.
TEST(AtomBuilderWalkTest, FormulasBecomeBoxesOfTheirLaidOutPieces) {
  // Both kinds go through the same checks, so the only difference allowed is in the padding: two
  // boxes of 10 for the inline formula and none for the displayed one.
  for (uint8_t kind : {veltrix::model::kLaTeXKindByte, uint8_t(0x14)}) {
    const bool block = kind != veltrix::model::kLaTeXKindByte;
    Sheet sheet = paddedSheet();
    Paragraph paragraph;
    veltrix::model::EntityLaTeXNode& formula = paragraph.addFormula(u"a+\\frac{1}{2}", kind);
    formula.class_names = names({"pad"});
    Build build(paragraph, sheet);
    const Lines atoms = build.build();
    EXPECT_EQ(std::count(atoms.begin(), atoms.end(), "B 0+0 w10"), block ? 0 : 2) << block;
    ASSERT_EQ(build.info.nodes.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      auto* object = static_cast<veltrix::atoms::FormulaPieceNode*>(build.info.nodes[i]);
      ASSERT_TRUE(object->piece);
      // A piece must have no parent once it is handed over, since the object node now holds it on
      // its own, apart from the formula it was laid out in.
      EXPECT_EQ(object->piece->parent(), nullptr);  // out of its formula
      // Widths are rounded up, so a box is never narrower than the piece drawn in it. The number
      // after "B" is again the node's index plus one.
      const std::string box = "B " + std::to_string(i + 1) + "+0 w" + std::to_string(uint64_t(std::ceil(object->piece->frame.w)));
      EXPECT_EQ(std::count(atoms.begin(), atoms.end(), box), 1) << box;
    }
    // The plus sign asks for a quarter em on each side, the fraction an eighth.
    auto* plus = static_cast<veltrix::atoms::FormulaPieceNode*>(build.info.nodes[1]);
    auto* fraction = static_cast<veltrix::atoms::FormulaPieceNode*>(build.info.nodes[2]);
    EXPECT_GT(plus->piece->margin.left, 0);
    EXPECT_DOUBLE_EQ(fraction->piece->margin.left, plus->piece->margin.left / 2);
    EXPECT_EQ(build.builder.previous_class, 2u);
  }
}

// A laid-out top-level element of a formula, with the sizes a test gives it.
veltrix::utility::IntrusivePtr<veltrix::layout::TextualLikeNode> piece(double width, double leading, double trailing) {
  auto node = veltrix::utility::make_intrusive<veltrix::layout::TextualLikeNode>(veltrix::layout::Frame{0, 0, width, 0});
  node->margin.left = leading;
  node->margin.right = trailing;
  return node;
}

std::vector<veltrix::utility::IntrusivePtr<veltrix::layout::TextualLikeNode>> threePieces() {
  // The widths become boxes of 10, 12 and 8. Both inner gaps come to 7, as 3+4 and 4+3, while the
  // outer margins are 0.
  return {piece(9.5, 0, 2.2), piece(12, 4, 4), piece(7.1, 2.2, 0)};
}

TEST(AtomBuilderWalkTest, FormulaPiecesAreObjectBoxesBetweenTheirSpacings) {
  Sheet sheet;
  Paragraph paragraph;
  veltrix::model::EntityLaTeXNode& formula = paragraph.addFormula(u"x+y");
  Build build(paragraph, sheet);
  // append_formula_pieces is called directly here, without the walk that build() runs, so the font
  // must be set by hand first. This is also why the expected atoms have no paragraph end.
  build.useFont(sheet.last_resort->font);
  veltrix::model::ResolvedStyle style;
  style.font = sheet.last_resort->font;
  build.builder.append_formula_pieces(formula, style, threePieces());

  // Between two pieces their spacings (2.2 and 4, rounded up to 3 and 4) are
  // one glue behind the formula's own penalty, which only a line too narrow
  // for the whole formula may take, with a ragged end there.
  const Lines joint = {"P 1000", "G w0 +5 +0", "P 1001", "G w7 -5 +0"};
  EXPECT_EQ(build.atoms(), (kZeroSpace + Lines{"B 1+0 w10"} + joint + Lines{"B 2+0 w12"} + joint +
                            Lines{"B 3+0 w8"} + kZeroSpace + kSpacing));
  ASSERT_EQ(build.info.nodes.size(), 3u);
  // The flags mark the two ends of the formula, so a piece in the middle has none.
  const uint8_t expectedFlags[] = {veltrix::atoms::FormulaPieceNode::kFirstPiece, 0,
                                   veltrix::atoms::FormulaPieceNode::kLastPiece};
  for (size_t i = 0; i < 3; ++i) {
    auto* piece = static_cast<veltrix::atoms::FormulaPieceNode*>(build.info.nodes[i]);
    EXPECT_EQ(piece->kind_byte, veltrix::atoms::FormulaPieceNode::kKindByte);
    EXPECT_EQ(piece->piece_flags, expectedFlags[i]) << i;
    EXPECT_EQ(piece->source.get(), &formula);
    EXPECT_EQ(piece->style.font.get(), sheet.last_resort->font.get());
  }
}

TEST(AtomBuilderWalkTest, AFormulaAfterOtherAtomsGetsALeadingSpace) {
  Sheet sheet;
  Paragraph paragraph;
  veltrix::model::EntityLaTeXNode& formula = paragraph.addFormula(u"x");
  veltrix::model::ResolvedStyle style;
  // A leading spacing is added only after a box that holds characters. An empty paragraph, or one
  // that so far has just a box without characters such as "B 0+0 w24", gets none. The trailing
  // spacing is there in each case.
  for (const Lines& before : {Lines{}, Lines{"B 0+0 w24"}, Lines{"B 0+2 w20"}}) {
    Build build(paragraph, sheet);
    build.useFont(sheet.last_resort->font);
    for (const std::string& atom : before) {
      build.info.atoms.push_back(atom == "B 0+0 w24" ? veltrix::atoms::Atom::box(0, 0, 24)
                                                     : veltrix::atoms::Atom::box(0, 2, 20));
    }
    build.builder.append_formula_pieces(formula, style, {piece(6, 0, 0)});
    Lines leading = before.empty() || before[0] == "B 0+0 w24" ? Lines{} : kSpacing;
    EXPECT_EQ(build.atoms(), before + leading + kZeroSpace + Lines{"B 1+0 w6"} + kZeroSpace + kSpacing);
    auto* piece = static_cast<veltrix::atoms::FormulaPieceNode*>(build.info.nodes[0]);
    // A formula of one piece is both first and last, so both bits are set together.
    EXPECT_EQ(piece->piece_flags, veltrix::atoms::FormulaPieceNode::kFirstPiece |
                                      veltrix::atoms::FormulaPieceNode::kLastPiece);
  }
}

// The spacing the builder puts after a formula is no space of the text: a
// full stop follows the formula closely, while a space typed before a closing
// mark stays.
TEST(AtomBuilderWalkTest, AFullStopFollowsAFormulaClosely) {
  for (auto alignment : {veltrix::model::kTextAlignmentLeft, veltrix::model::kTextAlignmentJustified}) {
    Sheet sheet;
    Paragraph paragraph;
    paragraph.addText(u"ab ");
    paragraph.addFormula(u"x");
    paragraph.addText(u". cd )");
    Flags flags;
    flags.alignment = alignment;
    Build build(paragraph, sheet, flags);
    const Lines atoms = build.build();
    auto formula =
        std::find_if(atoms.begin(), atoms.end(), [](const std::string& atom) { return atom.starts_with("B 1+0 "); });
    ASSERT_NE(formula, atoms.end()) << alignment;
    auto stop = std::find(formula, atoms.end(), "B 4+1 w5");
    // Between the formula and the full stop just the penalty of 1000 may remain; the zero space
    // and the spacing put after the formula have to be gone.
    EXPECT_EQ(Lines(formula + 1, stop), Lines{"P 1000"}) << alignment;
    auto bracket = std::find(stop, atoms.end(), "B 9+1 w5");
    const std::string space = alignment == veltrix::model::kTextAlignmentJustified ? "G w4 +1 +1" : "G w4 +0 +0";
    // The typed space keeps its width of 4 but follows a penalty of 1000 and is a single glue even
    // in left-aligned text, so it offers no break that would put the bracket at the start of a
    // line.
    EXPECT_EQ(Lines(bracket - 2, bracket), (Lines{"P 1000", space})) << alignment;
  }
}

using AtomBuilderWalkDeathTest = ::testing::Test;

TEST(AtomBuilderWalkDeathTest, MalformedTreesStopTheProcess) {
  // In this style the test program is started again for each death check and runs this test from
  // the top up to that check, so the set-up before it must give the same result every time.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  Sheet sheet;
  {
    Paragraph paragraph;
    // The node is pushed into the root's children by hand to form a tree that the walk refuses.
    paragraph.root->children.push_back(veltrix::model::make_node<veltrix::model::EntityConcatenationNode>());
    EXPECT_DEATH(Build(paragraph, sheet).build(), "atom_builder: Nested concatenation was found.");
  }
  {
    Paragraph paragraph;
    paragraph.addText(u"ab", {}, 0x22);
    // The expected text is a regular expression, so the braces of the message are escaped to be
    // matched literally.
    EXPECT_DEATH(Build(paragraph, sheet).build(), "atom_builder: Non-\\{block,inline\\} text was found.");
  }
  {
    Paragraph paragraph;
    paragraph.addImage(10, {}, 0x13);
    EXPECT_DEATH(Build(paragraph, sheet).build(), "atom_builder: Non-inline-block image was found.");
  }
  {
    // A sheet made with a null font has nothing to fall back on, so the text ends up with no font
    // at all and the builder stops instead of measuring without one.
    Sheet fontless(nullptr);
    Paragraph paragraph;
    paragraph.addText(u"ab");
    EXPECT_DEATH(Build(paragraph, fontless).build(), "atom_builder: Font is missing.");
  }
}

}  // namespace
