#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/base/Font.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/base/SizedFontFace.h"
#include "engine/base/SmallBuffer.h"
#include "engine/base/Node.h"

namespace veltrix::layout {

enum GlyphNodeFlags : uint8_t {
  kAdvanceLastGlyph = 1 << 0,  // the width takes the last glyph's advance, not its ink's right edge
  kApplyKerning = 1 << 1,      // pairs of one face are kerned when it has kerning data
  kSkipInkExtents = 1 << 2,    // height, depth and ascent stay 0 (the creator sets them)
};

// A node whose glyphs come from one sized face (`face`) or, when that is null,
// from the fallback chain of `font`.
class TextualGlyphNode : public TextualLikeNode {
 public:
  using TextualLikeNode::TextualLikeNode;

  utility::IntrusivePtr<font::SizedFontFace> face;
  utility::IntrusivePtr<font::Font> font;
  uint8_t flags = kAdvanceLastGlyph | kApplyKerning;
};

// Measures `count` code points: one advance per shown glyph (kerning folded
// into the one before), the node's frame (origin 0, 0), depth, ascent and
// glyph origin (0, depth). Positions without a glyph, even for a space, keep
// their slot and add nothing.
void measure_glyph_run(TextualGlyphNode& node, const uint32_t* code_points, Float* advances, size_t count);
// Draws a measured run with the target's current state; origin is the target
// point of the node's lower-left corner. `area` is not used.
void draw_glyph_run(TextualGlyphNode& node, graphics::RenderTarget& target, graphics::Point origin,
                    const graphics::Rect& area, const uint32_t* code_points, const Float* advances, size_t count);
// The glyph before which a caret at x belongs: the first whose middle is at or
// right of x; count past every middle (or for NaN).
size_t glyph_index_at_x(const TextualGlyphNode& node, Float x, const Float* advances, size_t count);
// The x of the caret before glyph n; 0 when n > count.
Float x_of_glyph_index(const TextualGlyphNode& node, size_t n, const Float* advances, size_t count);

extern const char kTextualRunNodeTypeName[];
extern const char kTextualGlyphTupleNodeTypeName[];

// A run of code points in one font, measured by layout() and drawn by draw().
class TextualRunNode : public TextualGlyphNode {
 public:
  using TextualGlyphNode::TextualGlyphNode;

  // Replaces the text and zeroes the advances.
  void set_code_points(const uint32_t* text, size_t count);

  void layout() override;
  void draw(graphics::RenderTarget& target, graphics::Point origin, const graphics::Rect& area) override;
  const char* type_name() const override;
  virtual size_t index_at_x(Float x) const;
  virtual Float x_of_index(size_t n) const;

  utility::SmallBuffer<uint32_t, 16> code_points;
  utility::SmallBuffer<Float, 16> advances;  // one per code point
};

}  // namespace veltrix::layout
