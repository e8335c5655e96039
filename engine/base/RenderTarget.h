#pragma once

#include <cstdint>
#include <memory>

#include "engine/base/Bitmap.h"
#include "engine/base/Image.h"
#include "engine/base/IntrusivePtr.h"
#include "engine/base/RefCountedObject.h"
#include "engine/render/Path.h"

namespace veltrix::graphics {

// The colour stack of a target: colour words 0xAARRGGBB, premultiplied. The
// last entry is the current colour; callers save, set it, draw, restore.
class RasterizerState {
 public:
  RasterizerState() = default;
  explicit RasterizerState(uint32_t colour) { entries_[0] = colour; }
  ~RasterizerState();
  RasterizerState(const RasterizerState&) = delete;
  RasterizerState& operator=(const RasterizerState&) = delete;

  // Pushes a copy of the current colour (the first 15 without allocating).
  void save();
  // Pops it; popping the last entry is a fatal precondition failure.
  void restore();
  uint32_t& colour() { return entries_[count_ - 1]; }
  uint32_t colour() const { return entries_[count_ - 1]; }

  size_t count() const { return count_; }
  size_t capacity() const { return capacity_; }

 private:
  static constexpr size_t kInline = 16;
  uint32_t inline_[kInline] = {};
  uint32_t* entries_ = inline_;
  size_t capacity_ = kInline;
  size_t count_ = 1;
};

// What a target draws into: 1 an engine bitmap, 0 a cairo context (see the
// bitmap library's CoreGraphicsRenderTarget).
class RenderSurface : public utility::RefCountedObject {
 public:
  virtual int kind() const = 0;
};

class BitmapRenderSurface : public RenderSurface {
 public:
  explicit BitmapRenderSurface(utility::IntrusivePtr<Bitmap> bitmap) : bitmap_(std::move(bitmap)) {}
  int kind() const override { return 1; }
  Bitmap& bitmap() const { return *bitmap_; }

 private:
  utility::IntrusivePtr<Bitmap> bitmap_;
};

class PathFiller;
class BitmapDrawer;

// Where every drawing operation goes. Drawing space: y up, origin at the
// destination's bottom-left corner. A target is used by one thread; clone()
// gives another thread its own.
class RenderTarget {
 public:
  RenderTarget() = default;
  explicit RenderTarget(uint32_t colour) : state_(colour) {}
  virtual ~RenderTarget() = default;
  RenderTarget(const RenderTarget&) = delete;
  RenderTarget& operator=(const RenderTarget&) = delete;

  virtual bool can_fill_path(const Path&, Point) { return true; }
  virtual bool can_draw_bitmap(Bitmap&, const Rect&) { return true; }
  virtual PathFiller& path_filler() = 0;
  virtual BitmapDrawer& bitmap_drawer() = 0;
  // A target of the same kind on the same surface, its only colour this one's.
  virtual std::unique_ptr<RenderTarget> clone() = 0;

  // With the path's fill rule and the current colour.
  void fill_path(const Path& path, Point origin);
  void draw_bitmap(Bitmap& bitmap, const Rect& rect);
  // Snapped to whole pixels: the corner floored, the size rounded.
  void fill_rect(Point origin, const Rect& rect);
  void fill_rounded_rect(Point origin, const Rect& rect, double r1, double r2, double r3, double r4);
  void draw_image(const Image& image, Point point);

  RasterizerState& state() { return state_; }

 private:
  RasterizerState state_;
};

class PathFiller : public virtual RenderTarget {
 public:
  virtual void fill(const Path& path, Point origin) = 0;
};

class BitmapDrawer : public virtual RenderTarget {
 public:
  virtual void draw(Bitmap& bitmap, const Rect& rect) = 0;
};

// Draws into an engine bitmap (formats 0, 1, 5 and 6): paths become coverage
// masks clipped to the bitmap, blended with the current colour. Clones blend
// into the same memory without a lock; they must draw disjoint pixels.
class BitmapRenderTarget final : public PathFiller, public BitmapDrawer {
 public:
  explicit BitmapRenderTarget(utility::IntrusivePtr<BitmapRenderSurface> surface, uint32_t colour = 0);

  PathFiller& path_filler() override { return *this; }
  BitmapDrawer& bitmap_drawer() override { return *this; }
  std::unique_ptr<RenderTarget> clone() override;

  void fill(const Path& path, Point origin) override;
  // Coverage masks (format 6) and grey bitmaps (5) blend as coverage of the
  // current colour; colour bitmaps (0, 1) are composited over the
  // destination. Parts outside the destination are clipped.
  void draw(Bitmap& bitmap, const Rect& rect) override;

  BitmapRenderSurface& surface() const { return *surface_; }

 private:
  utility::IntrusivePtr<BitmapRenderSurface> surface_;
};

// Blends one row of coverage into one destination row with a colour word:
// d = (k·a + d·(255−a)) / 255, rounded, per byte for formats 0, 1 and 5
// where a > 0 (uncovered pixels are left alone), d = min(255, d + a) for format 6.
void blit_mask(uint32_t format, uint8_t* destination, const uint8_t* coverage, size_t count, uint32_t colour);

}  // namespace veltrix::graphics
