// libFuzzer target for the PNG reader: any bytes must give a bitmap within the
// size limits whose every row can be read, or none; never a crash, a leak or
// an allocation beyond the limits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "engine/bitmap/PNG.h"

using namespace veltrix::graphics;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  veltrix::utility::IntrusivePtr<MemoryBitmap> bitmap = read_png_bytes(data, size);
  if (!bitmap) return 0;
  if (bitmap->width() == 0 || bitmap->height() == 0 || bitmap->width() > kMaxPNGSide ||
      bitmap->height() > kMaxPNGSide || bitmap->bytes_per_row() * bitmap->height() > kMaxPNGBytes ||
      bitmap->bytes_per_row() != bitmap->width() * bytes_per_pixel(bitmap->format())) {
    std::abort();
  }
  // Every byte was written by the decoder and may be read.
  const auto* bytes = static_cast<const uint8_t*>(bitmap->data());
  volatile unsigned sum = 0;
  for (uint64_t i = 0; i < bitmap->bytes_per_row() * bitmap->height(); i += 61) sum = sum + bytes[i];
  return 0;
}
