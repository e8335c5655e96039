#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/base/Font.h"
#include "engine/base/GlyphRun.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/base/Node.h"

// The layout nodes of a laid-out formula. Every container keeps its newest
// child at index 0, so its atoms run right to left; lengths are device pixels.
namespace veltrix::latex {

using layout::Float;
using NodeRef = utility::IntrusivePtr<layout::Node>;

// Every math node is textual; the formula layout reaches them through this.
inline layout::TextualLikeNode& as_textual(layout::Node& node) { return static_cast<layout::TextualLikeNode&>(node); }

// The pixel size of a font's first face.
Float em_of(const font::Font& font);

// One row of a formula under its LaTeXNode.
class MathRowNode final : public layout::TextualLikeNode {};

// A list of atoms laid out into one box.
class MathConcatenationNode final : public layout::TextualLikeNode {};

// Zero width and the metrics of the letter x: keeps a row or list at least that tall.
class MathStrutNode final : public layout::TextualLikeNode {
 public:
  void layout() override {}
  void draw(graphics::RenderTarget&, graphics::Point, const graphics::Rect&) override {}
};

// An explicit space: width only.
class MathSpaceNode final : public layout::TextualLikeNode {
 public:
  void layout() override {}
  void draw(graphics::RenderTarget&, graphics::Point, const graphics::Rect&) override {}
};

// Text of a formula in one font.
class MathTextRunNode final : public layout::TextualRunNode {};

// A fixed tuple of up to three glyphs (a delimiter, the radical sign, a big
// operator, "lim"); delimiters stand centred on their row, symbols on the baseline.
class MathGlyphNode final : public layout::TextualGlyphNode {
 public:
  MathGlyphNode(const uint32_t* code_points, size_t count, layout::VerticalAlignment alignment,
                utility::IntrusivePtr<font::Font> glyph_font);

  void layout() override;
  void draw(graphics::RenderTarget& target, graphics::Point origin, const graphics::Rect& area) override;
  const char* type_name() const override;
  layout::VerticalAlignment vertical_alignment() const override { return alignment_; }
  size_t glyph_index_at_x(Float x) const;
  Float x_of_glyph_index(size_t n) const;

  size_t count() const { return count_; }
  uint32_t code_point(size_t i) const { return codePoints_[i]; }

 private:
  uint32_t codePoints_[3] = {};
  Float advances_[3] = {};
  size_t count_;
  layout::VerticalAlignment alignment_;
};

// A body between two delimiters (either may be missing). Children: body, right, left.
class MathGroupNode final : public layout::TextualLikeNode {
 public:
  void layout() override;
  layout::VerticalAlignment vertical_alignment() const override;
  NodeRef left, right;
};

// A bar over the body (\overline, \bar).
class MathAccentNode final : public layout::TextualLikeNode {
 public:
  void layout() override;
  void draw(graphics::RenderTarget& target, graphics::Point origin, const graphics::Rect& area) override;
  layout::VerticalAlignment vertical_alignment() const override;
  Float bar_thickness = 0;
  Float bar_gap = 0;
};

// An accent mark over the body (or, for \not, across it): a glyph whose ink is
// centred on the body's middle plus its skew and raised with the body above
// the x-height. Children: body, mark.
class MathAccentMarkNode final : public layout::TextualLikeNode {
 public:
  void layout() override;
  layout::VerticalAlignment vertical_alignment() const override;
  font::GlyphMetrics mark_ink;  // of the mark's glyph, pixels
  Float x_height = 0;           // of the body's font
  Float skew = 0;               // how far right of the middle the mark stands
  bool overlay = false;         // centred on the body's core instead of above it
};

// A vertical bar delimiter (one stem, or two for a double bar) stretched to a
// height no glyph of the fonts reaches.
class MathBarNode final : public layout::TextualLikeNode {
 public:
  void layout() override {}
  void draw(graphics::RenderTarget& target, graphics::Point origin, const graphics::Rect& area) override;
  layout::VerticalAlignment vertical_alignment() const override { return layout::kVerticalAlignmentMiddle; }
  Float stem_width = 0;
  Float stem_x[2] = {};
  int stems = 1;
};

// The ink box of the glyph a font shows for a code point; all zero when it has none.
font::GlyphMetrics ink_of(font::Font& font, uint32_t code_point);
// The slant (run over rise) of the face a font shows a code point in: 0 upright.
Float slant_of(font::Font& font, uint32_t code_point);

// A rule under the body (\underline, and a fraction's bar under its numerator).
class MathRuleNode final : public layout::TextualLikeNode {
 public:
  MathRuleNode(NodeRef body, const font::Font& font);
  void layout() override;
  void draw(graphics::RenderTarget& target, graphics::Point origin, const graphics::Rect& area) override;
  layout::VerticalAlignment vertical_alignment() const override;
  Float rule_offset = 0;
  Float rule_thickness = 0;
  graphics::Rect rule_rect;
};

// A radical sign, its vinculum, the radicand and an optional index.
// Children: index (if any), radicand, sign.
class MathRadicalNode final : public layout::TextualLikeNode {
 public:
  void layout() override;
  void draw(graphics::RenderTarget& target, graphics::Point origin, const graphics::Rect& area) override;
  layout::VerticalAlignment vertical_alignment() const override;
  graphics::Rect rule_rect;
  Float rule_thickness = 0;
  Float index_gap = 0;
  bool has_index = false;
};

// A base with a superscript and/or a subscript after it. Children: base, subscript, superscript.
class MathScriptsNode final : public layout::TextualLikeNode {
 public:
  void layout() override;
  layout::VerticalAlignment vertical_alignment() const override;
  Float x_height = 0;
  NodeRef superscript, subscript;
};

// A numerator over a denominator. Children: denominator, the rule node around the numerator.
class MathFractionNode final : public layout::TextualLikeNode {
 public:
  void layout() override;
  layout::VerticalAlignment vertical_alignment() const override { return layout::kVerticalAlignmentMiddle; }
  Float gap = 0;
};

// "lim" over the expression below it. Children: the expression, "lim".
class MathLimitNode final : public layout::TextualLikeNode {
 public:
  void layout() override;
  layout::VerticalAlignment vertical_alignment() const override { return layout::kVerticalAlignmentMiddle; }
  Float gap = 0;
};

// A sum or an integral sign with its limits. Children: upper, lower, operator.
class MathBigOperatorNode final : public layout::TextualLikeNode {
 public:
  void layout() override;
  layout::VerticalAlignment vertical_alignment() const override { return layout::kVerticalAlignmentMiddle; }
  NodeRef operator_node, lower, upper;
  bool side_limits = false;
  uint64_t em = 0;
};

// Rows of cells stacked and centred, a gap apart, without a bar (\binom).
// Children: the rows, the last row first.
class MathGridNode final : public layout::TextualLikeNode {
 public:
  void layout() override;
  layout::VerticalAlignment vertical_alignment() const override { return layout::kVerticalAlignmentMiddle; }
  Float gap = 0;
};

// Lays a container's children out left to right: each after the previous one's
// right edge plus the larger of the two facing margins. Sets the width.
void place_atoms_horizontally(layout::Node& container);

}  // namespace veltrix::latex
