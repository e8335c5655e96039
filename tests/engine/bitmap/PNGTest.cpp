/*
 * Tests writing bitmaps to PNG files and reading PNG data back from a path or from memory. Round
 * trips compare pixel bytes row by row, and cairo serves as an independent decoder. Files built by
 * hand, chunk by chunk, reach the kinds and the damage that the writer would not produce. Bad
 * input to the reader must give null, while writing an unsupported format must stop the process.
 */
#include "engine/bitmap/PNG.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/FontFile.h"
#include "engine/base/RenderTarget.h"
#include "engine/base/SizedFontFace.h"
#include "tests/fixtures/fonts/TestFonts.h"
#include "tests/support/TempDir.h"

namespace {

using veltrix::graphics::bytes_per_pixel;
using veltrix::graphics::MemoryBitmap;
using veltrix::graphics::read_png;
using veltrix::graphics::read_png_bytes;
using veltrix::graphics::write_png;
using veltrix::utility::IntrusivePtr;

IntrusivePtr<MemoryBitmap> patterned(uint64_t w, uint64_t h, VTBitmapFormat format, uint64_t padding = 0) {
  auto bitmap = MemoryBitmap::create(w, h, w * bytes_per_pixel(format) + padding, format, false, true);
  auto* p = static_cast<uint8_t*>(bitmap->data());
  // The bytes beyond each row's pixels get the pattern too, so they would be noticed if they
  // leaked into a file. The values wrap at 256: byte 0 is 11, byte 1 is 48 and byte 7 is 270 − 256
  // = 14.
  for (uint64_t i = 0; i < h * bitmap->bytes_per_row(); ++i) p[i] = uint8_t(i * 37 + 11);
  return bitmap;
}

// Leaves out the bytes after rowBytes in each row, so that bitmaps with different row lengths can
// be compared.
std::vector<uint8_t> rows_of(MemoryBitmap& b, uint64_t rowBytes) {
  std::vector<uint8_t> out;
  for (uint64_t y = 0; y < b.height(); ++y) {
    const auto* row = static_cast<const uint8_t*>(b.data()) + y * b.bytes_per_row();
    out.insert(out.end(), row, row + rowBytes);
  }
  return out;
}

void write_bytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  // Truncation matters because one path is reused for files of different lengths.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A PNG chunk with its length and CRC.
void chunk(std::vector<uint8_t>& out, const char* type, const std::vector<uint8_t>& data) {
  // PNG stores its integers with the high byte first.
  auto be32 = [&](uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) out.push_back(uint8_t(v >> s));
  };
  be32(uint32_t(data.size()));
  std::vector<uint8_t> body(type, type + 4);
  body.insert(body.end(), data.begin(), data.end());
  out.insert(out.end(), body.begin(), body.end());
  // The CRC covers the type and the data but not the length, which is why those two are gathered
  // in body.
  be32(uint32_t(crc32(0, body.data(), uInt(body.size()))));
}

// A whole file: signature, header, one compressed data chunk of `rows`, end.
std::vector<uint8_t> make_png(uint32_t w, uint32_t h, uint8_t depth, uint8_t type, const std::vector<uint8_t>& rows,
                              const std::vector<std::pair<const char*, std::vector<uint8_t>>>& extra = {}) {
  std::vector<uint8_t> out = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  std::vector<uint8_t> header;
  for (uint32_t v : {w, h})
    for (int s = 24; s >= 0; s -= 8) header.push_back(uint8_t(v >> s));
  // After depth and colour type come compression, filter and interlace methods, all 0.
  header.insert(header.end(), {depth, type, 0, 0, 0});
  chunk(out, "IHDR", header);
  // Extra chunks go between header and data, where a palette and its transparency have to stand,
  // in the order given.
  for (const auto& [type, data] : extra) chunk(out, type, data);
  // compressBound gives the largest possible size and compress replaces it with the real one. The
  // rows must already hold a filter byte before each line, and nothing compares them with w and h,
  // which lets a test describe a file that contradicts its header.
  uLongf size = compressBound(uLong(rows.size()));
  std::vector<uint8_t> compressed(size);
  compress(compressed.data(), &size, rows.data(), uLong(rows.size()));
  compressed.resize(size);
  chunk(out, "IDAT", compressed);
  chunk(out, "IEND", {});
  return out;
}

TEST(PNGTest, EveryFormatRoundTrips) {
  struct Case {
    VTBitmapFormat written;
    VTBitmapFormat read;
  };
  // PNG does not record that colour is premultiplied, so those formats come back as their straight
  // counterparts with the same bytes.
  const Case cases[] = {
      {VTBitmapFormatBGRAPremultiplied, VTBitmapFormatBGRA}, {VTBitmapFormatBGRA, VTBitmapFormatBGRA},
      {VTBitmapFormatBGR, VTBitmapFormatBGR},
      {VTBitmapFormatGreyAlphaPremultiplied, VTBitmapFormatGreyAlpha},
      {VTBitmapFormatGreyAlpha, VTBitmapFormatGreyAlpha}, {VTBitmapFormatGrey, VTBitmapFormatGrey},
  };
  TempDir dir;
  for (const Case& c : cases) {
    // Rows longer than the minimum: only the minimum reaches the file.
    auto bitmap = patterned(13, 7, c.written, 5);
    const std::string path = dir.path() + "/f" + std::to_string(c.written) + ".png";
    write_png(*bitmap, path.c_str());
    auto back = read_png(path.c_str());
    ASSERT_TRUE(back) << c.written;
    EXPECT_EQ(back->format(), c.read);
    EXPECT_EQ(back->width(), 13u);
    EXPECT_EQ(back->height(), 7u);
    EXPECT_FALSE(back->is_flipped());
    const uint64_t rowBytes = 13 * bytes_per_pixel(c.written);
    // The five extra bytes per row are gone: the reader packs its rows tightly.
    EXPECT_EQ(back->bytes_per_row(), rowBytes);
    EXPECT_EQ(rows_of(*back, rowBytes), rows_of(*bitmap, rowBytes)) << c.written;
  }
}

// What `qor typeset` writes: black text on an opaque white page.
TEST(PNGTest, ADrawnPageReadsBackWithTheSamePixels) {
  const uint64_t w = 632, h = 832;
  auto page = MemoryBitmap::create(w, h, w * 4, VTBitmapFormatBGRAPremultiplied, false, true);
  veltrix::graphics::BitmapRenderTarget target(
      veltrix::utility::make_intrusive<veltrix::graphics::BitmapRenderSurface>(page));
  target.state().save();
  // Colours hold alpha in the top byte: this is opaque white for the page, followed by opaque
  // black for the text.
  target.state().colour() = 0xFFFFFFFF;
  target.fill_rect({0, 0}, {0, 0, double(w), double(h)});
  target.state().colour() = 0xFF000000;
  // Lines of Latin and CJK glyphs at fractional positions, as antialiased as a page's.
  const uint32_t text[] = {'T', 'y', 'p', 'e', 's', 'e', 't', 0x4E2D, 0x6587, 'g', '@', 'Q'};
  for (const std::string& fontPath : {latinFontPath(), cjkFontPath()}) {
    auto file = veltrix::utility::make_intrusive<veltrix::font::FontFile>(fontPath.c_str());
    ASSERT_GE(file->face_count(), 1u) << fontPath;
    auto face = veltrix::utility::make_intrusive<veltrix::font::SizedFontFace>(file->face(0), 16, 72, 1);
    const double top = fontPath == latinFontPath() ? double(h) - 40 : double(h) / 2 - 20;
    for (int line = 0; line < 17; ++line) {
      // Lines start at 16.25, 16.65 or 17.05 and step by 13.3, which puts glyphs at many different
      // fractions of a pixel.
      double x = 16.25 + (line % 3) * 0.4;
      for (size_t k = 0; x < double(w) - 40; ++k, x += 13.3) {
        // Adding the line number shifts the text along from line to line. A character the font
        // lacks leaves a gap, since x moves on regardless.
        const uint32_t glyph = file->face(0)->has_glyph(text[(k + line) % std::size(text)]);
        if (glyph != 0) face->glyph_image(glyph, target, {x, top - line * 21.0});
      }
    }
  }
  target.state().restore();
  TempDir dir;
  const std::string path = dir.path() + "/page.png";
  write_png(*page, path.c_str());
  auto back = read_png(path.c_str());
  ASSERT_TRUE(back);
  EXPECT_EQ(back->format(), VTBitmapFormatBGRA);  // premultiplied bytes go out as they are
  ASSERT_EQ(back->width(), w);
  ASSERT_EQ(back->height(), h);
  EXPECT_EQ(rows_of(*back, w * 4), rows_of(*page, w * 4));
  // Another reader agrees. It multiplies colour by alpha, which the file takes
  // as straight: edge pixels the rasterizer leaves below 255 come out darker.
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
  cairo_surface_flush(surface);
  const uint8_t* cairoRows = cairo_image_surface_get_data(surface);
  const auto* drawn = static_cast<const uint8_t*>(page->data());
  size_t differing = 0;
  for (uint64_t y = 0; y < h; ++y) {
    for (uint64_t x = 0; x < w * 4; ++x) {
      // Setting the two low bits of x gives the alpha byte of the same pixel: offsets 4 to 7 all
      // lead to 7.
      const int alpha = drawn[y * w * 4 + (x | 3)];
      // Multiplies by alpha and rounds to nearest: colour 200 with alpha 250 gives (50000 + 127) /
      // 255 = 196. Alpha itself is compared unchanged.
      const int expected = x % 4 == 3 ? alpha : (drawn[y * w * 4 + x] * alpha + 127) / 255;
      // A difference of 1 is allowed, as two decoders may round the product differently.
      differing += std::abs(int(cairoRows[y * cairo_image_surface_get_stride(surface) + x]) - expected) > 1;
    }
  }
  cairo_surface_destroy(surface);
  EXPECT_EQ(differing, 0u);
}

TEST(PNGTest, ThreeByteColourIsBlueFirstInMemoryAndRedFirstInTheFile) {
  auto bitmap = MemoryBitmap::create(1, 1, 3, VTBitmapFormatBGR, false, true);
  const uint8_t bgr[3] = {0x10, 0x20, 0x30};
  std::memcpy(bitmap->data(), bgr, 3);
  TempDir dir;
  const std::string path = dir.path() + "/bgr.png";
  write_png(*bitmap, path.c_str());
  // Another decoder sees red 0x30, green 0x20, blue 0x10.
  cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
  ASSERT_EQ(cairo_surface_status(surface), CAIRO_STATUS_SUCCESS);
  // Cairo's pixel is one native 32-bit word with alpha on top, then red, green and blue. Swapped
  // channels would give 0xFF102030.
  EXPECT_EQ(*reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(surface)), 0xFF302010u);
  cairo_surface_destroy(surface);
  // And an RGB file made by hand reads back blue first.
  const std::vector<uint8_t> file = make_png(1, 1, 8, 2, {0, 0x30, 0x20, 0x10});
  auto rgb = read_png_bytes(file.data(), file.size());
  ASSERT_TRUE(rgb);
  EXPECT_EQ(rgb->format(), VTBitmapFormatBGR);
  EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(rgb->data()), static_cast<uint8_t*>(rgb->data()) + 3),
            (std::vector<uint8_t>{0x10, 0x20, 0x30}));
}

TEST(PNGTest, FileKindsMapToFormats) {
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
    VTBitmapFormat format;
    std::vector<uint8_t> firstPixel;
  };
  // Expected pixels are in memory order. Palette entry 9, 8, 7 with transparency 100 becomes 7, 8,
  // 9, 100. The 16-bit grey 0xABCD keeps its high byte. Grey 5 equals the transparent value, so
  // its alpha is 0. The top bit of 0x80 is the first 1-bit pixel and widens to 255.
  const Case cases[] = {
      {"8-bit RGB", make_png(2, 1, 8, 2, {0, 1, 2, 3, 4, 5, 6}), VTBitmapFormatBGR, {3, 2, 1}},
      {"palette with transparency",
       make_png(1, 1, 8, 3, {0, 0}, {{"PLTE", {9, 8, 7}}, {"tRNS", {100}}}), VTBitmapFormatBGRA, {7, 8, 9, 100}},
      {"16-bit grey", make_png(1, 1, 16, 0, {0, 0xAB, 0xCD}), VTBitmapFormatGrey, {0xAB}},
      {"grey with transparency", make_png(1, 1, 8, 0, {0, 5}, {{"tRNS", {0, 5}}}), VTBitmapFormatGreyAlpha, {5, 0}},
      {"1-bit grey", make_png(8, 1, 1, 0, {0, 0x80}), VTBitmapFormatGrey, {255}},
  };
  for (const Case& c : cases) {
    auto bitmap = read_png_bytes(c.file.data(), c.file.size());
    ASSERT_TRUE(bitmap) << c.what;
    EXPECT_EQ(bitmap->format(), c.format) << c.what;
    const auto* p = static_cast<const uint8_t*>(bitmap->data());
    EXPECT_EQ(std::vector<uint8_t>(p, p + c.firstPixel.size()), c.firstPixel) << c.what;
  }
}

TEST(PNGTest, HostileFilesAreErrors) {
  // Four rows of one filter byte and four pixels make 20 bytes. This file has to decode, so that
  // the cases derived from it fail because of their damage.
  const std::vector<uint8_t> good = make_png(4, 4, 8, 0, std::vector<uint8_t>(20, 0));
  ASSERT_TRUE(read_png_bytes(good.data(), good.size()));
  std::vector<uint8_t> badCrc = good;
  // Signature 8, chunk length and type 8, header data 13: index 29 is the first byte of the CRC.
  badCrc[8 + 8 + 13] ^= 1;  // the header chunk's CRC
  std::vector<uint8_t> badDataCrc = good;
  // The end chunk takes the last 12 bytes, so the byte before it is the last of the data chunk's
  // CRC.
  badDataCrc[badDataCrc.size() - 12 - 1] ^= 0x40;
  struct Case {
    const char* what;
    std::vector<uint8_t> file;
  };
  // At four bytes a pixel, 16000 × 16000 needs 1,024,000,000 bytes though each side alone is
  // acceptable. Dropping the last 20 bytes removes the end chunk, the data CRC and four bytes of
  // compressed data. Ten bytes of rows fill two of the four lines. Colour type 5 is not defined by
  // PNG.
  const Case cases[] = {
      {"a header claiming a million by a million pixels", make_png(1000000, 1000000, 8, 6, {0, 0, 0, 0, 0})},
      {"a header within the side limit but past the byte limit", make_png(16000, 16000, 8, 6, {0})},
      {"truncated inside the header", std::vector<uint8_t>(good.begin(), good.begin() + 20)},
      {"truncated inside the data", std::vector<uint8_t>(good.begin(), good.end() - 20)},
      {"a damaged header CRC", badCrc},
      {"a damaged data CRC", badDataCrc},
      {"too few rows in the data", make_png(4, 4, 8, 0, std::vector<uint8_t>(10, 0))},
      {"an unknown colour type", make_png(1, 1, 8, 5, {0, 0})},
      {"only the signature", std::vector<uint8_t>(good.begin(), good.begin() + 8)},
      {"not a PNG", std::vector<uint8_t>(100, 'x')},
  };
  TempDir dir;
  for (const Case& c : cases) {
    // Each case goes through both entry points, memory first and then a file, and both must refuse
    // it.
    EXPECT_FALSE(read_png_bytes(c.file.data(), c.file.size())) << c.what;
    const std::string path = dir.path() + "/hostile.png";
    write_bytes(path, c.file);
    EXPECT_FALSE(read_png(path.c_str())) << c.what;
  }
  EXPECT_FALSE(read_png((dir.path() + "/missing.png").c_str()));
  // A null path is refused in the same way as a missing file.
  EXPECT_FALSE(read_png(nullptr));
}

TEST(PNGDeathTest, CoverageMasksCannotBeWritten) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The format is valid for a bitmap in memory but not for write_png, which stops instead of
  // reporting an error.
  auto mask = MemoryBitmap::create(2, 2, 16, VTBitmapFormatAlpha, false, true);
  TempDir dir;
  EXPECT_DEATH(write_png(*mask, (dir.path() + "/mask.png").c_str()), "");
}

}  // namespace
