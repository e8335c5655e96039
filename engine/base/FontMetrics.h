#pragma once

#include <cstdint>

namespace veltrix::font {

// Metrics of a face (in em, or in pixels for a sized face) or of a whole
// fallback chain (in pixels).
struct FontMetrics {
  double bbox_x = 0;
  double bbox_y = 0;
  double bbox_width = 0;
  double bbox_height = 0;
  uint64_t units_per_em = 0;
  double ascender = 0;
  double descender = 0;  // absolute value
  double line_height = 0;
  double line_gap = 0;
  double internal_leading = 0;
  double cap_height = 0;
  double x_height = 0;
  double italic_angle = 0;  // radians
  double max_advance_width = 0;
  double max_advance_height = 0;
  double underline_position = 0;  // negative below the baseline
  double underline_thickness = 0;
};

// Box and bearings of one glyph.
struct GlyphMetrics {
  double width = 0;
  double height = 0;
  double bearing_x = 0;
  double bearing_y = 0;
  bool operator==(const GlyphMetrics&) const = default;
};

// Style and capability bits of a face.
enum FontFaceFlags : uint8_t {
  kFontFaceScalable = 1 << 0,
  kFontFaceHasStrikes = 1 << 1,
  kFontFaceMonospace = 1 << 2,
  kFontFaceHasHorizontalMetrics = 1 << 3,
  kFontFaceHasVerticalMetrics = 1 << 4,
  kFontFaceHasKerning = 1 << 5,
  kFontFaceItalic = 1 << 6,
  kFontFaceBold = 1 << 7,
};

}  // namespace veltrix::font
