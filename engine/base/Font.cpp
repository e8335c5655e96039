#include "engine/base/Font.h"

#include <algorithm>
#include <mutex>

#include "engine/base/Fatal.h"
#include "engine/base/FontRegistry.h"

namespace veltrix::font {

Font::Font(FontChain&& entries, bool addSystemFallbacks)
    : chain_(std::move(entries)),
      chainIndexCache_([this](uint32_t codePoint) { return face_index_for_code_point(*this, codePoint); }) {
  entries.clear();
  if (addSystemFallbacks) append_system_fallbacks();
  finalize_metrics();
}

int64_t Font::face_index_for_code_point(const Font& font, uint32_t codePoint) {
  for (size_t i = 0; i < font.chain_.size(); ++i) {
    const FontChainEntry& entry = font.chain_[i];
    if (!entry.coverage.contains(codePoint)) continue;
    uint32_t glyph;
    {
      std::lock_guard guard(entry.face->lock());
      glyph = entry.face->face().has_glyph(codePoint);
    }
    if (glyph != 0) return int64_t(i);
  }
  return -1;
}

void Font::append_system_fallbacks() {
  VELTRIX_CHECK(!chain_.empty());
  FontRegistry& registry = FontRegistry::shared();
  SizedFontFace& first = *chain_.front().face;
  const uint8_t flags = first.face().flags();
  const std::vector<std::string> names =
      registry.system_fallback_names(flags & kFontFaceBold, flags & kFontFaceItalic);
  bool horizontal;
  {
    std::lock_guard guard(first.lock());
    horizontal = first.face().is_horizontal();
  }
  const uint64_t pointSize = first.point_size();
  const uint64_t resolution = first.device_resolution();
  const uint64_t scale = first.backing_scale();
  // Faces already in the chain are not skipped: a face may simply appear twice.
  for (const std::string& name : names) {
    auto face = registry.find_face(name.c_str(), horizontal, pointSize, resolution, scale);
    if (!face) continue;
    chain_.push_back(FontChainEntry{utility::CodePointSet(true), std::move(face)});
  }
}

void Font::finalize_metrics() {
  VELTRIX_CHECK(!chain_.empty());
  FontMetrics& m = metrics_;
  const FontMetrics& first = chain_.front().face->metrics();
  m.units_per_em = first.units_per_em;
  m.italic_angle = first.italic_angle;
  // The box starts as the origin, so it always holds (0, 0).
  double left = 0, bottom = 0, right = 0, top = 0;
  for (const FontChainEntry& entry : chain_) {
    const FontMetrics& e = entry.face->metrics();
    left = std::min(left, e.bbox_x);
    bottom = std::min(bottom, e.bbox_y);
    right = std::max(right, e.bbox_x + e.bbox_width);
    top = std::max(top, e.bbox_y + e.bbox_height);
    m.ascender = std::max(m.ascender, e.ascender);
    m.descender = std::max(m.descender, e.descender);
    m.line_height = std::max(m.line_height, e.line_height);
    m.line_gap = std::max(m.line_gap, e.line_gap);
    m.internal_leading = std::max(m.internal_leading, e.internal_leading);
    m.cap_height = std::max(m.cap_height, e.cap_height);
    m.x_height = std::max(m.x_height, e.x_height);
    bool horizontal;
    {
      std::lock_guard guard(entry.face->lock());
      horizontal = entry.face->face().is_horizontal();
    }
    const double advance = horizontal ? e.max_advance_width : e.max_advance_height;
    m.max_advance_width = std::max(m.max_advance_width, advance);
    m.max_advance_height = m.max_advance_width;
    m.underline_position = std::min(m.underline_position, e.underline_position);
    m.underline_thickness = std::max(m.underline_thickness, e.underline_thickness);
  }
  m.bbox_x = left;
  m.bbox_y = bottom;
  m.bbox_width = right - left;
  m.bbox_height = top - bottom;
}

}  // namespace veltrix::font
