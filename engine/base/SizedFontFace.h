#pragma once

#include <cstdint>
#include <mutex>
#include <unordered_map>

#include "engine/base/FontFace.h"
#include "engine/base/FontMetrics.h"
#include "engine/base/GlyphMemo.h"
#include "engine/base/Image.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/base/LoaderCache.h"
#include "engine/base/RefCountedObject.h"
#include "engine/base/SpinLock.h"
#include "engine/render/Path.h"

namespace veltrix::graphics {
class RenderTarget;
}

namespace veltrix::font {

// A face at one point size, device resolution and backing scale, answering in
// pixels. Immutable apart from its caches; thread-safe.
class SizedFontFace : public utility::RefCountedObject {
 public:
  SizedFontFace(utility::IntrusivePtr<FontFace> face, uint64_t pointSize, uint64_t deviceResolution,
                uint64_t backingScale);

  // point size × resolution × scale / 72, rounded down.
  static uint64_t pixel_size_for(uint64_t pointSize, uint64_t deviceResolution, uint64_t backingScale) {
    return pointSize * deviceResolution * backingScale / 72;
  }
  // The largest pixel size a face is made at: FreeType takes pixel sizes up to
  // 0xFFFF, and atom widths are 16-bit anyway.
  static constexpr uint64_t kMaximumPixelSize = 0xFFFF;
  // Whether the sizes give a usable pixel size: the product does not overflow
  // and the result is at most kMaximumPixelSize.
  static bool pixel_size_fits(uint64_t pointSize, uint64_t deviceResolution, uint64_t backingScale) {
    uint64_t product = 0;
    return !__builtin_mul_overflow(pointSize, deviceResolution, &product) &&
           !__builtin_mul_overflow(product, backingScale, &product) && product / 72 <= kMaximumPixelSize;
  }

  FontFace& face() const { return *face_; }
  uint64_t point_size() const { return pointSize_; }
  uint64_t device_resolution() const { return deviceResolution_; }
  uint64_t backing_scale() const { return backingScale_; }
  uint64_t pixel_size() const { return pixelSize_; }
  // The face's metrics in pixels (units per em and italic angle unchanged).
  const FontMetrics& metrics() const { return metrics_; }

  // Every thread laying text out with this size asks for each glyph: answers
  // given once come from the memos, which take no lock.
  GlyphMetrics glyph_metrics(uint32_t glyph) {
    return glyphMetricsMemo_.get(glyph, [&] { return glyphMetricsCache_.lookup(glyph); });
  }
  double advance(uint32_t glyph) {
    return advanceMemo_.get(glyph, [&] { return advanceCache_.lookup(glyph); });
  }
  double kerning(uint32_t left, uint32_t right) {
    return kerningMemo_.get(left, right, [&] { return kerningCache_.lookup({left, right}); });
  }

  // Draws the glyph so that its origin (the left end of its baseline) lies at
  // the pen, composited with the target's current state. Nothing for glyph 0
  // or a glyph without an image.
  void glyph_image(uint32_t glyph, graphics::RenderTarget& target, graphics::Point pen);
  // The glyph's image: its outline's coverage mask, made once and cached;
  // null for glyph 0 or a glyph without an outline.
  utility::IntrusivePtr<graphics::Image> cached_glyph_image(uint32_t glyph) { return glyphImageCache_.lookup(glyph); }

  // Serialises use of the face through this size; taken after any cache lock
  // and before the face's own locks.
  utility::SpinLock& lock() const { return lock_; }

 private:
  utility::IntrusivePtr<FontFace> face_;
  uint64_t pointSize_;
  uint64_t deviceResolution_;
  uint64_t backingScale_;
  uint64_t pixelSize_;
  FontMetrics metrics_;
  utility::LoaderCache<uint32_t, GlyphMetrics> glyphMetricsCache_;
  utility::LoaderCache<uint32_t, double> advanceCache_;
  utility::LoaderCache<utility::GlyphPair, double> kerningCache_;
  utility::LoaderCache<uint32_t, utility::IntrusivePtr<graphics::Image>> glyphImageCache_;
  GlyphMemo<GlyphMetrics> glyphMetricsMemo_;
  GlyphMemo<double> advanceMemo_;
  GlyphPairMemo kerningMemo_;
  mutable utility::SpinLock lock_;

  // Every glyph image made, behind the 256-slot cache: a page of Chinese uses
  // more distinct glyphs than it holds, and making a mask again costs far
  // more than finding it here. Emptied when its masks pass kKeptImageBytes.
  utility::IntrusivePtr<graphics::Image> made_glyph_image(uint32_t glyph);
  static constexpr uint64_t kKeptImageBytes = uint64_t{16} << 20;
  std::mutex keptImagesLock_;
  std::unordered_map<uint32_t, utility::IntrusivePtr<graphics::Image>> keptImages_;
  uint64_t keptImageBytes_ = 0;
};

}  // namespace veltrix::font
