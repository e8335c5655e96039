// Formulas in lines: an inline formula in an English paragraph, a displayed
// formula centred in a paragraph of its own and a formula wider than the
// line, broken between its pieces, drawn and compared with a committed picture.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/atoms/FormulaPieceNode.h"
#include "engine/atoms/ParagraphAtoms.h"
#include "engine/base/RenderTarget.h"
#include "engine/base/VTFont.h"
#include "engine/bitmap/PNG.h"
#include "engine/math/MathNodes.h"
#include "engine/model/Entity.h"
#include "engine/model/StyleTable.h"
#include "engine/typesetter/LineNodes.h"
#include "engine/typesetter/OptimumFit.h"
#include "tests/engine/model/LogCapture.h"
#include "tests/engine/typesetter/TypesetterTestSupport.h"
#include "tests/support/EngineGolden.h"
#include "tests/support/TempDir.h"

namespace {

using namespace veltrix;
using namespace veltrix::typesetter;
using utility::IntrusivePtr;

constexpr double kWidth = 300;
constexpr double kMargin = 10;
constexpr double kLeading = 8;

struct Run {
  bool latex;
  std::u16string text;
};

// Paragraphs of text and formula runs in DejaVu Sans at 16 pixels, each built
// into atoms as chapters are.
struct Chapter {
  explicit Chapter(const std::vector<std::vector<Run>>& paragraphs) {
    last_resort = model::create_last_resort_style();
    VTFont* font = VTFontCreateWithName("DejaVuSans", 16, 72, 1);
    EXPECT_TRUE(font);
    last_resort->font = font->font_ref();
    VTRelease(font);
    table = std::make_unique<model::StyleTable>();
    model::Entity* entity = model::Entity::create_mutable(model::kEntityOptionTextInMemory);
    for (const auto& runs : paragraphs) {
      entity->begin_paragraph(nullptr, 0);
      for (const Run& run : runs) {
        if (run.latex) {
          entity->append_inline_latex(nullptr, run.text.data(), run.text.size());
        } else {
          entity->append_inline_text(nullptr, false, run.text.data(), run.text.size());
        }
      }
      entity->end_paragraph();
    }
    entity->make_immutable();
    model::Entity::Text whole = entity->text();
    text.assign(whole.units, whole.length);
    infos.resize(paragraphs.size());
    for (size_t i = 0; i < paragraphs.size(); ++i) {
      atoms::ClassStackBuffer stack;
      model::EntityParagraph root = entity->paragraph(i);
      EXPECT_TRUE(root && atoms::build_paragraph_atoms(*root, units(), text.size(), &table, last_resort, stack,
                                                       infos[i]));
    }
    VTRelease(entity);
  }
  const uint16_t* units() const { return reinterpret_cast<const uint16_t*>(text.data()); }

  model::StyleRef last_resort;
  std::unique_ptr<model::StyleTable> table;
  std::u16string text;
  std::vector<atoms::ParagraphLineBreakInfo> infos;
};

// Lines that end only before a box that would not fit: enough for paragraphs
// of one line and for formulas, whose pieces are boxes.
void break_before_boxes(atoms::ParagraphLineBreakInfo& info, double width) {
  uint64_t first = 0;
  double natural = 0;
  bool has_box = false;
  for (uint64_t i = 0; i < info.atoms.size(); ++i) {
    const atoms::Atom& atom = info.atoms[i];
    if (atom.is_box()) {
      if (has_box && natural + atom.width > width) {
        info.lines.push_back({first, i - first, 0});
        first = i;
        natural = 0;
      }
      has_box = true;
    }
    if (atom.is_box() || atom.is_glue()) natural += atom.width;
  }
  info.lines.push_back({first, info.atoms.size() - first, 0});
}

// The formula runs of a line, left to right.
std::vector<const EntityNode_TextualLaTeXImplRun*> formula_runs(const EntityNode_TextualLine& line) {
  std::vector<const EntityNode_TextualLaTeXImplRun*> runs;
  for (size_t i = line.child_count(); i-- > 0;) {
    if (line.child(i).type_name() == entity_node_kind_name(kEntityNodeTextualLaTeXImplRun))
      runs.push_back(static_cast<const EntityNode_TextualLaTeXImplRun*>(&line.child(i)));
  }
  return runs;
}

// The baseline of a textual child in its line's coordinates.
double baseline_of(const layout::TextualLikeNode& node) { return node.frame.y + node.insets.bottom + node.depth; }

TEST(FormulaLinesTest, AScriptBaseSitsOnTheTextBaseline) {
  Chapter chapter({{{false, u"area "}, {true, u"x^2"}, {false, u" grows"}}});
  atoms::ParagraphLineBreakInfo& info = chapter.infos[0];
  break_before_boxes(info, kWidth);
  auto lines = build_line_nodes(info, model::kTextAlignmentLeft, chapter.units());
  ASSERT_EQ(lines.size(), 1u);
  const EntityNode_TextualLine& line = *lines[0];
  auto runs = formula_runs(line);
  ASSERT_EQ(runs.size(), 1u);
  const auto& text = static_cast<const layout::TextualLikeNode&>(line.child(line.child_count() - 1));
  EXPECT_DOUBLE_EQ(baseline_of(*runs[0]), baseline_of(text));
  // Inside the piece, x's baseline is the scripts node's.
  auto* scripts = dynamic_cast<latex::MathScriptsNode*>(runs[0]->formula_layout.get());
  ASSERT_NE(scripts, nullptr);
  const auto& base = latex::as_textual(scripts->child(0));
  EXPECT_DOUBLE_EQ(base.frame.y + base.insets.bottom + base.depth, scripts->insets.bottom + scripts->depth);
  EXPECT_GT(runs[0]->frame.h, text.frame.h);  // the raised 2 and the formula's room
}

TEST(FormulaLinesTest, AFormulaWiderThanTheLineBreaksBetweenItsPieces) {
  Chapter chapter({{{true, u"a_1+a_2+a_3+a_4+a_5+a_6+a_7+a_8+a_9+a_{10}+a_{11}+a_{12}+a_{13}+a_{14}=\\sum_{k=1}^{14} a_k"}}});
  atoms::ParagraphLineBreakInfo& info = chapter.infos[0];
  break_before_boxes(info, kWidth);
  auto lines = build_line_nodes(info, model::kTextAlignmentLeft, chapter.units());
  ASSERT_GE(lines.size(), 2u);
  size_t pieces = 0;
  for (const auto& line : lines) {
    EXPECT_LE(line->frame.w, kWidth + 1);
    const auto runs = formula_runs(*line);
    EXPECT_FALSE(runs.empty());
    pieces += runs.size();
  }
  EXPECT_EQ(pieces, 30u);  // 14 terms, 13 plus signs, the equals sign, the sum and its term

  // Optimum fit breaks it too, as a last resort, into lines that fit.
  info.lines.clear();
  ASSERT_TRUE(choose_lines({}, model::kTextAlignmentLeft, uint64_t(kWidth), chapter.units(), chapter.text.size(), 0,
                           info));
  EXPECT_GE(info.lines.size(), 2u);
  for (const atoms::BrokenLine& line : info.lines) {
    int64_t width = 0;
    for (uint64_t i = line.first; i < line.first + line.count; ++i) {
      if (!info.atoms[i].is_penalty()) width += info.atoms[i].width;
    }
    EXPECT_LE(width, int64_t(kWidth));
  }
  // The last line holds the sum and is as tall as the formula's run.
  const auto last = formula_runs(*lines.back());
  double tallest = 0;
  for (const auto* run : last) tallest = std::max(tallest, run->frame.h);
  EXPECT_GE(lines.back()->frame.h, tallest);
}

// The line of each formula piece box in the chosen lines, by formula node.
std::map<const model::EntityContentNode*, std::set<size_t>> linesOfFormulas(const atoms::ParagraphLineBreakInfo& info) {
  std::map<const model::EntityContentNode*, std::set<size_t>> lines;
  for (size_t l = 0; l < info.lines.size(); ++l) {
    const atoms::BrokenLine& line = info.lines[l];
    for (uint64_t i = line.first; i < line.first + line.count; ++i) {
      const atoms::Atom& atom = info.atoms[i];
      if (!atom.is_box() || atom.length() != 0 || atom.start() == 0) continue;
      const auto* piece = static_cast<const atoms::FormulaPieceNode*>(info.nodes[atom.start() - 1]);
      if (piece->kind_byte == atoms::FormulaPieceNode::kKindByte) lines[piece->source.get()].insert(l);
    }
  }
  return lines;
}

// The width of a formula's pieces and the spacing between them.
int64_t formulaWidth(const atoms::ParagraphLineBreakInfo& info, const model::EntityContentNode* formula) {
  int64_t first = -1, last = -1;
  for (size_t i = 0; i < info.atoms.size(); ++i) {
    const atoms::Atom& atom = info.atoms[i];
    if (!atom.is_box() || atom.length() != 0 || atom.start() == 0) continue;
    const auto* piece = static_cast<const atoms::FormulaPieceNode*>(info.nodes[atom.start() - 1]);
    if (piece->source.get() != formula) continue;
    if (first < 0) first = int64_t(i);
    last = int64_t(i);
  }
  int64_t width = 0;
  for (int64_t i = first; i <= last; ++i) {
    if (!info.atoms[i].is_penalty()) width += info.atoms[i].width;
  }
  return width;
}

// Formulas with relations in a paragraph broken by optimum fit at every width
// from narrow to wide: a line may end before or after a formula, never inside
// one that fits on a line.
TEST(FormulaLinesTest, AFormulaThatFitsIsNeverBrokenInside) {
  const std::u16string formulas[] = {u"E = \\frac{1}{8}\\rho g h^2", u"a^2+b^2=c^2", u"x \\leq y + 1", u"F=ma"};
  for (const std::u16string& formula : formulas) {
    for (uint64_t width = 40; width <= 400; width += 3) {
      // Atoms are broken once: line breaking opens a formula too wide for its measure.
      Chapter chapter({{{false, u"The stored energy "}, {true, formula}, {false, u". grows with the height of the wall"}}});
      atoms::ParagraphLineBreakInfo& info = chapter.infos[0];
      ASSERT_TRUE(choose_lines({}, model::kTextAlignmentLeft, width, chapter.units(), chapter.text.size(), 0, info));
      const auto lines = linesOfFormulas(info);
      ASSERT_EQ(lines.size(), 1u);
      const int64_t wide = formulaWidth(info, lines.begin()->first);
      if (wide > int64_t(width)) continue;
      EXPECT_EQ(lines.begin()->second.size(), 1u) << "width " << width << ", formula of " << wide;
    }
  }
}

// Draws the lines one under the other on white, each left-aligned or, where
// `centred` says so, centred.
utility::IntrusivePtr<graphics::MemoryBitmap> draw_lines(std::vector<IntrusivePtr<EntityNode_TextualLine>>& lines,
                                                         const std::vector<bool>& centred = {}) {
  double height = 2 * kMargin - kLeading;
  for (const auto& line : lines) height += line->frame.h + kLeading;
  const auto width = uint64_t(kWidth + 2 * kMargin);
  auto bitmap = graphics::MemoryBitmap::create(width, uint64_t(std::ceil(height)), width * 4,
                                               VTBitmapFormatBGRAPremultiplied, false, true);
  graphics::BitmapRenderTarget target(utility::make_intrusive<graphics::BitmapRenderSurface>(bitmap), 0xFFFFFFFF);
  target.fill_rect({0, 0}, {0, 0, double(bitmap->width()), double(bitmap->height())});
  double top = double(bitmap->height()) - kMargin;
  for (size_t k = 0; k < lines.size(); ++k) {
    auto& line = *lines[k];
    const bool centre = k < centred.size() && centred[k];
    line.frame.x = kMargin + (centre ? std::round((kWidth - line.frame.w) / 2) : 0);
    line.frame.y = std::round(top - line.frame.h);
    line.draw(target, {line.frame.x, line.frame.y}, {0, 0, double(bitmap->width()), double(bitmap->height())});
    top -= line.frame.h + kLeading;
  }
  return bitmap;
}

// A formula that cannot be laid out (a matrix, \text, a source that does not
// parse) stands in its line as its source in the code font, delimiters
// included, between the words around it; the warning stays.
TEST(FormulaLinesTest, AFormulaThatCannotBeLaidOutShowsItsSource) {
  LogCapture log;
  Chapter chapter({
      {{false, u"Text "}, {true, u"\\begin{pmatrix}a\\end{pmatrix}"}, {false, u" end"}},
      {{false, u"If "}, {true, u"\\text{if } x > 0"}, {false, u" then "}, {true, u"x^2"}, {false, u"."}},
  });
  const char32_t* expected[] = {U"\\(\\begin{pmatrix}a\\end{pmatrix}\\)", U"\\(\\text{if}x>0\\)"};
  std::vector<IntrusivePtr<EntityNode_TextualLine>> all;
  for (size_t p = 0; p < chapter.infos.size(); ++p) {
    break_before_boxes(chapter.infos[p], kWidth);
    auto lines = build_line_nodes(chapter.infos[p], model::kTextAlignmentLeft, chapter.units());
    std::u32string shown;
    for (const auto& line : lines) {
      for (const auto* run : formula_runs(*line)) {
        auto* text = dynamic_cast<const layout::TextualRunNode*>(run->formula_layout.get());
        if (!text || dynamic_cast<const latex::MathTextRunNode*>(text)) continue;  // a laid-out formula's atom
        shown.append(text->code_points.data(), text->code_points.data() + text->code_points.size());
        EXPECT_TRUE(text->font && text->font->chain_size() > 0 &&
                    (text->font->sized_face(0).face().flags() & font::kFontFaceMonospace))
            << "the source is set in a monospaced face";
      }
      all.push_back(line);
    }
    EXPECT_TRUE(shown == expected[p]) << p;
  }
  EXPECT_EQ(log.count("atom_builder: LaTeX source \"\\begin{pmatrix}a\\end{pmatrix}\" holds a part that cannot be "
                      "laid out."),
            1u);
  EXPECT_EQ(log.count("atom_builder: Failed to parse non-inline LaTeX source \"\\text{if } x > 0\"."), 1u);
  auto bitmap = draw_lines(all);
  typesetter_test::writeArtifact(*bitmap, "formula-source.png");
  expectLikeGolden(*bitmap, sourceDir() + "/tests/fixtures/typesetter/formula-source.png");
}

TEST(FormulaLinesTest, APageOfFormulasLooksLikeTheGolden) {
  Chapter chapter({
      {{false, u"Euler's identity "}, {true, u"e^{i\\pi}+1=0"}, {false, u" ties five constants together."}},
      {{true, u"\\sum_{i=1}^{n} i = \\frac{n(n+1)}{2}"}},
      {{true, u"(a+b)^2 = a^2+2ab+b^2 \\quad \\sqrt{x^2+y^2} \\leq |x|+|y| \\quad \\int_0^1 x\\,dx = \\frac{1}{2}"}},
  });
  const model::TextAlignment alignments[] = {model::kTextAlignmentLeft, model::kTextAlignmentCenter,
                                             model::kTextAlignmentLeft};
  std::vector<IntrusivePtr<EntityNode_TextualLine>> lines;
  std::vector<bool> centred;
  for (size_t i = 0; i < chapter.infos.size(); ++i) {
    break_before_boxes(chapter.infos[i], kWidth);
    for (auto& line : build_line_nodes(chapter.infos[i], alignments[i], chapter.units())) {
      lines.push_back(line);
      centred.push_back(alignments[i] == model::kTextAlignmentCenter);
    }
  }
  ASSERT_GE(lines.size(), 5u);  // 2 + 1 + at least 2
  auto bitmap = draw_lines(lines, centred);
  typesetter_test::writeArtifact(*bitmap, "formula-lines.png");

  expectLikeGolden(*bitmap, sourceDir() + "/tests/fixtures/typesetter/formula-lines.png");
}

}  // namespace
