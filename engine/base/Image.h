#pragma once

#include "engine/base/Bitmap.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/base/RefCountedObject.h"
#include "engine/render/Path.h"

namespace veltrix::graphics {

// A coverage mask (format 6, rows 16-byte aligned) and where it lies: the
// negated origin of the part of the path's bounds it covers.
struct RasterizedPath {
  utility::IntrusivePtr<MemoryBitmap> mask;
  Point offset;
};

// Largest coverage mask made, in bytes; beyond it a path rasterizes to an
// empty mask. Callers that draw clip first, so only absurd paths reach it.
inline constexpr uint64_t kMaxMaskBytes = uint64_t{256} << 20;

// The whole-pixel box (path coordinates) that a path's coverage takes: its
// bounds, cut to `clip` when one is given; of size 0 when that is empty or
// larger than a mask may be.
Rect coverage_box(const Path& path, const Rect* clip = nullptr);

// The path's coverage over its bounds, or over the part of them inside
// `clip` (whole pixels, path coordinates) when one is given. No mask for a
// path without contours; an empty one (no pixels) for an empty box.
RasterizedPath rasterize_path(const Path& path, const Rect* clip = nullptr);

// Something made once and drawn many times: a bitmap and the offset from the
// drawing point to its lower-left corner, negated.
class Image : public utility::RefCountedObject {
 public:
  virtual bool is_path_image() const { return false; }
  virtual bool is_bitmap_image() const { return false; }
  // Where the bitmap lands when the image is drawn at p.
  virtual Rect frame(Point p) const = 0;

  Bitmap* bitmap() const { return bitmap_.get(); }
  Point offset() const { return offset_; }

 protected:
  utility::IntrusivePtr<Bitmap> bitmap_;
  Point offset_;
};

// A path's coverage mask, landing where the path's points would land.
class PathImage : public Image {
 public:
  explicit PathImage(const Path& path, const Rect* clip = nullptr);
  bool is_path_image() const override { return true; }
  Rect frame(Point p) const override;
};

// A bitmap of someone else's (a glyph bitmap) with a size of its own.
class BitmapImage : public Image {
 public:
  BitmapImage(utility::IntrusivePtr<Bitmap> bitmap, Point offset, double width, double height);
  bool is_bitmap_image() const override { return true; }
  Rect frame(Point p) const override;

 private:
  double width_;
  double height_;
};

}  // namespace veltrix::graphics
