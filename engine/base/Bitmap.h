#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "engine/base/IntrusivePtr.h"
#include "engine/base/RefCountedObject.h"

// Pixel formats: 8-bit channels in this order in memory.
enum VTBitmapFormat : uint32_t {
  VTBitmapFormatBGRAPremultiplied = 0,  // a little-endian word reads 0xAARRGGBB
  VTBitmapFormatBGRA = 1,               // straight alpha
  VTBitmapFormatBGR = 2,
  VTBitmapFormatGreyAlphaPremultiplied = 3,
  VTBitmapFormatGreyAlpha = 4,
  VTBitmapFormatGrey = 5,
  VTBitmapFormatAlpha = 6,  // coverage
};

// Where a bitmap's pixels live.
enum VTBitmapBackingType : uint32_t {
  VTBitmapAutomaticBacking = 0,  // heap when small, pages when large
  VTBitmapHeapBacking = 1,
  VTBitmapPageBacking = 2,
  VTBitmapPurgeableBacking = 3,
  VTBitmapTemporaryFileBacking = 4,
  VTBitmapOpenGLBacking = 5,
};

namespace veltrix::utility {
class PageBuffer;
}

namespace veltrix::graphics {

// Bytes per pixel of a format 0-6 (0 for any other value).
size_t bytes_per_pixel(uint32_t format);

// A block of pixels: row 0 at data(), rows bytes_per_row apart. Counted; the
// storage is the subclass's. No lock of its own: callers serialise access.
class Bitmap : public utility::RefCountedObject {
 public:
  Bitmap(uint64_t width, uint64_t height, uint64_t bytesPerRow, VTBitmapFormat format, bool flipped);

  // Address of row 0.
  virtual void* data() = 0;
  // True when the CPU may now touch the pixels.
  virtual bool lock();
  virtual void unlock();

  uint64_t width() const { return width_; }
  uint64_t height() const { return height_; }
  uint64_t bytes_per_row() const { return bytesPerRow_; }
  VTBitmapFormat format() const { return format_; }
  // Row 0 is the bottom row of the picture (only platform drawing honours it).
  bool is_flipped() const { return flags_ & kFlipped; }
  bool is_locked() const { return flags_ & kLocked; }

 protected:
  void set_locked(bool locked) { flags_ = locked ? (flags_ | kLocked) : (flags_ & ~kLocked); }

 private:
  static constexpr uint8_t kFlipped = 1;
  static constexpr uint8_t kLocked = 2;
  uint64_t width_;
  uint64_t height_;
  uint64_t bytesPerRow_;
  VTBitmapFormat format_;
  uint8_t flags_;
};

// Rows of pixels from the heap when small, straight from the kernel's pages
// when at least four pages large (already zeroed then).
class PixelStorage {
 public:
  // data() is null when the size overflows or memory ran out.
  PixelStorage(uint64_t rows, uint64_t bytesPerRow, bool zeroFilled);
  ~PixelStorage();
  PixelStorage(const PixelStorage&) = delete;
  PixelStorage& operator=(const PixelStorage&) = delete;

  void* data() const { return data_; }
  size_t size() const { return size_; }
  bool uses_pages() const { return pages_ != nullptr; }

 private:
  size_t size_ = 0;
  void* data_ = nullptr;
  std::unique_ptr<utility::PageBuffer> pages_;
};

// The automatic backing: a PixelStorage.
class MemoryBitmap : public Bitmap {
 public:
  // Null when the size overflows or memory ran out; a bitmap without pixels
  // only when width or height is 0.
  static utility::IntrusivePtr<MemoryBitmap> create(uint64_t width, uint64_t height, uint64_t bytesPerRow,
                                                    VTBitmapFormat format, bool flipped, bool zeroFilled);
  MemoryBitmap(uint64_t width, uint64_t height, uint64_t bytesPerRow, VTBitmapFormat format, bool flipped,
               bool zeroFilled);

  void* data() override { return storage_.data(); }
  const PixelStorage& storage() const { return storage_; }

 private:
  PixelStorage storage_;
};

}  // namespace veltrix::graphics
