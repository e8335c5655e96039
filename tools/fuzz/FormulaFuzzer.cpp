// libFuzzer target for the LaTeX parser, the dump and formula layout: any
// bytes, read as a plain and as a delimited source, must parse to a well-formed
// tree or to null, never crash, and never nest deeper than the bound; what
// parses is laid out and drawn into a small bitmap. The formula tests replay
// the seed corpus (tests/fixtures/formula-corpus) through this same function.
#include <cstddef>
#include <cstdint>
#include <cmath>
#include <cstdlib>
#include <string>
#include <string_view>

#include "engine/math/Formula.h"
#include "engine/math/FormulaDump.h"
#include "engine/base/Bitmap.h"
#include "engine/base/RenderTarget.h"
#include "engine/math/LaTeXNode.h"
#include "engine/math/MathSymbols.h"

using namespace veltrix::latex;

namespace {

// Walks a tree and stops the process at the first broken invariant.
class TreeCheck final : public FormulaVisitor {
 public:
  explicit TreeCheck(std::string_view source) : source_(source) {}

  void walk(const FormulaNode& node) {
    if (++depth_ > kMaxFormulaDepth) std::abort();
    visit_formula_node(*this, node);
    --depth_;
  }

  void visit_group(const GroupNode& node) override { need(node.body); }
  void visit_automatic_sized(const AutomaticSizedNode& node) override { need(node.body); }
  void visit_sized(const SizedNode& node) override { need(node.body); }
  void visit_font(const FontNode& node) override { need(node.body); }
  void visit_ascent(const AscentNode& node) override { need(node.body); }
  void visit_underline(const UnderlineNode& node) override { need(node.body); }
  void visit_root(const RootNode& node) override {
    if (node.index) walk(*node.index);
    need(node.body);
  }
  void visit_superscript(const SuperScriptNode& node) override { script(node); }
  void visit_subscript(const SubScriptNode& node) override { script(node); }
  void visit_fraction(const FractionNode& node) override {
    need(node.numerator);
    need(node.denominator);
  }
  void visit_limit(const LimitNode& node) override { need(node.body); }
  void visit_sum(const SumNode& node) override { bounds(node); }
  void visit_integral(const IntegralNode& node) override { bounds(node); }
  void visit_sub_stack(const GridNode&) override { std::abort(); }  // the parser makes none
  void visit_matrix(const MatrixNode& node) override {
    for (const MatrixRow& row : node.rows) {
      for (const FormulaNodeRef& cell : row) need(cell);
    }
  }
  void visit_concatenation(const ConcatenationNode& node) override {
    // Below the root a list of one node gives way to that node.
    if (depth_ > 1 && node.children.size() == 1) std::abort();
    for (const FormulaNodeRef& child : node.children) need(child);
  }
  void visit_spacing(const SpacingNode&) override {}
  void visit_text(const TextNode& node) override { span(node); }
  void visit_operator(const OperatorNode& node) override { span(node); }
  void visit_symbol(const SymbolNode& node) override {
    if (!find_math_symbol(span(node))) std::abort();
  }

 private:
  void need(const FormulaNodeRef& node) {
    if (!node) std::abort();
    walk(*node);
  }
  void script(const ScriptNode& node) {
    need(node.script);
    need(node.body);
  }
  void bounds(const BoundedOperatorNode& node) {
    if (node.lower) walk(*node.lower);
    if (node.upper) walk(*node.upper);
  }
  std::string_view span(const SpanNode& node) {
    if (node.length == 0 || node.offset > source_.size() || node.length > source_.size() - node.offset) std::abort();
    return node.text_in(source_);
  }

  std::string_view source_;
  uint32_t depth_ = 0;
};

}  // namespace

namespace {

void lay_out_and_draw(const Formula& formula) {
  using namespace veltrix;
  utility::IntrusivePtr<FontSet> fonts = font_set_for(10, 72, 2);
  utility::IntrusivePtr<LaTeXNode> node = create_latex_node(&formula, fonts.get());
  node->layout();
  if (!std::isfinite(node->frame.w) || !std::isfinite(node->frame.h) || node->frame.w < 0) std::abort();
  static const auto bitmap = graphics::MemoryBitmap::create(64, 64, 64, VTBitmapFormatGrey, false, true);
  graphics::BitmapRenderTarget target(utility::make_intrusive<graphics::BitmapRenderSurface>(bitmap), 0xFFFFFFFF);
  node->draw_formula(target, {0, 0});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (uint64_t delimited : {0, 1}) {
    SourceBuffer source;
    source.append(bytes);
    veltrix::utility::IntrusivePtr<Formula> formula = create_formula(source, delimited);
    if (!source.empty()) std::abort();
    if (!formula) continue;
    if (formula->source() != bytes) std::abort();
    TreeCheck(formula->source()).walk(formula->root());
    const std::string dump = dump_formula(formula->root(), formula->source());
    if (dump.rfind("Concatenation {\n", 0) != 0) std::abort();
    lay_out_and_draw(*formula);
  }
  return 0;
}
