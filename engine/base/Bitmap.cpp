/*
 * Gives bitmaps their pixel memory, from the heap or from pages depending on size. Bitmap keeps
 * the geometry and flags, PixelStorage owns the block, and MemoryBitmap joins the two, with
 * create() turning a failed allocation into a null result.
 */
#include "engine/base/Bitmap.h"

#include <cstdlib>

#include "engine/base/PageBuffer.h"

namespace veltrix::graphics {

size_t bytes_per_pixel(uint32_t format) {
  // Indexed by VTBitmapFormat, so the entries must stay in the enum's order.
  static constexpr size_t kBytes[] = {4, 4, 3, 2, 2, 1, 1};
  return format < 7 ? kBytes[format] : 0;
}

Bitmap::Bitmap(uint64_t width, uint64_t height, uint64_t bytesPerRow, VTBitmapFormat format, bool flipped)
    : width_(width), height_(height), bytesPerRow_(bytesPerRow), format_(format), flags_(flipped ? kFlipped : 0) {}

bool Bitmap::lock() {
  set_locked(true);
  return true;
}

void Bitmap::unlock() { set_locked(false); }

PixelStorage::PixelStorage(uint64_t rows, uint64_t bytesPerRow, bool zeroFilled) {
  uint64_t size;
  if (__builtin_mul_overflow(rows, bytesPerRow, &size) || size == 0) return;
  if (utility::PageBuffer::is_worthwhile(size)) {
    pages_ = std::make_unique<utility::PageBuffer>(size);
    data_ = pages_->address();
    // The destructor reads a set pages_ as "not from the heap", so it must not outlive a failed
    // mapping.
    if (data_ == nullptr) pages_.reset();
  } else {
    data_ = zeroFilled ? std::calloc(1, size) : std::malloc(size);
  }
  if (data_ != nullptr) size_ = size;
}

PixelStorage::~PixelStorage() {
  // Also reached when nothing was allocated, since free accepts null.
  if (!pages_) std::free(data_);
}

MemoryBitmap::MemoryBitmap(uint64_t width, uint64_t height, uint64_t bytesPerRow, VTBitmapFormat format,
                           bool flipped, bool zeroFilled)
    : Bitmap(width, height, bytesPerRow, format, flipped), storage_(height, bytesPerRow, zeroFilled) {}

utility::IntrusivePtr<MemoryBitmap> MemoryBitmap::create(uint64_t width, uint64_t height, uint64_t bytesPerRow,
                                                         VTBitmapFormat format, bool flipped, bool zeroFilled) {
  auto bitmap = utility::make_intrusive<MemoryBitmap>(width, height, bytesPerRow, format, flipped, zeroFilled);
  // A 5 by 0 bitmap has no pixels and is still returned; a 5 by 5 one without data is a failure.
  if (bitmap->data() == nullptr && width != 0 && height != 0) return nullptr;
  return bitmap;
}

}  // namespace veltrix::graphics
