// Writing page pictures as PNG files: the pages `qor typeset` draws from the
// bundled licence text (600 x 800 points and a 16 point margin, so 632 x 832
// pixels, DejaVu Sans 16 px, justified). The system's writer against libpng
// as it was used before (its defaults: zlib level 6, a filter chosen per row
// from all five) and libpng at zlib's fast levels with one fixed row filter
// and the default or run-length strategy. One page, and 400 pages (the
// drawn pages over and over) into files one after the other. Counters: bytes
// a page and pages a second.

#include <benchmark/benchmark.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/BenchTexts.h"
#include "engine/base/Bitmap.h"
#include "engine/base/RenderTarget.h"
#include "engine/bitmap/PNG.h"
#include "platform/graphics/PNGEncoder.h"

namespace {

using namespace veltrix;

constexpr uint64_t kWidth = 600, kHeight = 800, kMargin = 16;
constexpr uint64_t kPictureWidth = kWidth + 2 * kMargin, kPictureHeight = kHeight + 2 * kMargin;

// Every page of the licence text, drawn as `qor typeset` draws it.
const std::vector<utility::IntrusivePtr<graphics::MemoryBitmap>>& pages() {
  static const auto drawn = [] {
    std::vector<utility::IntrusivePtr<graphics::MemoryBitmap>> pictures;
    bench_texts::Text text(bench_texts::readText("gpl-licences.txt"), false);
    auto typesetter = text.typesetter(kWidth, kHeight);
    if (!typesetter->layout()) return pictures;
    for (uint64_t p = 0; p < typesetter->number_of_pages(); ++p) {
      auto page = typesetter->create_page(p);
      if (page == nullptr) continue;
      auto picture = graphics::MemoryBitmap::create(kPictureWidth, kPictureHeight, kPictureWidth * 4,
                                                    VTBitmapFormatBGRAPremultiplied, false, true);
      graphics::BitmapRenderTarget target(utility::make_intrusive<graphics::BitmapRenderSurface>(picture));
      target.state().save();
      target.state().colour() = 0xFFFFFFFF;
      target.fill_rect({0, 0}, {0, 0, double(kPictureWidth), double(kPictureHeight)});
      target.state().colour() = 0xFF000000;
      const double origin_y = std::max(0.0, double(kPictureHeight - kMargin) - page->frame.h);
      page->draw(target, {double(kMargin), origin_y}, {0, 0, double(kPictureWidth), double(kPictureHeight)});
      target.state().restore();
      pictures.push_back(picture);
    }
    return pictures;
  }();
  return drawn;
}

// libpng's settings for a run; negative leaves libpng's default.
struct Libpng {
  int level = -1;
  int filters = -1;
  int strategy = -1;
};

void appendToVector(png_structp png, png_bytep data, png_size_t size) {
  auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
  out->insert(out->end(), data, data + size);
}
void flushNothing(png_structp) {}

std::vector<uint8_t> encodeWithLibpng(graphics::MemoryBitmap& picture, const Libpng& settings) {
  std::vector<uint8_t> out;
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
  png_infop info = png_create_info_struct(png);
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return {};
  }
  png_set_write_fn(png, &out, appendToVector, flushNothing);
  if (settings.level >= 0) png_set_compression_level(png, settings.level);
  if (settings.filters >= 0) png_set_filter(png, PNG_FILTER_TYPE_BASE, settings.filters);
  if (settings.strategy >= 0) png_set_compression_strategy(png, settings.strategy);
  png_set_IHDR(png, info, png_uint_32(picture.width()), png_uint_32(picture.height()), 8, PNG_COLOR_TYPE_RGB_ALPHA,
               PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_set_bgr(png);
  for (uint64_t y = 0; y < picture.height(); ++y) {
    png_write_row(png, static_cast<png_bytep>(picture.data()) + y * picture.bytes_per_row());
  }
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return out;
}

std::vector<uint8_t> encodeWithOurs(graphics::MemoryBitmap& picture) {
  return encodePNG({static_cast<const uint8_t*>(picture.data()), size_t(picture.width()), size_t(picture.height()),
                    size_t(picture.bytes_per_row()), PNGColour::RGBA, true});
}

void report(benchmark::State& state, size_t bytes, size_t pictures) {
  state.counters["bytes/page"] = double(bytes) / double(pictures);
  state.counters["pages/s"] = benchmark::Counter(double(pictures), benchmark::Counter::kIsIterationInvariantRate);
}

void onePage(benchmark::State& state, const Libpng* settings) {
  if (pages().empty()) return state.SkipWithError("no page was drawn");
  graphics::MemoryBitmap& picture = *pages()[pages().size() / 2];
  size_t bytes = 0;
  for (auto _ : state) {
    std::vector<uint8_t> png = settings ? encodeWithLibpng(picture, *settings) : encodeWithOurs(picture);
    bytes = png.size();
    benchmark::DoNotOptimize(png.data());
  }
  report(state, bytes, 1);
}

// 400 page files written into a temporary directory, as `qor typeset` writes them.
void fourHundredPages(benchmark::State& state, const Libpng* settings) {
  if (pages().empty()) return state.SkipWithError("no page was drawn");
  constexpr size_t kPages = 400;
  const std::filesystem::path directory = std::filesystem::temp_directory_path() / "qor-bench-png-write";
  std::filesystem::create_directories(directory);
  size_t bytes = 0;
  for (auto _ : state) {
    bytes = 0;
    for (size_t k = 0; k < kPages; ++k) {
      graphics::MemoryBitmap& picture = *pages()[k % pages().size()];
      const std::string path = (directory / ("page-" + std::to_string(k + 1) + ".png")).string();
      if (settings == nullptr) {
        graphics::write_png(picture, path.c_str());
      } else {
        const std::vector<uint8_t> png = encodeWithLibpng(picture, *settings);
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) return state.SkipWithError("cannot write into the temporary directory");
        std::fwrite(png.data(), 1, png.size(), file);
        std::fclose(file);
      }
      std::error_code error;
      bytes += std::filesystem::file_size(path, error);
    }
  }
  std::filesystem::remove_all(directory);
  report(state, bytes, kPages);
}

const Libpng kBefore{};

void BM_OnePageLibpngDefaults(benchmark::State& state) { onePage(state, &kBefore); }
void BM_OnePageOurs(benchmark::State& state) { onePage(state, nullptr); }
// Arguments: zlib level, libpng filter flag, zlib strategy.
void BM_OnePageLibpngFast(benchmark::State& state) {
  const Libpng settings{int(state.range(0)), int(state.range(1)), int(state.range(2))};
  onePage(state, &settings);
}
void BM_400PagesLibpngDefaults(benchmark::State& state) { fourHundredPages(state, &kBefore); }
void BM_400PagesOurs(benchmark::State& state) { fourHundredPages(state, nullptr); }

BENCHMARK(BM_OnePageLibpngDefaults)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePageOurs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OnePageLibpngFast)
    ->Unit(benchmark::kMillisecond)
    ->ArgNames({"level", "filter", "strategy"})
    ->ArgsProduct({{1, 2, 3},
                   {PNG_FILTER_NONE, PNG_FILTER_SUB, PNG_FILTER_UP, PNG_FILTER_PAETH},
                   {Z_DEFAULT_STRATEGY, Z_RLE}});
BENCHMARK(BM_400PagesLibpngDefaults)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_400PagesOurs)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
