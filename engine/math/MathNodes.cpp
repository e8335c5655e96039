/*
 * Arranges the parts of a formula box and derives its size, baseline and insets from them, with y
 * growing upward from the bottom edge. The containers read finished child frames, so children must
 * be laid out before their parent; the fraction also reruns the layout of its rule node itself.
 * Results pass upward through frame, depth and insets, where the insets mark what surrounds the
 * core, the band that parents such as the radical centre on. Drawing uses the stored frames and
 * rectangles, so it comes after layout.
 */
#include "engine/math/MathNodes.h"

#include <algorithm>
#include <cmath>

#include "engine/base/RenderTarget.h"

namespace veltrix::latex {

using layout::kVerticalAlignmentBaseline;
using layout::Node;
using layout::TextualLikeNode;

// An empty chain gives 0, so lengths scaled from the em vanish instead of reading a face that does
// not exist.
Float em_of(const font::Font& font) {
  return font.chain_size() == 0 ? 0 : Float(font.sized_face(0).pixel_size());
}

namespace {

const font::FontMetrics& first_face_metrics(const font::Font& font) {
  // Static because the function returns a reference, which must outlive the call when the chain is
  // empty.
  static const font::FontMetrics none;
  return font.chain_size() == 0 ? none : font.sized_face(0).metrics();
}

void place(Node& node, Float x, Float y) {
  node.frame.x = x;
  node.frame.y = y;
}

}  // namespace

// ---------------------------------------------------------------------------
// Glyph tuples

MathGlyphNode::MathGlyphNode(const uint32_t* code_points, size_t count, layout::VerticalAlignment alignment,
                             utility::IntrusivePtr<font::Font> glyph_font)
    : count_(std::min<size_t>(count, 3)), alignment_(alignment) {
  // Copies the clamped count_, not count, because the arrays hold three entries: a tuple of five
  // keeps its first three.
  std::copy(code_points, code_points + count_, codePoints_);
  font = std::move(glyph_font);
}

// advances_ starts as zeros and is handed to the measuring here. Drawing and the two glyph lookups
// take the same array, so they depend on layout having run.
void MathGlyphNode::layout() { layout::measure_glyph_run(*this, codePoints_, advances_, count_); }

void MathGlyphNode::draw(graphics::RenderTarget& target, graphics::Point origin, const graphics::Rect& area) {
  layout::draw_glyph_run(*this, target, origin, area, codePoints_, advances_, count_);
}

// The scripts layout compares this pointer with the shared constant to recognise a plain glyph
// base, so return the constant itself, not a copy of its text.
const char* MathGlyphNode::type_name() const { return layout::kTextualGlyphTupleNodeTypeName; }

size_t MathGlyphNode::glyph_index_at_x(Float x) const { return layout::glyph_index_at_x(*this, x, advances_, count_); }

Float MathGlyphNode::x_of_glyph_index(size_t n) const { return layout::x_of_glyph_index(*this, n, advances_, count_); }

// ---------------------------------------------------------------------------
// Groups

void MathGroupNode::layout() {
  // Sets the parts side by side at y 0. With widths 5, 30 and 5 the body starts at 5, the right
  // delimiter at 35, and the group is 40 wide. The body is found as child 0, the delimiters
  // through their own references.
  Float x = 0, h = 0;
  if (left) {
    place(*left, 0, 0);
    x = left->frame.w;
    h = left->frame.h;
  }
  Node& body = child(0);
  place(body, x, 0);
  x += body.frame.w;
  h = std::max(h, body.frame.h);
  if (right) {
    place(*right, x, 0);
    x += right->frame.w;
    h = std::max(h, right->frame.h);
  }
  frame = {0, 0, x, h};
  TextualLikeNode::layout();
  // The body's baseline is the group's; the delimiters' overhang is padding.
  const TextualLikeNode& b = as_textual(body);
  depth = b.depth;
  ascent = b.ascent;
  // Must follow the base class layout, since it reads the body's y from then on. A body 12 high at
  // y 4 in a group 20 high adds 4 to its own inset at the top and 4 at the bottom.
  insets.top = (frame.y + frame.h) - (body.frame.y + body.frame.h) + b.insets.top;
  insets.bottom = body.frame.y + b.insets.bottom;
}

layout::VerticalAlignment MathGroupNode::vertical_alignment() const { return as_textual(child(0)).vertical_alignment(); }

// ---------------------------------------------------------------------------
// Bars and rules

void MathAccentNode::layout() {
  Node& body = child(0);
  const TextualLikeNode& b = as_textual(body);
  place(body, 0, 0);
  // Gap and thickness together form a band above the body that goes wholly into the top inset, so
  // the core stays the body's. With a gap of 2, a thickness of 1 and a body 10 high, the box is 13
  // high and the bar fills 12 to 13.
  const Float t = bar_gap + bar_thickness;
  frame = {0, 0, body.frame.w, body.frame.h + t};
  depth = b.depth;
  ascent = b.ascent;
  insets = b.insets;
  insets.top = b.insets.top + t;
}

void MathAccentNode::draw(graphics::RenderTarget& target, graphics::Point origin, const graphics::Rect& area) {
  target.fill_rect(origin, {0, frame.h - bar_thickness, frame.w, bar_thickness});
  Node::draw(target, origin, area);
}

layout::VerticalAlignment MathAccentNode::vertical_alignment() const { return as_textual(child(0)).vertical_alignment(); }

void MathAccentMarkNode::layout() {
  Node& body = child(0);
  auto& mark = static_cast<layout::TextualGlyphNode&>(child(1));
  const TextualLikeNode& b = as_textual(body);
  place(body, 0, 0);
  // The baseline lies above the bottom inset by the depth. For a mark above the body, a height of
  // 20, a baseline at 5 and an x-height of 9 raise the pen by 6, to 11; a body no taller than the
  // x-height leaves it on the baseline.
  const Float baseline = b.insets.bottom + b.depth;
  Float pen_y;
  if (overlay) {
    const Float core_middle = (b.insets.bottom + body.frame.h - b.insets.top) * 0.5;
    // The ink's middle is bearing_y minus half its height above the pen. For a core middle of 14,
    // a bearing of 12 and an ink height of 8, the pen goes to 6.
    pen_y = core_middle - (mark_ink.bearing_y - mark_ink.height * 0.5);
  } else {
    // Marks are drawn for a letter of x-height on the baseline: a taller body
    // raises them by what it has above that.
    pen_y = baseline + std::max<Float>(0, body.frame.h - baseline - x_height);
  }
  // Subtracting the bearing centres the ink rather than the pen. For a body 20 wide, skew 2,
  // bearing 1 and ink width 6, the pen is at 8 and the ink spans 9 to 15, centred on 12.
  const Float pen_x = body.frame.w * 0.5 + skew - (mark_ink.bearing_x + mark_ink.width * 0.5);
  mark.glyph_origin = {0, 0};
  mark.frame = {pen_x, pen_y, mark_ink.width, mark_ink.height};
  // Rounded up so the ink's top fits inside the box; a low mark cannot shrink the body's height.
  // The width stays the body's, so a wide mark does not push its neighbours away.
  const Float top = std::max(body.frame.h, std::ceil(pen_y + mark_ink.bearing_y));
  frame = {0, 0, body.frame.w, top};
  depth = b.depth;
  ascent = b.ascent;
  insets = b.insets;
  insets.top = b.insets.top + (top - body.frame.h);
}

layout::VerticalAlignment MathAccentMarkNode::vertical_alignment() const {
  return as_textual(child(0)).vertical_alignment();
}

void MathBarNode::draw(graphics::RenderTarget& target, graphics::Point origin, const graphics::Rect&) {
  // The stems run the full frame height, which the node's creator must set because its layout does
  // nothing. stem_x has two slots, so stems may be at most 2.
  for (int i = 0; i < stems; ++i) target.fill_rect(origin, {stem_x[i], 0, stem_width, frame.h});
}

font::GlyphMetrics ink_of(font::Font& font, uint32_t code_point) {
  const uint32_t record = font::glyph_record_index(font, code_point);
  // Record 0 stands for no glyph. A chain entry without a face gives the same empty metrics, so
  // callers cannot tell the two cases apart.
  if (record == 0) return {};
  const font::GlyphRunRecord entry = font.glyph_record(record);
  font::SizedFontFace* face = font.entry(size_t(entry.chain_index)).face.get();
  return face ? face->glyph_metrics(entry.glyph) : font::GlyphMetrics{};
}

Float slant_of(font::Font& font, uint32_t code_point) {
  const uint32_t record = font::glyph_record_index(font, code_point);
  if (record == 0) return 0;
  const font::GlyphRunRecord entry = font.glyph_record(record);
  font::SizedFontFace* face = font.entry(size_t(entry.chain_index)).face.get();
  // The angle is taken in radians and its sign dropped: 0.2 and -0.2 both give about 0.203.
  return face ? std::tan(std::abs(face->metrics().italic_angle)) : 0;
}

MathRuleNode::MathRuleNode(NodeRef body, const font::Font& font) {
  const font::FontMetrics& metrics = first_face_metrics(font);
  // Lowers the rule by a fifth of the em from the font's underline position: a position of -2 and
  // an em of 20 give an offset of -6. The font is read just here, so a later change of font does
  // not move the rule.
  rule_offset = metrics.underline_position - 0.2 * em_of(font);
  rule_thickness = metrics.underline_thickness;
  prepend_child(std::move(body));
}

void MathRuleNode::layout() {
  Node& body = child(0);
  const TextualLikeNode& b = as_textual(body);
  // Puts the baseline of a body without a bottom inset at thickness minus offset, whatever its
  // depth. With thickness 1, offset -6 and depth 4 the body sits at 3 and its baseline at 7, while
  // the rule fills 0 to 1.
  place(body, 0, rule_thickness - rule_offset - b.depth);
  frame = {0, 0, body.frame.w, body.frame.h + body.frame.y};
  depth = b.depth;
  ascent = b.ascent;
  insets = b.insets;
  insets.bottom = body.frame.y + b.insets.bottom;
  // The fraction replaces this rectangle after calling this layout, to make its bar wider than the
  // numerator.
  rule_rect = {0, 0, body.frame.w, rule_thickness};
}

void MathRuleNode::draw(graphics::RenderTarget& target, graphics::Point origin, const graphics::Rect& area) {
  target.fill_rect(origin, rule_rect);
  Node::draw(target, origin, area);
}

layout::VerticalAlignment MathRuleNode::vertical_alignment() const { return as_textual(child(0)).vertical_alignment(); }

// ---------------------------------------------------------------------------
// Radicals

void MathRadicalNode::layout() {
  const size_t n = child_count();
  // Sign and radicand are counted from the end because an index, when present, takes slot 0.
  Node& sign = child(n - 1);
  Node& radicand = child(n - 2);
  const TextualLikeNode& r = as_textual(radicand);
  const Float t = rule_thickness, g = index_gap;
  const Float room = sign.frame.h - t;
  // Centres the radicand's core, without its insets, in the room under the vinculum. With room 40,
  // height 30 and a top inset of 10, the core is 20 and y is 10, which just fits. A top inset of
  // 12 gives y 11 and a top at 41, so the next line centres the whole box instead, at 5.
  Float y = std::round((room - (radicand.frame.h - r.insets.top - r.insets.bottom)) * 0.5) - r.insets.bottom;
  if (y < 0 || radicand.frame.h + y > sign.frame.h - t) y = std::round((room - radicand.frame.h) * 0.5);
  Float width = sign.frame.w + radicand.frame.w;
  Float sign_x = 0, radicand_x = sign.frame.w;
  depth = r.depth;
  ascent = r.ascent;
  insets = {};
  insets.bottom = r.insets.bottom + y;
  insets.top = r.insets.top + (sign.frame.h - (radicand.frame.h + y));
  if (has_index) {
    Node& index = child(0);
    // The index ends at the middle of the sign. If that puts it left of the box, index, sign and
    // radicand shift by the same d, which keeps them aligned: from -8 with a gap of 3, d is 5 and
    // the index lands at -3.
    Float ix = sign.frame.w * 0.5 - index.frame.w;
    if (ix < 0) {
      const Float d = -ix - g;
      width += d;
      sign_x = d;
      radicand_x = sign.frame.w + d;
      ix += d;
      insets.left = ix;
    }
    place(index, ix, sign.frame.h - index.frame.h);
  }
  // Computed after the index block, which may have moved radicand_x. The vinculum lies along the
  // sign's top edge.
  rule_rect = {radicand_x, sign.frame.h - t, radicand.frame.w, t};
  place(sign, sign_x, 0);
  place(radicand, radicand_x, y);
  frame = {0, 0, width, sign.frame.h};
}

void MathRadicalNode::draw(graphics::RenderTarget& target, graphics::Point origin, const graphics::Rect& area) {
  target.fill_rect(origin, rule_rect);
  Node::draw(target, origin, area);
}

layout::VerticalAlignment MathRadicalNode::vertical_alignment() const {
  return as_textual(child(child_count() - 2)).vertical_alignment();
}

// ---------------------------------------------------------------------------
// Scripts

void MathScriptsNode::layout() {
  Node& base = child(0);
  const TextualLikeNode& b = as_textual(base);
  const Float w = base.frame.w, h = base.frame.h;
  Float width = w, height = h, raise = 0;
  if (subscript) {
    // Brings the subscript's middle level with the baseline of a base that has no bottom inset. A
    // subscript 10 high and a depth of 3 give a shift of -8, so the base rises by 2 and its
    // baseline is at 5.
    const Float shift = std::round(-0.5 * subscript->frame.h - b.depth);
    width = std::max(width, w + subscript->frame.w);
    height = std::max(height, h + subscript->frame.h + shift);
    raise = subscript->frame.h + shift;
    place(*subscript, w, 0);
  }
  const Float top = h + raise;
  if (superscript) {
    const TextualLikeNode& p = as_textual(*superscript);
    const char* base_kind = base.type_name();
    // The type names are compared as pointers. The height test exempts an empty base, which has no
    // top edge worth following.
    const bool composite = b.vertical_alignment() != kVerticalAlignmentBaseline ||
                           (h != 0 && base_kind != layout::kTextualRunNodeTypeName &&
                            base_kind != layout::kTextualGlyphTupleNodeTypeName);
    // A composite base gets the superscript's middle on its top edge. On plain text the
    // superscript's baseline goes one x-height above the base's: raise 2, depth 3, x-height 8 and
    // a superscript depth of 1 give y 12.
    const Float y = composite ? std::round(top - 0.5 * superscript->frame.h) : raise + b.depth + x_height - p.depth;
    place(*superscript, w, y);
    width = std::max(width, w + superscript->frame.w);
    height = std::max({height, top, y + superscript->frame.h});
  }
  depth = b.depth;
  ascent = b.ascent;
  insets.left = b.insets.left;
  // Everything the scripts add goes into the insets, so the core remains that of the base and a
  // parent centring on it ignores the scripts.
  insets.top = height - top + b.insets.top;
  insets.right = width - w + b.insets.right;
  insets.bottom = raise + b.insets.bottom;
  place(base, 0, raise);
  frame = {0, 0, width, height};
}

layout::VerticalAlignment MathScriptsNode::vertical_alignment() const { return as_textual(child(0)).vertical_alignment(); }

// ---------------------------------------------------------------------------
// Fractions, limits, big operators and grids

void MathFractionNode::layout() {
  Node& denominator = child(0);
  auto& rule = static_cast<MathRuleNode&>(child(1));
  Node& numerator = rule.child(0);
  const Float t = rule.rule_thickness, o = rule.rule_offset;
  // Must run before the assignments below, which overwrite the rectangle and frame it sets.
  rule.layout();
  const Float width = std::max(numerator.frame.w, denominator.frame.w);
  const Float ux = std::round((width - numerator.frame.w) * 0.5);
  const Float dx = std::round((width - denominator.frame.w) * 0.5);
  // In the rule node's own coordinates, hence the negative start. A numerator 20 wide over a
  // denominator 30 wide puts the node at 5 and the bar at -5, so it spans the full 0 to 30.
  rule.rule_rect = {-ux, 0, width, t};
  depth = ascent = 0;
  insets = {};
  // Leaves as core the gap plus the distance from the bar's bottom to the numerator's baseline.
  // With gap 4, thickness 1 and offset -6 that is 11.
  insets.top = rule.frame.h - (t - o);
  insets.bottom = denominator.frame.h;
  place(denominator, dx, 0);
  rule.frame = {ux, denominator.frame.h + gap, numerator.frame.w, rule.frame.h};
  frame = {0, 0, width, denominator.frame.h + gap + rule.frame.h};
}

void MathLimitNode::layout() {
  Node& lower = child(0);
  Node& lim = child(1);
  const Float width = std::max(lim.frame.w, lower.frame.w);
  place(lower, std::round((width - lower.frame.w) * 0.5), 0);
  place(lim, std::round((width - lim.frame.w) * 0.5), lower.frame.h + gap);
  insets = {};
  // The expression below counts as inset, so the core is the gap and "lim" itself.
  insets.bottom = lower.frame.h;
  frame = {0, 0, width, lower.frame.h + gap + lim.frame.h};
}

void MathBigOperatorNode::layout() {
  Node& op = *operator_node;
  const Float w = op.frame.w, h = op.frame.h, e = Float(em);
  insets = {};
  if (side_limits) {
    Float width = w;
    if (lower) {
      // Side limits start at fixed fractions of the em from the sign's left edge, not after its
      // width: an em of 20 puts the lower at 12 and the upper at 24. The insets stay zero.
      place(*lower, 0.6 * e, 0);
      width = std::max(width, lower->frame.w + 0.6 * e);
    }
    if (upper) {
      place(*upper, 1.2 * e, h - upper->frame.h);
      width = std::max(width, upper->frame.w + 1.2 * e);
    }
    place(op, 0, 0);
    frame = {0, 0, width, h};
    return;
  }
  const Float g = 0.2 * e;
  Float width = w, height = h;
  if (lower) {
    width = std::max(width, lower->frame.w);
    height += g + lower->frame.h;
  }
  if (upper) {
    width = std::max(width, upper->frame.w);
    height += g + upper->frame.h;
  }
  Float oy = 0;
  if (lower) {
    place(*lower, std::round((width - lower->frame.w) * 0.5), 0);
    // With an em of 20 the gap is 4. A lower limit 10 high lifts a sign 40 high to 14, the upper
    // limit starts at 58, and if it is 8 high the box is 66. The gaps stay in the core, as the
    // insets hold just the limits' heights.
    oy = g + lower->frame.h;
    insets.bottom = lower->frame.h;
  }
  if (upper) {
    insets.top = upper->frame.h;
    place(*upper, std::round((width - upper->frame.w) * 0.5), g + h + oy);
  }
  place(op, lower || upper ? std::round((width - w) * 0.5) : 0, oy);
  frame = {0, 0, width, height};
}

void MathGridNode::layout() {
  Float width = 0;
  for (size_t i = 0; i < child_count(); ++i) width = std::max(width, child(i).frame.w);
  Float y = 0;
  // Builds from the bottom up, since child 0 is the last row. Rows 10 and 12 high with a gap of 3
  // stand at 0 and 13 and make 25; a grid without rows gets a zero frame.
  for (size_t i = 0; i < child_count(); ++i) {
    Node& row = child(i);
    if (i > 0) y += gap;
    place(row, std::round((width - row.frame.w) * 0.5), y);
    y += row.frame.h;
  }
  depth = ascent = 0;
  insets = {};
  frame = {0, 0, width, y};
}

// ---------------------------------------------------------------------------

void place_atoms_horizontally(Node& container) {
  const size_t count = container.child_count();
  // An empty container keeps the width it had.
  if (count == 0) return;
  Float right = 0, previous_margin = 0;
  // Runs from the highest index down because the oldest child is the leftmost.
  for (size_t i = count; i-- > 0;) {
    Node& atom = container.child(i);
    const bool textual = atom.is_textual();
    const Float margin_left = textual ? as_textual(atom).margin.left : 0;
    // Facing margins overlap rather than add up: 3 and 5 leave a space of 5, not 8. The outer
    // margins of the first and last atoms take no space, and a child that is not textual counts as
    // having none.
    atom.frame.x = i + 1 == count ? 0 : right + std::max(previous_margin, margin_left);
    right = atom.frame.x + atom.frame.w;
    previous_margin = textual ? as_textual(atom).margin.right : 0;
  }
  container.frame.w = right;
}

}  // namespace veltrix::latex
