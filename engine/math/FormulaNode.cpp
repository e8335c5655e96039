/*
 * Supplies the shared mechanics of formula trees: printable names for the enumerations, the height
 * a node stores when it is built, and the dispatch from a node to a visitor slot. Heights are
 * computed bottom up, so a parent reads the stored heights of its children without walking their
 * subtrees. A visitor slot that calls visit_body or visit_children comes back through
 * visit_formula_node to another slot of the same visitor, so the recursion of a walk follows the
 * height of the tree.
 */
#include "engine/math/FormulaNode.h"

#include <algorithm>

namespace veltrix::latex {

namespace {

template <size_t N>
std::string_view name_at(const std::string_view (&names)[N], uint32_t value) {
  // The unsigned comparison is the whole range check: SumKind(4) against the four sum names yields
  // an empty view instead of reading past the table.
  return value < N ? names[value] : std::string_view();
}

}  // namespace

std::string_view delimiter_kind_name(DelimiterKind kind) {
  static const std::string_view kNames[] = {"None",     "Parenthesis", "Square", "Curly",       "Angle",      "Bar",
                                            "Parallel", "Floor",       "Ceil",   "UpperCorner", "LowerCorner"};
  return name_at(kNames, uint32_t(kind));
}

std::string_view delimiter_size_name(DelimiterSize size) {
  static const std::string_view kNames[] = {"big", "Big", "bigg", "Bigg"};
  return name_at(kNames, uint32_t(size));
}

std::string_view font_style_name(FontStyle style) {
  static const std::string_view kNames[] = {"mathnormal", "mathrm", "mathit",   "mathbf", "mathsf",
                                            "mathtt",     "mathcal", "mathfrak", "mathbb", "mathscr"};
  return name_at(kNames, uint32_t(style));
}

std::string_view accent_kind_name(AccentKind accent) {
  // Names are matched by position, so the list must keep the order of AccentKind. Leaving out an
  // entry in the middle would shift the later names without a compile error.
  static const std::string_view kNames[] = {
      "Hat",  "Grave",   "Dot",   "Ddot",  "Dddot", "Ddddot",   "Not",           "Overrightarrow", "Overline", "Breve",
      "Widehat", "Tilde", "Bar", "Acute", "Mathring", "Overleftarrow", "Check", "Vec", "Widetilde"};
  return name_at(kNames, uint32_t(accent));
}

std::string_view sum_kind_name(SumKind kind) {
  static const std::string_view kNames[] = {"Sum", "Production", "Union", "Intersection"};
  return name_at(kNames, uint32_t(kind));
}

std::string_view integral_kind_name(IntegralKind kind) {
  static const std::string_view kNames[] = {"Single", "Double", "Triple", "Quadruple", "Ellipsis", "ClosedPath"};
  return name_at(kNames, uint32_t(kind));
}

uint32_t FormulaNode::height_above(std::initializer_list<const FormulaNode*> children) {
  // Starting from 0 makes a node without children a leaf: a sum with neither bound gets 1, while a
  // fraction over heights 1 and 3 gets 4.
  uint32_t tallest = 0;
  for (const FormulaNode* child : children) {
    if (child) tallest = std::max(tallest, child->height());
  }
  return tallest + 1;
}

// The rows are a level of their own between the grid and its cells.
static uint32_t grid_height(const utility::SmallBuffer<MatrixRow, 16>& rows) {
  uint32_t tallest = 0;
  for (const MatrixRow& row : rows) {
    for (const FormulaNodeRef& cell : row) {
      if (cell) tallest = std::max(tallest, cell->height());
    }
  }
  // One level for the row and one for the grid: a binomial of two single letters has cells of
  // height 1 and a matrix of height 3.
  return tallest + 2;
}

// The base class is initialised before the member, so grid_height reads the rows before std::move
// empties them.
GridNode::GridNode(FormulaNodeKind kind, utility::SmallBuffer<MatrixRow, 16> rows_value)
    : FormulaNode(kind, grid_height(rows_value)), rows(std::move(rows_value)) {}

void FormulaVisitor::visit_body(const UnaryFormulaNode& node) { visit_formula_node(*this, *node.body); }

void FormulaVisitor::visit_body(const LimitNode& node) { visit_formula_node(*this, *node.body); }

void FormulaVisitor::visit_children(const ConcatenationNode& node) {
  for (const FormulaNodeRef& child : node.children) visit_formula_node(*this, *child);
}

void visit_formula_node(FormulaVisitor& visitor, const FormulaNode& node) {
  // The kind alone selects the cast, so a node class must pass its own kind to the FormulaNode
  // constructor; a mismatch would make the static_cast undefined behaviour. With no default case,
  // an unlisted value falls out of the switch without a call.
  switch (node.kind()) {
    case FormulaNodeKind::Group: return visitor.visit_group(static_cast<const GroupNode&>(node));
    case FormulaNodeKind::AutomaticSized: return visitor.visit_automatic_sized(static_cast<const AutomaticSizedNode&>(node));
    case FormulaNodeKind::Sized: return visitor.visit_sized(static_cast<const SizedNode&>(node));
    case FormulaNodeKind::Font: return visitor.visit_font(static_cast<const FontNode&>(node));
    case FormulaNodeKind::Ascent: return visitor.visit_ascent(static_cast<const AscentNode&>(node));
    case FormulaNodeKind::Underline: return visitor.visit_underline(static_cast<const UnderlineNode&>(node));
    case FormulaNodeKind::Root: return visitor.visit_root(static_cast<const RootNode&>(node));
    case FormulaNodeKind::SuperScript: return visitor.visit_superscript(static_cast<const SuperScriptNode&>(node));
    case FormulaNodeKind::SubScript: return visitor.visit_subscript(static_cast<const SubScriptNode&>(node));
    case FormulaNodeKind::Fraction: return visitor.visit_fraction(static_cast<const FractionNode&>(node));
    case FormulaNodeKind::Limit: return visitor.visit_limit(static_cast<const LimitNode&>(node));
    case FormulaNodeKind::Sum: return visitor.visit_sum(static_cast<const SumNode&>(node));
    case FormulaNodeKind::Integral: return visitor.visit_integral(static_cast<const IntegralNode&>(node));
    case FormulaNodeKind::SubStack: return visitor.visit_sub_stack(static_cast<const GridNode&>(node));
    case FormulaNodeKind::Matrix: return visitor.visit_matrix(static_cast<const MatrixNode&>(node));
    case FormulaNodeKind::Concatenation: return visitor.visit_concatenation(static_cast<const ConcatenationNode&>(node));
    case FormulaNodeKind::Spacing: return visitor.visit_spacing(static_cast<const SpacingNode&>(node));
    case FormulaNodeKind::Text: return visitor.visit_text(static_cast<const TextNode&>(node));
    case FormulaNodeKind::Operator: return visitor.visit_operator(static_cast<const OperatorNode&>(node));
    case FormulaNodeKind::Symbol: return visitor.visit_symbol(static_cast<const SymbolNode&>(node));
  }
}

}  // namespace veltrix::latex
