#include "platform/graphics/PNGEncoder.h"

#include <libdeflate.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "platform/foundation/FileIO.h"

namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
constexpr size_t kLargestChunk = 0x7fffffff;
constexpr uint8_t kFilterNone = 0, kFilterUp = 2;

void putBigEndian(std::vector<uint8_t>& out, uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(value >> shift));
}

void putChunk(std::vector<uint8_t>& out, const char type[4], const uint8_t* data, size_t size) {
  putBigEndian(out, uint32_t(size));
  const size_t start = out.size();
  out.insert(out.end(), type, type + 4);
  out.insert(out.end(), data, data + size);
  putBigEndian(out, libdeflate_crc32(0, out.data() + start, size + 4));
}

// Blue-first pixels turned red first, one row.
void swapRedAndBlue(const uint8_t* in, uint8_t* out, size_t width, size_t bytesPerPixel) {
  if (bytesPerPixel == 4) {
    for (size_t x = 0; x < width; ++x) {
      uint32_t v;
      std::memcpy(&v, in + 4 * x, 4);
      v = (v & 0xff00ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16);
      std::memcpy(out + 4 * x, &v, 4);
    }
    return;
  }
  for (size_t x = 0; x < width; ++x) {
    out[3 * x] = in[3 * x + 2];
    out[3 * x + 1] = in[3 * x + 1];
    out[3 * x + 2] = in[3 * x];
  }
}

// A byte as the distance from zero of the signed value it stands for: the
// usual estimate of how well a filtered row compresses.
inline uint32_t magnitude(uint8_t v) { return std::min<uint8_t>(v, uint8_t(-v)); }

// One row, filter byte first. Text on a page repeats whole glyphs along the
// row, which unfiltered bytes keep as long matches; flat fills and gradients
// compress better as differences from the row above. The estimates pick, at a
// fraction of the cost of trying both. They undervalue those matches: on rows
// of text Up wins the estimate by a little yet deflates a fifth larger and
// slower (pages of Chinese most of all), so it must win by half.
void filterRow(const uint8_t* row, const uint8_t* above, size_t rowBytes, uint8_t* out) {
  if (above != nullptr) {
    uint64_t none = 0, up = 0;
    for (size_t x = 0; x < rowBytes; ++x) {
      none += magnitude(row[x]);
      up += magnitude(uint8_t(row[x] - above[x]));
    }
    if (2 * up < none) {
      out[0] = kFilterUp;
      for (size_t x = 0; x < rowBytes; ++x) out[1 + x] = uint8_t(row[x] - above[x]);
      return;
    }
  }
  out[0] = kFilterNone;
  std::memcpy(out + 1, row, rowBytes);
}

// The least room the compressed picture is first given.
constexpr size_t kFirstRoom = size_t(64) << 10;

struct FreeCompressor {
  void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// Room that outlives a call, grown as needed and never cleared.
class Scratch {
 public:
  uint8_t* take(size_t size) {
    if (size > capacity_) {
      bytes_.reset(new uint8_t[size]);
      capacity_ = size;
    }
    return bytes_.get();
  }
  // Room taken for a picture larger than pages are is given back at once.
  void trim() {
    if (capacity_ > kKept) bytes_.reset(), capacity_ = 0;
  }

 private:
  static constexpr size_t kKept = size_t(16) << 20;
  std::unique_ptr<uint8_t[]> bytes_;
  size_t capacity_ = 0;
};

// What each thread keeps between pictures: making a compressor costs more
// than a small image, and fresh megabytes for every page cost the kernel more
// in page faults than the filtering itself.
struct ThreadState {
  std::unique_ptr<libdeflate_compressor, FreeCompressor> compressor{libdeflate_alloc_compressor(1)};
  Scratch filtered, compressed;
};

ThreadState& threadState() {
  thread_local ThreadState state;
  return state;
}

// With `writable` (the pixels' own bytes, rows with a byte to spare) the rows
// are filtered over themselves: filtered row y ends before pixel row y + 1
// begins, and each pixel row is copied aside before its filtered row is written.
std::vector<uint8_t> encode(const PNGPixels& pixels, uint8_t* writable) {
  const size_t bpp = pngBytesPerPixel(pixels.colour);
  if (pixels.bytes == nullptr || bpp == 0 || pixels.width == 0 || pixels.height == 0 || pixels.width > kLargestChunk ||
      pixels.height > kLargestChunk || pixels.width > SIZE_MAX / bpp - 1) {
    return {};
  }
  const size_t rowBytes = pixels.width * bpp;
  if (pixels.bytesPerRow < rowBytes || pixels.height > SIZE_MAX / (rowBytes + 1)) return {};
  const bool swap = pixels.blueFirst && (pixels.colour == PNGColour::RGB || pixels.colour == PNGColour::RGBA);

  const bool inPlace = writable != nullptr && writable == pixels.bytes && pixels.bytesPerRow > rowBytes;

  ThreadState& state = threadState();
  if (state.compressor == nullptr) return {};
  const size_t filteredSize = (rowBytes + 1) * pixels.height;
  uint8_t* filtered = inPlace ? writable : state.filtered.take(filteredSize);
  const bool copyRows = swap || inPlace;
  std::vector<uint8_t> copies(copyRows ? 2 * rowBytes : 0);
  const uint8_t* above = nullptr;
  for (size_t y = 0; y < pixels.height; ++y) {
    const uint8_t* row = pixels.bytes + y * pixels.bytesPerRow;
    if (copyRows) {
      uint8_t* into = copies.data() + (y % 2) * rowBytes;
      if (swap) {
        swapRedAndBlue(row, into, pixels.width, bpp);
      } else {
        std::memcpy(into, row, rowBytes);
      }
      row = into;
    }
    filterRow(row, above, rowBytes, filtered + y * (rowBytes + 1));
    above = row;
  }

  // Room for a picture that compresses to an eighth first, as pages of text do
  // many times over, and only then for the most it may take: room kept for
  // the most would be as large as the picture in every thread that writes.
  const size_t bound = libdeflate_zlib_compress_bound(state.compressor.get(), filteredSize);
  size_t room = std::min(bound, std::max(filteredSize / 8, kFirstRoom));
  uint8_t* compressed = state.compressed.take(room);
  size_t compressedSize = libdeflate_zlib_compress(state.compressor.get(), filtered, filteredSize, compressed, room);
  if (compressedSize == 0 && room < bound) {
    compressed = state.compressed.take(room = bound);
    compressedSize = libdeflate_zlib_compress(state.compressor.get(), filtered, filteredSize, compressed, room);
  }
  state.filtered.trim();
  if (compressedSize == 0) {
    state.compressed.trim();
    return {};
  }

  std::vector<uint8_t> out;
  out.reserve(sizeof kSignature + 25 + compressedSize + 12 * (1 + compressedSize / kLargestChunk) + 12);
  out.insert(out.end(), kSignature, kSignature + sizeof kSignature);
  std::vector<uint8_t> header;
  putBigEndian(header, uint32_t(pixels.width));
  putBigEndian(header, uint32_t(pixels.height));
  header.insert(header.end(), {8, uint8_t(pixels.colour), 0, 0, 0});  // depth, colour, deflate, filters, no interlace
  putChunk(out, "IHDR", header.data(), header.size());
  for (size_t offset = 0; offset < compressedSize; offset += kLargestChunk) {
    putChunk(out, "IDAT", compressed + offset, std::min(kLargestChunk, compressedSize - offset));
  }
  putChunk(out, "IEND", nullptr, 0);
  state.compressed.trim();
  return out;
}

}  // namespace

size_t pngBytesPerPixel(PNGColour colour) {
  switch (colour) {
    case PNGColour::Grey:
      return 1;
    case PNGColour::GreyAlpha:
      return 2;
    case PNGColour::RGB:
      return 3;
    case PNGColour::RGBA:
      return 4;
  }
  return 0;
}

size_t pngInPlaceBytesPerRow(size_t width, PNGColour colour) {
  // Whole words, as bitmaps keep their rows.
  return (width * pngBytesPerPixel(colour) + 1 + 3) & ~size_t(3);
}

std::vector<uint8_t> encodePNG(const PNGPixels& pixels) { return encodePNGInPlace(pixels, nullptr); }

std::vector<uint8_t> encodePNGInPlace(const PNGPixels& pixels, uint8_t* writable) {
  try {
    return encode(pixels, writable);
  } catch (const std::bad_alloc&) {
    return {};
  }
}

bool writePNGFile(const PNGPixels& pixels, const char* path) { return writePNGFileInPlace(pixels, nullptr, path); }

bool writePNGFileInPlace(const PNGPixels& pixels, uint8_t* writable, const char* path) {
  if (path == nullptr) return false;
  const std::vector<uint8_t> png = encodePNGInPlace(pixels, writable);
  if (png.empty()) return false;
  FILE* file = std::fopen(path, "wb");
  if (file == nullptr) return false;
  const bool whole = std::fwrite(png.data(), 1, png.size(), file) == png.size();
  if (std::fclose(file) != 0 || !whole) {
    const int cause = errno;  // the caller's to name (a full disk, say), not the removal's
    // A device (/dev/full) is no file of ours to remove.
    if (!isSpecialFile(path)) std::remove(path);
    errno = cause;
    return false;
  }
  return true;
}
