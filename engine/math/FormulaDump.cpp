/*
 * Prints a formula tree as nested, brace-delimited text by walking it with a visitor. A visit
 * method writes a heading through open, prints its parts as named blocks or bare bodies, and ends
 * with close; leaves write a single line. The methods share one output string and one indent, so
 * an open without its close would shift what follows. The source passed in must be the one the
 * tree was parsed from, because leaves look their text up in it.
 */
#include "engine/math/FormulaDump.h"

#include <cstdio>

namespace veltrix::latex {

namespace {

class FormulaDumpVisitor final : public FormulaVisitor {
 public:
  explicit FormulaDumpVisitor(std::string_view source) : source_(source) {}

  // Moves the text out, so it is called once, after the walk.
  std::string take_text() { return std::move(out_); }

  void visit_group(const GroupNode& node) override {
    unary(node, "Group: (", delimiter_kind_name(node.left), ", ", delimiter_kind_name(node.right), ") {");
  }
  void visit_automatic_sized(const AutomaticSizedNode& node) override { unary(node, "AutomaticSized {"); }
  void visit_sized(const SizedNode& node) override { unary(node, "Sized: (", delimiter_size_name(node.size), ") {"); }
  void visit_font(const FontNode& node) override { unary(node, "Font: (", font_style_name(node.style), ") {"); }
  void visit_ascent(const AscentNode& node) override {
    unary(node, "Ascent: (", accent_kind_name(node.accent), ") {");
  }
  void visit_underline(const UnderlineNode& node) override { unary(node, "Underline {"); }
  // The Index block is left out when the root has none; the body follows without a heading of its
  // own.
  void visit_root(const RootNode& node) override {
    open("Root {");
    block("Index: {", node.index.get());
    visit_body(node);
    close();
  }
  void visit_superscript(const SuperScriptNode& node) override { script("SuperScript {", node); }
  void visit_subscript(const SubScriptNode& node) override { script("SubScript {", node); }
  void visit_fraction(const FractionNode& node) override {
    open("Fraction {");
    block("Numerator: {", node.numerator.get());
    block("Denominator: {", node.denominator.get());
    close();
  }
  void visit_limit(const LimitNode& node) override {
    open("Limit {");
    visit_body(node);
    close();
  }
  void visit_sum(const SumNode& node) override { bounded("Sum: (", sum_kind_name(node.sum_kind()), node); }
  void visit_integral(const IntegralNode& node) override {
    bounded("Integral: (", integral_kind_name(node.integral_kind()), node);
  }
  void visit_sub_stack(const GridNode& node) override { grid("Sub Stack {", node); }
  void visit_matrix(const MatrixNode& node) override { grid("Matrix {", node); }
  void visit_concatenation(const ConcatenationNode& node) override {
    open("Concatenation {");
    for (const FormulaNodeRef& child : node.children) {
      // A null child leaves no trace here, whereas a null grid cell is printed.
      if (child) visit_formula_node(*this, *child);
    }
    close();
  }
  void visit_spacing(const SpacingNode& node) override {
    char value[64];
    // Rounded to two decimals, so a width of 0.1667 prints as "Spacing: 0.17 em".
    std::snprintf(value, sizeof value, "%.2f", double(node.width));
    line("Spacing: ", value, " em");
  }
  void visit_text(const TextNode& node) override { line("Text: ", node.text_in(source_)); }
  void visit_operator(const OperatorNode& node) override { line("Operator: ", node.text_in(source_)); }
  void visit_symbol(const SymbolNode& node) override { line("Symbol: ", node.text_in(source_)); }

 private:
  // Parts need only convert to std::string_view; they are appended in order, with no separator,
  // after the indent.
  template <typename... Parts>
  void line(const Parts&... parts) {
    out_.append(indent_, ' ');
    (out_.append(std::string_view(parts)), ...);
    out_ += '\n';
  }
  template <typename... Parts>
  void open(const Parts&... parts) {
    line(parts...);
    indent_ += kIndentStep;
  }
  void close() {
    // Lowered before the brace is written, so that it lines up with the heading open printed.
    indent_ -= kIndentStep;
    line("}");
  }
  // A named block holding one node; nothing when the node is absent.
  void block(std::string_view heading, const FormulaNode* node) {
    if (!node) return;
    open(heading);
    visit_formula_node(*this, *node);
    close();
  }
  template <typename... Parts>
  void unary(const UnaryFormulaNode& node, const Parts&... heading) {
    open(heading...);
    visit_body(node);
    close();
  }
  // The script is printed ahead of the base it belongs to: for x^2 the 2 comes first.
  void script(std::string_view heading, const ScriptNode& node) {
    open(heading);
    block("Script: {", node.script.get());
    visit_body(node);
    close();
  }
  // An operator without bounds prints just its heading and closing brace.
  void bounded(std::string_view heading, std::string_view kind, const BoundedOperatorNode& node) {
    open(heading, kind, ") {");
    block("Lower Bounds: {", node.lower.get());
    block("Upper Bounds: {", node.upper.get());
    close();
  }
  void grid(std::string_view heading, const GridNode& node) {
    open(heading);
    for (const MatrixRow& row : node.rows) {
      open("Row {");
      for (const FormulaNodeRef& cell : row) {
        if (cell) {
          block("Column {", cell.get());
        } else {
          // Keeps the cell's place, so the columns after it can still be counted.
          line("<Empty>");
        }
      }
      close();
    }
    close();
  }

  static constexpr size_t kIndentStep = 2;
  std::string_view source_;
  std::string out_;
  size_t indent_ = 0;
};

}  // namespace

std::string dump_formula(const FormulaNode& root, std::string_view source) {
  FormulaDumpVisitor visitor(source);
  visit_formula_node(visitor, root);
  return visitor.take_text();
}

}  // namespace veltrix::latex
