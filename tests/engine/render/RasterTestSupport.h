#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/Path.h"
#include "engine/render/ScanlineRasterizer.h"

namespace veltrix::graphics::testing {

// A coverage mask over the path's bounds, rows top first, no padding.
struct OwnedMask {
  uint32_t width = 0;
  uint32_t height = 0;
  std::vector<uint8_t> bytes;
  // Pixel (x, y) with y up.
  uint8_t at(uint32_t x, uint32_t y) const { return bytes[size_t(height - 1 - y) * width + x]; }
};

inline OwnedMask rasterize_bounds(const Path& path, uint32_t bandHeight = kRasterBandHeight) {
  const Rect bounds = path.bounds();
  OwnedMask mask{uint32_t(bounds.w), uint32_t(bounds.h), {}};
  mask.bytes.assign(size_t(mask.width) * mask.height, 0);
  rasterize_path_into(path, int64_t(-bounds.x), int64_t(-bounds.y),
                      {mask.bytes.data(), mask.width, mask.height, mask.width}, bandHeight);
  return mask;
}

}  // namespace veltrix::graphics::testing
