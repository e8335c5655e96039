#pragma once

#include <cstddef>
#include <cstdint>

#include "engine/render/Path.h"

namespace veltrix::graphics {

// Memory that receives coverage: one byte per pixel, row 0 the top row.
struct CoverageMask {
  uint8_t* data = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
  size_t bytes_per_row = 0;
};

// A run of pixels of one coverage (never 0) in a row.
struct CoverageSpan {
  uint32_t column;
  uint32_t length;
  uint8_t coverage;
};

// Receives the coverage of a rasterization as runs of equal bytes, each pixel
// at most once; rows count from the bottom of the box.
class SpanSink {
 public:
  virtual ~SpanSink() = default;
  virtual void span(uint32_t row, uint32_t column, uint32_t length, uint8_t coverage) = 0;
  // A row's spans, left to right, in one call; the default hands them to span()
  // one by one. Sinks on hot paths override it to pay one call per row.
  virtual void row(uint32_t row, const CoverageSpan* spans, size_t count);
  // `rows` rows from `row` up, all with the same spans (the sides of a tall
  // shape); the default hands each row to row().
  virtual void rows(uint32_t row, uint32_t rows, const CoverageSpan* spans, size_t count);
};

// Rows rasterized at once; bounds the cells alive at a time.
inline constexpr uint32_t kRasterBandHeight = 128;
// Largest mask side the rasterizer takes: keeps 24.8 arithmetic inside 32 bits.
inline constexpr uint32_t kMaxRasterSide = 1u << 22;

// Writes the anti-aliased coverage of the path, under its fill rule, into the
// mask (which must start zeroed): path point (x, y) lands on mask pixel
// (x + translate_x, y + translate_y), pixel (px, py) living in memory row
// height - 1 - py. Parts of the path outside the mask cost nothing beyond their
// edges' count, however far they reach. Exact-area cells in 24.8 fixed point,
// banded by `band_height` rows, in a workspace of the calling thread, so any
// number of threads may rasterize at once.
void rasterize_path_into(const Path& path, int64_t translate_x, int64_t translate_y, const CoverageMask& mask,
                         uint32_t band_height = kRasterBandHeight);
// The same coverage handed to a sink instead, over a box of width by height
// pixels: drawing blends it straight into its destination.
void rasterize_path_into(const Path& path, int64_t translate_x, int64_t translate_y, uint32_t width, uint32_t height,
                         SpanSink& sink, uint32_t band_height = kRasterBandHeight);

}  // namespace veltrix::graphics
