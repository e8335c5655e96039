#pragma once

#include <string>
#include <vector>

#include "engine/base/IntrusivePtr.h"
#include "engine/base/Node.h"
#include "engine/math/Formula.h"
#include "engine/math/MathFontSet.h"

namespace veltrix::latex {

extern const char kLaTeXNodeTypeName[];

// A formula laid out with a math font set, as one layout node: its children
// are the formula's rows, the newest row first. Every layout and every locked
// draw of any LaTeXNode runs under one process-wide lock.
class LaTeXNode final : public layout::Node {
 public:
  LaTeXNode(utility::IntrusivePtr<Formula> formula, utility::IntrusivePtr<MathFontSet> font_set)
      : formula(std::move(formula)), font_set(std::move(font_set)) {}

  // Lays out with no width limit.
  void layout() override;
  const char* type_name() const override;

  // Lays out; while wider than the width, again one point smaller, down to 1 point.
  void layout_within(double available_width);
  // Draws the rows inside the insets, under the formula lock; origin is the
  // node's lower-left corner.
  void draw_formula(graphics::RenderTarget& target, graphics::Point origin);
  // The baseline's height above the bottom edge.
  double baseline() const { return baseline_; }
  // The formula's tree as text.
  std::string description() const;

  utility::IntrusivePtr<Formula> formula;
  utility::IntrusivePtr<MathFontSet> font_set;
  double inset_x = 0;
  double inset_y = 0;

 private:
  void relayout();
  double baseline_ = 0;
};

// Takes the top-level atoms out of a laid-out formula, in reading order: the
// children of its newest row's list but the list's leading strut. Empty when
// the formula shows nothing.
std::vector<utility::IntrusivePtr<layout::TextualLikeNode>> take_formula_pieces(LaTeXNode& node);

// A node for the formula and the font set (each taken when the handle is of
// that kind); never null, laid out by nothing yet.
utility::IntrusivePtr<LaTeXNode> create_latex_node(const LaTeXObject* formula, const LaTeXObject* font_set);

}  // namespace veltrix::latex
