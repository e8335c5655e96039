// The engine's rasterizer side by side with cairo, filling the same paths into
// surfaces of the same size and kind (8-bit alpha and 32-bit premultiplied
// colour): text-sized glyph outlines, a full-page rounded rectangle and a long
// thin border ring. Ours is a BitmapRenderTarget fill (mask, clip, blend);
// cairo's is cairo_fill of the same path, appended from a copy made once.
#include <benchmark/benchmark.h>
#include <cairo.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/base/RenderTarget.h"
#include "engine/base/VTFont.h"
#include "engine/bitmap/CoreGraphicsRenderTarget.h"

namespace {

using veltrix::graphics::BitmapRenderSurface;
using veltrix::graphics::BitmapRenderTarget;
using veltrix::graphics::MemoryBitmap;
using veltrix::graphics::Path;
using veltrix::utility::IntrusivePtr;
using veltrix::utility::make_intrusive;

enum Shape { kGlyphs = 0, kPageRoundedRect = 1, kBorder = 2 };
constexpr int kPageWidth = 1242, kPageHeight = 2208;

struct Scene {
  std::vector<veltrix::utility::IntrusivePtr<veltrix::font::GlyphOutline>> outlines;  // kept alive for `paths`
  std::vector<std::unique_ptr<Path>> shapes;
  std::vector<const Path*> paths;
  std::vector<veltrix::graphics::Point> origins;
  int width = 0, height = 0;
};

// The glyph outlines keep their font's face alive through the font.
VTFont* benchFont() {
  static VTFont* const font = VTFontCreateWithName("DejaVuSans", 16, 72, 2);
  return font;
}

Scene make_scene(Shape shape) {
  Scene scene;
  if (shape == kGlyphs) {
    // A 32-pixel em: glyphs of a phone's text size at scale 2, each drawn into a 48 by 48 surface.
    scene.width = scene.height = 48;
    veltrix::font::SizedFontFace& face = benchFont()->font().sized_face(0);
    for (char c : std::string("Typesetting@gQ")) {
      auto outline = face.face().load_outline(face.face().has_glyph(uint32_t(c)), face.pixel_size());
      scene.paths.push_back(outline.get());
      scene.outlines.push_back(std::move(outline));
      scene.origins.push_back({6.25, 12});
    }
    return scene;
  }
  scene.width = kPageWidth;
  scene.height = kPageHeight;
  auto path = std::make_unique<Path>();
  if (shape == kPageRoundedRect) {
    path->add_rounded_rect({10.5, 10.5, kPageWidth - 21.0, kPageHeight - 21.0}, 40, 40, 40, 40);
  } else {
    path->add_rounded_rect({20.25, 20.25, kPageWidth - 40.5, kPageHeight - 40.5}, 30, 30, 30, 30);
    path->add_rounded_rect({23.75, 23.75, kPageWidth - 47.5, kPageHeight - 47.5}, 27, 27, 27, 27);
    path->fill_rule = veltrix::graphics::FillRule::EvenOdd;
  }
  scene.paths.push_back(path.get());
  scene.shapes.push_back(std::move(path));
  scene.origins.push_back({0, 0});
  return scene;
}

void BM_Ours(benchmark::State& state) {
  if (benchFont() == nullptr) return state.SkipWithError("DejaVuSans is not installed");
  const Scene scene = make_scene(Shape(state.range(0)));
  const auto format = state.range(1) ? VTBitmapFormatBGRAPremultiplied : VTBitmapFormatAlpha;
  const uint64_t rowBytes = (uint64_t(scene.width) * veltrix::graphics::bytes_per_pixel(format) + 15) & ~uint64_t{15};
  auto bitmap = MemoryBitmap::create(scene.width, scene.height, rowBytes, format, false, true);
  BitmapRenderTarget target(make_intrusive<BitmapRenderSurface>(bitmap), 0xFF202020);
  for (auto _ : state) {
    for (size_t i = 0; i < scene.paths.size(); ++i) target.fill_path(*scene.paths[i], scene.origins[i]);
    benchmark::DoNotOptimize(bitmap->data());
  }
  state.SetItemsProcessed(int64_t(state.iterations() * scene.paths.size()));
}

void BM_Cairo(benchmark::State& state) {
  if (benchFont() == nullptr) return state.SkipWithError("DejaVuSans is not installed");
  const Scene scene = make_scene(Shape(state.range(0)));
  cairo_surface_t* surface =
      cairo_image_surface_create(state.range(1) ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_A8, scene.width, scene.height);
  cairo_t* cr = cairo_create(surface);
  cairo_translate(cr, 0, scene.height);
  cairo_scale(cr, 1, -1);
  cairo_set_source_rgba(cr, 0.125, 0.125, 0.125, 1);
  // Each path is built once in cairo's form; only the fill is timed.
  std::vector<cairo_path_t*> paths;
  std::vector<cairo_fill_rule_t> rules;
  for (size_t i = 0; i < scene.paths.size(); ++i) {
    cairo_save(cr);
    cairo_new_path(cr);
    const Path& path = *scene.paths[i];
    cairo_translate(cr, scene.origins[i].x, scene.origins[i].y);
    veltrix::graphics::append_cairo_path(cr, path);
    cairo_identity_matrix(cr);
    paths.push_back(cairo_copy_path(cr));
    rules.push_back(path.fill_rule == veltrix::graphics::FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD
                                                                            : CAIRO_FILL_RULE_WINDING);
    cairo_new_path(cr);
    cairo_restore(cr);
  }
  cairo_identity_matrix(cr);
  for (auto _ : state) {
    for (size_t i = 0; i < paths.size(); ++i) {
      cairo_append_path(cr, paths[i]);
      cairo_set_fill_rule(cr, rules[i]);
      cairo_fill(cr);
    }
    cairo_surface_flush(surface);
    benchmark::DoNotOptimize(cairo_image_surface_get_data(surface));
  }
  state.SetItemsProcessed(int64_t(state.iterations() * paths.size()));
  for (cairo_path_t* path : paths) cairo_path_destroy(path);
  cairo_destroy(cr);
  cairo_surface_destroy(surface);
}

// Arguments: shape (0 glyphs, 1 page rounded rectangle, 2 border ring), colour surface (0 A8, 1 ARGB32).
void shapes(benchmark::internal::Benchmark* b) {
  for (int shape : {kGlyphs, kPageRoundedRect, kBorder})
    for (int colour : {0, 1}) b->Args({shape, colour});
}
BENCHMARK(BM_Ours)->Apply(shapes);
BENCHMARK(BM_Cairo)->Apply(shapes);

}  // namespace

BENCHMARK_MAIN();
