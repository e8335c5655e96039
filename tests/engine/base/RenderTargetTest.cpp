#include "engine/base/RenderTarget.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/FontFile.h"
#include "engine/base/SizedFontFace.h"
#include "engine/render/ScanlineRasterizer.h"
#include "tests/fixtures/fonts/TestFonts.h"

namespace {

using veltrix::graphics::Bitmap;
using veltrix::graphics::BitmapImage;
using veltrix::graphics::BitmapRenderSurface;
using veltrix::graphics::BitmapRenderTarget;
using veltrix::graphics::blit_mask;
using veltrix::graphics::MemoryBitmap;
using veltrix::graphics::Path;
using veltrix::graphics::PathImage;
using veltrix::graphics::Point;
using veltrix::graphics::RasterizerState;
using veltrix::graphics::Rect;
using veltrix::utility::IntrusivePtr;
using veltrix::utility::make_intrusive;

IntrusivePtr<MemoryBitmap> bitmap(uint64_t w, uint64_t h, VTBitmapFormat format) {
  return MemoryBitmap::create(w, h, w * veltrix::graphics::bytes_per_pixel(format), format, false, true);
}

BitmapRenderTarget target_over(const IntrusivePtr<MemoryBitmap>& destination, uint32_t colour = 0) {
  return BitmapRenderTarget(make_intrusive<BitmapRenderSurface>(destination), colour);
}

// Pixel (x, y), y up, of a one-byte-per-pixel bitmap.
uint8_t at(Bitmap& b, uint64_t x, uint64_t y) {
  return static_cast<uint8_t*>(b.data())[(b.height() - 1 - y) * b.bytes_per_row() + x];
}

TEST(MemoryBitmapTest, LargeBitmapsUsePagesAndSmallOnesTheHeap) {
  auto large = bitmap(64, 64, VTBitmapFormatBGRAPremultiplied);
  EXPECT_TRUE(large->storage().uses_pages());
  auto small = bitmap(16, 16, VTBitmapFormatBGRAPremultiplied);
  EXPECT_FALSE(small->storage().uses_pages());
  EXPECT_EQ(static_cast<uint8_t*>(small->data())[1023], 0);
  EXPECT_EQ(MemoryBitmap::create(uint64_t{1} << 40, uint64_t{1} << 40, uint64_t{1} << 42, VTBitmapFormatAlpha,
                                 false, true),
            nullptr);
}

TEST(RasterizerStateTest, SavesRestoresAndGrowsBySixteen) {
  RasterizerState state;
  EXPECT_EQ(state.colour(), 0u);
  state.save();
  state.colour() = 0xFF112233;
  state.save();
  EXPECT_EQ(state.colour(), 0xFF112233u);
  state.restore();
  state.restore();
  EXPECT_EQ(state.colour(), 0u);
  for (int i = 0; i < 15; ++i) state.save();
  EXPECT_EQ(state.capacity(), 16u);
  state.save();
  EXPECT_EQ(state.capacity(), 32u);
  EXPECT_EQ(state.count(), 17u);
}

TEST(RasterizerStateDeathTest, RestoringTheLastEntryStops) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto destination = bitmap(2, 2, VTBitmapFormatAlpha);
  BitmapRenderTarget target = target_over(destination, 0xFFFFFFFF);
  auto clone = target.clone();
  EXPECT_EQ(clone->state().colour(), 0xFFFFFFFFu);
  EXPECT_DEATH(clone->state().restore(), "RasterizerState: empty state stack");
}

TEST(BitmapRenderTargetTest, BlendBytesTable) {
  struct Case {
    const char* what;
    uint32_t format;
    uint8_t destination;
    uint8_t coverage;
    uint32_t colour;
    uint8_t expected;  // every byte of the pixel
  };
  const Case cases[] = {
      {"full coverage replaces the pixel by the colour", VTBitmapFormatBGRAPremultiplied, 17, 255, 0xC8C8C8C8, 200},
      {"no coverage leaves the destination alone", VTBitmapFormatBGRAPremultiplied, 255, 0, 0xFFFFFFFF, 255},
      {"the least coverage already weighs the colour in", VTBitmapFormatBGRAPremultiplied, 255, 1, 0, 254},
      {"an opaque colour's edge on an opaque pixel stays opaque", VTBitmapFormatBGRAPremultiplied, 255, 128,
       0xFFFFFFFF, 255},
      {"the same edge on opaque black", VTBitmapFormatBGRAPremultiplied, 0, 1, 0xFFFFFFFF, 1},
      {"half coverage of opaque white over black", VTBitmapFormatBGRA, 0, 128, 0xFFFFFFFF, 128},
      {"a transparent colour at full coverage clears", VTBitmapFormatBGRA, 90, 255, 0, 0},
      {"grey takes the colour's lowest byte", VTBitmapFormatGrey, 10, 255, 0x000000FF, 255},
      {"grey at no coverage", VTBitmapFormatGrey, 255, 0, 0x00000000, 255},
      {"alpha adds coverage", VTBitmapFormatAlpha, 200, 200, 0, 255},
      {"alpha ignores the colour", VTBitmapFormatAlpha, 10, 5, 0xFFFFFFFF, 15},
  };
  for (const Case& c : cases) {
    const size_t step = veltrix::graphics::bytes_per_pixel(c.format);
    std::vector<uint8_t> pixel(step, c.destination);
    blit_mask(c.format, pixel.data(), &c.coverage, 1, c.colour);
    EXPECT_EQ(pixel, std::vector<uint8_t>(step, c.expected)) << c.what;
  }
}

// A mask's pixels blended in runs (four at a time where they can be) against
// the same pixels one at a time: every coverage over every destination byte,
// in runs of every length up to nine, from every start.
TEST(BitmapRenderTargetTest, MaskRunsMatchThePixelAtATime) {
  std::vector<uint8_t> coverage(256 * 256), destination(256 * 256);
  for (size_t i = 0; i < coverage.size(); ++i) {
    coverage[i] = uint8_t(i / 256);
    destination[i] = uint8_t(i % 256 * 7);  // the same byte under no two neighbouring coverages
  }
  // Runs of zeros and of full coverage, as inside and around a glyph.
  for (size_t i = 0; i < 64; ++i) coverage[i] = i < 32 ? 0 : 255;
  for (uint32_t format : {VTBitmapFormatBGRAPremultiplied, VTBitmapFormatBGRA, VTBitmapFormatGrey, VTBitmapFormatAlpha}) {
    const size_t step = veltrix::graphics::bytes_per_pixel(format);
    for (uint32_t colour : {0xFF000000u, 0xFFFFFFFFu, 0x80402010u, 0x00000000u}) {
      std::vector<uint8_t> one(destination.size() * step), runs(destination.size() * step);
      for (size_t i = 0; i < one.size(); ++i) one[i] = runs[i] = uint8_t(destination[i / step] + i % step * 61);
      for (size_t i = 0; i < coverage.size(); ++i) blit_mask(format, one.data() + i * step, &coverage[i], 1, colour);
      for (size_t i = 0, length = 1; i < coverage.size(); i += length, length = length % 9 + 1) {
        const size_t count = std::min(length, coverage.size() - i);
        blit_mask(format, runs.data() + i * step, &coverage[i], count, colour);
      }
      EXPECT_EQ(one, runs) << "format " << format << ", colour " << std::hex << colour;
    }
  }
}

// Fills against the blend formula applied pixel by pixel to the path's mask:
// runs starting and ending anywhere in a word or vector register, shorter and
// longer than the vector and string-store steps, under coverage 1, partial
// and full, in every format that takes coverage, reaching off either side.
TEST(BitmapRenderTargetTest, FilledRunsMatchTheFormulaPixelByPixel) {
  constexpr uint32_t kWidth = 150, kHeight = 7;
  for (uint32_t format : {VTBitmapFormatBGRAPremultiplied, VTBitmapFormatBGRA, VTBitmapFormatGrey, VTBitmapFormatAlpha}) {
    const size_t step = veltrix::graphics::bytes_per_pixel(format);
    for (uint32_t colour : {0xFF336699u, 0x80402010u}) {
      for (double left : {-3.0, 0.0, 1.0, 3.0, 5.5, 100.25}) {
        for (double width : {1.0, 3.0, 15.0, 16.0, 17.0, 63.0, 64.0, 65.0, 130.0}) {
          // The bottom row is covered partly (by this height), the next five fully (rows
          // blended as one batch, partial side columns included), the top not at all.
          for (double partial : {1.0 / 256, 0.5, 254.0 / 256}) {
            Path path;
            path.add_rect({left, 1 - partial, width, 5 + partial});
            std::vector<uint8_t> mask(kWidth * kHeight, 0);
            veltrix::graphics::rasterize_path_into(path, 0, 0, {mask.data(), kWidth, kHeight, kWidth});
            auto destination = bitmap(kWidth, kHeight, VTBitmapFormat(format));
            auto* bytes = static_cast<uint8_t*>(destination->data());
            const size_t size = kWidth * kHeight * step;
            for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(i * 37 + 11);
            std::vector<uint8_t> expected(bytes, bytes + size);
            for (size_t p = 0; p < kWidth * kHeight; ++p) {
              const uint32_t k = mask[p];
              if (k == 0) continue;
              for (size_t b = 0; b < step; ++b) {
                uint8_t& d = expected[p * step + b];
                const uint32_t m = format == VTBitmapFormatGrey ? colour & 255 : (colour >> (8 * b)) & 255;
                d = format == VTBitmapFormatAlpha ? uint8_t(std::min(255u, d + k))
                                                  : uint8_t((m * k + d * (255 - k) + 127) / 255);
              }
            }
            BitmapRenderTarget target = target_over(destination, colour);
            target.fill_path(path, {0, 0});
            ASSERT_EQ(std::vector<uint8_t>(bytes, bytes + size), expected)
                << "format " << format << " colour " << colour << " left " << left << " width " << width
                << " partial " << partial;
          }
        }
      }
    }
  }
}

TEST(BitmapRenderTargetTest, FillRectSnapsToWholePixels) {
  auto destination = bitmap(4, 4, VTBitmapFormatAlpha);
  BitmapRenderTarget target = target_over(destination);
  target.fill_rect({0.5, 0.5}, {0, 0, 2.4, 2.6});
  for (uint64_t y = 0; y < 4; ++y)
    for (uint64_t x = 0; x < 4; ++x) EXPECT_EQ(at(*destination, x, y), (x < 2 && y < 3) ? 255 : 0) << x << "," << y;
  auto untouched = bitmap(4, 4, VTBitmapFormatAlpha);
  BitmapRenderTarget second = target_over(untouched);
  second.fill_rect({0, 0}, {0, 0, 0.4, 3});
  second.fill_path(Path(), {0, 0});
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(untouched->data()), static_cast<uint8_t*>(untouched->data()) + 16),
            std::vector<uint8_t>(16, 0));
}

TEST(BitmapRenderTargetTest, ColouredFillsLandWithTheColourBytes) {
  auto destination = bitmap(3, 3, VTBitmapFormatBGRAPremultiplied);
  BitmapRenderTarget target = target_over(destination);
  target.state().save();
  target.state().colour() = 0xFF204060;
  target.fill_rounded_rect({0, 0}, {1, 1, 2, 2}, 0, 0, 0, 0);
  target.state().restore();
  const auto* p = static_cast<const uint8_t*>(destination->data());
  // Pixel (1, 1) lives in memory row 1; its bytes are blue, green, red, alpha.
  EXPECT_EQ(std::vector<uint8_t>(p + 1 * 12 + 4, p + 1 * 12 + 8), (std::vector<uint8_t>{0x60, 0x40, 0x20, 0xFF}));
  EXPECT_EQ(p[2 * 12 + 0], 0);  // pixel (0, 0) untouched
}

TEST(BitmapRenderTargetTest, ImagesPastAnyEdgeAreClippedInPlace) {
  // A 3 by 3 mask whose rows (top first) hold 10s, 20s and 30s.
  auto mask = bitmap(3, 3, VTBitmapFormatAlpha);
  auto* m = static_cast<uint8_t*>(mask->data());
  for (int r = 0; r < 3; ++r) std::memset(m + r * 3, 10 * (r + 1), 3);
  struct Case {
    const char* what;
    Rect frame;
    Point probe;  // destination pixel that shows the mask's bottom-left pixel, if visible
    int covered;
  };
  const Case cases[] = {
      {"inside", {1, 1, 3, 3}, {1, 1}, 9},
      {"past the left edge", {-1, 0, 3, 3}, {-1, 0}, 6},
      {"past the bottom edge", {0, -2, 3, 3}, {0, -2}, 3},
      {"past the top edge", {1, 3, 3, 3}, {1, 3}, 6},
      {"wholly outside", {-5, 0, 3, 3}, {-5, 0}, 0},
  };
  for (const Case& c : cases) {
    auto destination = bitmap(5, 5, VTBitmapFormatAlpha);
    BitmapRenderTarget target = target_over(destination);
    target.draw_bitmap(*mask, c.frame);
    int covered = 0;
    for (uint64_t y = 0; y < 5; ++y)
      for (uint64_t x = 0; x < 5; ++x) {
        const uint8_t v = at(*destination, x, y);
        if (v == 0) continue;
        ++covered;
        // Mask row (top first) for this pixel: its value tells where it came from.
        const int64_t maskRow = int64_t(c.frame.y) + 2 - int64_t(y);
        EXPECT_EQ(v, 10 * (maskRow + 1)) << c.what << " at " << x << "," << y;
      }
    EXPECT_EQ(covered, c.covered) << c.what;
  }
}

TEST(BitmapRenderTargetTest, GreyAndColourBitmapsDrawAsCoverageAndOver) {
  auto grey = bitmap(2, 1, VTBitmapFormatGrey);
  static_cast<uint8_t*>(grey->data())[0] = 255;
  static_cast<uint8_t*>(grey->data())[1] = 0;
  auto colour = bitmap(1, 1, VTBitmapFormatBGRAPremultiplied);
  const uint8_t halfRed[4] = {0, 0, 128, 128};
  std::memcpy(colour->data(), halfRed, 4);

  auto destination = bitmap(2, 1, VTBitmapFormatBGRAPremultiplied);
  std::memset(destination->data(), 0xFF, 8);
  BitmapRenderTarget target = target_over(destination, 0xFF000000);
  target.draw_image(BitmapImage(grey, {0, 0}, 2, 1), {0, 0});
  target.draw_image(BitmapImage(colour, {0, 0}, 1, 1), {1, 0});
  const auto* p = static_cast<const uint8_t*>(destination->data());
  EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{0, 0, 0, 255}));
  // Half-transparent red over the white the grey glyph left alone.
  EXPECT_EQ(std::vector<uint8_t>(p + 4, p + 8), (std::vector<uint8_t>{127, 127, 255, 255}));
}

TEST(BitmapRenderTargetTest, ABitmapIsNotDrawnIntoItself) {
  auto destination = bitmap(2, 2, VTBitmapFormatAlpha);
  std::memset(destination->data(), 100, 4);
  BitmapRenderTarget target = target_over(destination);
  target.draw_bitmap(*destination, {0, 0, 2, 2});
  EXPECT_EQ(static_cast<uint8_t*>(destination->data())[3], 100);
}

TEST(BitmapRenderTargetDeathTest, DestinationsWithoutCoverageRulesStop) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  auto destination = bitmap(2, 2, VTBitmapFormatBGR);
  BitmapRenderTarget target = target_over(destination);
  EXPECT_DEATH(target.fill_rect({0, 0}, {0, 0, 1, 1}), "");
}

TEST(BitmapRenderTargetTest, APageTallBackgroundCostsOnlyTheTarget) {
  auto destination = bitmap(8, 8, VTBitmapFormatAlpha);
  BitmapRenderTarget target = target_over(destination);
  // Fifty million pixels tall and wide: the mask is clipped to 8 by 8 first.
  target.fill_rounded_rect({0, 0}, {-2.5e7, -2.5e7, 5e7, 5e7}, 30, 30, 30, 30);
  for (uint64_t y = 0; y < 8; ++y)
    for (uint64_t x = 0; x < 8; ++x) ASSERT_EQ(at(*destination, x, y), 255);
}

TEST(BitmapRenderTargetTest, ClonesShareTheSurfaceAndKeepTheirOwnState) {
  auto destination = bitmap(4, 1, VTBitmapFormatGrey);
  BitmapRenderTarget target = target_over(destination, 0xFFFFFFFF);
  auto clone = target.clone();
  clone->state().save();
  clone->state().colour() = 0xFF000080;
  clone->fill_rect({0, 0}, {0, 0, 2, 1});
  target.fill_rect({2, 0}, {0, 0, 2, 1});
  const auto* p = static_cast<const uint8_t*>(destination->data());
  EXPECT_EQ(std::vector<uint8_t>(p, p + 4), (std::vector<uint8_t>{0x80, 0x80, 0xFF, 0xFF}));
  EXPECT_EQ(target.state().colour(), 0xFFFFFFFFu);
}

TEST(GlyphImageTest, OutlineGlyphsAreCachedMasksDrawnAtThePen) {
  auto file = make_intrusive<veltrix::font::FontFile>(latinFontPath().c_str());
  auto face = make_intrusive<veltrix::font::SizedFontFace>(file->face(0), 24, 72, 1);
  const uint32_t glyph = file->face(0)->has_glyph('H');
  ASSERT_NE(glyph, 0u);
  auto image = face->cached_glyph_image(glyph);
  ASSERT_TRUE(image);
  EXPECT_TRUE(image->is_path_image());
  EXPECT_EQ(face->cached_glyph_image(glyph).get(), image.get());
  EXPECT_FALSE(face->cached_glyph_image(0));
  EXPECT_FALSE(face->cached_glyph_image(file->face(0)->has_glyph(' ')));

  auto destination = bitmap(40, 40, VTBitmapFormatAlpha);
  BitmapRenderTarget target = target_over(destination);
  face->glyph_image(glyph, target, {10, 5});
  // The H's left stem starts at its bearing right of the pen and stands on the baseline.
  const Rect frame = image->frame({10, 5});
  EXPECT_EQ(frame.y, 5);
  EXPECT_GE(frame.x, 10);
  EXPECT_EQ(at(*destination, uint64_t(frame.x) + 1, 6), 255);
  EXPECT_EQ(at(*destination, 5, 6), 0);
  EXPECT_EQ(at(*destination, uint64_t(frame.x) + 1, 3), 0);
}

}  // namespace

namespace {

// One page: a background, then lines of glyphs and a rounded border per line,
// each line drawn by `draw_line` (on whatever thread).
void draw_page_lines(veltrix::font::SizedFontFace& face, veltrix::graphics::RenderTarget& target, int line) {
  target.state().save();
  target.state().colour() = 0xFF000000u | uint32_t(line * 40);
  target.fill_rounded_rect({0, 0}, {2, 4 + line * 40.0, 296, 36}, 8, 8, 8, 8);
  target.state().colour() = 0xFFFFFFFF;
  double pen = 8;
  for (char c : std::string("Threads draw lines")) {
    const uint32_t glyph = face.face().has_glyph(uint32_t(c));
    face.glyph_image(glyph, target, {pen, 14 + line * 40.0});
    pen += face.advance(glyph);
  }
  target.state().restore();
}

TEST(BitmapRenderTargetTest, PagesDrawnOnSeveralThreadsMatchOneThread) {
  auto file = make_intrusive<veltrix::font::FontFile>(latinFontPath().c_str());
  constexpr int kLines = 8;
  auto serial = bitmap(300, 40 * kLines + 8, VTBitmapFormatBGRAPremultiplied);
  {
    auto face = make_intrusive<veltrix::font::SizedFontFace>(file->face(0), 20, 72, 1);
    BitmapRenderTarget target = target_over(serial);
    for (int line = 0; line < kLines; ++line) draw_page_lines(*face, target, line);
  }
  for (int round = 0; round < 3; ++round) {
    // A fresh face each round, so that the threads race to fill its glyph cache.
    auto face = make_intrusive<veltrix::font::SizedFontFace>(file->face(0), 20, 72, 1);
    auto parallel = bitmap(300, 40 * kLines + 8, VTBitmapFormatBGRAPremultiplied);
    BitmapRenderTarget target = target_over(parallel);
    std::vector<std::thread> threads;
    for (int line = 0; line < kLines; ++line) {
      threads.emplace_back([&, line, clone = std::shared_ptr<veltrix::graphics::RenderTarget>(target.clone())] {
        draw_page_lines(*face, *clone, line);
      });
    }
    for (auto& thread : threads) thread.join();
    ASSERT_EQ(std::memcmp(parallel->data(), serial->data(), serial->bytes_per_row() * serial->height()), 0) << round;
  }
}

}  // namespace
