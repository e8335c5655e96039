#pragma once

#include <memory>

#include "engine/base/RenderTarget.h"

typedef struct _cairo cairo_t;

namespace veltrix::graphics {

// A surface over a platform drawing context (a cairo context; the platform's
// graphics layer hands out the one under its contexts). Kind 0.
class CoreGraphicsRenderSurface : public RenderSurface {
 public:
  // Holds a reference to the context.
  explicit CoreGraphicsRenderSurface(cairo_t* context);
  ~CoreGraphicsRenderSurface() override;
  int kind() const override { return 0; }
  cairo_t* context() const { return context_; }

 private:
  cairo_t* context_;
};

// Draws through the platform context with its own fill colour and matrix:
// the context's user space is the drawing space (a y-up context carries its
// flip in its matrix). Not clonable.
class CoreGraphicsRenderTarget final : public PathFiller, public BitmapDrawer {
 public:
  explicit CoreGraphicsRenderTarget(utility::IntrusivePtr<CoreGraphicsRenderSurface> surface);

  PathFiller& path_filler() override { return *this; }
  BitmapDrawer& bitmap_drawer() override { return *this; }
  // A fatal precondition failure: the context is not ours to share.
  std::unique_ptr<RenderTarget> clone() override;

  void fill(const Path& path, Point origin) override;
  // Scales the bitmap into the rectangle, upright in the context's space
  // (flipped bitmaps have row 0 at the bottom). Coverage masks (format 6)
  // paint the context's source through them.
  void draw(Bitmap& bitmap, const Rect& rect) override;

 private:
  utility::IntrusivePtr<CoreGraphicsRenderSurface> surface_;
};

// Adds the path's contours to the context's current path, quadratics as the
// cubics that trace them.
void append_cairo_path(cairo_t* context, const Path& path);

// The target for a surface: a BitmapRenderTarget for kind 1, a
// CoreGraphicsRenderTarget for kind 0; any other kind is fatal.
std::unique_ptr<RenderTarget> make_render_target(const utility::IntrusivePtr<RenderSurface>& surface);

}  // namespace veltrix::graphics
