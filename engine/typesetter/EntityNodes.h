#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "engine/atoms/FormulaPieceNode.h"
#include "engine/atoms/ImageObjectNode.h"
#include "engine/base/Font.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/model/CharacterRange.h"
#include "engine/base/GlyphRun.h"
#include "engine/base/Node.h"

namespace veltrix::typesetter {

using geometry::Float;
using layout::Insets;
// UTF-16 code units of the entity text; an absent range starts at all ones.
using TextRange = model::CharacterRange;

enum EntityNodeKind : uint32_t {
  kEntityNodeTextualRun = 0,
  kEntityNodeTextualLaTeXImplRun = 1,
  kEntityNodeTextualLine = 2,
  kEntityNodeInlineBlockImage = 3,
  kEntityNodeBlockImage = 4,
  kEntityNodePage = 5,
};

// The type name of a kind; nodes are recognised by comparing type_name() with it.
const char* entity_node_kind_name(uint32_t kind);
// Whether the node is of the kind (one pointer comparison).
inline bool is_kind(const layout::Node& node, uint32_t kind) { return node.type_name() == entity_node_kind_name(kind); }

enum DecorationMask : uint32_t { kDecorationUnderline = 1, kDecorationOverline = 2, kDecorationLineThrough = 4 };

// What text and formula runs share for painting and queries.
struct RunStyle {
  uint32_t decorations = 0;
  uint32_t foreground_colour = 0xFF000000;
  uint32_t background_colour = 0;
  Float start_corner_radius = 0;
  Float end_corner_radius = 0;
  TextRange link_ranges[2];
  uint8_t style_flags = 0;  // bit 0 code, bit 1 headline
};

// A run of one font's glyphs showing a range of the entity text.
class EntityNode_TextualRun final : public layout::TextualRunNode {
 public:
  // Measures the glyphs and adds the top and bottom padding to the height.
  void layout() override;
  // The glyphs in the foreground colour, padding bottom above the origin.
  void draw(graphics::RenderTarget& target, graphics::Point origin, const graphics::Rect& area) override;
  const char* type_name() const override;

  // Sets the code points from UTF-16 text (a lone surrogate stays one code point)
  // and the text range they show.
  void set_text(const uint16_t* text, size_t length, TextRange range);
  // The code point index at a UTF-16 offset into the run (an offset inside a
  // surrogate pair counts as the pair's start), and back.
  size_t code_point_index_of_offset(uint64_t offset) const;
  uint64_t offset_of_code_point_index(size_t index) const;

  Insets padding;
  RunStyle style;
  TextRange text_range;  // (0, 0) for a hyphen or ellipsis run
};

// An inline formula as one node of a line. The laid-out formula is a line
// node of the formula layout; `object` holds the formula's source.
class EntityNode_TextualLaTeXImplRun final : public layout::TextualLikeNode {
 public:
  void layout() override;
  void draw(graphics::RenderTarget& target, graphics::Point origin, const graphics::Rect& area) override;
  bool is_textual() const override { return formula_layout ? formula_layout->is_textual() : true; }
  layout::VerticalAlignment vertical_alignment() const override;
  const char* type_name() const override;

  // The source formula's text range; absent without an object.
  TextRange formula_range() const;
  // The extra room above and below a formula: a sixth of the font's pixel size.
  Float formula_room() const;

  Insets padding;
  RunStyle style;
  utility::IntrusivePtr<font::Font> font;
  utility::IntrusivePtr<layout::TextualLikeNode> formula_layout;
  utility::IntrusivePtr<atoms::FormulaPieceNode> object;
};

// An image that flows with the text, standing on the baseline. It draws
// nothing: the page interface paints images from their frames.
class EntityNode_InlineBlockImage final : public layout::TextualLikeNode {
 public:
  void layout() override;
  void draw(graphics::RenderTarget&, graphics::Point, const graphics::Rect&) override {}
  layout::VerticalAlignment vertical_alignment() const override;
  const char* type_name() const override;

  Insets padding;
  utility::IntrusivePtr<atoms::ImageObjectNode> object;
};

// One line of a paragraph; children are kept rightmost first.
class EntityNode_TextualLine final : public layout::TextualLikeNode {
 public:
  // Places the children on the line and gathers their text range.
  void layout() override;
  // Run backgrounds, then the children, then their decorations.
  void draw(graphics::RenderTarget& target, graphics::Point origin, const graphics::Rect& area) override;
  const char* type_name() const override;

  uint64_t paragraph_index = 0;
  uint64_t line_index = 0;
  uint64_t text_offset = 0;
  uint64_t text_length = 0;
  graphics::Rect background_rect;
  uint32_t background_colour = 0;
  Float top_corner_radius = 0;
  Float bottom_corner_radius = 0;
  bool has_formula = false;
  TextRange text_range;
};

// A page of lines, bottom line first. Draws the paragraph backgrounds, then the lines.
class EntityNode_Page final : public layout::Node {
 public:
  void draw(graphics::RenderTarget& target, graphics::Point origin, const graphics::Rect& area) override;
  const char* type_name() const override;

  // Off: the lines are drawn one after another on the calling thread.
  bool draws_lines_in_parallel = true;
};

// Draws the children of a page, each on a clone of the target, on the
// high-priority global queue. Lines whose painted pixel rows meet (ink
// reaching past a line's frame: descenders, accents, overlines) are drawn in
// one band, in reading order, so the page comes out byte for byte as if drawn
// serially; bands run in parallel.
void draw_page_lines(const layout::Node& page, graphics::RenderTarget& target, graphics::Point origin,
                     const graphics::Rect& area, bool parallel);

// Corner radii in the order top left, top right, bottom right, bottom left.
struct CornerRadii {
  Float top_left = 0, top_right = 0, bottom_right = 0, bottom_left = 0;
};

// The one-pixel ring that code backgrounds (0xFFEBF0F2 and 0xFF34383A) get
// after their rounded fill of `rect` at `origin`; `inner` gives the inner box
// from the snapped outer one, leaving out the edges that get no border.
// Other colours, and a box that snaps to nothing, draw nothing.
void draw_code_border(graphics::RenderTarget& target, graphics::Point origin, const graphics::Rect& rect,
                      uint32_t background, CornerRadii radii,
                      const std::function<graphics::Rect(const graphics::Rect&)>& inner);

// The code point a hyphenated line ends with, as a text run of its own or a
// TextualGlyphTupleNode.
inline constexpr uint32_t kSoftHyphen = 0xAD;

// The soft hyphen ending a measured line: one U+00AD glyph of `font`.
class TextualGlyphTupleNode final : public layout::TextualGlyphNode {
 public:
  void layout() override;
  void draw(graphics::RenderTarget& target, graphics::Point origin, const graphics::Rect& area) override;
  const char* type_name() const override;
  size_t index_at_x(Float x) const;
  Float x_of_index(size_t n) const;

  Float advance = 0;
};

// A length as an unsigned whole: truncated toward zero, negative and NaN as 0,
// too large as all ones.
inline uint64_t unsigned_length(Float value) {
  if (!(value > 0)) return 0;
  if (value >= 18446744073709551615.0) return ~uint64_t{0};
  return uint64_t(value);
}

// The overlap of two ranges; absent when they do not overlap.
TextRange intersect_ranges(TextRange a, TextRange b);
// The x, in the line's coordinates, of the caret before a character (a
// UTF-16 index into the entity text) of a run child of a line.
Float get_x_of_character_at_index(const layout::Node& run, uint64_t index);
// The rectangle covering a character range of a line from below its underline
// to its top; false, with the rectangle unchanged, when no run shows the range.
bool range_background_rect(const EntityNode_TextualLine& line, TextRange range, graphics::Rect* rect);
// A bar of the underline's height just below the underline over the same extent.
bool range_underline_rect(const EntityNode_TextualLine& line, TextRange range, graphics::Rect* rect);

}  // namespace veltrix::typesetter
