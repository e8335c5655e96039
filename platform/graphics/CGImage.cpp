/*
 * Turns PNG, JPEG and GIF bytes into premultiplied 0xAARRGGBB bitmaps and writes such bitmaps back
 * out as PNG or JPEG. The leading bytes choose the decoder; each decoder checks the declared
 * dimensions before it allocates pixels, then hands its buffer to create, which checks size and
 * count again. PNG and GIF colours go through premultiply one at a time, while JPEG rows are
 * decoded straight into the pixel words. A failed decode gives nullptr, a failed encode empty
 * Data.
 */
#include "platform/graphics/CGImage.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <utility>

#include <gif_lib.h>
#include <jpeglib.h>
#include <png.h>

#include "platform/graphics/PNGEncoder.h"

namespace {

bool isPNG(const Data& data) {
  static const uint8_t signature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
  // The size is tested first so that memcmp does not read past the end of a short buffer.
  return data.size() >= 8 && std::memcmp(data.bytes(), signature, 8) == 0;
}

bool isJPEG(const Data& data) { return data.size() >= 3 && data[0] == 0xff && data[1] == 0xd8 && data[2] == 0xff; }

bool isGIF(const Data& data) {
  return data.size() >= 6 && (std::memcmp(data.bytes(), "GIF87a", 6) == 0 || std::memcmp(data.bytes(), "GIF89a", 6) == 0);
}

// Adding 127 rounds to nearest: 200 at alpha 128 gives (25600 + 127) / 255 = 100. A channel of 255
// becomes exactly alpha, so no result exceeds it.
uint32_t premultiply(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  auto mul = [a](uint8_t c) { return static_cast<uint32_t>((c * a + 127) / 255); };
  return (uint32_t(a) << 24) | (mul(r) << 16) | (mul(g) << 8) | mul(b);
}

// Straight-alpha bytes R, G, B, A of a premultiplied pixel.
void unpremultiply(uint32_t pixel, uint8_t out[4]) {
  uint32_t a = pixel >> 24;
  uint32_t r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
  // Without alpha there is nothing to divide by, and the colour is already lost.
  if (a == 0) {
    out[0] = out[1] = out[2] = out[3] = 0;
    return;
  }
  // Half of alpha is added to round: 100 at alpha 128 gives (25500 + 64) / 128 = 199, so a 200
  // that went through premultiply comes back one lower. The cap holds back a channel larger than
  // its alpha.
  out[0] = static_cast<uint8_t>(std::min<uint32_t>(255, (r * 255 + a / 2) / a));
  out[1] = static_cast<uint8_t>(std::min<uint32_t>(255, (g * 255 + a / 2) / a));
  out[2] = static_cast<uint8_t>(std::min<uint32_t>(255, (b * 255 + a / 2) / a));
  out[3] = static_cast<uint8_t>(a);
}

// A read position over borrowed bytes. The offset stays within the data's size, so the subtraction
// in readGIFBytes cannot wrap around.
struct GIFReader {
  const Data* data;
  size_t offset = 0;
};

// Hands giflib the next bytes and answers how many there were: fewer than wanted near the end,
// then 0. A negative request counts as 0.
int readGIFBytes(GifFileType* file, GifByteType* into, int wanted) {
  auto* reader = static_cast<GIFReader*>(file->UserData);
  const size_t count = std::min(static_cast<size_t>(std::max(wanted, 0)), reader->data->size() - reader->offset);
  std::memcpy(into, reader->data->bytes() + reader->offset, count);
  reader->offset += count;
  return static_cast<int>(count);
}

// The first frame only, on the logical screen the file declares; its size is
// checked before any pixel is allocated.
Ref<CGImage> decodeGIF(const Data& data) {
  GIFReader reader{&data};
  int status = 0;
  GifFileType* file = DGifOpen(&reader, readGIFBytes, &status);
  if (!file) return nullptr;
  // Closes the file on every return below. Being declared after reader, it is destroyed first,
  // while the reader giflib points to still exists.
  struct Closer {
    GifFileType* file;
    ~Closer() { DGifCloseFile(file, nullptr); }
  } closer{file};
  // Negative sides become 0 before the cast, which would otherwise turn them into huge sizes.
  const size_t width = static_cast<size_t>(std::max(file->SWidth, 0));
  const size_t height = static_cast<size_t>(std::max(file->SHeight, 0));
  if (width == 0 || height == 0 || !CGImageSizeIsAllowed(width, height)) return nullptr;
  // The transparent index comes in an extension ahead of its image, so it is kept here until the
  // image record arrives. The starting value matches no pixel index.
  int transparent = NO_TRANSPARENT_COLOR;
  for (GifRecordType type = UNDEFINED_RECORD_TYPE; type != TERMINATE_RECORD_TYPE;) {
    if (DGifGetRecordType(file, &type) == GIF_ERROR) return nullptr;
    if (type == EXTENSION_RECORD_TYPE) {
      int code = 0;
      GifByteType* block = nullptr;
      if (DGifGetExtension(file, &code, &block) == GIF_ERROR) return nullptr;
      // The first byte of a block is its length, so the control data begins at block + 1.
      if (code == GRAPHICS_EXT_FUNC_CODE && block) {
        GraphicsControlBlock control;
        if (DGifExtensionToGCB(block[0], block + 1, &control) == GIF_OK) transparent = control.TransparentColor;
      }
      // The remaining sub-blocks must be read to the end, or the next record type would be taken
      // from the middle of this extension.
      while (block)
        if (DGifGetExtensionNext(file, &block) == GIF_ERROR) return nullptr;
      continue;
    }
    if (type != IMAGE_DESC_RECORD_TYPE) continue;
    if (DGifGetImageDesc(file) == GIF_ERROR) return nullptr;
    const GifImageDesc& frame = file->Image;
    // A frame's own colour table takes precedence over the one shared by the file.
    const ColorMapObject* colours = frame.ColorMap ? frame.ColorMap : file->SColorMap;
    // The frame must lie wholly on the screen, because the pixel writes below rely on it: Left 4
    // with Width 7 on a screen 10 wide reaches 11 and is refused.
    if (!colours || frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0 ||
        static_cast<size_t>(frame.Left) + frame.Width > width || static_cast<size_t>(frame.Top) + frame.Height > height)
      return nullptr;
    std::vector<GifPixelType> indices(size_t(frame.Width) * frame.Height);
    if (frame.Interlace) {
      // Interlaced rows arrive in four passes. For ten rows the order is 0, 8, then 4, then 2, 6,
      // then 1, 3, 5, 7, 9, each stored at its final place.
      static const int starts[] = {0, 4, 2, 1}, steps[] = {8, 8, 4, 2};
      for (int pass = 0; pass < 4; ++pass)
        for (int y = starts[pass]; y < frame.Height; y += steps[pass])
          if (DGifGetLine(file, &indices[size_t(y) * frame.Width], frame.Width) == GIF_ERROR) return nullptr;
    } else {
      for (int y = 0; y < frame.Height; ++y)
        if (DGifGetLine(file, &indices[size_t(y) * frame.Width], frame.Width) == GIF_ERROR) return nullptr;
    }
    // Zero is clear, so whatever the frame leaves uncovered or skips stays transparent.
    std::vector<uint32_t> pixels(width * height, 0);
    bool opaque = frame.Width == file->SWidth && frame.Height == file->SHeight;
    for (int y = 0; y < frame.Height; ++y) {
      for (int x = 0; x < frame.Width; ++x) {
        const int index = indices[size_t(y) * frame.Width + x];
        // An index past the end of the colour table is treated as transparent instead of being
        // looked up.
        if (index == transparent || index >= colours->ColorCount) {
          opaque = false;
          continue;
        }
        const GifColorType& c = colours->Colors[index];
        pixels[size_t(frame.Top + y) * width + frame.Left + x] = premultiply(c.Red, c.Green, c.Blue, 255);
      }
    }
    // Returning at the first image leaves later frames unread.
    return CGImage::create(width, height, std::move(pixels), opaque);
  }
  return nullptr;
}

Ref<CGImage> decodePNG(const Data& data) {
  png_image image;
  // libpng requires the structure zeroed and its version set before reading begins.
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, data.bytes(), data.size())) return nullptr;
  if (!CGImageSizeIsAllowed(image.width, image.height)) {
    png_image_free(&image);
    return nullptr;
  }
  // This must be worked out before the format is overwritten below. A colour-mapped file is not
  // counted as opaque, even if its palette holds no alpha.
  bool opaque = !(image.format & PNG_FORMAT_FLAG_ALPHA) && image.colormap_entries == 0;
  // Asking for RGBA makes libpng convert grey, palette and 16-bit files to four straight-alpha
  // bytes a pixel, the layout the loop below steps through.
  image.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> rgba(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, rgba.data(), 0, nullptr)) {
    png_image_free(&image);
    return nullptr;
  }
  std::vector<uint32_t> pixels(size_t(image.width) * image.height);
  for (size_t i = 0; i < pixels.size(); ++i) {
    const uint8_t* p = &rgba[i * 4];
    pixels[i] = premultiply(p[0], p[1], p[2], p[3]);
  }
  return CGImage::create(image.width, image.height, std::move(pixels), opaque);
}

// The manager has to stay the first member: libjpeg hands back a pointer to it, which
// jpegErrorExit casts to the whole structure.
struct JpegError {
  jpeg_error_mgr manager;
  std::jmp_buf jump;
};

// libjpeg does not expect this call to return, and its default ends the process; the jump goes
// back to the setjmp of the running decode or encode.
void jpegErrorExit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<JpegError*>(info->err)->jump, 1);
}

// Nothing is printed, but warnings are counted: the decoder warns, and goes on
// with grey, where a file is cut short or its data is corrupt.
void jpegCountWarnings(j_common_ptr info, int level) {
  // Negative levels are warnings; the others are trace messages and are dropped.
  if (level < 0) ++info->err->num_warnings;
}

// Kept apart from the setjmp frame so that no object with a destructor lives there.
bool decodeJPEGInto(const Data& data, jpeg_decompress_struct& info, JpegError& error, std::vector<uint32_t>& pixels,
                    size_t& width, size_t& height) {
  // jpeg_std_error fills in every handler, so the two replacements must follow it.
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpegErrorExit;
  error.manager.emit_message = jpegCountWarnings;
  // Zero on the direct call; a fatal error in a libjpeg call below arrives here a second time with
  // 1, and the decoder's memory is released.
  if (setjmp(error.jump)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, data.bytes(), data.size());
  if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK || !CGImageSizeIsAllowed(info.image_width, info.image_height)) {
    jpeg_destroy_decompress(&info);
    return false;
  }
  // The output format must be chosen after the header, which sets defaults, and before the start,
  // which acts on it.
  info.out_color_space = JCS_EXT_BGRA;
  jpeg_start_decompress(&info);
  width = info.output_width;
  height = info.output_height;
  pixels.resize(width * height);
  while (info.output_scanline < info.output_height) {
    // The scanline counter advances inside the read call, so the row address is worked out afresh
    // on each turn.
    JSAMPROW row = reinterpret_cast<JSAMPROW>(&pixels[size_t(info.output_scanline) * width]);
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  const bool damaged = error.manager.num_warnings > 0;
  jpeg_destroy_decompress(&info);
  return !damaged;
}

Ref<CGImage> decodeJPEG(const Data& data) {
  jpeg_decompress_struct info;
  JpegError error;
  std::vector<uint32_t> pixels;
  size_t width = 0, height = 0;
  if (!decodeJPEGInto(data, info, error, pixels, width, height)) return nullptr;
  // Little-endian BGRA bytes are our 0xAARRGGBB words; force alpha to opaque.
  for (uint32_t& p : pixels) p |= 0xff000000u;
  return CGImage::create(width, height, std::move(pixels), true);
}

// Mirrors the decoder's error handling. libjpeg allocates the output buffer and returns it through
// the references; the caller frees it whether or not this succeeds.
bool encodeJPEGInto(const std::vector<uint8_t>& bgrx, size_t width, size_t height, int quality,
                    jpeg_compress_struct& info, JpegError& error, unsigned char*& buffer, unsigned long& size) {
  info.err = jpeg_std_error(&error.manager);
  error.manager.error_exit = jpegErrorExit;
  error.manager.emit_message = jpegCountWarnings;
  if (setjmp(error.jump)) {
    jpeg_destroy_compress(&info);
    return false;
  }
  jpeg_create_compress(&info);
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = static_cast<JDIMENSION>(width);
  info.image_height = static_cast<JDIMENSION>(height);
  info.input_components = 4;
  info.in_color_space = JCS_EXT_BGRX;
  // The defaults depend on the input colour space, so that is set first; the quality then replaces
  // the default tables.
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, quality, TRUE);
  jpeg_start_compress(&info, TRUE);
  while (info.next_scanline < info.image_height) {
    JSAMPROW row = const_cast<JSAMPROW>(&bgrx[size_t(info.next_scanline) * width * 4]);
    jpeg_write_scanlines(&info, &row, 1);
  }
  jpeg_finish_compress(&info);
  jpeg_destroy_compress(&info);
  return true;
}

}  // namespace

bool CGImageSizeIsAllowed(size_t width, size_t height) {
  // The side limits come before the product and keep it from overflowing. 16384 by 4096 is exactly
  // 64 megapixels and passes; 16384 by 16384 fails on the total.
  return width > 0 && height > 0 && width <= kCGImageMaxSide && height <= kCGImageMaxSide &&
         width * height <= kCGImageMaxPixels;
}

Ref<CGImage> CGImage::create(size_t width, size_t height, std::vector<uint32_t> pixels, bool opaque) {
  if (!CGImageSizeIsAllowed(width, height) || pixels.size() != width * height) return nullptr;
  return Ref<CGImage>(new CGImage(width, height, std::move(pixels), opaque));
}

Ref<CGImage> CGImage::createWithSurfaceRows(size_t width, size_t height, const unsigned char* rows, size_t stride,
                                            bool opaque) {
  // The stride may exceed the row's own bytes, as cairo can pad rows; copying row by row leaves
  // the padding behind.
  if (!rows || !CGImageSizeIsAllowed(width, height) || stride < width * 4) return nullptr;
  std::vector<uint32_t> pixels(width * height);
  for (size_t y = 0; y < height; ++y) {
    uint32_t* out = pixels.data() + y * width;
    std::memcpy(out, rows + y * stride, width * 4);
    if (opaque)
      for (size_t x = 0; x < width; ++x) out[x] |= 0xFF000000u;
  }
  return create(width, height, std::move(pixels), opaque);
}

int CGImageLargestChannelDifference(const CGImage& a, const CGImage& b) {
  // Real differences run from 0 to 255, so -1 cannot be mistaken for one.
  if (a.width() != b.width() || a.height() != b.height()) return -1;
  const uint32_t* p = a.pixels().data();
  const uint32_t* q = b.pixels().data();
  const size_t count = a.pixels().size();
  int largest = 0;
  for (size_t i = 0; i < count; ++i) {
    if (p[i] == q[i]) continue;
    // Alpha is compared like the colours, which are taken as stored, premultiplied: 0xFF102030
    // against 0xFF102833 differs by 8 and 3, giving 8.
    for (int shift = 0; shift < 32; shift += 8) {
      const int d = std::abs(int((p[i] >> shift) & 0xff) - int((q[i] >> shift) & 0xff));
      largest = std::max(largest, d);
    }
  }
  return largest;
}

Ref<CGImage> CGImage::createWithData(const Data& data) {
  // No data can match two signatures, so the order is free. A decoder's failure is final; no other
  // is tried.
  if (isPNG(data)) return decodePNG(data);
  if (isJPEG(data)) return decodeJPEG(data);
  if (isGIF(data)) return decodeGIF(data);
  return nullptr;
}

CGColor CGImage::colorAt(size_t x, size_t y) const {
  // pixelAt does no bounds check of its own, so this test has to come first.
  if (x >= width_ || y >= height_) return CGColor::clear();
  uint8_t c[4];
  unpremultiply(pixelAt(x, y), c);
  return {c[0] / 255.0, c[1] / 255.0, c[2] / 255.0, c[3] / 255.0};
}

Data CGImage::pngData() const {
  std::vector<uint8_t> rgba(pixels_.size() * 4);
  // PNG stores straight alpha, so each pixel is divided out before encoding.
  for (size_t i = 0; i < pixels_.size(); ++i) unpremultiply(pixels_[i], &rgba[i * 4]);
  std::vector<uint8_t> png = encodePNG({rgba.data(), width_, height_, width_ * 4, PNGColour::RGBA, false});
  if (png.empty()) return Data();
  return Data(std::move(png));
}

Data CGImage::jpegData(double quality) const {
  std::vector<uint8_t> bgrx(pixels_.size() * 4);
  std::memcpy(bgrx.data(), pixels_.data(), bgrx.size());  // premultiplied over black is the colour itself
  // Rounds to a whole percentage, so 0.756 becomes 76. The call below raises 0 to 1, libjpeg's
  // lowest quality.
  int q = static_cast<int>(std::clamp(quality, 0.0, 1.0) * 100 + 0.5);
  jpeg_compress_struct info;
  JpegError error;
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  bool ok = encodeJPEGInto(bgrx, width_, height_, std::max(q, 1), info, error, buffer, size);
  Data data = ok ? Data(buffer, size) : Data();
  // libjpeg allocates with malloc, hence free; a buffer still null is ignored.
  std::free(buffer);
  return data;
}
