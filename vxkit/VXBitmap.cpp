/*
 * Wraps one reference-counted engine bitmap: checks and decodes creation options, fills and copies
 * pixels, and turns them into files, platform images or drawing contexts. Both ways of creating by
 * size share one decoder, which settles the pixel size and row length before the engine is called.
 * Fills, copies and exports lock around their pixel access, and the class's own unlock also drops
 * the cached image, which keeps that cache in step with the pixels. A drawing context writes
 * without locking, so once one exists images are rebuilt at each request.
 */
#include "vxkit/VXBitmap.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <fstream>
#include <vector>

#include "engine/bitmap/OpenGLBitmap.h"
#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/uikit/UIColor.h"
#include "platform/uikit/UIImage.h"
#include "vxkit/VXFont.h"
#include "vxkit/VXLog.h"
#include "vxkit/VXStyleSheet.h"

namespace {

// Indexed by the format's number, so the entries must keep the engine's order, from 4 bytes for
// premultiplied BGRA down to 1 for alpha only.
constexpr uint64_t kBytesPerPixel[7] = {4, 4, 3, 2, 2, 1, 1};

// The processor's data cache line, or 0 when the system does not say.
uint64_t queryCacheLineSize() {
  long size = ::sysconf(_SC_LEVEL1_DCACHE_LINESIZE);
  if (size > 0) return static_cast<uint64_t>(size);
  std::ifstream file("/sys/devices/system/cpu/cpu0/cache/index0/coherency_line_size");
  long fromFile = 0;
  if (file >> fromFile && fromFile > 0) return static_cast<uint64_t>(fromFile);
  return 0;
}

// Read before any other code runs, as rows are aligned with it.
const uint64_t kCacheLineMask = [] {
  uint64_t size = queryCacheLineSize();
  // Some virtual machines report nothing; every processor this runs on has 64-byte lines.
  if (size == 0) size = 64;
  // A power of two has a single bit set, so 64 & 63 is 0 while 96 & 95 is 64. Only then is size -
  // 1 a usable mask.
  if ((size & (size - 1)) != 0) {
    std::fprintf(stderr, "--- VeltrixKit: Cache line size %llu is not power-of-two.\n",
                 static_cast<unsigned long long>(size));
    std::abort();
  }
  return size - 1;
}();

// Works for any multiple above zero, not just powers of two: 100 rounded to 64 is 163 / 64 * 64 =
// 128, and 128 stays 128.
uint64_t roundUp(uint64_t value, uint64_t multiple) { return (value + multiple - 1) / multiple * multiple; }

uint64_t nextPowerOfTwo(uint64_t value) {
  // Gives the value itself when it already is a power of two: 400 becomes 512, 512 stays 512.
  uint64_t power = 1;
  while (power < value) power <<= 1;
  return power;
}

uint64_t pageSize() { return static_cast<uint64_t>(::sysconf(_SC_PAGESIZE)); }

struct DecodedRequest {
  uint64_t width = 0;
  uint64_t height = 0;
  uint64_t bytesPerRow = 0;
  VTBitmapBackingType backing = VTBitmapAutomaticBacking;
  bool flipped = false;
  bool zeroFilled = false;
};

// Sides beyond this are refused before any arithmetic on them.
constexpr double kMaximumSide = 1u << 30;

// Bad sizes and clashing alignment options give nullopt, which the callers pass on as a null
// bitmap. An unknown format or alignment stops the process, as does an unknown backing when
// optimised alignment is asked for.
std::optional<DecodedRequest> decodeRequest(CGSize size, VXBitmapFormat format, VXBitmapOptions options) {
  // The comparisons are negated so that NaN, which fails every comparison, is refused along with
  // zero and negative sides. The conversions to integers below depend on this.
  if (!(size.width > 0) || !(size.height > 0) || !(size.width <= kMaximumSide) || !(size.height <= kMaximumSide)) {
    VXLog("Invalid bitmap size.");
    return std::nullopt;
  }
  // Has to come before kBytesPerPixel is indexed with the format.
  if (format > VTBitmapFormatAlpha) {
    VXLog("Unrecognized bitmap format.");
    std::abort();
  }
  DecodedRequest request;
  // A part of a pixel counts as a whole one, so a width of 10.2 gives 11 pixels.
  request.width = static_cast<uint64_t>(std::ceil(size.width));
  request.height = static_cast<uint64_t>(std::ceil(size.height));
  request.flipped = (options & VXBitmapOptionsFlipped) != 0;
  request.zeroFilled = (options & VXBitmapOptionsZeroFilled) != 0;
  // The option word holds the backing type in its top four bits, the alignment code in the four
  // below them and the flags at the bottom. The backing needs no mask, as nothing lies above it.
  request.backing = static_cast<VTBitmapBackingType>(options >> 60);
  uint64_t alignment = (options >> 56) & 0xF;
  bool optimized = (options & VXBitmapOptionsUseOptimizedBackingAlignment) != 0;
  if (alignment != 0 && optimized) {
    VXLog("`VXBitmapOptionsUseOptimizedBackingAlignment` and `VXBitmapOptionsBackingAlignment` are mutually "
          "exclusive.");
    return std::nullopt;
  }
  if (optimized) {
    // Keeps the index into the six-entry table below in range.
    if (request.backing > VTBitmapOpenGLBacking) {
      VXLog("Unrecognized backing type.");
      std::abort();
    }
    // Indexed by backing type; the values are the same codes an explicit alignment uses, so the
    // switch below serves both.
    static constexpr uint64_t kOptimized[6] = {2, 2, 3, 3, 3, 4};
    alignment = kOptimized[request.backing];
  }
  if (alignment > 4) {
    VXLog("Unrecognized backing alignment.");
    std::abort();
  }
  // A BGR row of 50 pixels takes 150 bytes: code 1 makes it 160, code 2 makes it 192 with 64-byte
  // lines, code 4 makes it 256, and code 0 leaves it unpadded.
  uint64_t row = kBytesPerPixel[format] * request.width;
  switch (alignment) {
    case 1: row = roundUp(row, 16); break;
    case 2: row = roundUp(row, kCacheLineMask + 1); break;
    case 3: row = roundUp(row, pageSize()); break;
    case 4: row = nextPowerOfTwo(row); break;
    default: break;
  }
  request.bytesPerRow = row;
  return request;
}

// The platform's pixel (0xAARRGGBB, premultiplied) of one pixel of any format.
uint32_t platformPixel(const uint8_t* p, VXBitmapFormat format) {
  // Adding 127 before the division rounds to the nearest level: 200 at alpha 128 is 25727 / 255 =
  // 100. At alpha 255 the value comes back unchanged.
  auto premultiplied = [](uint32_t value, uint32_t alpha) { return (value * alpha + 127) / 255; };
  switch (format) {
    case VTBitmapFormatBGRAPremultiplied:
      return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    case VTBitmapFormatBGRA:
      return uint32_t{p[3]} << 24 | premultiplied(p[2], p[3]) << 16 | premultiplied(p[1], p[3]) << 8 |
             premultiplied(p[0], p[3]);
    case VTBitmapFormatBGR:
      return 0xFF000000u | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
    case VTBitmapFormatGreyAlphaPremultiplied:
      return uint32_t{p[1]} << 24 | uint32_t{p[0]} * 0x010101u;
    case VTBitmapFormatGreyAlpha:
      return uint32_t{p[1]} << 24 | premultiplied(p[0], p[1]) * 0x010101u;
    case VTBitmapFormatGrey:
      return 0xFF000000u | uint32_t{p[0]} * 0x010101u;
    default:
      // Alpha only: black with the stored alpha.
      return uint32_t{p[0]} << 24;
  }
}

uint8_t channelByte(double component) {
  // Truncates rather than rounds, so 0.5 gives 127. Values out of range are clamped, and NaN fails
  // the comparison and gives 0.
  double scaled = component * 255.0;
  return scaled > 0 ? static_cast<uint8_t>(scaled >= 255 ? 255 : scaled) : 0;
}

}  // namespace

uint64_t VXBitmap::cacheLineSize() { return kCacheLineMask + 1; }

Ref<VXBitmap> VXBitmap::bitmapWithSize(CGSize size, VXBitmapFormat format, VXBitmapOptions options) {
  std::optional<DecodedRequest> request = decodeRequest(size, format, options);
  if (!request) return nullptr;
  if (request->backing == VTBitmapOpenGLBacking) {
    VXLog("Failed to create bitmap with unsupported backing type.");
    return nullptr;
  }
  VTBitmap* bitmap = VTBitmapCreate(request->width, request->height, request->bytesPerRow, format, request->backing,
                                    request->flipped, request->zeroFilled);
  if (bitmap == nullptr) {
    VXLog("Failed to create bitmap.");
    return nullptr;
  }
  // The new object takes over the engine reference and its destructor releases it, so nothing is
  // released here.
  return std::make_shared<VXBitmap>(bitmap);
}

Ref<VXBitmap> VXBitmap::openGLBackedBitmapWithSize(CGSize size, VXBitmapFormat format, const void* context,
                                                   VXBitmapOptions options) {
  std::optional<DecodedRequest> request = decodeRequest(size, format, options);
  if (!request) return nullptr;
  // Automatic backing is accepted because calling this method already settles that the backing is
  // OpenGL.
  if (request->backing != VTBitmapAutomaticBacking && request->backing != VTBitmapOpenGLBacking) {
    VXLog("Failed to create OpenGL-backed bitmap with unintended backing type.");
    return nullptr;
  }
  VTBitmap* bitmap = VTBitmapCreateOpenGLBacked(request->width, request->height, request->bytesPerRow, format, context,
                                                request->flipped, request->zeroFilled);
  if (bitmap == nullptr) {
    VXLog("Failed to create bitmap.");
    return nullptr;
  }
  return std::make_shared<VXBitmap>(bitmap);
}

uint32_t VXBitmap::textureNameOpenGLBacked() const {
  // The cast below is valid only for this backing type.
  if (backingType() != VTBitmapOpenGLBacking) return 0;
  return static_cast<veltrix::graphics::OpenGLBitmap&>(bitmap_->bitmap()).texture_name();
}

Ref<VXBitmap> VXBitmap::bitmapWithContentsOfPNGFile(const std::string& path) {
  VTBitmap* bitmap = VTBitmapCreateWithContentsOfPNGFile(path.c_str());
  if (bitmap == nullptr) {
    VXLog("Failed to create bitmap.");
    return nullptr;
  }
  return std::make_shared<VXBitmap>(bitmap);
}

VXBitmap::~VXBitmap() {
  // The context's pixels belong to the engine bitmap, which the context holds a reference to.
  cgContext_.reset();
  cgImage_.reset();
  if (bitmap_ != nullptr) VTRelease(bitmap_);
}

CGSize VXBitmap::size() const { return {static_cast<double>(width()), static_cast<double>(height())}; }

void VXBitmap::unlock() {
  // Whoever held the lock may have changed the pixels. The kept image is the
  // lock's to guard, so it goes before the lock does.
  cgImage_.reset();
  VTBitmapUnlock(bitmap_);
}

bool VXBitmap::lockWithMessage(const char* message) {
  if (lock()) return true;
  VXLog("%s", message);
  return false;
}

bool VXBitmap::lockTogether(std::initializer_list<VXBitmap*> bitmaps, const char* message) {
  std::vector<VXBitmap*> order(bitmaps);
  // std::less gives a total order even for pointers to unrelated objects, which the built-in
  // comparison does not promise.
  std::sort(order.begin(), order.end(),
            [](VXBitmap* a, VXBitmap* b) { return std::less<VTBitmap*>()(a->bitmap_, b->bitmap_); });
  for (size_t i = 0; i < order.size(); ++i) {
    // If the third of three bitmaps fails, i is 2 and the loop below unlocks the second and then
    // the first; the failed one was never locked.
    if (order[i]->lock()) continue;
    VXLog("%s", message);
    while (i > 0) order[--i]->unlock();
    return false;
  }
  return true;
}

void VXBitmap::wipeout() {
  if (!lockWithMessage("Failed to lock bitmap during wipeout operation.")) return;
  // Clears row padding as well, since it covers full rows of bytesPerRow.
  std::memset(mutableBytePtr(), 0, height() * bytesPerRow());
  unlock();
}

void VXBitmap::wipeoutWithCGColor(const std::optional<CGColor>& color) {
  if (!color) return wipeout();
  VXBitmapFormat pixelFormat = format();
  if (pixelFormat == VTBitmapFormatBGRAPremultiplied || pixelFormat == VTBitmapFormatBGRA) {
    uint32_t word = VXPackCGColor(*color);
    // Straight BGRA stores the colour as packed; only the premultiplied format needs its channels
    // scaled by alpha first.
    if (pixelFormat == VTBitmapFormatBGRAPremultiplied) word = VXPremultiplyPackedColor(word);
    if (!lockWithMessage("Failed to lock bitmap during wipeout operation.")) return;
    // Whole memory, row padding included, as one four-byte pattern.
    uint8_t* bytes = mutableBytePtr();
    uint64_t total = height() * bytesPerRow();
    uint64_t words = total / 4;
    uint32_t* pixels = reinterpret_cast<uint32_t*>(bytes);
    for (uint64_t i = 0; i < words; ++i) pixels[i] = word;
    // Fills the up to three bytes left when the total is not a multiple of four; otherwise it
    // copies nothing.
    std::memcpy(bytes + words * 4, &word, total - words * 4);
    unlock();
    return;
  }
  // The other formats take the colour pixel by pixel, grey from its luma.
  double white = color->red, alpha = color->alpha;
  // A grey keeps its level exactly; other colours become their luma.
  if (color->green != color->red || color->blue != color->red) UIColor(*color).getWhite(&white, &alpha);
  uint8_t a = channelByte(color->alpha);
  uint8_t grey = channelByte(white);
  // Built once in the format's byte order, so the loop below only copies its first bytesPerPixel
  // bytes. The premultiplied grey rounds as platformPixel does.
  uint8_t pixel[3] = {};
  switch (pixelFormat) {
    case VTBitmapFormatBGR:
      pixel[0] = channelByte(color->blue);
      pixel[1] = channelByte(color->green);
      pixel[2] = channelByte(color->red);
      break;
    case VTBitmapFormatGreyAlphaPremultiplied:
      pixel[0] = static_cast<uint8_t>((grey * a + 127) / 255);
      pixel[1] = a;
      break;
    case VTBitmapFormatGreyAlpha:
      pixel[0] = grey;
      pixel[1] = a;
      break;
    case VTBitmapFormatGrey: pixel[0] = grey; break;
    default: pixel[0] = a; break;
  }
  uint64_t bytesPerPixel = kBytesPerPixel[pixelFormat];
  if (!lockWithMessage("Failed to lock bitmap during wipeout operation.")) return;
  uint8_t* bytes = mutableBytePtr();
  // Writes pixels only and leaves the row padding as it was, unlike the 32-bit fill above.
  for (uint64_t y = 0; y < height(); ++y) {
    uint8_t* row = bytes + y * bytesPerRow();
    for (uint64_t x = 0; x < width(); ++x) std::memcpy(row + x * bytesPerPixel, pixel, bytesPerPixel);
  }
  unlock();
}

bool VXBitmap::copyDataToBitmap(VXBitmap& other) {
  // Two wrappers may share one engine bitmap; going on would lock it twice and call memcpy on
  // overlapping memory, which is undefined.
  if (&other == this || other.bitmap_ == bitmap_) return true;
  if (!lockTogether({this, &other}, "Failed to lock bitmap.")) return false;
  const uint8_t* source = bytePtr();
  uint8_t* destination = other.mutableBytePtr();
  // Taking the smaller height keeps both reads and writes inside their buffers.
  uint64_t rows = std::min(height(), other.height());
  uint64_t sourceRow = bytesPerRow(), destinationRow = other.bytesPerRow();
  if (sourceRow == destinationRow) {
    std::memcpy(destination, source, rows * sourceRow);
  } else {
    // Rows of 128 and 192 bytes copy 128 each, and the rest of a longer destination row keeps its
    // contents. Bytes are moved as they are, with no conversion between formats.
    uint64_t bytes = std::min(sourceRow, destinationRow);
    for (uint64_t y = 0; y < rows; ++y) std::memcpy(destination + y * destinationRow, source + y * sourceRow, bytes);
  }
  unlock();
  // Goes through the class's own unlock so that the destination's cached image, which shows the
  // old pixels, is dropped.
  other.unlock();
  return true;
}

Ref<VXBitmap> VXBitmap::copy() {
  Ref<VXBitmap> copied = bitmapWithSize(size(), format(), VXBitmapOptionsUseOptimizedBackingAlignment);
  // If the copying fails, the new bitmap is released here instead of being returned with undefined
  // contents.
  if (!copied || !copyDataToBitmap(*copied)) return nullptr;
  return copied;
}

std::string VXBitmap::description() const {
  // Purgeable pages may only be addressed while locked.
  bool addressable = isLocked() || (backingType() != VTBitmapPurgeableBacking && backingType() != VTBitmapOpenGLBacking);
  char text[160];
  // snprintf cuts the text at the buffer's size and always terminates it.
  std::snprintf(text, sizeof text, "VXBitmap<bytePtr=%p,size=%s>", addressable ? VTBitmapGetBytePtr(bitmap_) : nullptr,
                NSStringFromCGSize(size()).c_str());
  return text;
}

bool VXBitmap::writeToPNGFile(const std::string& path) {
  if (!lockWithMessage("Failed to lock bitmap during png writing operation.")) return false;
  const bool written = VTBitmapWriteToPNGFile(bitmap_, path.c_str());
  const int cause = errno;  // the caller's to name, not the unlock's
  unlock();
  errno = cause;
  return written;
}

Ref<CGImage> VXBitmap::cgImage() {
  if (!CGImageSizeIsAllowed(width(), height())) {
    VXLog("Failed to create CGImage, CGImageCreate returned NULL.");
    return nullptr;
  }
  if (!lockWithMessage("Failed to lock bitmap.")) return nullptr;
  // A drawing context changes the pixels without locking; never trust a kept image then.
  if (cgImage_ && !cgContext_) {
    Ref<CGImage> kept = cgImage_;
    // The engine's unlock is called directly because the class's own would drop the cached image;
    // nothing was written under this lock.
    VTBitmapUnlock(bitmap_);
    return kept;
  }
  // Packed without row padding, so row y starts at y * width() here but at y * bytesPerRow() in
  // the source.
  std::vector<uint32_t> pixels(width() * height());
  const uint8_t* bytes = bytePtr();
  VXBitmapFormat pixelFormat = format();
  uint64_t bytesPerPixel = kBytesPerPixel[pixelFormat];
  for (uint64_t y = 0; y < height(); ++y) {
    const uint8_t* row = bytes + y * bytesPerRow();
    uint32_t* out = &pixels[y * width()];
    if (pixelFormat == VTBitmapFormatBGRAPremultiplied) {
      // On a little-endian processor the bytes B, G, R, A read as one word are already 0xAARRGGBB,
      // so the row needs no conversion. Only the visible pixels are copied, not the padding.
      std::memcpy(out, row, width() * 4);
      continue;
    }
    for (uint64_t x = 0; x < width(); ++x) out[x] = platformPixel(row + x * bytesPerPixel, pixelFormat);
  }
  // The two formats without an alpha channel; platformPixel gives them alpha 255 throughout.
  bool opaque = pixelFormat == VTBitmapFormatBGR || pixelFormat == VTBitmapFormatGrey;
  Ref<CGImage> image = CGImage::create(width(), height(), std::move(pixels), opaque);
  // Kept before the lock goes, so that no change made after it is hidden by it.
  cgImage_ = image;
  // Again the engine's unlock, as the class's own would throw away the image just stored.
  VTBitmapUnlock(bitmap_);
  if (!image) VXLog("Failed to create CGImage, CGImageCreate returned NULL.");
  return image;
}

Ref<CGContext> VXBitmap::cgContext() {
  if (cgContext_) return cgContext_;
  VXBitmapFormat pixelFormat = format();
  // The context takes the raw pixel address, so a purgeable or OpenGL bitmap has to be locked when
  // its context is first made.
  bool addressable = isLocked() || (backingType() != VTBitmapPurgeableBacking && backingType() != VTBitmapOpenGLBacking);
  // The platform draws 32-bit premultiplied pixels only; straight alpha is presented as premultiplied.
  if (!addressable || (pixelFormat != VTBitmapFormatBGRAPremultiplied && pixelFormat != VTBitmapFormatBGRA)) {
    VXLog("Failed to create CGContext, CGBitmapContextCreateWithData returned NULL.");
    return nullptr;
  }
  // The context gets an engine reference of its own, so the pixels outlive this object if a caller
  // keeps the context longer. The callback captures the engine bitmap rather than this object for
  // the same reason.
  VTBitmap* held = static_cast<VTBitmap*>(VTRetain(bitmap_));
  Ref<CGContext> context = CGContext::createBitmapWithData(VTBitmapGetMutableBytePtr(bitmap_), width(), height(),
                                                           bytesPerRow(), [held] { VTRelease(held); });
  if (!context) {
    VXLog("Failed to create CGContext, CGBitmapContextCreateWithData returned NULL.");
    return nullptr;
  }
  cgContext_ = context;
  return context;
}

Ref<UIImage> VXBitmap::uiImage() {
  Ref<CGImage> image = cgImage();
  if (!image) return nullptr;
  // The pixels are not reordered for a flipped bitmap; the image's orientation alone tells the
  // platform to mirror it when drawing.
  return UIImage::imageWithCGImage(image, VXFont::currentBackingScale(),
                                   isFlipped() ? UIImageOrientationDownMirrored : UIImageOrientationUp);
}
