/*
 * Draws paths and bitmaps into a cairo context, and picks the render target class that fits a
 * surface. The surface object holds a reference to the context, and the target reaches the context
 * through it. Paths are replayed segment by segment and filled with the context's current source.
 * Bitmaps are first copied into a layout cairo understands, then placed in the rectangle with a
 * transform that also settles which way up they go. Both operations save and restore the context's
 * graphics state.
 */
#include "engine/bitmap/CoreGraphicsRenderTarget.h"

#include <cairo.h>

#include <cstring>
#include <vector>

#include "engine/base/Fatal.h"

namespace veltrix::graphics {

// Takes its own reference, dropped in the destructor, so the caller may release the context
// independently.
CoreGraphicsRenderSurface::CoreGraphicsRenderSurface(cairo_t* context) : context_(cairo_reference(context)) {}

CoreGraphicsRenderSurface::~CoreGraphicsRenderSurface() { cairo_destroy(context_); }

CoreGraphicsRenderTarget::CoreGraphicsRenderTarget(utility::IntrusivePtr<CoreGraphicsRenderSurface> surface)
    : surface_(std::move(surface)) {}

std::unique_ptr<RenderTarget> CoreGraphicsRenderTarget::clone() { VELTRIX_FATAL(); }

// Adds to the context's current path without clearing it. In each segment p[0] is the start and
// p[1] the end; control points follow in p[2] and p[3].
void append_cairo_path(cairo_t* cr, const Path& path) {
  for (size_t c = 0; c < path.contour_count(); ++c) {
    Point p[4];
    for (size_t s = 0; s < path.segment_count(c); ++s) {
      const PathSegmentKind kind = path.segment(c, s, &p[0], &p[1], &p[2], &p[3]);
      if (s == 0) cairo_move_to(cr, p[0].x, p[0].y);
      switch (kind) {
        case PathSegmentKind::Line:
          cairo_line_to(cr, p[1].x, p[1].y);
          break;
        case PathSegmentKind::Quadratic:
          // Cairo has only cubic curves, so the quadratic is raised a degree: each control point
          // lies two thirds of the way from an end to the single control. From (0,0) to (3,0) with
          // control (1.5,3) they are (1,2) and (2,2).
          cairo_curve_to(cr, p[0].x + 2.0 / 3 * (p[2].x - p[0].x), p[0].y + 2.0 / 3 * (p[2].y - p[0].y),
                         p[1].x + 2.0 / 3 * (p[2].x - p[1].x), p[1].y + 2.0 / 3 * (p[2].y - p[1].y), p[1].x, p[1].y);
          break;
        case PathSegmentKind::Cubic:
          cairo_curve_to(cr, p[2].x, p[2].y, p[3].x, p[3].y, p[1].x, p[1].y);
          break;
        case PathSegmentKind::None:
          break;
      }
    }
    if (path.is_contour_closed(c)) cairo_close_path(cr);
  }
}

void CoreGraphicsRenderTarget::fill(const Path& path, Point origin) {
  cairo_t* cr = surface_->context();
  cairo_save(cr);
  cairo_translate(cr, origin.x, origin.y);
  // The path is not part of what cairo_save keeps, so any leftover path must be dropped here or it
  // would be filled too.
  cairo_new_path(cr);
  append_cairo_path(cr, path);
  cairo_set_fill_rule(cr, path.fill_rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
  cairo_fill(cr);
  cairo_restore(cr);
}

namespace {

// Premultiplied 0xAARRGGBB words of any colour or grey format.
std::vector<uint32_t> argb_pixels(Bitmap& bitmap) {
  const uint64_t w = bitmap.width(), h = bitmap.height();
  std::vector<uint32_t> out(w * h);
  const auto* data = static_cast<const uint8_t*>(bitmap.data());
  auto word = [](uint32_t a, uint32_t r, uint32_t g, uint32_t b) { return a << 24 | r << 16 | g << 8 | b; };
  // Adding 127 rounds to nearest: 201 at alpha 128 gives 25855 / 255 = 101, where plain division
  // would give 100.
  auto pre = [](uint32_t c, uint32_t a) { return (c * a + 127) / 255; };
  for (uint64_t y = 0; y < h; ++y) {
    const uint8_t* s = data + y * bitmap.bytes_per_row();
    for (uint64_t x = 0; x < w; ++x) {
      uint32_t& o = out[y * w + x];
      switch (bitmap.format()) {
        case VTBitmapFormatBGRAPremultiplied:
          o = word(s[4 * x + 3], s[4 * x + 2], s[4 * x + 1], s[4 * x]);
          break;
        case VTBitmapFormatBGRA: {
          const uint32_t a = s[4 * x + 3];
          o = word(a, pre(s[4 * x + 2], a), pre(s[4 * x + 1], a), pre(s[4 * x], a));
          break;
        }
        case VTBitmapFormatBGR:
          o = word(255, s[3 * x + 2], s[3 * x + 1], s[3 * x]);
          break;
        case VTBitmapFormatGreyAlphaPremultiplied:
          o = word(s[2 * x + 1], s[2 * x], s[2 * x], s[2 * x]);
          break;
        case VTBitmapFormatGreyAlpha: {
          const uint32_t a = s[2 * x + 1], g = pre(s[2 * x], a);
          o = word(a, g, g, g);
          break;
        }
        // Any other format is read as one grey byte per pixel and made opaque; draw handles the
        // alpha format separately.
        default:
          o = word(255, s[x], s[x], s[x]);
          break;
      }
    }
  }
  return out;
}

}  // namespace

void CoreGraphicsRenderTarget::draw(Bitmap& bitmap, const Rect& rect) {
  // Cairo image surfaces go no larger than 32767 on a side; the limit also keeps the int
  // conversions and w * 4 in range.
  if (bitmap.width() == 0 || bitmap.height() == 0 || bitmap.width() > 32767 || bitmap.height() > 32767) return;
  // A purgeable bitmap must be locked by the caller before drawing, since its data() is fatal
  // while unlocked.
  if (bitmap.data() == nullptr) return;
  cairo_t* cr = surface_->context();
  const int w = int(bitmap.width()), h = int(bitmap.height());
  // Cairo only borrows the pixel memory, so both vectors are declared out here to outlive the
  // image destroyed at the end.
  std::vector<uint32_t> argb;
  std::vector<uint8_t> alpha;
  cairo_surface_t* image;
  if (bitmap.format() == VTBitmapFormatAlpha) {
    // Cairo pads A8 rows to its own alignment, 8 bytes for a width of 5, so rows are copied one at
    // a time.
    const int stride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, w);
    alpha.resize(size_t(stride) * h);
    for (int y = 0; y < h; ++y)
      std::memcpy(&alpha[size_t(y) * stride], static_cast<const uint8_t*>(bitmap.data()) + y * bitmap.bytes_per_row(), w);
    image = cairo_image_surface_create_for_data(alpha.data(), CAIRO_FORMAT_A8, w, h, stride);
  } else {
    argb = argb_pixels(bitmap);
    image = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(argb.data()), CAIRO_FORMAT_ARGB32,
                                                w, h, w * 4);
  }
  cairo_matrix_t matrix;
  cairo_get_matrix(cr, &matrix);
  // Row 0 belongs at the top of the rectangle as the context's viewer sees it.
  const bool yUp = matrix.yy < 0;
  // When true, drawing starts at the high edge with a negative scale. For y 10, height 20 and 40
  // rows, the origin is 30 and the scale -0.5, so row 0 starts at 30 and the last row ends at 10.
  // A flipped bitmap reverses the choice.
  const bool rowZeroAtHighY = yUp != bitmap.is_flipped();
  cairo_save(cr);
  cairo_translate(cr, rect.x, rowZeroAtHighY ? rect.y + rect.h : rect.y);
  cairo_scale(cr, rect.w / w, (rowZeroAtHighY ? -rect.h : rect.h) / h);
  if (bitmap.format() == VTBitmapFormatAlpha) {
    // An alpha bitmap has no colour of its own: it masks the context's current source, while other
    // formats replace the source until the restore.
    cairo_mask_surface(cr, image, 0, 0);
  } else {
    cairo_set_source_surface(cr, image, 0, 0);
    cairo_paint(cr);
  }
  cairo_restore(cr);
  cairo_surface_destroy(image);
}

// The kind decides which static_cast is valid, so it must match the surface's real class. A null
// surface or any other kind stops the process.
std::unique_ptr<RenderTarget> make_render_target(const utility::IntrusivePtr<RenderSurface>& surface) {
  if (surface && surface->kind() == 1) {
    return std::make_unique<BitmapRenderTarget>(
        utility::IntrusivePtr<BitmapRenderSurface>(static_cast<BitmapRenderSurface*>(surface.get())));
  }
  if (surface && surface->kind() == 0) {
    return std::make_unique<CoreGraphicsRenderTarget>(
        utility::IntrusivePtr<CoreGraphicsRenderSurface>(static_cast<CoreGraphicsRenderSurface*>(surface.get())));
  }
  VELTRIX_FATAL();
}

}  // namespace veltrix::graphics
