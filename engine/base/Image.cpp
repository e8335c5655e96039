/*
 * Turns vector paths into 8-bit coverage masks and places bitmaps relative to a drawing point. The
 * box is computed first, the mask is allocated to its size, and the path is then drawn shifted by
 * the box's negated origin. That same shift is kept as the offset, which both image kinds subtract
 * in frame().
 */
#include "engine/base/Image.h"

#include <algorithm>
#include <cmath>

#include "engine/render/ScanlineRasterizer.h"

namespace veltrix::graphics {

Rect coverage_box(const Path& path, const Rect* clip) {
  if (path.contour_count() == 0) return {};
  Rect box = path.bounds();
  if (clip != nullptr) {
    const double left = std::max(box.x, std::floor(clip->x)), bottom = std::max(box.y, std::floor(clip->y));
    const double right = std::min(box.x + box.w, std::floor(clip->x) + std::ceil(clip->w));
    const double top = std::min(box.y + box.h, std::floor(clip->y) + std::ceil(clip->h));
    // A clip beside the path gives a negative extent, clamped to 0: box 0..10 with a clip from 20
    // to 25 has left 20, right 10, width 0.
    box = {left, bottom, std::max(0.0, right - left), std::max(0.0, top - bottom)};
  }
  // NaN or infinite bounds: nothing sensible to cover.
  if (!std::isfinite(box.x) || !std::isfinite(box.y) || !std::isfinite(box.w) || !std::isfinite(box.h)) return {};
  // Computed in double, so a huge box is rejected before rasterize_path converts its sides to
  // integers.
  const double bytesPerRow = std::ceil(box.w / 16) * 16;
  if (box.w > kMaxRasterSide || box.h > kMaxRasterSide || bytesPerRow * box.h > double(kMaxMaskBytes)) {
    return {box.x, box.y, 0, 0};
  }
  return box;
}

RasterizedPath rasterize_path(const Path& path, const Rect* clip) {
  if (path.contour_count() == 0) return {};
  const Rect box = coverage_box(path, clip);
  const uint64_t width = uint64_t(box.w), height = uint64_t(box.h);
  // Rounds up to a multiple of 16: width 17 gives 32.
  const uint64_t bytesPerRow = (width + 15) & ~uint64_t{15};
  RasterizedPath result;
  result.offset = {-box.x, -box.y};
  result.mask = utility::make_intrusive<MemoryBitmap>(width, height, width == 0 || height == 0 ? 0 : bytesPerRow,
                                                      VTBitmapFormatAlpha, false, true);
  auto* data = static_cast<uint8_t*>(result.mask->data());
  if (data == nullptr) return result;
  rasterize_path_into(path, int64_t(-box.x), int64_t(-box.y),
                      {data, uint32_t(width), uint32_t(height), size_t(bytesPerRow)});
  return result;
}

PathImage::PathImage(const Path& path, const Rect* clip) {
  RasterizedPath rasterized = rasterize_path(path, clip);
  bitmap_ = rasterized.mask;
  offset_ = rasterized.offset;
}

// With box.x = -3 the offset is 3, so drawing at x = 10 puts the left edge at 7.
Rect PathImage::frame(Point p) const {
  if (!bitmap_) return {};
  return {p.x - offset_.x, p.y - offset_.y, double(bitmap_->width()), double(bitmap_->height())};
}

BitmapImage::BitmapImage(utility::IntrusivePtr<Bitmap> bitmap, Point offset, double width, double height)
    : width_(width), height_(height) {
  bitmap_ = std::move(bitmap);
  offset_ = offset;
}

Rect BitmapImage::frame(Point p) const {
  if (!bitmap_) return {};
  return {p.x - offset_.x, p.y - offset_.y, width_, height_};
}

}  // namespace veltrix::graphics
