#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// The one PNG writer of the system: 8-bit, not interlaced, built for speed.
// Pages are written far more often than they are stored, so each row takes
// the cheaper of two filters by a quick estimate and the whole image is
// compressed at once at libdeflate's fastest level.

// The PNG colour types we write, with their bytes per pixel.
enum class PNGColour : uint8_t { Grey = 0, RGB = 2, GreyAlpha = 4, RGBA = 6 };

// Bytes a pixel of the colour type takes (8 bits a channel).
size_t pngBytesPerPixel(PNGColour colour);

// Pixels as they lie in memory: rows of `bytesPerRow` bytes (at least the
// minimum), top row first. With `blueFirst` colour pixels are stored blue,
// green, red (and alpha) and are turned red first on the way out.
struct PNGPixels {
  const uint8_t* bytes = nullptr;
  size_t width = 0;
  size_t height = 0;
  size_t bytesPerRow = 0;
  PNGColour colour = PNGColour::RGBA;
  bool blueFirst = false;
};

// The PNG file of the pixels; empty when there are none, a side is zero or
// above 2^31 - 1, the rows are shorter than the pixels or memory runs out.
std::vector<uint8_t> encodePNG(const PNGPixels& pixels);

// encodePNG written to `path`; false when encoding or writing fails (a file
// that could not be written whole is removed).
bool writePNGFile(const PNGPixels& pixels, const char* path);

// Rows in memory with a byte to spare (`bytesPerRow` above the pixels' own
// bytes), so that encodePNGInPlace can filter them over themselves.
size_t pngInPlaceBytesPerRow(size_t width, PNGColour colour);

// encodePNG that filters the rows over the pixels themselves instead of into a
// copy as large as the picture, which every thread writing pages would hold:
// the pixels are lost. `writable` is `pixels.bytes` made writable, spanning
// `bytesPerRow` × `height` bytes; rows without a byte to spare, or a null
// `writable`, are encoded from a copy as encodePNG does.
std::vector<uint8_t> encodePNGInPlace(const PNGPixels& pixels, uint8_t* writable);
// encodePNGInPlace written to `path`, as writePNGFile.
bool writePNGFileInPlace(const PNGPixels& pixels, uint8_t* writable, const char* path);
