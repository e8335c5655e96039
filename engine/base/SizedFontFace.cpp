/*
 * Turns a face's per-em measurements into pixels at one size and keeps the glyph masks made from
 * its outlines. A lookup that misses the caches reaches a loader in the constructor, which holds
 * lock_ around its call into the face and multiplies the answer by the pixel size. Images go
 * through made_glyph_image() instead, whose map has its own lock; it never holds both locks at
 * once.
 */
#include "engine/base/SizedFontFace.h"

#include <mutex>

#include "engine/base/RenderTarget.h"

namespace veltrix::font {

namespace {

// Metrics come per em: an ascender of 0.75 at 20 pixels becomes 15.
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

// The initialisers of metrics_ read face_ and pixelSize_, so both must stay declared before it;
// the parameter `face` is already moved from by then.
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
      }),
      glyphImageCache_([this](uint32_t glyph) { return made_glyph_image(glyph); }) {}

utility::IntrusivePtr<graphics::Image> SizedFontFace::made_glyph_image(uint32_t glyph) {
  if (glyph == 0) return nullptr;
  {
    std::lock_guard guard(keptImagesLock_);
    auto found = keptImages_.find(glyph);
    // A kept null counts as found, so a blank glyph's outline is not fetched again.
    if (found != keptImages_.end()) return found->second;
  }
  utility::IntrusivePtr<GlyphOutline> outline;
  {
    std::lock_guard guard(lock_);
    outline = face_->glyph_outline(glyph, pixelSize_);
  }
  utility::IntrusivePtr<graphics::Image> image;
  // Spaces have an outline without contours: no image either.
  if (outline && outline->contour_count() != 0) image = utility::make_intrusive<graphics::PathImage>(*outline);
  // The flat 64 bytes charge blank glyphs too, so nulls cannot pile up uncounted. A mask of 24
  // bytes per row and 30 rows counts 784.
  const uint64_t bytes =
      64 + (image && image->bitmap() ? image->bitmap()->bytes_per_row() * image->bitmap()->height() : 0);
  std::lock_guard guard(keptImagesLock_);
  // The whole map goes at once; images still held elsewhere live on through their own references.
  if (keptImageBytes_ + bytes > kKeptImageBytes) {
    keptImages_.clear();
    keptImageBytes_ = 0;
  }
  // Another thread may have kept its image of the glyph meanwhile: that one
  // is the glyph's, so every caller holds the same image.
  auto [kept, added] = keptImages_.emplace(glyph, image);
  if (added) keptImageBytes_ += bytes;
  return kept->second;
}

void SizedFontFace::glyph_image(uint32_t glyph, graphics::RenderTarget& target, graphics::Point pen) {
  // This reference keeps the image alive while drawing, even if the caches drop it.
  utility::IntrusivePtr<graphics::Image> image = cached_glyph_image(glyph);
  if (image) target.draw_image(*image, pen);
}

}  // namespace veltrix::font
