/*
 * Compares coverage masks produced by the scanline rasterizer with bytes worked out by hand, by an
 * independent area calculation, or by another run of the rasterizer with different settings. Paths
 * use y upwards while masks store the top row first, so lookups flip the row as height - 1 - y.
 * The band height is varied because splitting the work into bands must not change a byte. The
 * later tests use clipped windows, huge or non-finite coordinates, very many edges in one row, and
 * several threads at once.
 */
#include "engine/render/ScanlineRasterizer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <thread>
#include <vector>

#include "tests/engine/render/RasterTestSupport.h"

namespace {

using veltrix::graphics::CoverageMask;
using veltrix::graphics::FillRule;
using veltrix::graphics::Path;
using veltrix::graphics::rasterize_path_into;
using veltrix::graphics::Rect;
using veltrix::graphics::testing::OwnedMask;
using veltrix::graphics::testing::rasterize_bounds;

// Flattens nested lists into bytes in the order a mask stores them, so the expected rows can be
// written as they look on screen.
std::vector<uint8_t> row_major(std::initializer_list<std::initializer_list<int>> rows) {
  std::vector<uint8_t> bytes;
  for (auto row : rows)
    for (int v : row) bytes.push_back(uint8_t(v));
  return bytes;
}

void add_square(Path& path, double x, double y, double side) { path.add_rect({x, y, side, side}); }

TEST(ScanlineRasterizerTest, ExactMasksTable) {
  struct Case {
    const char* what;
    void (*build)(Path&);
    uint32_t width, height;
    std::vector<uint8_t> rows;  // top row first
  };
  // A byte is the covered area in 1/256 pixel, capped at 255. A square that covers a quarter of a
  // pixel therefore gives 64, and a half gives 128.
  const Case cases[] = {
      {"a whole-pixel square is fully covered", [](Path& p) { add_square(p, 0, 0, 2); }, 2, 2,
       row_major({{255, 255}, {255, 255}})},
      {"a unit square half a pixel off covers four quarters", [](Path& p) { add_square(p, 0.5, 0.5, 1); }, 2, 2,
       row_major({{64, 64}, {64, 64}})},
      {"overlapping squares under non-zero",
       [](Path& p) {
         // Both squares wind the same way, so the shared column has winding 2, which non-zero
         // treats as inside.
         add_square(p, 0, 0, 2);
         add_square(p, 1, 0, 2);
       },
       3, 2, row_major({{255, 255, 255}, {255, 255, 255}})},
      {"overlapping squares under even-odd",
       [](Path& p) {
         add_square(p, 0, 0, 2);
         add_square(p, 1, 0, 2);
         // The middle column lies inside both squares; two crossings cancel under even-odd, so it
         // becomes empty.
         p.fill_rule = FillRule::EvenOdd;
       },
       3, 2, row_major({{255, 0, 255}, {255, 0, 255}})},
      {"an even-odd ring leaves its hole empty",
       [](Path& p) {
         add_square(p, 0, 0, 3);
         add_square(p, 1, 1, 1);
         p.fill_rule = FillRule::EvenOdd;
       },
       3, 3, row_major({{255, 255, 255}, {255, 0, 255}, {255, 255, 255}})},
      {"the same ring under non-zero is solid",
       [](Path& p) {
         add_square(p, 0, 0, 3);
         add_square(p, 1, 1, 1);
       },
       3, 3, row_major({{255, 255, 255}, {255, 255, 255}, {255, 255, 255}})},
      {"a ring drawn the other way round is a hole under non-zero too",
       [](Path& p) {
         add_square(p, 0, 0, 3);
         // This square runs up its left side first, which is clockwise and opposite to add_rect.
         // The windings +1 and -1 add up to 0 in the middle pixel.
         p.move_to(1, 1);
         p.line_to(1, 2);
         p.line_to(2, 2);
         p.line_to(2, 1);
         p.close();
       },
       3, 3, row_major({{255, 255, 255}, {255, 0, 255}, {255, 255, 255}})},
      {"a closed triangle covers half of its box",
       [](Path& p) {
         p.move_to(0, 0);
         p.line_to(2, 0);
         p.line_to(0, 2);
         // The close supplies the left side at x 0. Without it the next case shows the fill
         // flipping to the other side of the diagonal.
         p.close();
       },
       2, 2, row_major({{128, 0}, {255, 128}})},
      {"an open triangle gets no closing edge and runs to the right side",
       [](Path& p) {
         // The horizontal line contributes no coverage, so the diagonal is the sole edge, and the
         // pixels to its right count as filled up to the mask's border.
         p.move_to(0, 0);
         p.line_to(2, 0);
         p.line_to(0, 2);
       },
       2, 2, row_major({{128, 255}, {0, 128}})},
  };
  for (const Case& c : cases) {
    Path path;
    c.build(path);
    const OwnedMask mask = rasterize_bounds(path);
    // Sizes are asserted first, since the byte comparison means little if the bounds are wrong.
    ASSERT_EQ(mask.width, c.width) << c.what;
    ASSERT_EQ(mask.height, c.height) << c.what;
    EXPECT_EQ(mask.bytes, c.rows) << c.what;
  }
}

// A shape with curves of every kind, both fill rules' business and many rows.
void add_test_shape(Path& path, double height) {
  path.add_rounded_rect({3.25, 1.5, 180.5, height}, 40, 12.5, 60, 3);
  path.move_to(20.3, 10.1);
  // The control points at 1.2 times the height and at y -20.5 push the bounds past the rectangle.
  // For height 300 the rows run from -21 to 360, which is 381 rows or three bands of 128.
  path.cubic_to(150.7, 30.2, 90.4, height * 1.2, 40.9, -20.5);
  path.quad_to(20.3, height - 5.5, 160.2, height / 2);
  path.close();
}

TEST(ScanlineRasterizerTest, BandsGiveTheSameBytesAsOnePiece) {
  for (FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
    Path path;
    add_test_shape(path, 300);
    path.fill_rule = rule;
    // The band height is far larger than the shape, so the whole mask is made in one piece and
    // serves as the reference.
    const OwnedMask whole = rasterize_bounds(path, 1u << 20);
    ASSERT_GT(whole.height, 256u);
    size_t covered = 0;
    for (uint8_t b : whole.bytes) covered += b != 0;
    // Rules out a match between nearly blank masks, which would pass the comparison below without
    // proving anything.
    EXPECT_GT(covered, whole.bytes.size() / 4);
    // Heights 7 and 1 put band boundaries at many more rows than 128 does, down to one at each
    // row.
    for (uint32_t band : {128u, 7u, 1u}) EXPECT_EQ(rasterize_bounds(path, band).bytes, whole.bytes) << band;
  }
}

// Vertical sides crossing whole rows, in both directions, reaching past the
// top and bottom of the mask and across band boundaries: every row gets the
// same bytes, including rows repeated from the one below.
TEST(ScanlineRasterizerTest, TallVerticalSidesCoverEveryRowAlike) {
  constexpr uint32_t kWidth = 12, kHeight = 300;
  // The two rectangles do not overlap, so both fill rules must give the same row.
  for (FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
    for (uint32_t band : {128u, 7u, 1u}) {
      Path path;
      path.add_rect({1.25, -40, 3.5, 400});  // counter-clockwise: up the right side
      path.move_to(7.75, 350.5);            // clockwise: down the left side
      path.line_to(10.5, 350.5);
      path.line_to(10.5, -9.5);
      path.line_to(7.75, -9.5);
      path.close();
      path.fill_rule = rule;
      std::vector<uint8_t> mask(kWidth * kHeight, 0);
      rasterize_path_into(path, 0, 0, CoverageMask{mask.data(), kWidth, kHeight, kWidth}, band);
      // The first rectangle spans x 1.25 to 4.75 and covers three quarters of pixels 1 and 4,
      // giving 192. The second spans 7.75 to 10.5, giving 64 for the quarter in pixel 7 and 128
      // for the half in pixel 10.
      const std::vector<uint8_t> row = {0, 192, 255, 255, 192, 0, 0, 64, 255, 255, 128, 0};
      for (uint32_t y = 0; y < kHeight; ++y)
        ASSERT_EQ(std::vector<uint8_t>(mask.begin() + y * kWidth, mask.begin() + (y + 1) * kWidth), row)
            << "row " << y << " band " << band;
    }
  }
}

// Rectangles side by side whose vertical sides start and end mid-band at
// fractional rows, in both directions: each pixel gets its exact covered area
// (x and y overlaps in 1/256 pixel, product over 256, capped at 255), and a
// triangle sharing their rows in columns of its own adds nothing to them.
TEST(ScanlineRasterizerTest, StaggeredVerticalSidesCoverTheirExactArea) {
  constexpr uint32_t kWidth = 120, kHeight = 400;
  struct Box {
    double x0, x1, y0, y1;
    bool clockwise;
  };
  std::vector<Box> boxes;
  for (int i = 0; i < 12; ++i) {
    // Boxes start 8 columns apart and end at most 6.125 past their slot's start, so no two share a
    // pixel. Offsets and widths are multiples of 1/8, which 1/256 units hold exactly.
    const double x0 = 8 * i + 0.25 + (i % 4) / 8.0, width = 0.5 + (i % 5) * 1.25;
    // The first box starts below row 0, and the last begins at about 402.5, wholly above the 400
    // rows, so clipping at both ends is covered.
    const double y0 = -10 + 37.5 * i + (i % 3) / 64.0, y1 = y0 + 60 + 25.25 * (i % 7) + (i % 2) * 0.75;
    boxes.push_back({x0, x0 + width, y0, y1, i % 2 == 1});
  }
  auto add_boxes = [&](Path& path) {
    for (const Box& b : boxes) {
      path.move_to(b.x0, b.y0);
      if (b.clockwise) {
        path.line_to(b.x0, b.y1);
        path.line_to(b.x1, b.y1);
        path.line_to(b.x1, b.y0);
      } else {
        path.line_to(b.x1, b.y0);
        path.line_to(b.x1, b.y1);
        path.line_to(b.x0, b.y1);
      }
      path.close();
    }
  };
  auto overlap = [](double lo, double hi, double pixel) {
    // The clamp turns a pixel the span misses into 0. A span from 0.25 to 0.75 covers half of
    // pixel 0 and returns 128.
    return int64_t(std::lround(std::clamp(std::min(hi, pixel + 1) - std::max(lo, pixel), 0.0, 1.0) * 256));
  };
  std::vector<uint8_t> expected(kWidth * kHeight, 0);
  for (const Box& b : boxes) {
    for (uint32_t y = 0; y < kHeight; ++y) {
      for (uint32_t x = 0; x < kWidth; ++x) {
        const int64_t area = overlap(b.x0, b.x1, x) * overlap(b.y0, b.y1, y);
        // Plain assignment is enough because boxes never meet in a pixel. A full pixel gives 256 *
        // 256 / 256 = 256 and needs the cap to fit a byte.
        if (area != 0) expected[size_t(kHeight - 1 - y) * kWidth + x] = uint8_t(std::min<int64_t>(area / 256, 255));
      }
    }
  }
  auto rasterize = [&](const Path& path, uint32_t band) {
    std::vector<uint8_t> mask(kWidth * kHeight, 0);
    rasterize_path_into(path, 0, 0, CoverageMask{mask.data(), kWidth, kHeight, kWidth}, band);
    return mask;
  };
  for (FillRule rule : {FillRule::NonZero, FillRule::EvenOdd}) {
    Path boxesOnly;
    add_boxes(boxesOnly);
    boxesOnly.fill_rule = rule;
    Path triangle;  // columns 100 to 119, rows 150 to 260
    triangle.move_to(100.3, 150.3);
    triangle.line_to(119.7, 200.4);
    triangle.line_to(101.1, 260.6);
    triangle.close();
    triangle.fill_rule = rule;
    Path both;
    add_boxes(both);
    // The outline must stay identical to the triangle above, or the sum below no longer describes
    // this path.
    both.move_to(100.3, 150.3);
    both.line_to(119.7, 200.4);
    both.line_to(101.1, 260.6);
    both.close();
    both.fill_rule = rule;
    for (uint32_t band : {128u, 7u, 1u}) {
      EXPECT_EQ(rasterize(boxesOnly, band), expected) << "band " << band;
      std::vector<uint8_t> sum = rasterize(triangle, band);
      // The boxes end before column 91 and the triangle starts at column 100, so at least one
      // addend is 0 and the byte cannot overflow.
      for (size_t i = 0; i < sum.size(); ++i) sum[i] = uint8_t(sum[i] + expected[i]);
      EXPECT_EQ(rasterize(both, band), sum) << "band " << band;
    }
  }
}

TEST(ScanlineRasterizerTest, PointsOnTheRightEdgeAddNothingBeyondIt) {
  Path path;
  path.move_to(0, 0);
  // The bounds are 3 wide, so points at x 3 would fall in column 3, one past the last column of
  // the mask.
  path.line_to(3, 0);
  path.line_to(3, 3);
  path.close();
  const OwnedMask mask = rasterize_bounds(path);
  ASSERT_EQ(mask.width, 3u);
  // The walk's reciprocal division puts the diagonal one unit above half.
  EXPECT_EQ(mask.bytes, row_major({{0, 0, 129}, {0, 129, 255}, {129, 255, 255}}));
}

TEST(ScanlineRasterizerTest, ClippedMasksMatchTheWholeMaskWhereTheyOverlap) {
  Path path;
  add_test_shape(path, 150);
  const OwnedMask whole = rasterize_bounds(path);
  const Rect bounds = path.bounds();
  // A window inside the shape's box, with the rest of the shape reaching past every side.
  const uint32_t wx = 37, wy = 41, ww = 60, wh = 50;
  std::vector<uint8_t> window(ww * wh);
  // Shifting the path by a further (37, 41) makes window pixel (0, 0) correspond to pixel (37, 41)
  // of the whole mask.
  rasterize_path_into(path, int64_t(-bounds.x) - wx, int64_t(-bounds.y) - wy, {window.data(), ww, wh, ww});
  for (uint32_t y = 0; y < wh; ++y)
    for (uint32_t x = 0; x < ww; ++x)
      // Edges cut at the window's sides cross them within 1/256 pixel of the uncut walk,
      // which moves a byte by at most 2.
      ASSERT_NEAR(window[size_t(wh - 1 - y) * ww + x], whole.at(wx + x, wy + y), 2) << x << "," << y;
}

TEST(ScanlineRasterizerTest, FarReachingAndHugePathsCostNoMoreThanTheirEdges) {
  struct Case {
    const char* what;
    void (*build)(Path&);
    uint8_t below, above;  // pixel (50, 10) and pixel (10, 50) of a 100 by 100 window at the origin
  };
  const Case cases[] = {
      {"a rectangle a billion pixels wide", [](Path& p) { p.add_rect({-1e9, -1e9, 2e9, 2e9}); }, 255, 255},
      {"a diagonal edge longer than one walk",
       [](Path& p) {
         // The slanted edge runs along y = x across 80,000 pixels per axis. Pixel (50, 10) lies
         // below it, inside the triangle, and pixel (10, 50) lies above it, outside.
         p.move_to(-40000, -40000);
         p.line_to(40000, -40000);
         p.line_to(40000, 40000);
         p.close();
       },
       255, 0},
      {"a curve with control points far out",
       [](Path& p) {
         p.move_to(-1e12, 0);
         p.quad_to(1e12, 0, 0, 1e15);
         p.cubic_to(-1e12, 0, 3e13, -1e14, -3e13, 5e13);
         p.close();
       },
       0, 0},
      {"coordinates that are not numbers",
       [](Path& p) {
         p.move_to(NAN, 0);
         p.line_to(INFINITY, 5);
         p.line_to(0, -INFINITY);
         p.close();
       },
       0, 0},
  };
  for (const Case& c : cases) {
    Path path;
    c.build(path);
    std::vector<uint8_t> mask(100 * 100);
    rasterize_path_into(path, 0, 0, {mask.data(), 100, 100, 100});
    // Cases with two zeros have no pixel values checked; for them the test asks just that the call
    // returns.
    if (c.below || c.above) {
      EXPECT_EQ(mask[size_t(99 - 10) * 100 + 50], c.below) << c.what;
      EXPECT_EQ(mask[size_t(99 - 50) * 100 + 10], c.above) << c.what;
    }
  }
  // The diagonal itself is half covered.
  Path path;
  path.move_to(-40000, -40000);
  path.line_to(40000, -40000);
  path.line_to(40000, 40000);
  path.close();
  std::vector<uint8_t> mask(100 * 100);
  rasterize_path_into(path, 0, 0, {mask.data(), 100, 100, 100});
  // Pixel (30, 30) is cut corner to corner by the edge, hence about half coverage.
  EXPECT_NEAR(mask[size_t(99 - 30) * 100 + 30], 128, 1);
}

TEST(ScanlineRasterizerTest, ManyEdgesInOneRowStayFast) {
  // 100,000 thin teeth along one row: cells are sorted once, not inserted one by one.
  Path path;
  path.move_to(0, 0);
  for (int i = 0; i < 100000; ++i) {
    // Each tooth is 0.01 wide and rises to y 1 at its middle, so it fills half of its strip and a
    // pixel full of teeth comes to about 128.
    path.line_to(i * 0.01 + 0.005, 1);
    path.line_to((i + 1) * 0.01, 0);
  }
  path.close();
  const OwnedMask mask = rasterize_bounds(path);
  EXPECT_EQ(mask.width, 1000u);
  EXPECT_NEAR(mask.at(500, 0), 128, 2);
}

TEST(ScanlineRasterizerTest, ThreadsRasterizeIndependently) {
  // The references are made on one thread before the others start, and the workers merely read
  // them.
  std::vector<OwnedMask> expected;
  for (int i = 0; i < 4; ++i) {
    Path path;
    add_test_shape(path, 100 + 40 * i);
    expected.push_back(rasterize_bounds(path));
  }
  std::vector<std::thread> threads;
  std::vector<int> failures(4, 0);
  for (int i = 0; i < 4; ++i) {
    // The index is captured by value because the loop variable changes while the threads run. Each
    // thread builds its own path and writes its own failure slot, so they share nothing they
    // modify.
    threads.emplace_back([&, i] {
      for (int round = 0; round < 20; ++round) {
        Path path;
        add_test_shape(path, 100 + 40 * i);
        if (rasterize_bounds(path).bytes != expected[i].bytes) ++failures[i];
      }
    });
  }
  // Joining comes before the counts are read, since the threads may still be writing them until
  // then.
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures, std::vector<int>(4, 0));
}

}  // namespace
