/*
 * Measures, draws and hit-tests a run of code points, one position and one advance for each.
 * Measuring resolves every code point to a face and glyph, writes the advances and sets the node's
 * frame; drawing resolves them again and steps by the stored advances, and the two position
 * lookups read the advances alone. Layout therefore has to run after the text is set and before
 * the others.
 */
#include "engine/base/GlyphRun.h"

#include <algorithm>
#include <cmath>

#include "engine/base/Fatal.h"
#include "engine/base/RenderTarget.h"

namespace veltrix::layout {

const char kTextualRunNodeTypeName[] = "TextualRunNode";
const char kTextualGlyphTupleNodeTypeName[] = "TextualGlyphTupleNode";

namespace {

// A glyph index has meaning only within its own face, so the two travel together. The face pointer
// holds no reference.
struct ResolvedGlyph {
  font::SizedFontFace* face = nullptr;  // null: the position is skipped
  uint32_t glyph = 0;
};

// The face and glyph showing a code point: the face's or chain's glyph, else
// their space, else nothing.
ResolvedGlyph resolve_glyph(const TextualGlyphNode& node, uint32_t code_point) {
  // A node's own face wins over its font. Zero means no glyph here and no record below.
  if (node.face) {
    font::FontFace& face = node.face->face();
    uint32_t glyph = face.has_glyph(code_point);
    if (glyph == 0) glyph = face.has_glyph(0x20);
    if (glyph == 0) return {};
    return {node.face.get(), glyph};
  }
  font::Font& font = *node.font;
  uint32_t record = font::glyph_record_index(font, code_point);
  if (record == 0) record = font::glyph_record_index(font, 0x20);
  if (record == 0) return {};
  const font::GlyphRunRecord entry = font.glyph_record(record);
  font::SizedFontFace* face = font.entry(size_t(entry.chain_index)).face.get();
  VELTRIX_CHECK(face != nullptr);
  return {face, entry.glyph};
}

bool has_kerning(const font::SizedFontFace& face) { return (face.face().flags() & font::kFontFaceHasKerning) != 0; }

}  // namespace

void measure_glyph_run(TextualGlyphNode& node, const uint32_t* code_points, Float* advances, size_t count) {
  VELTRIX_CHECK(node.face || node.font);
  Float width = 0;
  Float height = 0;
  Float depth = 0;
  bool kerning = false;
  if (node.flags & kApplyKerning) {
    // For a chain, the first face alone decides whether pairs are kerned.
    kerning = node.face ? has_kerning(*node.face) : node.font->chain_size() > 0 && has_kerning(node.font->sized_face(0));
  }
  const bool ink = (node.flags & kSkipInkExtents) == 0;
  ResolvedGlyph previous;
  size_t previous_index = 0;
  for (size_t i = 0; i < count; ++i) {
    const ResolvedGlyph current = resolve_glyph(node, code_points[i]);
    // The advance of a skipped position is left as it was, and previous still names the last
    // resolved glyph, so kerning reaches across the gap.
    if (current.face == nullptr) continue;
    const Float advance = current.face->advance(current.glyph);
    advances[i] = advance;
    const bool last = i + 1 == count;
    font::GlyphMetrics bounds;
    if (ink || (last && !(node.flags & kAdvanceLastGlyph))) bounds = current.face->glyph_metrics(current.glyph);
    // The last glyph ends at its ink edge unless kAdvanceLastGlyph is set: advances of 10 and 10,
    // with a last box 7 wide and a bearing of 1, give 10 + 8 = 18. Its stored advance stays 10.
    width += last && !(node.flags & kAdvanceLastGlyph) ? bounds.width + bounds.bearing_x : advance;
    if (ink) {
      height = std::max(height, bounds.height);
      // A box 12 high with bearing_y 9 reaches 3 below the baseline. Depth starts at 0, so it
      // never turns negative.
      depth = std::max(depth, bounds.height - bounds.bearing_y);
    }
    if (kerning && previous.face != nullptr && previous.face == current.face) {
      const Float k = current.face->kerning(previous.glyph, current.glyph);
      // The adjustment belongs to the left glyph, as it moves the right one: with k = -1 an
      // advance of 10 becomes 9. Pairs from two different faces are not kerned.
      advances[previous_index] += k;
      width += k;
    }
    previous = current;
    previous_index = i;
  }
  node.frame = {0, 0, width, height};
  node.depth = depth;
  node.ascent = height - depth;
  node.glyph_origin = {0, depth};
}

void draw_glyph_run(TextualGlyphNode& node, graphics::RenderTarget& target, graphics::Point origin,
                    const graphics::Rect&, const uint32_t* code_points, const Float* advances, size_t count) {
  VELTRIX_CHECK(node.face || node.font);
  // Only the starting point is rounded; the advances then add up with their fractions.
  graphics::Point pen{std::round(node.glyph_origin.x + origin.x), std::round(node.glyph_origin.y + origin.y)};
  for (size_t i = 0; i < count; ++i) {
    const ResolvedGlyph current = resolve_glyph(node, code_points[i]);
    if (current.face == nullptr) continue;
    current.face->glyph_image(current.glyph, target, pen);
    pen.x += advances[i];
  }
}

size_t glyph_index_at_x(const TextualGlyphNode& node, Float x, const Float* advances, size_t count) {
  Float start = node.glyph_origin.x;
  for (size_t i = 0; i < count; ++i) {
    // The middle of each advance is the border. From origin 0 with advances 10 and 20, x = 5 gives
    // 0, x = 6 gives 1 and x = 21 gives 2, the end of the run.
    if (x <= start + advances[i] * 0.5) return i;
    start += advances[i];
  }
  return count;
}

Float x_of_glyph_index(const TextualGlyphNode& node, size_t n, const Float* advances, size_t count) {
  // An index equal to count is valid and gives the run's end; one beyond it gives 0, not the
  // origin.
  if (n > count) return 0;
  Float x = node.glyph_origin.x;
  for (size_t i = 0; i < n; ++i) x += advances[i];
  return x;
}

void TextualRunNode::set_code_points(const uint32_t* text, size_t count) {
  code_points.clear();
  code_points.append(text, count);
  advances.clear();
  // Keeps one advance per code point, since layout writes them by index; their values count only
  // after layout.
  advances.resize(count);
}

void TextualRunNode::layout() { measure_glyph_run(*this, code_points.data(), advances.data(), code_points.size()); }

void TextualRunNode::draw(graphics::RenderTarget& target, graphics::Point origin, const graphics::Rect& area) {
  draw_glyph_run(*this, target, origin, area, code_points.data(), advances.data(), code_points.size());
}

const char* TextualRunNode::type_name() const { return kTextualRunNodeTypeName; }

size_t TextualRunNode::index_at_x(Float x) const {
  return glyph_index_at_x(*this, x, advances.data(), advances.size());
}

Float TextualRunNode::x_of_index(size_t n) const { return x_of_glyph_index(*this, n, advances.data(), advances.size()); }

}  // namespace veltrix::layout
