#pragma once

#include <cstdint>
#include <initializer_list>
#include <string_view>

#include "engine/base/IntrusivePtr.h"
#include "engine/base/RefCountedObject.h"
#include "engine/base/SmallBuffer.h"

namespace veltrix::latex {

// The levels a formula tree may have, the root counting as one. Layout, the
// dump and release all walk the tree recursively, so a source that would nest
// deeper (chained scripts included) does not parse; the parser's own recursion
// stops at the same depth.
inline constexpr uint32_t kMaxFormulaDepth = 128;

enum class FormulaNodeKind : uint32_t {
  Group = 0,
  AutomaticSized = 1,
  Sized = 2,
  Font = 3,
  Ascent = 4,
  Underline = 5,
  Root = 6,
  SuperScript = 7,
  SubScript = 8,
  Fraction = 9,
  Limit = 10,
  Sum = 11,
  Integral = 12,
  SubStack = 13,  // no node has it; visitors keep its slot
  Matrix = 14,
  Concatenation = 15,
  Spacing = 16,
  Text = 17,
  Operator = 18,
  Symbol = 19,
};

enum class DelimiterKind : uint32_t {
  None,
  Parenthesis,
  Square,
  Curly,
  Angle,
  Bar,
  Parallel,
  Floor,
  Ceil,
  UpperCorner,
  LowerCorner,
};
enum class DelimiterSize : uint32_t { big, Big, bigg, Bigg };
enum class FontStyle : uint32_t { mathnormal, mathrm, mathit, mathbf, mathsf, mathtt, mathcal, mathfrak, mathbb, mathscr };
enum class AccentKind : uint32_t {
  Hat,
  Grave,
  Dot,
  Ddot,
  Dddot,
  Ddddot,
  Not,
  Overrightarrow,
  Overline,
  Breve,
  Widehat,
  Tilde,
  Bar,
  Acute,
  Mathring,
  Overleftarrow,
  Check,
  Vec,
  Widetilde,
};
enum class SumKind : uint32_t { Sum, Production, Union, Intersection };
enum class IntegralKind : uint32_t { Single, Double, Triple, Quadruple, Ellipsis, ClosedPath };

// The names the dump prints; empty for a value outside the enumeration.
std::string_view delimiter_kind_name(DelimiterKind kind);
std::string_view delimiter_size_name(DelimiterSize size);
std::string_view font_style_name(FontStyle style);
std::string_view accent_kind_name(AccentKind accent);
std::string_view sum_kind_name(SumKind kind);
std::string_view integral_kind_name(IntegralKind kind);

class FormulaNode;
using FormulaNodeRef = utility::IntrusivePtr<FormulaNode>;
using FormulaNodeList = utility::SmallBuffer<FormulaNodeRef, 16>;

// A node of a formula tree: structure only, immutable once its maker built it,
// so a finished tree may be read from several threads; only the counts change.
class FormulaNode : public utility::RefCountedObject {
 public:
  FormulaNodeKind kind() const { return kind_; }
  // Levels of the subtree this node heads: 1 for a leaf.
  uint32_t height() const { return height_; }

  bool is_unary() const { return kind_ <= FormulaNodeKind::SubScript; }
  // Limit counts as binary although it has one child.
  bool is_binary() const { return kind_ >= FormulaNodeKind::Fraction && kind_ <= FormulaNodeKind::Integral; }
  bool is_grid() const { return kind_ == FormulaNodeKind::Matrix; }
  bool is_concatenation() const { return kind_ == FormulaNodeKind::Concatenation; }
  bool is_leaf() const { return kind_ >= FormulaNodeKind::Spacing; }

 protected:
  FormulaNode(FormulaNodeKind kind, uint32_t height) : kind_(kind), height_(height) {}
  // One level above the tallest of the children (null children count nothing).
  static uint32_t height_above(std::initializer_list<const FormulaNode*> children);

 private:
  friend class FormulaBuilder;  // raises a list's height while it is being filled
  const FormulaNodeKind kind_;
  uint32_t height_;
};

class UnaryFormulaNode : public FormulaNode {
 public:
  FormulaNodeRef body;

 protected:
  UnaryFormulaNode(FormulaNodeKind kind, FormulaNodeRef body_node, const FormulaNode* other = nullptr)
      : FormulaNode(kind, height_above({body_node.get(), other})), body(std::move(body_node)) {}
};

class GroupNode final : public UnaryFormulaNode {
 public:
  GroupNode(FormulaNodeRef body, DelimiterKind left, DelimiterKind right)
      : UnaryFormulaNode(FormulaNodeKind::Group, std::move(body)), left(left), right(right) {}
  DelimiterKind left, right;
};

// A delimiter that grows with its surroundings (\middle).
class AutomaticSizedNode final : public UnaryFormulaNode {
 public:
  explicit AutomaticSizedNode(FormulaNodeRef body) : UnaryFormulaNode(FormulaNodeKind::AutomaticSized, std::move(body)) {}
};

class SizedNode final : public UnaryFormulaNode {
 public:
  SizedNode(FormulaNodeRef body, DelimiterSize size) : UnaryFormulaNode(FormulaNodeKind::Sized, std::move(body)), size(size) {}
  DelimiterSize size;
};

class FontNode final : public UnaryFormulaNode {
 public:
  FontNode(FormulaNodeRef body, FontStyle style) : UnaryFormulaNode(FormulaNodeKind::Font, std::move(body)), style(style) {}
  FontStyle style;
};

class AscentNode final : public UnaryFormulaNode {
 public:
  AscentNode(FormulaNodeRef body, AccentKind accent)
      : UnaryFormulaNode(FormulaNodeKind::Ascent, std::move(body)), accent(accent) {}
  AccentKind accent;
};

class UnderlineNode final : public UnaryFormulaNode {
 public:
  explicit UnderlineNode(FormulaNodeRef body) : UnaryFormulaNode(FormulaNodeKind::Underline, std::move(body)) {}
};

// `body` is the radicand; `index` may be null.
class RootNode final : public UnaryFormulaNode {
 public:
  RootNode(FormulaNodeRef body, FormulaNodeRef index_node)
      : UnaryFormulaNode(FormulaNodeKind::Root, std::move(body), index_node.get()), index(std::move(index_node)) {}
  FormulaNodeRef index;
};

// `body` is the base that carries the script.
class ScriptNode : public UnaryFormulaNode {
 public:
  FormulaNodeRef script;

 protected:
  ScriptNode(FormulaNodeKind kind, FormulaNodeRef base, FormulaNodeRef script_node)
      : UnaryFormulaNode(kind, std::move(base), script_node.get()), script(std::move(script_node)) {}
};

class SuperScriptNode final : public ScriptNode {
 public:
  SuperScriptNode(FormulaNodeRef base, FormulaNodeRef script)
      : ScriptNode(FormulaNodeKind::SuperScript, std::move(base), std::move(script)) {}
};

class SubScriptNode final : public ScriptNode {
 public:
  SubScriptNode(FormulaNodeRef base, FormulaNodeRef script)
      : ScriptNode(FormulaNodeKind::SubScript, std::move(base), std::move(script)) {}
};

class FractionNode final : public FormulaNode {
 public:
  FractionNode(FormulaNodeRef numerator_node, FormulaNodeRef denominator_node)
      : FormulaNode(FormulaNodeKind::Fraction, height_above({numerator_node.get(), denominator_node.get()})),
        numerator(std::move(numerator_node)),
        denominator(std::move(denominator_node)) {}
  FormulaNodeRef numerator, denominator;
};

// `body` is the expression written under "lim".
class LimitNode final : public FormulaNode {
 public:
  explicit LimitNode(FormulaNodeRef body_node)
      : FormulaNode(FormulaNodeKind::Limit, height_above({body_node.get()})), body(std::move(body_node)) {}
  FormulaNodeRef body;
};

// `lower` and `upper` may each be null.
class BoundedOperatorNode : public FormulaNode {
 public:
  FormulaNodeRef lower, upper;
  uint32_t operator_kind;

 protected:
  BoundedOperatorNode(FormulaNodeKind kind, uint32_t operator_kind_value, FormulaNodeRef lower_node,
                      FormulaNodeRef upper_node)
      : FormulaNode(kind, height_above({lower_node.get(), upper_node.get()})),
        lower(std::move(lower_node)),
        upper(std::move(upper_node)),
        operator_kind(operator_kind_value) {}
};

class SumNode final : public BoundedOperatorNode {
 public:
  SumNode(SumKind kind, FormulaNodeRef lower, FormulaNodeRef upper)
      : BoundedOperatorNode(FormulaNodeKind::Sum, uint32_t(kind), std::move(lower), std::move(upper)) {}
  SumKind sum_kind() const { return SumKind(operator_kind); }
};

class IntegralNode final : public BoundedOperatorNode {
 public:
  IntegralNode(IntegralKind kind, FormulaNodeRef lower, FormulaNodeRef upper)
      : BoundedOperatorNode(FormulaNodeKind::Integral, uint32_t(kind), std::move(lower), std::move(upper)) {}
  IntegralKind integral_kind() const { return IntegralKind(operator_kind); }
};

// One row of a grid; a null cell is legal and shows as "<Empty>".
using MatrixRow = FormulaNodeList;

class GridNode : public FormulaNode {
 public:
  utility::SmallBuffer<MatrixRow, 16> rows;

 protected:
  GridNode(FormulaNodeKind kind, utility::SmallBuffer<MatrixRow, 16> rows_value);
};

class MatrixNode final : public GridNode {
 public:
  explicit MatrixNode(utility::SmallBuffer<MatrixRow, 16> rows) : GridNode(FormulaNodeKind::Matrix, std::move(rows)) {}
};

// Children in source order.
class ConcatenationNode final : public FormulaNode {
 public:
  ConcatenationNode() : FormulaNode(FormulaNodeKind::Concatenation, 1) {}
  FormulaNodeList children;
};

class SpacingNode final : public FormulaNode {
 public:
  explicit SpacingNode(float width_em) : FormulaNode(FormulaNodeKind::Spacing, 1), width(width_em) {}
  float width;  // em of the current font
};

// A leaf naming a byte span of the formula's source.
class SpanNode : public FormulaNode {
 public:
  uint64_t offset, length;
  std::string_view text_in(std::string_view source) const { return source.substr(offset, length); }

 protected:
  SpanNode(FormulaNodeKind kind, uint64_t offset_value, uint64_t length_value)
      : FormulaNode(kind, 1), offset(offset_value), length(length_value) {}
};

// The characters themselves.
class TextNode final : public SpanNode {
 public:
  TextNode(uint64_t offset, uint64_t length) : SpanNode(FormulaNodeKind::Text, offset, length) {}
};

// An operator's name without the backslash ("sin").
class OperatorNode final : public SpanNode {
 public:
  OperatorNode(uint64_t offset, uint64_t length) : SpanNode(FormulaNodeKind::Operator, offset, length) {}
};

// A symbol command's name without the backslash ("alpha").
class SymbolNode final : public SpanNode {
 public:
  SymbolNode(uint64_t offset, uint64_t length) : SpanNode(FormulaNodeKind::Symbol, offset, length) {}
};

// The twenty slots through which layout and the dump walk a tree: slot k takes
// the node of kind k.
class FormulaVisitor {
 public:
  virtual ~FormulaVisitor() = default;

  virtual void visit_group(const GroupNode& node) = 0;
  virtual void visit_automatic_sized(const AutomaticSizedNode& node) = 0;
  virtual void visit_sized(const SizedNode& node) = 0;
  virtual void visit_font(const FontNode& node) = 0;
  virtual void visit_ascent(const AscentNode& node) = 0;
  virtual void visit_underline(const UnderlineNode& node) = 0;
  virtual void visit_root(const RootNode& node) = 0;
  virtual void visit_superscript(const SuperScriptNode& node) = 0;
  virtual void visit_subscript(const SubScriptNode& node) = 0;
  virtual void visit_fraction(const FractionNode& node) = 0;
  virtual void visit_limit(const LimitNode& node) = 0;
  virtual void visit_sum(const SumNode& node) = 0;
  virtual void visit_integral(const IntegralNode& node) = 0;
  virtual void visit_sub_stack(const GridNode& node) = 0;
  virtual void visit_matrix(const MatrixNode& node) = 0;
  virtual void visit_concatenation(const ConcatenationNode& node) = 0;
  virtual void visit_spacing(const SpacingNode& node) = 0;
  virtual void visit_text(const TextNode& node) = 0;
  virtual void visit_operator(const OperatorNode& node) = 0;
  virtual void visit_symbol(const SymbolNode& node) = 0;

  // Visits the body of a unary node; not null.
  void visit_body(const UnaryFormulaNode& node);
  void visit_body(const LimitNode& node);
  // Visits each child in order; none null.
  void visit_children(const ConcatenationNode& node);
};

// Calls the visitor's slot for the node's kind; nothing for a kind above 19.
void visit_formula_node(FormulaVisitor& visitor, const FormulaNode& node);

}  // namespace veltrix::latex
