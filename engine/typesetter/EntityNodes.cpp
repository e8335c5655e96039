/*
 * Lays out and paints the pieces of a typeset page (text runs, formula runs, inline images, lines,
 * paragraph backgrounds) and maps text ranges to rectangles on a line. Children are stored
 * rightmost or bottommost first and y grows upward, so loops here count down to follow reading
 * order. Layout fills frames, insets and text ranges that drawing and range queries read later, so
 * it has to run first. Painting goes from back to front: a page fills paragraph backgrounds, then
 * each line fills run backgrounds, draws its children and adds decorations. Merging neighbours
 * into one box relies on the style and range accessors that treat text and formula runs alike.
 */
#include "engine/typesetter/EntityNodes.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Fatal.h"
#include "engine/base/Logger.h"
#include "engine/base/RenderTarget.h"
#include "engine/base/TextConversion.h"

namespace veltrix::typesetter {

namespace {

// These arrays serve as type tags compared by address, not by spelling. An equal string stored
// elsewhere would not match, so type_name() has to return these very arrays.
const char kTextualRunName[] = "EntityNode_TextualRun";
const char kFormulaRunName[] = "EntityNode_TextualLaTeXImplRun";
const char kLineName[] = "EntityNode_TextualLine";
const char kInlineImageName[] = "EntityNode_InlineBlockImage";
const char kBlockImageName[] = "EntityNode_BlockImage";
const char kPageName[] = "EntityNode_Page";
const char kGlyphTupleName[] = "TextualGlyphTupleNode";

// A corner radius counts as rounded above this.
constexpr Float kRadiusThreshold = 1.0 / 4096;

bool is_text_run(const layout::Node& node) { return node.type_name() == kTextualRunName; }
bool is_formula_run(const layout::Node& node) { return node.type_name() == kFormulaRunName; }
// Images and TextualGlyphTupleNode are not runs, so they have no style or range here, and they end
// a merged background or decoration.
bool is_run(const layout::Node& node) { return is_text_run(node) || is_formula_run(node); }

// The two run classes keep their style in separate members, so the type name picks the cast. Any
// other node stops at the check instead of being read as the wrong class. The reference points
// into the node and lasts only as long as it does.
const RunStyle& run_style(const layout::Node& run) {
  if (is_text_run(run)) return static_cast<const EntityNode_TextualRun&>(run).style;
  VELTRIX_CHECK(is_formula_run(run));
  return static_cast<const EntityNode_TextualLaTeXImplRun&>(run).style;
}

const Insets& run_padding(const layout::Node& run) {
  if (is_text_run(run)) return static_cast<const EntityNode_TextualRun&>(run).padding;
  VELTRIX_CHECK(is_formula_run(run));
  return static_cast<const EntityNode_TextualLaTeXImplRun&>(run).padding;
}

// A text run's text range, a formula run's formula range.
TextRange run_range(const layout::Node& run) {
  if (is_text_run(run)) return static_cast<const EntityNode_TextualRun&>(run).text_range;
  VELTRIX_CHECK(is_formula_run(run));
  return static_cast<const EntityNode_TextualLaTeXImplRun&>(run).formula_range();
}

// Unlike the accessors above, this one has no check for other kinds, so the caller must have
// tested is_run() first, as for_each_run_font does.
font::Font* run_font(const layout::Node& run) {
  if (is_text_run(run)) return static_cast<const EntityNode_TextualRun&>(run).font.get();
  return static_cast<const EntityNode_TextualLaTeXImplRun&>(run).font.get();
}

// Visits the children of a node left to right (reading order).
template <typename Visit>
void for_each_in_reading_order(const layout::Node& node, Visit visit) {
  // The test comes before the decrement, so the unsigned index never wraps inside the body and a
  // node without children visits nothing.
  for (size_t i = node.child_count(); i-- > 0;) visit(node.child(i));
}

// Calls visit(face) once per stretch of consecutive runs sharing one font.
template <typename Visit>
void for_each_run_font(const layout::Node& line, Visit visit) {
  const font::Font* previous = nullptr;
  for_each_in_reading_order(line, [&](const layout::Node& child) {
    if (!is_run(child)) {
      previous = nullptr;
      return;
    }
    font::Font* font = run_font(child);
    // A run without a usable font is skipped but does not end the stretch: fonts A, none, A visit
    // A once. A non-run does end it, so A, image, A visits A twice, which does not matter to
    // callers that take maxima.
    if (font == previous || font == nullptr || font->chain_size() == 0) return;
    previous = font;
    visit(font->sized_face(0));
  });
}

// Runs the drawing with the target's colour set, restoring the state after.
template <typename Draw>
void with_colour(graphics::RenderTarget& target, uint32_t colour, Draw draw) {
  // Saving the state keeps the colour from leaking into whatever is drawn next.
  target.state().save();
  target.state().colour() = colour;
  draw();
  target.state().restore();
}

// The absolute value makes a negative radius count as rounded too, while tiny remainders near zero
// take the plain rectangle path.
bool rounded(Float radius) { return std::fabs(radius) > kRadiusThreshold; }

}  // namespace

const char* entity_node_kind_name(uint32_t kind) {
  // The order must match the values of EntityNodeKind, since the kind is used directly as the
  // index. A new kind needs a new entry and a larger bound in the check.
  static const char* const names[] = {kTextualRunName,  kFormulaRunName,  kLineName,
                                      kInlineImageName, kBlockImageName, kPageName};
  VELTRIX_CHECK(kind < 6);
  return names[kind];
}

// ---------------------------------------------------------------------------
// Text runs

void EntityNode_TextualRun::layout() {
  // The base layout has to come first because the padding is added to the height it measured. A
  // height of 20 with padding 3 above and 2 below becomes 25.
  TextualRunNode::layout();
  frame.h += padding.top + padding.bottom;
  insets.top = padding.top;
  insets.bottom = padding.bottom;
}

void EntityNode_TextualRun::draw(graphics::RenderTarget& target, graphics::Point origin, const graphics::Rect& area) {
  // The frame's bottom edge includes the padding, so the glyphs are raised by padding.bottom to
  // stand above it.
  with_colour(target, style.foreground_colour,
              [&] { TextualRunNode::draw(target, {origin.x, origin.y + padding.bottom}, area); });
}

const char* EntityNode_TextualRun::type_name() const { return kTextualRunName; }

// The range is stored as given and not compared with the length, because a hyphen or ellipsis run
// shows characters that have no place in the entity text.
void EntityNode_TextualRun::set_text(const uint16_t* text, size_t length, TextRange range) {
  utility::SmallBuffer<uint32_t, 16> converted;
  unicode::convert_utf16_to_utf32(text, length, converted);
  set_code_points(converted.data(), converted.size());
  text_range = range;
}

// Counts the units up to and including each code point and stops at the first total beyond the
// offset. For A, U+1F600, B the totals are 1, 3, 4, so offsets 1 and 2 both give index 1, offset 3
// gives 2, and offset 4 gives 3, the end.
size_t EntityNode_TextualRun::code_point_index_of_offset(uint64_t offset) const {
  uint64_t units = 0;
  for (size_t i = 0; i < code_points.size(); ++i) {
    units += code_points[i] >= 0x10000 ? 2 : 1;
    if (units > offset) return i;
  }
  return code_points.size();
}

uint64_t EntityNode_TextualRun::offset_of_code_point_index(size_t index) const {
  uint64_t units = 0;
  // An index past the end is clamped, giving the run's whole length in units. For A, U+1F600, B,
  // index 2 gives 3.
  for (size_t i = 0; i < std::min(index, code_points.size()); ++i) units += code_points[i] >= 0x10000 ? 2 : 1;
  return units;
}

// ---------------------------------------------------------------------------
// Formula runs

Float EntityNode_TextualLaTeXImplRun::formula_room() const {
  // Without a font or a face there is no size to take, so the formula gets no extra room. A pixel
  // size of 24 gives 4.
  if (!font || font->chain_size() == 0) return 0;
  return Float(font->sized_face(0).pixel_size() / 6);
}

// The source may be a LaTeX node or a plain text node, and its kind must be tested before the
// cast. Any other kind yields an absent range, which the line's layout passes over.
TextRange EntityNode_TextualLaTeXImplRun::formula_range() const {
  if (!object || !object->source) return {};
  const model::EntityContentNode& source = *object->source;
  if (source.kind() == model::EntityContentKind::LaTeX) return static_cast<const model::EntityLaTeXNode&>(source).range;
  if (source.kind() == model::EntityContentKind::Text) return static_cast<const model::EntityTextNode&>(source).range;
  return {};
}

void EntityNode_TextualLaTeXImplRun::layout() {
  if (formula_layout) {
    // The piece was laid out with its formula, under the formula lock; lines
    // on several threads only read it.
    depth = formula_layout->depth;
    ascent = formula_layout->ascent;
    insets = formula_layout->insets;
    frame = {0, 0, formula_layout->frame.w, formula_layout->frame.h};
  } else {
    // Everything is reset, so that laying out again after the formula is gone keeps no old
    // measure; only room and padding remain.
    depth = ascent = 0;
    insets = {};
    frame = {};
  }
  // Room and padding are added to fresh copies of the formula's values, so repeated layouts do not
  // pile up. With a formula height of 30, room 4 and padding 2 on both sides, the height is 42 and
  // each inset grows by 6.
  const Float room = formula_room();
  frame.h += 2 * room + padding.top + padding.bottom;
  insets.top += padding.top + room;
  insets.bottom += padding.bottom + room;
}

void EntityNode_TextualLaTeXImplRun::draw(graphics::RenderTarget& target, graphics::Point origin,
                                          const graphics::Rect& area) {
  if (!formula_layout) return;
  with_colour(target, style.foreground_colour, [&] {
    // The raise must equal what layout() added to insets.bottom, or the formula would leave the
    // line's baseline.
    formula_layout->draw(target, {origin.x, origin.y + padding.bottom + formula_room()}, area);
  });
}

layout::VerticalAlignment EntityNode_TextualLaTeXImplRun::vertical_alignment() const {
  return formula_layout ? formula_layout->vertical_alignment() : layout::kVerticalAlignmentBaseline;
}

const char* EntityNode_TextualLaTeXImplRun::type_name() const { return kFormulaRunName; }

// ---------------------------------------------------------------------------
// Inline images

void EntityNode_InlineBlockImage::layout() {
  uint64_t width = 0, height = 0;
  // The kind is tested before the cast. A missing object or source, or another kind, leaves both
  // sides at 0, which the minimum below turns into 1.
  if (object && object->source && object->source->kind() == model::EntityContentKind::Image) {
    const auto& image = static_cast<const model::EntityImageNode&>(*object->source);
    width = image.width;
    height = image.height;
  }
  // A zero side would make a line of zero height and NaN scales downstream.
  width = std::max<uint64_t>(width, 1);
  height = std::max<uint64_t>(height, 1);
  depth = 0;
  // The whole height counts as ascent and the depth is zero, which makes the image stand on the
  // baseline.
  ascent = Float(height);
  insets = {};
  if (object && object->style.inset) {
    const model::EdgeInsets& margin = *object->style.inset;
    insets = {margin.top, margin.right, margin.bottom, margin.left};
  }
  // Top and bottom come from the padding, matching what is added to the frame height below, so the
  // style's inset decides only the left and right sides.
  insets.top = padding.top;
  insets.bottom = padding.bottom;
  frame = {0, 0, Float(width), Float(height) + padding.top + padding.bottom};
}

layout::VerticalAlignment EntityNode_InlineBlockImage::vertical_alignment() const {
  if (!object || !object->style.vertical_alignment) return layout::kVerticalAlignmentBaseline;
  // Values past "top" come from hand-written sheets; they stand on the baseline
  // rather than stopping the line layout.
  const uint32_t value = *object->style.vertical_alignment;
  // The range test precedes the cast, so no value beyond the known alignments reaches the line
  // layout.
  return value <= layout::kVerticalAlignmentTop ? layout::VerticalAlignment(value) : layout::kVerticalAlignmentBaseline;
}

const char* EntityNode_InlineBlockImage::type_name() const { return kInlineImageName; }

// ---------------------------------------------------------------------------
// Lines

void EntityNode_TextualLine::layout() {
  // The base class places the children first; the pass after it only collects text ranges and the
  // formula flag, both reset so a second layout starts clean.
  TextualLikeNode::layout();
  has_formula = false;
  text_range = {};
  for_each_in_reading_order(*this, [&](const layout::Node& child) {
    if (!is_run(child)) return;
    if (is_formula_run(child)) has_formula = true;
    const TextRange range = run_range(child);
    if (range.is_absent()) return;
    if (text_range.is_absent()) {
      text_range = range;
      return;
    }
    // Grows the range to the smallest one holding both, including any gap between them. Locations
    // 10 and 15 with lengths 5 and 3 give location 10 and length 8.
    const uint64_t start = std::min(text_range.location, range.location);
    text_range = {start, std::max(text_range.end(), range.end()) - start};
  });
}

const char* EntityNode_TextualLine::type_name() const { return kLineName; }

void EntityNode_TextualLine::draw(graphics::RenderTarget& target, graphics::Point origin, const graphics::Rect& area) {
  // Run backgrounds, merged over neighbours of one colour.
  uint32_t decorations = 0;
  const size_t count = child_count();
  for (size_t i = count; i-- > 0;) {
    const layout::Node& first = child(i);
    if (!is_run(first)) continue;
    // Collects the decorations of the whole line on the way, so the pass after the children can be
    // skipped when there are none. This must precede the skips below, which concern backgrounds
    // only.
    decorations |= run_style(first).decorations;
    const uint32_t colour = run_style(first).background_colour;
    // A fully transparent colour paints nothing, and the line's own background colour has already
    // been painted by the page.
    if ((colour >> 24) == 0 || colour == background_colour) continue;
    size_t last_index = i;
    while (last_index > 0 && is_run(child(last_index - 1)) && run_style(child(last_index - 1)).background_colour == colour) {
      --last_index;
      // The outer loop will jump over merged runs, so their decorations have to be gathered here.
      decorations |= run_style(child(last_index)).decorations;
    }
    const layout::Node& last = child(last_index);
    // Moves the outer loop past the merged runs. It has to happen before the skips below, or those
    // runs would be taken up again one by one.
    i = last_index;
    const TextRange a = run_range(first), b = run_range(last);
    if (a.is_absent() || b.is_absent()) continue;
    const uint64_t start = std::min(a.location, b.location);
    graphics::Rect rect;
    if (!range_background_rect(*this, {start, std::max(a.end(), b.end()) - start}, &rect)) continue;
    // The range rectangle covers only the text, so the box is widened by the outer paddings of the
    // merged span. With x 40, width 60 and 4 on both sides it becomes x 36, width 68. Paddings
    // between merged runs already lie inside.
    rect.x -= run_padding(first).left;
    rect.w += run_padding(first).left + run_padding(last).right;
    // Only the outer ends of the span can be rounded; radii at the joints between merged runs are
    // ignored.
    const Float rs = run_style(first).start_corner_radius, re = run_style(last).end_corner_radius;
    with_colour(target, colour, [&] {
      if (rounded(rs) || rounded(re)) {
        target.fill_rounded_rect(origin, rect, rs, re, re, rs);
        // Top and bottom always; the sides only where the span starts or ends rounded.
        const Float left = rounded(rs) ? 1 : 0, narrower = rounded(rs) && rounded(re) ? 2 : 1;
        // With both ends rounded the inner box starts 1 in and is 2 narrower, leaving a border on
        // both sides. With only the start rounded it starts 1 in and is 1 narrower, so it meets
        // the right edge and no border appears there.
        draw_code_border(target, origin, rect, colour, {rs, re, re, rs}, [&](const graphics::Rect& outer) {
          return graphics::Rect{outer.x + left, outer.y + 1, outer.w - narrower, outer.h - 2};
        });
      } else {
        target.fill_rect(origin, rect);
      }
    });
  }

  Node::draw(target, origin, area);
  if (decorations == 0) return;

  // The largest values over all fonts of the line are used, so bars under runs of different fonts
  // share one height and thickness.
  Float underline = 0, thickness = 0, x_height = 0;
  for_each_run_font(*this, [&](font::SizedFontFace& face) {
    // The font gives the underline position as negative below the baseline; negating it yields a
    // distance downward.
    underline = std::max(underline, -face.metrics().underline_position);
    thickness = std::max(thickness, face.metrics().underline_thickness);
    x_height = std::max(x_height, face.metrics().x_height);
  });
  // Each decoration gets its own pass because its stretches can differ: two neighbours may share
  // an underline while only one is struck through.
  for (uint32_t decoration : {kDecorationUnderline, kDecorationOverline, kDecorationLineThrough}) {
    if ((decorations & decoration) == 0) continue;
    for (size_t i = count; i-- > 0;) {
      const layout::Node& first = child(i);
      if (!is_run(first) || (run_style(first).decorations & decoration) == 0) continue;
      const uint32_t colour = run_style(first).foreground_colour;
      size_t last_index = i;
      // The bar takes the text colour, so a change of foreground colour starts a new bar even when
      // the decoration continues.
      while (last_index > 0 && is_run(child(last_index - 1)) &&
             (run_style(child(last_index - 1)).decorations & decoration) != 0 &&
             run_style(child(last_index - 1)).foreground_colour == colour) {
        --last_index;
      }
      const layout::Node& last = child(last_index);
      i = last_index;
      Float y = x_height;
      // The baseline lies insets.bottom + depth above the frame's bottom. With inset 2, depth 6,
      // underline distance 2 and thickness 1, the bar starts at 5.
      if (decoration == kDecorationUnderline) y = insets.bottom + depth - underline - thickness;
      // The bar starts at the frame's top edge and so paints above it, one of the cases
      // draw_page_lines has to consider when it groups lines into bands.
      if (decoration == kDecorationOverline) y = frame.h;
      const graphics::Rect bar{first.frame.x, y, last.frame.x + last.frame.w - first.frame.x, thickness};
      with_colour(target, colour, [&] { target.fill_rect(origin, bar); });
    }
  }
}

// ---------------------------------------------------------------------------
// Pages

const char* EntityNode_Page::type_name() const { return kPageName; }

void EntityNode_Page::draw(graphics::RenderTarget& target, graphics::Point origin, const graphics::Rect& area) {
  // A line qualifies for a paragraph background unless it holds one child
  // that is not a run (a line of nothing but an image).
  auto qualifies = [](const layout::Node& node) {
    if (node.type_name() != kLineName) return false;
    const auto& line = static_cast<const EntityNode_TextualLine&>(node);
    // A line with no children still qualifies, so an empty line does not break the paragraph's
    // background in two.
    return (line.background_colour >> 24) != 0 && (line.child_count() != 1 || is_run(line.child(0)));
  };
  const size_t count = child_count();
  for (size_t i = count; i-- > 0;) {
    if (!qualifies(child(i))) continue;
    const auto& first = static_cast<const EntityNode_TextualLine&>(child(i));
    size_t last_index = i;
    auto continues = [&](const layout::Node& node) {
      if (!qualifies(node)) return false;
      const auto& line = static_cast<const EntityNode_TextualLine&>(node);
      // The paragraph index is compared as well as the colour, so two adjacent paragraphs of the
      // same colour keep separate boxes and corners.
      return line.background_colour == first.background_colour && line.paragraph_index == first.paragraph_index;
    };
    while (last_index > 0 && continues(child(last_index - 1))) --last_index;
    const auto& last = static_cast<const EntityNode_TextualLine&>(child(last_index));
    Float left = INFINITY, right = -INFINITY;
    for (size_t k = last_index; k <= i; ++k) {
      const auto& line = static_cast<const EntityNode_TextualLine&>(child(k));
      // The background rectangle is relative to its line, so the frame's x is added. The box takes
      // the widest extent over the lines, and the infinities are always replaced because the loop
      // runs at least once.
      left = std::min(left, line.frame.x + line.background_rect.x);
      right = std::max(right, line.frame.x + line.background_rect.x + line.background_rect.w);
    }
    // This has to wait until the loop above has finished, since i is its upper bound. It then
    // makes the outer loop continue below the merged lines.
    i = last_index;
    // One box reaches from the top of the first line's background to the bottom of the last one's,
    // so gaps between the lines are filled too.
    const Float top = first.frame.y + first.background_rect.y + first.background_rect.h;
    const Float bottom = last.frame.y + last.background_rect.y;
    const graphics::Rect rect{left, bottom, right - left, top - bottom};
    const Float rt = first.top_corner_radius, rb = last.bottom_corner_radius;
    with_colour(target, first.background_colour, [&] {
      if (rounded(rt) || rounded(rb)) {
        target.fill_rounded_rect(origin, rect, rt, rt, rb, rb);
        // The sides always; the top only where the paragraph starts on this
        // page, the bottom only where it ends here.
        const Float lower = rounded(rb) ? 1 : 0, shorter = rounded(rt) && rounded(rb) ? 2 : 1;
        // With only the top rounded, lower is 0 and shorter is 1, so the inner box meets the
        // bottom edge and the ring stays open there. With both rounded they are 1 and 2, which
        // closes it.
        draw_code_border(target, origin, rect, first.background_colour, {rt, rt, rb, rb},
                         [&](const graphics::Rect& outer) {
                           return graphics::Rect{outer.x + 1, outer.y + lower, outer.w - 2, outer.h - shorter};
                         });
      } else {
        target.fill_rect(origin, rect);
      }
    });
  }
  // Comes last so that the text lies over the finished backgrounds; lines drawn in parallel never
  // race with the fills above.
  draw_page_lines(*this, target, origin, area, draws_lines_in_parallel);
}

// ---------------------------------------------------------------------------
// Soft hyphens

void TextualGlyphTupleNode::layout() { layout::measure_glyph_run(*this, &kSoftHyphen, &advance, 1); }

// Uses the advance that layout() handed to the measuring call, so layout has to come first; the
// same holds for the two index queries below.
void TextualGlyphTupleNode::draw(graphics::RenderTarget& target, graphics::Point origin, const graphics::Rect& area) {
  layout::draw_glyph_run(*this, target, origin, area, &kSoftHyphen, &advance, 1);
}

const char* TextualGlyphTupleNode::type_name() const { return kGlyphTupleName; }

// The caret goes to the nearer side of the single glyph. With the origin at 100 and an advance of
// 8, x 104 gives 0 and x 105 gives 1.
size_t TextualGlyphTupleNode::index_at_x(Float x) const { return x > glyph_origin.x + advance * 0.5 ? 1 : 0; }

Float TextualGlyphTupleNode::x_of_index(size_t n) const { return layout::x_of_glyph_index(*this, n, &advance, 1); }

// ---------------------------------------------------------------------------
// Ranges and carets

TextRange intersect_ranges(TextRange a, TextRange b) {
  // After the swap a starts first, so one comparison decides the overlap. Locations 10 and 12 with
  // lengths 5 and 10 give location 12 and length 3. Ranges that only touch are absent, but an
  // empty range inside the other comes back with length 0, so callers may have to test the length
  // too.
  if (b.location < a.location) std::swap(a, b);
  if (b.location < a.end()) return {b.location, std::min(b.end(), a.end()) - b.location};
  return {};
}

Float get_x_of_character_at_index(const layout::Node& run, uint64_t index) {
  if (is_formula_run(run)) {
    const TextRange range = run_range(run);
    // A formula is one unit with no caret inside: an index before its end gives the left edge, any
    // other the right edge. No index is rejected.
    return index >= range.end() ? run.frame.x + run.frame.w : run.frame.x;
  }
  VELTRIX_CHECK(is_text_run(run));
  const auto& text = static_cast<const EntityNode_TextualRun&>(run);
  const TextRange range = text.text_range;
  // For a text run the index must lie within its range, the end included. Anything else is logged
  // and then fatal, so callers first cut the index down to the run.
  if (index < range.location || index > range.end()) {
    utility::Logger::default_logger()->log(
        2, "veltrix::geometry::Float get_x_of_character_at_index(const veltrix::layout::Node&, uint64_t)"
           ": Invalid index %llu.",
        static_cast<unsigned long long>(index));
    VELTRIX_FATAL();
  }
  // A run that begins left of the line has its first caret held at the line's edge, x 0.
  if (index == range.location) return std::max(run.frame.x, Float(0));
  if (index == range.end()) return run.frame.x + run.frame.w;
  // Advances are per code point while ranges count UTF-16 units.
  return run.frame.x + text.x_of_index(text.code_point_index_of_offset(index - range.location));
}

namespace {

// Unrounded measurements in the line's coordinates, shared by the two rectangle functions. The
// vertical values start at zero and only grow as fonts are visited.
struct RangeSpan {
  Float x = 0;
  Float width = 0;
  Float below = 0;      // D: the underline's distance below the baseline plus its room
  Float thickness = 0;  // T
};

// The horizontal extent of a range on a line and the underline metrics.
bool range_span(const EntityNode_TextualLine& line, TextRange range, RangeSpan* span) {
  const size_t count = line.child_count();
  if (count == 0) return false;
  // Takes all fonts of the line, not just those of the range, so rectangles for different ranges
  // on one line get the same vertical position. A scale of 2 and an underline position of -3 give
  // below 7 and thickness 3.
  for_each_run_font(line, [&](font::SizedFontFace& face) {
    const Float scale = Float(face.backing_scale());
    span->below = std::max(span->below, 2 * scale - face.metrics().underline_position);
    span->thickness = std::max(span->thickness, scale + 1);
  });
  size_t start = count;
  TextRange overlap;
  for (size_t i = count; i-- > 0;) {
    const layout::Node& child = line.child(i);
    if (!is_run(child)) continue;
    overlap = intersect_ranges(run_range(child), range);
    if (!overlap.is_absent()) {
      start = i;
      break;
    }
  }
  // No run shows any of the range, so there is no x to report.
  if (start == count) return false;
  span->x = get_x_of_character_at_index(line.child(start), overlap.location);

  // Child 0 is the rightmost, so if no run starts at or after the range's end, the span reaches to
  // the end of the line.
  size_t candidate = 0;
  for (size_t i = start; i-- > 0;) {
    const layout::Node& child = line.child(i);
    if (is_run(child)) {
      const TextRange r = run_range(child);
      if (!r.is_absent() && r.location >= range.end()) {
        // The child just left of the first run beyond the range ends the span. It may be an image,
        // which is then covered too. As i is below start, the result is never left of the starting
        // child.
        candidate = i + 1;
        break;
      }
    }
  }
  const layout::Node& end = line.child(candidate);
  Float end_x = end.frame.x + end.frame.w;
  if (is_run(end)) {
    const TextRange o = intersect_ranges(run_range(end), range);
    // Stops the span at the last covered character. The overlap lies within the run, so its end is
    // a valid index. Without an overlap, as for a closing hyphen run, the node's full right edge
    // stands.
    if (!o.is_absent() && o.length > 0) end_x = get_x_of_character_at_index(end, o.end());
  }
  span->width = end_x - span->x;
  return true;
}

}  // namespace

bool range_background_rect(const EntityNode_TextualLine& line, TextRange range, graphics::Rect* rect) {
  RangeSpan span;
  if (!range_span(line, range, &span)) return false;
  // On a line with a formula the bottom inset is left out of the vertical position.
  const Float k = line.has_formula ? 0 : 1;
  // With depth 6, bottom inset 2, below 3 and thickness 2, y is 3 without a formula and 1 with
  // one.
  const Float y = line.depth + line.insets.bottom * k - span.below - span.thickness;
  const Float height = (line.frame.h - y) - std::min(y, Float(0)) * k;
  *rect = {std::floor(span.x), std::floor(y), std::ceil(span.width), std::ceil(height)};
  return true;
}

bool range_underline_rect(const EntityNode_TextualLine& line, TextRange range, graphics::Rect* rect) {
  RangeSpan span;
  if (!range_span(line, range, &span)) return false;
  const Float k = line.has_formula ? 0 : 1;
  // The same y as in range_background_rect, so the bar lies along the bottom of the background of
  // the same range. The two formulas have to change together.
  const Float y = line.depth + line.insets.bottom * k - span.below - span.thickness;
  *rect = {std::floor(span.x), std::floor(y), std::ceil(span.width), std::ceil(span.thickness)};
  return true;
}

}  // namespace veltrix::typesetter
