#pragma once

#include <cstdint>

#include "engine/base/Bitmap.h"
#include "engine/base/IntrusivePtr.h"

namespace veltrix::graphics {

// What a PNG may ask of us: a file is refused before any pixel memory is
// taken when its header claims more.
inline constexpr uint32_t kMaxPNGSide = 16384;
inline constexpr uint64_t kMaxPNGBytes = uint64_t{256} << 20;

// The file as an 8-bit bitmap, colour blue first: grey gives format 5, grey
// with alpha 4, RGB 2, RGBA (and anything with transparency) 1; rows of the
// minimum size, top row first. None for a missing, damaged, truncated or
// oversized file.
utility::IntrusivePtr<MemoryBitmap> read_png(const char* path);
// The same from bytes in memory.
utility::IntrusivePtr<MemoryBitmap> read_png_bytes(const uint8_t* bytes, size_t size);

// Writes an 8-bit PNG of the bitmap's bytes as they are (premultiplied
// formats are not converted), and whether the file was written whole (errno
// as for write_png_in_place). Formats 0 and 1 become RGBA, 2
// RGB, 3 and 4 grey with alpha, 5 grey; format 6 is a fatal precondition
// failure. The caller locks bitmaps that need it.
bool write_png(Bitmap& bitmap, const char* path);
// write_png for a bitmap whose pixels are not needed again: the rows are
// filtered over themselves, without a copy as large as the bitmap, when each
// has a byte to spare (pngInPlaceBytesPerRow); the pixels are lost either way.
// Whether the file was written whole; when not, errno says why if a call to
// the system failed (none is left behind).
bool write_png_in_place(Bitmap& bitmap, const char* path);

}  // namespace veltrix::graphics
