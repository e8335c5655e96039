#include "engine/typesetter/OptimumFit.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/atoms/Atom.h"
#include "engine/atoms/ImageObjectNode.h"
#include "engine/model/Entity.h"
#include "tests/engine/model/LogCapture.h"
#include "tests/engine/typesetter/TypesetterTestSupport.h"

namespace {

using namespace veltrix;
using namespace veltrix::typesetter;
using atoms::Atom;
using atoms::BrokenLine;
using atoms::ParagraphLineBreakInfo;

const char* const kFirstPassFailed = "OptimumFitAlgorithmPass: 1st pass failed, run 2nd pass...";
const char* const kSecondPassFailed = "OptimumFitAlgorithmPass: 2nd pass still failed...";

// Words as boxes between interword glue of width 10, stretch 10, shrink 5,
// closed like every paragraph: fill glue and a forced break.
void set_words(ParagraphLineBreakInfo& info, const std::vector<int>& words) {
  for (size_t i = 0; i < words.size(); ++i) {
    if (i > 0) info.atoms.push_back(Atom::glue(10, 10, 5));
    info.atoms.push_back(Atom::box(i, 1, words[i]));
  }
  info.atoms.push_back(Atom::glue(0, atoms::kFillStretch, 0));
  info.atoms.push_back(Atom::penalty(atoms::kForcedBreakPenalty, false));
}

// Lines as "first+count" for comparison.
std::vector<std::string> describe(const ParagraphLineBreakInfo& info) {
  std::vector<std::string> lines;
  for (const BrokenLine& line : info.lines) lines.push_back(std::to_string(line.first) + "+" + std::to_string(line.count));
  return lines;
}

LineBreakSettings settings_with_passes(uint8_t passes) {
  LineBreakSettings settings;
  settings.number_of_passes = passes;
  return settings;
}

TEST(OptimumFitTest, FitnessClassesFollowTheRatio) {
  const std::pair<float, int> cases[] = {{-1.0f, 0}, {-0.51f, 0}, {-0.5f, 1}, {0.0f, 1}, {0.5f, 1},
                                         {0.51f, 2}, {1.0f, 2},   {1.01f, 3}, {9.0f, 3}};
  for (const auto& [ratio, expected] : cases) EXPECT_EQ(fitness_class(ratio), expected) << ratio;
}

// Words 20 20 20 20 30 20 40 20 on a measure of 100. A first fit takes four
// words (ratio -2/3), then 30 20 40 (-1) and 20: 16,803.8 + 40,000 + 10,000.
// The optimum takes three: 20 20 20 is 80 wide with 20 of stretch (ratio 1,
// badness 200, 40,000, plus 3,000 for jumping from class 0 to loose), then
// 20 30 20 at 90 (ratio 0.5, badness 112.5, 12,656.25), then 40 20 with the
// fill glue (ratio 30/32,777: badness 100 to float precision, 10,000).
TEST(OptimumFitTest, AThreeLineParagraphTakesTheLeastDemerits) {
  ParagraphLineBreakInfo info;
  set_words(info, {20, 20, 20, 20, 30, 20, 40, 20});
  OptimumFitAlgorithmPass pass;
  ASSERT_TRUE(pass.run_pass(100, info, 1.26f));
  EXPECT_FLOAT_EQ(pass.total_demerits(), 43000.0f + 12656.25f + 10000.0f);
  // Atoms: words at even indexes, glue between; breaks at the glue after the
  // third and sixth words, which the lines leave out, and the final penalty, which stays.
  EXPECT_EQ(describe(info), (std::vector<std::string>{"0+5", "6+5", "12+5"}));
  ASSERT_EQ(info.lines.size(), 3u);
  EXPECT_FLOAT_EQ(info.lines[0].ratio, 1.0f);
  EXPECT_FLOAT_EQ(info.lines[1].ratio, 0.5f);
  EXPECT_FLOAT_EQ(info.lines[2].ratio, 30.0f / 32777.0f);
  EXPECT_TRUE(info.atoms[info.lines[2].first + info.lines[2].count - 1].is_penalty());
}

// 20 _ 20 then a forced break on a measure of 100: the line is 50 wide with 10
// of stretch, ratio 5. Too loose for 1.26, within 10.
TEST(OptimumFitTest, AForcedBreakTooLooseForTheFirstPassTakesTheSecond) {
  struct Case {
    const char* what;
    uint8_t passes;
    uint64_t width;
    bool chosen;
    size_t first_failed, second_failed;
  } cases[] = {
      {"two passes, the second succeeds", 2, 100, true, 1, 0},
      {"one pass runs with the second tolerance only", 1, 100, true, 0, 0},
      {"on a measure of 200 the line needs a ratio of 15", 2, 200, false, 1, 1},
  };
  for (const Case& c : cases) {
    ParagraphLineBreakInfo info;
    info.atoms.push_back(Atom::box(0, 1, 20));
    info.atoms.push_back(Atom::glue(10, 10, 5));
    info.atoms.push_back(Atom::box(1, 1, 20));
    info.atoms.push_back(Atom::penalty(atoms::kForcedBreakPenalty, false));
    set_words(info, {30});
    LogCapture log;
    EXPECT_EQ(OptimumFitAlgorithmPass::run_passes(settings_with_passes(c.passes), c.width, info), c.chosen) << c.what;
    EXPECT_EQ(log.count(kFirstPassFailed), c.first_failed) << c.what;
    EXPECT_EQ(log.count(kSecondPassFailed), c.second_failed) << c.what;
    if (!c.chosen) {
      EXPECT_TRUE(info.lines.empty()) << c.what;
      continue;
    }
    // A forced break ends its line and, not being discardable, also opens the next one.
    EXPECT_EQ(describe(info), (std::vector<std::string>{"0+4", "3+4"})) << c.what;
    EXPECT_FLOAT_EQ(info.lines[0].ratio, 5.0f) << c.what;
  }
}

// On a measure of 95 the first line may be 40 _ 40 (90 wide, ratio +0.5) or
// 40 _ 40 _ 5 (105 wide with 20 of shrink, ratio -0.5): both decent, both
// 12,656.25, and the last lines (5 _ 20 or 20 with the fill) both come to
// 10,000 in float. The earlier node wins the tie.
TEST(OptimumFitTest, ATieGoesToTheEarliestNode) {
  ParagraphLineBreakInfo info;
  set_words(info, {40, 40, 5, 20});
  OptimumFitAlgorithmPass pass;
  ASSERT_TRUE(pass.run_pass(95, info, 1.26f));
  EXPECT_FLOAT_EQ(pass.total_demerits(), 22656.25f);
  EXPECT_EQ(describe(info), (std::vector<std::string>{"0+3", "4+5"}));
  EXPECT_FLOAT_EQ(info.lines[0].ratio, 0.5f);
}

TEST(OptimumFitTest, PenaltiesBreakBelowAThousandAndHyphensStayInTheirLine) {
  // 20 _ 20 and a flagged hyphenation point of width 10, then 60 _ 30. On a
  // measure of 60 only the hyphen can end the first line: 20 + 10 + 20 + 10.
  auto make = [](int16_t value) {
    ParagraphLineBreakInfo info;
    info.atoms.push_back(Atom::box(0, 1, 20));
    info.atoms.push_back(Atom::glue(10, 10, 5));
    info.atoms.push_back(Atom::box(1, 1, 20));
    info.atoms.push_back(Atom::penalty(value, true, 10));
    set_words(info, {60, 30});
    return info;
  };
  {
    ParagraphLineBreakInfo info = make(999);
    OptimumFitAlgorithmPass pass;
    ASSERT_TRUE(pass.run_pass(60, info, 10));
    EXPECT_EQ(describe(info), (std::vector<std::string>{"0+4", "4+1", "6+3"}));
    EXPECT_TRUE(info.atoms[3].is_penalty());
    // Two exact lines (10,000 each, the first with 999 squared) and the last.
    EXPECT_FLOAT_EQ(pass.total_demerits(), 10000.0f + 999.0f * 999.0f + 10000.0f + 10000.0f);
  }
  {
    // A penalty of 1000 is no breakpoint: 20 _ 20 60 cannot shrink to 60, and the pass fails.
    ParagraphLineBreakInfo info = make(1000);
    OptimumFitAlgorithmPass pass;
    EXPECT_FALSE(pass.run_pass(60, info, 10));
    EXPECT_TRUE(info.lines.empty());
  }
}

TEST(OptimumFitTest, APassRefusesAnEmptyParagraphAZeroMeasureAndExistingLines) {
  ParagraphLineBreakInfo empty;
  OptimumFitAlgorithmPass pass;
  EXPECT_FALSE(pass.run_pass(100, empty, 10));
  ParagraphLineBreakInfo info;
  set_words(info, {20});
  EXPECT_FALSE(pass.run_pass(0, info, 10));
  ASSERT_TRUE(pass.run_pass(100, info, 10));
  EXPECT_FALSE(pass.run_pass(100, info, 10));
  EXPECT_EQ(info.lines.size(), 1u);
  // Glue as the very first atom is no breakpoint: the only line starts at the box.
  ParagraphLineBreakInfo leading;
  leading.atoms.push_back(Atom::glue(10, 10, 5));
  set_words(leading, {20});
  ASSERT_TRUE(pass.run_pass(100, leading, 10));
  EXPECT_EQ(describe(leading), (std::vector<std::string>{"1+3"}));
}

TEST(OptimumFitTest, LineBreakModesHaveNames) {
  EXPECT_STREQ(line_break_mode_name(0), "WordWrapping");
  EXPECT_STREQ(line_break_mode_name(2), "Clipping");
  EXPECT_STREQ(line_break_mode_name(5), "TruncatingMiddle");
  EXPECT_DEATH(line_break_mode_name(6), "");
}

// ---------------------------------------------------------------------------
// Readjustment

// 「ab」 as four one-unit boxes of 20 with glue (10, 10, 5) between the
// letters, the brackets doubled like the atom builder leaves wide punctuation.
struct Brackets {
  std::u16string text = u"\u300Cab\u300D";
  ParagraphLineBreakInfo info;

  Brackets() {
    info.atoms.push_back(Atom::box(0, 1, 20));
    info.atoms.push_back(Atom::box(1, 1, 20));
    info.atoms.push_back(Atom::glue(10, 10, 5));
    info.atoms.push_back(Atom::box(2, 1, 20));
    info.atoms.push_back(Atom::box(3, 1, 20));
  }
  void readjust(uint32_t alignment, int64_t width) {
    readjust_line_breaks(info, alignment, width, reinterpret_cast<const uint16_t*>(text.data()), text.size());
  }
};

TEST(OptimumFitTest, ReadjustmentHalvesBracketsAtLineEdges) {
  struct Case {
    const char* what;
    std::vector<BrokenLine> lines;
    uint32_t alignment;
    int16_t first_width, last_width;
    uint32_t first_adjust, last_adjust;
    float ratio;  // of line 0
  } cases[] = {
      // The opening bracket starts the line: halved, half and leading bits; 90 natural -> 80, ratio (100-80)/10.
      {"opening bracket first", {{0, 5, 0}, {5, 0, 0}}, model::kTextAlignmentJustified, 10, 20, 5, 0, 2.0f},
      // Only the closing bracket is at an edge (the line starts at "a"): halved, half bit only; 70 -> 60.
      {"closing bracket last", {{1, 4, 0}, {5, 0, 0}}, model::kTextAlignmentJustified, 20, 10, 0, 1, 4.0f},
      // On the paragraph's last line the closing bracket keeps its width.
      {"closing bracket on the last line", {{1, 4, 0.25f}}, model::kTextAlignmentJustified, 20, 20, 0, 0, 0.25f},
      {"left alignment", {{0, 5, 0.25f}, {5, 0, 0}}, model::kTextAlignmentLeft, 20, 20, 0, 0, 0.25f},
      {"centred", {{0, 5, 0.25f}, {5, 0, 0}}, model::kTextAlignmentCenter, 20, 20, 0, 0, 0.25f},
  };
  for (const Case& c : cases) {
    Brackets b;
    for (const BrokenLine& line : c.lines) b.info.lines.push_back(line);
    b.readjust(c.alignment, 100);
    EXPECT_EQ(b.info.atoms[0].width, c.first_width) << c.what;
    EXPECT_EQ(b.info.atoms[4].width, c.last_width) << c.what;
    EXPECT_EQ(b.info.atoms[0].adjust(), c.first_adjust) << c.what;
    EXPECT_EQ(b.info.atoms[4].adjust(), c.last_adjust) << c.what;
    EXPECT_FLOAT_EQ(b.info.lines[0].ratio, c.ratio) << c.what;
  }
}

TEST(OptimumFitTest, ReadjustmentChangesOneBoxPerLineAndUndoesADoubling) {
  Brackets b;
  b.info.atoms[0].set_adjust(atoms::kAdjustDoubleWidth);
  b.info.atoms[0].width = 40;
  b.info.lines.push_back({0, 5, 0});
  b.info.lines.push_back({5, 0, 0});
  b.readjust(model::kTextAlignmentJustified, 100);
  // Halving a doubled bracket brings it back to 20 with no bits; the closing
  // bracket at the other edge waits for another call.
  EXPECT_EQ(b.info.atoms[0].width, 20);
  EXPECT_EQ(b.info.atoms[0].adjust(), 0u);
  EXPECT_EQ(b.info.atoms[4].width, 20);
  EXPECT_EQ(b.info.atoms[4].adjust(), 0u);
  // A second call sees no new opening bit and halves the closing bracket.
  b.readjust(model::kTextAlignmentJustified, 100);
  EXPECT_EQ(b.info.atoms[0].width, 10);
  EXPECT_EQ(b.info.atoms[0].adjust(), 5u);
}

TEST(OptimumFitTest, ReadjustmentWithoutGlueToMoveKeepsTheRatioAtZero) {
  // Glue with no stretch and no shrink: the recomputed ratio would divide by zero.
  for (const int64_t width : {200, 50}) {
    Brackets b;
    b.info.atoms[2] = Atom::glue(10, 0, 0);
    b.info.lines.push_back({0, 5, 1});
    b.info.lines.push_back({5, 0, 0});
    b.readjust(model::kTextAlignmentJustified, width);
    EXPECT_EQ(b.info.atoms[0].width, 10) << width;
    EXPECT_EQ(b.info.lines[0].ratio, 0.0f) << width;
  }
}

TEST(OptimumFitTest, ReadjustmentIgnoresHalfWidthAndOutOfTextBoxes) {
  Brackets b;
  b.text = u"\uFF62ab\uFF63";  // halfwidth corner brackets
  b.info.lines.push_back({0, 5, 0.5f});
  b.info.lines.push_back({5, 0, 0});
  b.readjust(model::kTextAlignmentJustified, 100);
  EXPECT_EQ(b.info.atoms[0].width, 20);
  // A box pointing past the text is left alone rather than read out of bounds.
  b.text = u"\u300C";
  b.info.atoms[4] = Atom::box(70000, 1, 20);
  b.info.lines[0] = {1, 4, 0.5f};
  b.readjust(model::kTextAlignmentJustified, 100);
  EXPECT_EQ(b.info.atoms[4].width, 20);
  EXPECT_FLOAT_EQ(b.info.lines[0].ratio, 0.5f);
}

// ---------------------------------------------------------------------------
// Paragraphs of an entity

struct FitDocument {
  model::StyleRef last_resort = model::create_last_resort_style();
  std::unique_ptr<model::StyleTable> table = std::make_unique<model::StyleTable>();
  model::Entity* entity = model::Entity::create_mutable(model::kEntityOptionTextInMemory);

  // The atom-building face: fixed advances, with spaces and CJK.
  FitDocument() {
    static const auto font = typesetter_test::systemFont(atomTestFontDirectory() + "/QorAtoms-Regular.ttf", 20);
    last_resort->font = font;
  }
  ~FitDocument() { VTRelease(entity); }

  void paragraph(const std::u16string& text) {
    entity->begin_paragraph(nullptr, 0);
    entity->append_inline_text(nullptr, false, text.data(), text.size());
    entity->end_paragraph();
  }
  LineBreakContext context(uint64_t width) {
    entity->make_immutable();
    LineBreakContext context;
    context.settings.width = width;
    const model::Entity::Text text = entity->text();
    context.text = reinterpret_cast<const uint16_t*>(text.units);
    context.text_length = text.length;
    context.styles = &table;
    context.last_resort = last_resort;
    return context;
  }
};

TEST(OptimumFitTest, BreakLinesBreaksAParagraphOfTheEntity) {
  FitDocument document;
  document.last_resort->paragraph_style->text_alignment = model::kTextAlignmentJustified;
  document.paragraph(u"The quick brown fox jumps over the lazy dog and keeps on running far away.");
  LineBreakContext context = document.context(200);
  ParagraphLineBreakInfo info;
  ASSERT_TRUE(break_lines(context, 0, document.entity->paragraph(0), info));
  ASSERT_GE(info.lines.size(), 2u);
  // Every line but the last fills the measure within the tolerances; the
  // lines cover the atoms in order.
  uint64_t next = 0;
  for (size_t i = 0; i < info.lines.size(); ++i) {
    const BrokenLine& line = info.lines[i];
    EXPECT_GE(line.first, next);
    next = line.first + line.count;
    if (i + 1 < info.lines.size()) {
      EXPECT_GE(line.ratio, -1.0f) << i;
      EXPECT_LE(line.ratio, 10.0f) << i;
    }
  }
  EXPECT_EQ(next, info.atoms.size());
  EXPECT_NE(info.style.paragraph_style, nullptr);
}

// A caption's paragraphs are styled by the image's classes around them.
TEST(OptimumFitTest, EnclosingClassListsStyleTheParagraph) {
  FitDocument document;
  model::StyleRef caption = model::create_style();
  caption->paragraph_style = std::make_unique<model::ParagraphStyle>();
  caption->paragraph_style->text_alignment = model::kTextAlignmentRight;
  document.table->insert("caption", caption);
  document.paragraph(u"ab cd");
  LineBreakContext context = document.context(100);
  model::ClassNames names;
  names.push_back(model::ByteString("caption", 7));
  atoms::ClassStackBuffer enclosing;
  enclosing.push_back(model::ClassList(names.data(), names.size()));
  context.enclosing_class_lists = &enclosing;
  ParagraphLineBreakInfo info;
  ASSERT_TRUE(break_lines(context, 0, document.entity->paragraph(0), info));
  EXPECT_EQ(info.style.paragraph_style->text_alignment, model::kTextAlignmentRight);
  EXPECT_EQ(enclosing.size(), 1u);
}

TEST(OptimumFitTest, IndentsMarginsAndPaddingNarrowTheMeasure) {
  model::ParagraphStyle settings;
  settings.head_indent = 1.0f;   // 20 px at 20 px per em
  settings.tail_indent = 0.53f;  // 10.6 -> 31 with the head indent (30.6 rounds up)
  model::EdgeInsets padding{0, 0.25, 0, 0.5};  // 15 px
  model::ResolvedStyle style;
  style.paragraph_style = &settings;
  style.padding = &padding;
  style.font = typesetter_test::testFont();
  EXPECT_EQ(paragraph_line_width(300, style), 300u - 31u - 15u);
  EXPECT_EQ(paragraph_line_width(40, style), 0u);
  // An unset width stays out of reach of overflow.
  EXPECT_GT(paragraph_line_width(~uint64_t{0}, style), uint64_t{1} << 62);
}

TEST(OptimumFitTest, ABlockImageParagraphIsOneFullWidthBox) {
  FitDocument document;
  const double size[2] = {50, 40};
  const double multiple[2] = {1, 1};
  document.entity->begin_block_image(nullptr, nullptr, "picture", size, multiple, 0, 0);
  document.entity->end_block_image();
  LineBreakContext context = document.context(320);
  int owner = 0;
  context.owner = &owner;
  context.settings.first_pass_tolerance = 0;  // tolerances never reach it
  ParagraphLineBreakInfo info;
  ASSERT_TRUE(break_lines(context, 0, document.entity->paragraph(0), info));
  ASSERT_EQ(info.atoms.size(), 1u);
  EXPECT_EQ(info.atoms[0].first, 1u);
  EXPECT_EQ(info.atoms[0].width, 320);
  ASSERT_EQ(info.lines.size(), 1u);
  EXPECT_EQ(info.lines[0].count, 1u);
  ASSERT_EQ(info.nodes.size(), 1u);
  EXPECT_EQ(info.nodes[0]->kind_byte, atoms::ImageObjectNode::kKindByte);
  EXPECT_EQ(static_cast<atoms::ImageObjectNode*>(info.nodes[0])->owner, &owner);
}

TEST(OptimumFitTest, MissingParagraphSettingsAreFatal) {
  FitDocument document;
  document.last_resort->paragraph_style.reset();
  document.paragraph(u"text");
  LineBreakContext context = document.context(100);
  ParagraphLineBreakInfo info;
  EXPECT_DEATH(break_lines(context, 7, document.entity->paragraph(0), info), "");
}

// ---------------------------------------------------------------------------
// Extremes

// A ragged paragraph's glue cannot shrink: a start whose lines have grown too
// wide must still leave the active list, or a long paragraph takes quadratic time.
TEST(OptimumFitTest, ActiveNodesStayFewInAMillionAtomRaggedParagraph) {
  ParagraphLineBreakInfo info;
  const uint64_t words = 100000;
  for (uint64_t i = 0; i < words; ++i) {
    info.atoms.push_back(Atom::box(i, 1, 30 + int(i % 7) * 5));
    info.atoms.push_back(Atom::glue(0, 60, 0));
    info.atoms.push_back(Atom::penalty(0, false));
    info.atoms.push_back(Atom::glue(10, -60, 0));
  }
  info.atoms.push_back(Atom::glue(0, atoms::kFillStretch, 0));
  info.atoms.push_back(Atom::penalty(atoms::kForcedBreakPenalty, false));
  OptimumFitAlgorithmPass pass;
  ASSERT_TRUE(pass.run_pass(400, info, 10));
  EXPECT_LT(pass.peak_active_nodes(), 200u);
  EXPECT_GT(info.lines.size(), 10000u);
  EXPECT_EQ(info.lines.back().first + info.lines.back().count, info.atoms.size());
}

TEST(OptimumFitTest, MoreThanSixtyFiveThousandLinesKeepTheirOrder) {
  ParagraphLineBreakInfo info;
  set_words(info, std::vector<int>(70000, 100));
  OptimumFitAlgorithmPass pass;
  ASSERT_TRUE(pass.run_pass(100, info, 1.26f));
  ASSERT_EQ(info.lines.size(), 70000u);
  for (uint64_t i = 0; i + 1 < info.lines.size(); ++i) ASSERT_EQ(info.lines[i].first, 2 * i);
  EXPECT_LT(pass.peak_active_nodes(), 16u);
}

TEST(OptimumFitTest, AHundredThousandParagraphsBreakOneByOne) {
  FitDocument document;
  for (int p = 0; p < 100000; ++p) document.paragraph(p % 2 ? u"ab cd ef" : u"\u4E2D\u6587 gh");
  LineBreakContext context = document.context(40);
  uint64_t lines = 0;
  for (uint64_t p = 0; p < 100000; ++p) {
    ParagraphLineBreakInfo info;
    ASSERT_TRUE(break_lines(context, p, document.entity->paragraph(p), info)) << p;
    lines += info.lines.size();
  }
  EXPECT_GE(lines, 200000u);
}

TEST(OptimumFitTest, AMegabyteParagraphBreaksThroughTheAtomBuilder) {
  FitDocument document;
  document.last_resort->paragraph_style->text_alignment = model::kTextAlignmentJustified;
  std::u16string text;
  const std::u16string words[] = {u"lorem ", u"ipsum ", u"dolor ", u"sit ", u"amet, ", u"consectetur ", u"\u4E2D\u6587"};
  for (size_t i = 0; text.size() < (1u << 20) / 2; ++i) text += words[i % 7];
  document.paragraph(text);
  LineBreakContext context = document.context(600);
  ParagraphLineBreakInfo info;
  ASSERT_TRUE(break_lines(context, 0, document.entity->paragraph(0), info));
  EXPECT_GT(info.lines.size(), 1000u);
}

}  // namespace

namespace {

// A word of 80 on a measure of 50 fits no line of any pass. Rather than lose
// the paragraph, its line stands overfull at its natural width (no shrink)
// and the paragraph goes on; the failure is still logged.
TEST(OptimumFitTest, AWordWiderThanTheMeasureStandsOverfullInsteadOfLosingTheParagraph) {
  ParagraphLineBreakInfo info;
  info.atoms.push_back(Atom::box(0, 1, 30));
  info.atoms.push_back(Atom::glue(0, 60, 0));
  info.atoms.push_back(Atom::penalty(0, false));
  info.atoms.push_back(Atom::glue(10, -60, 0));
  info.atoms.push_back(Atom::box(1, 1, 80));
  info.atoms.push_back(Atom::glue(0, 60, 0));
  info.atoms.push_back(Atom::penalty(0, false));
  info.atoms.push_back(Atom::glue(10, -60, 0));
  info.atoms.push_back(Atom::box(2, 1, 20));
  info.atoms.push_back(Atom::glue(0, atoms::kFillStretch, 0));
  info.atoms.push_back(Atom::penalty(atoms::kForcedBreakPenalty, false));
  LogCapture log;
  ASSERT_TRUE(choose_lines(LineBreakSettings{}, model::kTextAlignmentLeft, 50, nullptr, 0, 4, info));
  EXPECT_EQ(log.count(kSecondPassFailed), 1u);
  EXPECT_EQ(log.count("break_lines: paragraph #4 set with lines that do not fit"), 1u);
  // 30, then the word of 80 alone at ratio 0, then 20: every box on a line.
  EXPECT_EQ(describe(info), (std::vector<std::string>{"0+3", "4+1", "8+3"}));
  EXPECT_EQ(info.lines[1].ratio, 0.0f);
  // A paragraph opening with a breakpoint gets no empty first line in
  // front of its overfull word (an empty line of stretch 60 would be feasible).
  ParagraphLineBreakInfo opening;
  opening.atoms.push_back(Atom::glue(0, 60, 0));
  opening.atoms.push_back(Atom::penalty(0, false));
  opening.atoms.push_back(Atom::glue(0, -60, 0));
  for (uint64_t i = 4; i < info.atoms.size(); ++i) opening.atoms.push_back(info.atoms[i]);
  ASSERT_TRUE(choose_lines(LineBreakSettings{}, model::kTextAlignmentLeft, 50, nullptr, 0, 4, opening));
  EXPECT_EQ(describe(opening), (std::vector<std::string>{"3+1", "7+3"}));
  // A zero measure still sets nothing.
  ParagraphLineBreakInfo none;
  set_words(none, {20});
  EXPECT_FALSE(choose_lines(LineBreakSettings{}, model::kTextAlignmentLeft, 0, nullptr, 0, 0, none));
}

TEST(OptimumFitTest, ChoosingLinesReadjustsOnlyWhenAsked) {
  for (const bool readjust : {false, true}) {
    Brackets b;
    b.info.atoms.push_back(Atom::glue(0, atoms::kFillStretch, 0));
    b.info.atoms.push_back(Atom::penalty(atoms::kForcedBreakPenalty, false));
    LineBreakSettings settings;
    settings.readjust_line_breaks = readjust;
    // A measure of 50 breaks after "a": the bracket opens the first line.
    ASSERT_TRUE(choose_lines(settings, model::kTextAlignmentJustified, 50,
                             reinterpret_cast<const uint16_t*>(b.text.data()), b.text.size(), 0, b.info));
    EXPECT_EQ(b.info.atoms[0].width, readjust ? 10 : 20) << readjust;
  }
}

}  // namespace
