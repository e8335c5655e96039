#pragma once

#include <cstdint>

#include "engine/base/Bitmap.h"
#include "engine/base/PageBuffer.h"
#include "engine/base/TemporaryFileBuffer.h"

namespace veltrix::graphics {

// Backing 1: one heap block.
class HeapBitmap : public Bitmap {
 public:
  HeapBitmap(uint64_t width, uint64_t height, uint64_t bytesPerRow, VTBitmapFormat format, bool flipped,
             bool zeroFilled);
  ~HeapBitmap() override;
  void* data() override { return block_; }

 private:
  void* block_ = nullptr;
};

// Backing 2: anonymous pages.
class PageBitmap : public Bitmap {
 public:
  PageBitmap(uint64_t width, uint64_t height, uint64_t bytesPerRow, VTBitmapFormat format, bool flipped);
  void* data() override { return buffer_.address(); }

 private:
  utility::PageBuffer buffer_;
};

// Backing 3: pages the system may take back while the bitmap is unlocked.
// Starts locked; once its pages were taken every lock fails.
class PurgeableBitmap : public Bitmap {
 public:
  PurgeableBitmap(uint64_t width, uint64_t height, uint64_t bytesPerRow, VTBitmapFormat format, bool flipped);
  // Fatal while unlocked.
  void* data() override;
  bool lock() override;
  void unlock() override;
  bool has_memory() const { return buffer_.address() != nullptr; }

 private:
  utility::PurgeablePageBuffer buffer_;
};

// Backing 4: an unlinked temporary file mapped into memory.
class TemporaryFileBitmap : public Bitmap {
 public:
  TemporaryFileBitmap(uint64_t width, uint64_t height, uint64_t bytesPerRow, VTBitmapFormat format, bool flipped);
  void* data() override { return buffer_.address(); }

 private:
  utility::TemporaryFileBuffer buffer_;
};

// rows × bytes per row, or 0 when the product overflows.
uint64_t bitmap_byte_size(uint64_t rows, uint64_t bytesPerRow);

}  // namespace veltrix::graphics
