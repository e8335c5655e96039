/*
 * Tests drawing through a cairo context, then uses cairo as a reference for the engine's own glyph
 * rasterizer. Small one-byte-per-pixel canvases show which pixels paths and bitmaps cover and
 * which way up they land. The comparison draws each glyph twice from the same face, size and pen
 * position, once by each route, and limits both the worst and the average difference.
 */
#include "engine/bitmap/CoreGraphicsRenderTarget.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "engine/base/FontFile.h"
#include "engine/base/SizedFontFace.h"
#include "tests/fixtures/fonts/TestFonts.h"

namespace {

using veltrix::graphics::BitmapRenderSurface;
using veltrix::graphics::CoreGraphicsRenderSurface;
using veltrix::graphics::make_render_target;
using veltrix::graphics::MemoryBitmap;
using veltrix::graphics::Path;
using veltrix::graphics::RenderSurface;
using veltrix::utility::IntrusivePtr;
using veltrix::utility::make_intrusive;

// A cairo A8 surface whose user space has y up, like the engine's drawing space.
struct CairoCanvas {
  explicit CairoCanvas(int w, int h) : width(w), height(h) {
    surface = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
    cr = cairo_create(surface);
    // Together the two calls map user (x, y) to device (x, h − y). On a canvas 2 high, y = 0
    // becomes the bottom edge at 2.
    cairo_translate(cr, 0, h);
    cairo_scale(cr, 1, -1);
  }
  ~CairoCanvas() {
    cairo_destroy(cr);
    cairo_surface_destroy(surface);
  }
  // Pixel (x, y), y up.
  uint8_t at(int x, int y) {
    // Cairo may hold back drawing, so it must be flushed before its pixel memory is read directly.
    cairo_surface_flush(surface);
    return cairo_image_surface_get_data(surface)[(height - 1 - y) * cairo_image_surface_get_stride(surface) + x];
  }
  int width, height;
  cairo_surface_t* surface;
  cairo_t* cr;
};

TEST(CoreGraphicsRenderTargetTest, FillsWithTheContextsColourAndRule) {
  CairoCanvas canvas(3, 2);
  auto target = make_render_target(IntrusivePtr<RenderSurface>(make_intrusive<CoreGraphicsRenderSurface>(canvas.cr)));
  Path path;
  path.add_rect({0, 0, 2, 2});
  path.add_rect({1, 0, 2, 2});
  // The rectangles span x 0 to 2 and 1 to 3. Pixel column 1 lies in both, so even-odd leaves it
  // empty, where a nonzero rule would fill it.
  path.fill_rule = veltrix::graphics::FillRule::EvenOdd;
  target->fill_path(path, {0, 0});
  EXPECT_EQ(canvas.at(0, 0), 255);
  EXPECT_EQ(canvas.at(1, 1), 0);
  EXPECT_EQ(canvas.at(2, 1), 255);
}

TEST(CoreGraphicsRenderTargetTest, BitmapsLandUprightAndMasksPaintTheSource) {
  CairoCanvas canvas(2, 2);
  auto target = make_render_target(IntrusivePtr<RenderSurface>(make_intrusive<CoreGraphicsRenderSurface>(canvas.cr)));
  // Memory row 0 (the picture's top) opaque, row 1 clear.
  auto picture = MemoryBitmap::create(1, 2, 4, VTBitmapFormatBGRAPremultiplied, false, true);
  // Byte 3 is the alpha of the single pixel in row 0. Its colour can stay 0, because the canvas
  // records alpha alone.
  static_cast<uint8_t*>(picture->data())[3] = 255;
  target->draw_bitmap(*picture, {0, 0, 1, 2});
  EXPECT_EQ(canvas.at(0, 1), 255);
  EXPECT_EQ(canvas.at(0, 0), 0);
  auto flipped = MemoryBitmap::create(1, 2, 4, VTBitmapFormatBGRAPremultiplied, true, true);
  static_cast<uint8_t*>(flipped->data())[3] = 255;
  target->draw_bitmap(*flipped, {1, 0, 1, 2});
  // In a flipped bitmap row 0 is the bottom row, so the same bytes now cover the lower pixel.
  EXPECT_EQ(canvas.at(1, 0), 255);
  EXPECT_EQ(canvas.at(1, 1), 0);
}

TEST(CoreGraphicsRenderTargetDeathTest, CloningAndUnknownSurfacesStop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  CairoCanvas canvas(1, 1);
  auto target = make_render_target(IntrusivePtr<RenderSurface>(make_intrusive<CoreGraphicsRenderSurface>(canvas.cr)));
  EXPECT_DEATH(target->clone(), "");
  struct OddSurface : RenderSurface {
    // A kind that make_render_target does not know, which has to stop rather than yield a target.
    int kind() const override { return 7; }
  };
  EXPECT_DEATH(make_render_target(IntrusivePtr<RenderSurface>(make_intrusive<OddSurface>())), "");
}

// Glyph images from our rasterizer against the same outlines filled by cairo.
TEST(GlyphImageComparisonTest, GlyphsMatchCairoWithinASmallTolerance) {
  for (const std::string& fontPath : {latinFontPath(), cjkFontPath()}) {
    auto file = make_intrusive<veltrix::font::FontFile>(fontPath.c_str());
    ASSERT_GE(file->face_count(), 1u) << fontPath;
    for (uint64_t points : {9, 16, 33, 72}) {
      auto face = make_intrusive<veltrix::font::SizedFontFace>(file->face(0), points, 72, 2);
      // Twice the pixel size plus 8 as a margin: 9 points at scale 2 are 18 pixels, giving a
      // 44-pixel square.
      const int size = int(points * 2 * 2 + 8);
      for (uint32_t codePoint : {uint32_t('g'), uint32_t('@'), uint32_t('Q'), uint32_t(0x4E2D)}) {
        const uint32_t glyph = file->face(0)->has_glyph(codePoint);
        // Index 0 means that the font lacks the character, as a Latin font may lack the ideograph.
        if (glyph == 0) continue;
        // One byte per pixel, with the row length rounded up to a multiple of 16: 44 becomes 48.
        auto ours = MemoryBitmap::create(size, size, (size + 15) & ~15, VTBitmapFormatAlpha, false, true);
        veltrix::graphics::BitmapRenderTarget target(make_intrusive<BitmapRenderSurface>(ours));
        // The baseline sits a quarter of the way up, leaving room for descenders such as that of
        // g.
        const veltrix::graphics::Point pen{4, double(size) / 4};
        face->glyph_image(glyph, target, pen);

        CairoCanvas canvas(size, size);
        // The outline is taken at the pixel size, not the point size, to match what glyph_image
        // draws.
        auto outline = file->face(0)->glyph_outline(glyph, face->pixel_size());
        ASSERT_TRUE(outline);
        auto cairoTarget =
            make_render_target(IntrusivePtr<RenderSurface>(make_intrusive<CoreGraphicsRenderSurface>(canvas.cr)));
        cairoTarget->fill_path(*outline, pen);

        int worst = 0;
        long total = 0, covered = 0;
        for (int y = 0; y < size; ++y)
          for (int x = 0; x < size; ++x) {
            // Memory starts with the top row, so y is turned over to address the same pixel as the
            // canvas does.
            const int a = static_cast<uint8_t*>(ours->data())[(size - 1 - y) * ours->bytes_per_row() + x];
            const int b = canvas.at(x, y);
            worst = std::max(worst, std::abs(a - b));
            total += std::abs(a - b);
            covered += b > 0;
          }
        // Demands some ink, so that two blank images do not count as a match.
        EXPECT_GT(covered, 0);
        // Curves are flattened to within about 1/8 pixel here and 1/10 in cairo, so the thin
        // strokes of small cubic (CFF) glyphs differ most: up to a sixth of full coverage.
        EXPECT_LE(worst, 40) << fontPath << " " << points << "pt U+" << std::hex << codePoint;
        // The average is taken over the pixels cairo inked, because the empty margin would
        // otherwise hide an error.
        EXPECT_LE(double(total) / covered, 10.0) << fontPath << " " << points << "pt U+" << std::hex << codePoint;
      }
    }
  }
}

}  // namespace
