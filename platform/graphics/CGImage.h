#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "platform/foundation/Data.h"
#include "platform/dispatch/Ref.h"
#include "platform/graphics/CGColor.h"

// Pixel dimensions no image may exceed, so that hostile files cannot make us
// allocate without bound: 16384 a side and 64 megapixels in all.
inline constexpr size_t kCGImageMaxSide = 16384;
inline constexpr size_t kCGImageMaxPixels = size_t(64) << 20;

// An immutable bitmap in memory: 32-bit pixels, alpha premultiplied, one word
// per pixel in the native order 0xAARRGGBB (the layout cairo draws into).
class CGImage {
 public:
  // Nullptr when a side is zero, the size is over the caps or the buffer does
  // not hold width x height pixels.
  static Ref<CGImage> create(size_t width, size_t height, std::vector<uint32_t> pixels, bool opaque = false);
  // Decoded PNG or JPEG bytes; nullptr for anything else, damaged data (a
  // JPEG the decoder warns about: cut short or corrupt) or dimensions over the caps.
  static Ref<CGImage> createWithData(const Data& data);
  // The pixels of a cairo image surface's rows, `stride` bytes apart: ARGB32,
  // or RGB24 when `opaque` (its undefined top byte becomes 0xFF).
  static Ref<CGImage> createWithSurfaceRows(size_t width, size_t height, const unsigned char* rows, size_t stride,
                                            bool opaque);

  size_t width() const { return width_; }
  size_t height() const { return height_; }
  // Whether every pixel is known to be opaque (JPEG, or made opaque).
  bool isOpaque() const { return opaque_; }
  const std::vector<uint32_t>& pixels() const { return pixels_; }
  uint32_t pixelAt(size_t x, size_t y) const { return pixels_[y * width_ + x]; }
  // The pixel with alpha divided out; clear black outside the image.
  CGColor colorAt(size_t x, size_t y) const;

  // The PNG file of the image (alpha kept unless opaque); empty on failure.
  Data pngData() const;
  // A baseline JPEG of the image at quality 0...1, composed over black.
  Data jpegData(double quality) const;

 private:
  CGImage(size_t width, size_t height, std::vector<uint32_t> pixels, bool opaque)
      : width_(width), height_(height), opaque_(opaque), pixels_(std::move(pixels)) {}

  size_t width_;
  size_t height_;
  bool opaque_;
  std::vector<uint32_t> pixels_;
};

// Whether `width` by `height` pixels may be allocated.
bool CGImageSizeIsAllowed(size_t width, size_t height);

// The largest difference of any channel of any pixel between two images; -1
// when their sizes differ.
int CGImageLargestChannelDifference(const CGImage& a, const CGImage& b);
