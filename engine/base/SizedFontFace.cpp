#include "engine/base/SizedFontFace.h"

#include <mutex>

namespace veltrix::font {

namespace {

FontMetrics scaled(const FontMetrics& em, double pixels) {
  FontMetrics m = em;
  for (double* field : {&m.bbox_x, &m.bbox_y, &m.bbox_width, &m.bbox_height, &m.ascender, &m.descender,
                        &m.line_height, &m.line_gap, &m.internal_leading, &m.cap_height, &m.x_height,
                        &m.max_advance_width, &m.max_advance_height, &m.underline_position,
                        &m.underline_thickness}) {
    *field *= pixels;
  }
  return m;
}

}  // namespace

SizedFontFace::SizedFontFace(utility::IntrusivePtr<FontFace> face, uint64_t pointSize, uint64_t deviceResolution,
                             uint64_t backingScale)
    : face_(std::move(face)),
      pointSize_(pointSize),
      deviceResolution_(deviceResolution),
      backingScale_(backingScale),
      pixelSize_(pixel_size_for(pointSize, deviceResolution, backingScale)),
      metrics_(scaled(face_->metrics(), double(pixelSize_))),
      glyphMetricsCache_([this](uint32_t glyph) {
        std::lock_guard guard(lock_);
        GlyphMetrics m = face_->glyph_metrics(glyph);
        const double pixels = double(pixelSize_);
        return GlyphMetrics{m.width * pixels, m.height * pixels, m.bearing_x * pixels, m.bearing_y * pixels};
      }),
      advanceCache_([this](uint32_t glyph) {
        std::lock_guard guard(lock_);
        return face_->advance(glyph) * double(pixelSize_);
      }),
      kerningCache_([this](utility::GlyphPair pair) {
        std::lock_guard guard(lock_);
        return face_->kerning(pair.left, pair.right) * double(pixelSize_);
      }) {}

}  // namespace veltrix::font
