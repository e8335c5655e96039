/*
 * Allocates the pixel memory of bitmaps from the heap, anonymous pages, purgeable pages or a
 * temporary file. Each constructor sizes its memory with bitmap_byte_size, so an overflowing
 * product requests 0 bytes instead of a block that is too small.
 */
#include "engine/bitmap/BitmapBackings.h"

#include <cstdlib>

#include "engine/base/Fatal.h"
#include "engine/base/Logger.h"

namespace veltrix::graphics {

uint64_t bitmap_byte_size(uint64_t rows, uint64_t bytesPerRow) {
  uint64_t size;
  return __builtin_mul_overflow(rows, bytesPerRow, &size) ? 0 : size;
}

HeapBitmap::HeapBitmap(uint64_t width, uint64_t height, uint64_t bytesPerRow, VTBitmapFormat format, bool flipped,
                       bool zeroFilled)
    : Bitmap(width, height, bytesPerRow, format, flipped) {
  const uint64_t size = bitmap_byte_size(height, bytesPerRow);
  // For size 0 the block stays null, which data() returns and free accepts.
  if (size != 0) block_ = zeroFilled ? std::calloc(1, size) : std::malloc(size);
}

HeapBitmap::~HeapBitmap() { std::free(block_); }

PageBitmap::PageBitmap(uint64_t width, uint64_t height, uint64_t bytesPerRow, VTBitmapFormat format, bool flipped)
    : Bitmap(width, height, bytesPerRow, format, flipped), buffer_(bitmap_byte_size(height, bytesPerRow)) {}

PurgeableBitmap::PurgeableBitmap(uint64_t width, uint64_t height, uint64_t bytesPerRow, VTBitmapFormat format,
                                 bool flipped)
    : Bitmap(width, height, bytesPerRow, format, flipped), buffer_(bitmap_byte_size(height, bytesPerRow), 1) {
  // The pages are made non-volatile here, so data() can be called right after construction if this
  // succeeds.
  lock();
}

void* PurgeableBitmap::data() {
  if (!is_locked()) {
    utility::Logger::default_logger()->log(2, "%s",
                                           "Attempting to access raw data from unlocked bitmap is a nasty idea.");
    VELTRIX_FATAL();
  }
  return buffer_.address();
}

// On failure the bitmap is marked unlocked again, so a caller that ignores the result is stopped
// in data().
bool PurgeableBitmap::lock() {
  set_locked(true);
  if (!buffer_.set_volatile(false)) {
    set_locked(false);
    return false;
  }
  return true;
}

// Pointers taken from data() must not be used after this, as the system may reclaim the pages.
void PurgeableBitmap::unlock() {
  buffer_.set_volatile(true);
  set_locked(false);
}

TemporaryFileBitmap::TemporaryFileBitmap(uint64_t width, uint64_t height, uint64_t bytesPerRow,
                                         VTBitmapFormat format, bool flipped)
    : Bitmap(width, height, bytesPerRow, format, flipped), buffer_(bitmap_byte_size(height, bytesPerRow)) {}

}  // namespace veltrix::graphics
