/*
 * Rebuilds a node's rows from its formula and font set, measures the padded frame and shrinks the
 * type until that frame fits a given width. Both layout entry points end in relayout, which drops
 * the old children and starts afresh. Layout and draw_formula share one mutex, and top-level
 * pieces can be taken only after a layout has made the rows.
 */
#include "engine/math/LaTeXNode.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <mutex>

#include "engine/math/FormulaDump.h"
#include "engine/math/FormulaLayout.h"
#include "engine/math/MathNodes.h"

namespace veltrix::latex {

const char kLaTeXNodeTypeName[] = "LaTeXNode";

namespace {

// Not recursive: code running under it must not call relayout or draw_formula on any node, or the
// thread blocks on itself.
std::mutex formula_lock;

}  // namespace

void LaTeXNode::layout() { layout_within(DBL_MAX); }

const char* LaTeXNode::type_name() const { return kLaTeXNodeTypeName; }

void LaTeXNode::relayout() {
  std::lock_guard lock(formula_lock);
  remove_all_children();
  frame = {};
  if (!formula || !font_set) return;
  const auto [width, height] = layout_formula(*formula, *font_set, DBL_MAX, *this);
  // A sixth of the em pads each side: an em of 20 gives p = 3, so a formula 40.2 wide gets a frame
  // 47 wide.
  const double p = std::round(em_of(*font_set->font(0, 1.0)) / 6.0);
  inset_x = inset_y = p;
  if (child_count()) {
    const auto& row = as_textual(child(0));
    baseline_ = p + row.depth + row.insets.bottom;
  }
  frame.w = std::ceil(width + 2 * p);
  frame.h = std::ceil(height + 2 * p);
}

void LaTeXNode::layout_within(double available_width) {
  relayout();
  // Below 1 point nothing smaller is left to try.
  while (font_set && frame.w > available_width && font_set->size > 1) {
    // The node switches to a new set, so others holding the old one keep their size.
    font_set = make_smaller_font_set(*font_set);
    relayout();
  }
}

void LaTeXNode::draw_formula(graphics::RenderTarget& target, graphics::Point origin) {
  std::lock_guard lock(formula_lock);
  Node::draw(target, {origin.x + inset_x, origin.y + inset_y}, {0, 0, frame.w, frame.h});
}

std::string LaTeXNode::description() const {
  if (!formula) return {};
  return dump_formula(formula->root(), formula->source());
}

std::vector<utility::IntrusivePtr<layout::TextualLikeNode>> take_formula_pieces(LaTeXNode& node) {
  std::vector<utility::IntrusivePtr<layout::TextualLikeNode>> pieces;
  if (node.child_count() == 0 || node.child(0).child_count() == 0) return pieces;
  layout::Node* list = &node.child(0).child(0);
  // A root that is not a list stands as the one piece beside the row's strut.
  if (!dynamic_cast<MathConcatenationNode*>(list)) list = &node.child(0);
  // Children are stored last atom first: from c, b, a, strut the loop takes c, b, a and stops at
  // the strut, and the reverse below restores a, b, c.
  while (list->child_count() > 1) {
    utility::IntrusivePtr<layout::Node> piece = list->take_first_child();
    pieces.emplace_back(static_cast<layout::TextualLikeNode*>(piece.get()));
  }
  std::reverse(pieces.begin(), pieces.end());
  return pieces;
}

utility::IntrusivePtr<LaTeXNode> create_latex_node(const LaTeXObject* formula, const LaTeXObject* font_set) {
  utility::IntrusivePtr<Formula> f;
  utility::IntrusivePtr<MathFontSet> s;
  if (formula && formula->is_formula()) f = utility::IntrusivePtr<Formula>(static_cast<Formula*>(const_cast<LaTeXObject*>(formula)));
  if (font_set && font_set->is_font_set()) s = static_cast<const FontSet*>(font_set)->set_ref();
  return utility::make_intrusive<LaTeXNode>(std::move(f), std::move(s));
}

}  // namespace veltrix::latex
