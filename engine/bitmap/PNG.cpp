/*
 * Turns PNG data into 8-bit memory bitmaps through libpng, and hands bitmaps to the platform
 * encoder for writing. Both readers check the eight signature bytes themselves, then share one
 * decoder that starts behind them. Inside the decoder, failures after the setjmp go through a
 * single cleanup branch, reached by a long jump from libpng's errors or from the decoder's own
 * checks. The two writers share one function and differ only in whether the encoder may overwrite
 * the pixels.
 */
#include "engine/bitmap/PNG.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/base/Fatal.h"
#include "platform/graphics/PNGEncoder.h"

namespace veltrix::graphics {

namespace {

// Bytes in memory as libpng's input.
struct MemorySource {
  const uint8_t* bytes;
  size_t size;
  // Never more than size, so the bytes left can be had by subtraction without wrapping.
  size_t offset;
};

void read_from_memory(png_structp png, png_bytep out, png_size_t length) {
  auto* source = static_cast<MemorySource*>(png_get_io_ptr(png));
  // Compares with what is left instead of adding to the offset, which could overflow. With size
  // 100 and offset 90, a request for 20 exceeds the 10 left; png_error does not return, so nothing
  // is copied.
  if (length > source->size - source->offset) png_error(png, "truncated");
  std::memcpy(out, source->bytes + source->offset, length);
  source->offset += length;
}

// Messages stay inside: a bad file is an answer, not news.
void quiet_warning(png_structp, png_const_charp) {}
// libpng requires that an error handler never return; the jump lands in the cleanup branch of
// decode.
void error_exit(png_structp png, png_const_charp) { png_longjmp(png, 1); }

// The decoding shared by files and memory. Nothing with a destructor lives
// across setjmp: libpng's errors jump back here.
MemoryBitmap* decode(FILE* file, MemorySource* source) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, error_exit, quiet_warning);
  if (png == nullptr) return nullptr;
  png_infop info = png_create_info_struct(png);
  if (info == nullptr) {
    png_destroy_read_struct(&png, nullptr, nullptr);
    return nullptr;
  }
  // Both pointers change after setjmp, and without volatile their values would be indeterminate
  // after a jump back, so the cleanup could miss or misread them.
  MemoryBitmap* volatile bitmap = nullptr;
  png_bytep* volatile rows = nullptr;
  if (setjmp(png_jmpbuf(png))) {
    // Serves a failure at any stage: free accepts null, and the bitmap is deleted directly because
    // no one outside has seen it yet.
    std::free(rows);
    if (bitmap != nullptr) delete bitmap;
    png_destroy_read_struct(&png, &info, nullptr);
    return nullptr;
  }
  // Headers claiming more than we would ever draw are refused before any
  // pixel memory is taken; ancillary chunks are bounded too.
  png_set_user_limits(png, kMaxPNGSide, kMaxPNGSide);
  png_set_chunk_cache_max(png, 128);
  png_set_chunk_malloc_max(png, 8u << 20);
  if (file != nullptr) {
    png_init_io(png, file);
  } else {
    png_set_read_fn(png, source, read_from_memory);
  }
  // Both callers have already consumed the signature, so libpng must not look for it again.
  png_set_sig_bytes(png, 8);
  png_read_info(png, info);

  // Depth and type as stored in the file, which choose the conversions below. A 4-bit palette
  // image with transparency becomes RGB, gains alpha, is widened to 8 bits and has red and blue
  // swapped, ending as VTBitmapFormatBGRA.
  const int depth = png_get_bit_depth(png, info);
  const int type = png_get_color_type(png, info);
  if (type == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (type == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_strip_16(png);
  if (depth < 8) png_set_packing(png);
  if (type & PNG_COLOR_MASK_COLOR) png_set_bgr(png);
  png_set_interlace_handling(png);
  // Applies the requested conversions to the info, so the depth, type and row size read below
  // describe the output rows rather than the file's.
  png_read_update_info(png, info);

  const int finalDepth = png_get_bit_depth(png, info);
  const int finalType = png_get_color_type(png, info);
  VTBitmapFormat format;
  switch (finalType) {
    case PNG_COLOR_TYPE_GRAY:
      format = VTBitmapFormatGrey;
      break;
    case PNG_COLOR_TYPE_RGB:
      format = VTBitmapFormatBGR;
      break;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      format = VTBitmapFormatGreyAlpha;
      break;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      format = VTBitmapFormatBGRA;
      break;
    default:
      png_longjmp(png, 1);
  }
  if (finalDepth != 8) png_longjmp(png, 1);
  const png_uint_32 width = png_get_image_width(png, info), height = png_get_image_height(png, info);
  const size_t rowBytes = png_get_rowbytes(png, info);
  // The side limits alone would let through 16384 by 16384 RGBA, which is 1 GiB; this refuses it.
  // 8192 by 8192 RGBA is exactly 256 MiB and passes. The product is taken in 64 bits so that it
  // cannot wrap.
  if (rowBytes == 0 || height == 0 || uint64_t(rowBytes) * height > kMaxPNGBytes) png_longjmp(png, 1);
  bitmap = new MemoryBitmap(width, height, rowBytes, format, false, false);
  // This is the reference that the smart pointer takes over in adopt.
  bitmap->retain();
  auto* data = static_cast<png_bytep>(bitmap->data());
  if (data == nullptr) png_longjmp(png, 1);
  // Plain malloc, as a vector's destructor would be skipped by a jump. The side limit keeps the
  // table small: 16384 pointers of 8 bytes are 128 KiB.
  rows = static_cast<png_bytep*>(std::malloc(sizeof(png_bytep) * height));
  if (rows == nullptr) png_longjmp(png, 1);
  for (png_uint_32 k = 0; k < height; ++k) rows[k] = data + size_t(k) * rowBytes;
  // Takes all rows at once because an interlaced file visits them in several passes.
  png_read_image(png, rows);
  // Reads on to the end of the file's chunks, so damage behind the pixels also discards the
  // bitmap.
  png_read_end(png, nullptr);
  std::free(rows);
  png_destroy_read_struct(&png, &info, nullptr);
  return bitmap;
}

utility::IntrusivePtr<MemoryBitmap> adopt(MemoryBitmap* bitmap) {
  if (bitmap == nullptr) return nullptr;
  return utility::IntrusivePtr<MemoryBitmap>::adopt(bitmap);
}

}  // namespace

utility::IntrusivePtr<MemoryBitmap> read_png(const char* path) {
  if (path == nullptr) return nullptr;
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return nullptr;
  png_byte signature[8];
  MemoryBitmap* bitmap = nullptr;
  // Reading the signature leaves the file positioned at byte 8, where decode expects it. A file
  // shorter than that fails the count and is never decoded.
  if (std::fread(signature, 1, 8, file) == 8 && png_sig_cmp(signature, 0, 8) == 0) bitmap = decode(file, nullptr);
  std::fclose(file);
  return adopt(bitmap);
}

utility::IntrusivePtr<MemoryBitmap> read_png_bytes(const uint8_t* bytes, size_t size) {
  // The size test must precede the comparison, which reads eight bytes.
  if (bytes == nullptr || size < 8 || png_sig_cmp(bytes, 0, 8) != 0) return nullptr;
  // The bytes are only borrowed for the call, as decoding copies the pixels into the bitmap.
  MemorySource source{bytes, size, 8};
  return adopt(decode(nullptr, &source));
}

namespace {

bool write(Bitmap& bitmap, const char* path, bool in_place) {
  // Fetched first, so that an unlocked purgeable bitmap stops here.
  auto* data = static_cast<uint8_t*>(bitmap.data());
  PNGColour colour;
  // Premultiplied and plain variants share a layout, and their bytes go out unchanged.
  switch (bitmap.format()) {
    case VTBitmapFormatBGRAPremultiplied:
    case VTBitmapFormatBGRA:
      colour = PNGColour::RGBA;
      break;
    case VTBitmapFormatBGR:
      colour = PNGColour::RGB;
      break;
    case VTBitmapFormatGreyAlphaPremultiplied:
    case VTBitmapFormatGreyAlpha:
      colour = PNGColour::GreyAlpha;
      break;
    case VTBitmapFormatGrey:
      colour = PNGColour::Grey;
      break;
    default:
      VELTRIX_FATAL();
  }
  // Tested after the format, so a format without a PNG layout stops the process even when the path
  // is null.
  if (data == nullptr || path == nullptr) return false;
  const PNGPixels pixels{data, size_t(bitmap.width()), size_t(bitmap.height()), size_t(bitmap.bytes_per_row()),
                         colour, true};
  // Only the in-place variant passes the pixels as writable working space.
  return writePNGFileInPlace(pixels, in_place ? data : nullptr, path);
}

}  // namespace

bool write_png(Bitmap& bitmap, const char* path) { return write(bitmap, path, false); }

bool write_png_in_place(Bitmap& bitmap, const char* path) { return write(bitmap, path, true); }

}  // namespace veltrix::graphics
