/*
 * Encodes generated rows as PNG and uses libpng as the independent judge of the result. sampleRows
 * makes the pixels, encodePNG turns them into a file, and decodeWithLibpng gives back tightly
 * packed pixels to compare with the source, less its padding and with blue and red exchanged where
 * needed. The in-place encoder is then held to the same bytes as the copying one. The remaining
 * tests cover the row size for in-place use, input that is no image, and files that cannot be
 * written.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "platform/graphics/PNGEncoder.h"
#include "tests/support/TempDir.h"

namespace {

// Rows of the kinds a page and a screen hold, so that every row filter is
// taken: flat fills, the same row again, a vertical gradient, a repeated
// glyph-like motif along the row, and noise.
std::vector<uint8_t> sampleRows(size_t rowBytes, size_t stride, size_t height) {
  std::vector<uint8_t> bytes(stride * height, 0xEE);  // the padding must never reach the file
  // Seeded with a constant, so the noise rows are the same on each call and a failure can be
  // repeated.
  std::mt19937 random(7);
  for (size_t y = 0; y < height; ++y) {
    uint8_t* row = bytes.data() + y * stride;
    // Cases 1 and 5 read the row above. That is within the buffer because row 0 takes case 0,
    // which needs no earlier row.
    switch (y % 6) {
      case 0:
        std::memset(row, 0xFF, rowBytes);
        break;
      case 1:
        std::memcpy(row, row - stride, rowBytes);
        break;
      case 2:
        for (size_t x = 0; x < rowBytes; ++x) row[x] = uint8_t(40 + y + x % 3);
        break;
      case 3:
        // The motif repeats after 35 bytes: seven that fall from 255 to 75 in steps of 30, then 28
        // of plain 255.
        for (size_t x = 0; x < rowBytes; ++x) row[x] = (x / 7) % 5 == 0 ? uint8_t(255 - (x % 7) * 30) : 255;
        break;
      case 4:
        for (size_t x = 0; x < rowBytes; ++x) row[x] = uint8_t(random());
        break;
      default:
        // One more than the noise above it, wrapping from 255 to 0. The row looks random along its
        // length, yet its difference from the row above is 1 throughout.
        for (size_t x = 0; x < rowBytes; ++x) row[x] = uint8_t(row[x - stride] + 1);
    }
  }
  return bytes;
}

// The file as libpng reads it, in the file's own layout; empty when libpng refuses it.
std::vector<uint8_t> decodeWithLibpng(const std::vector<uint8_t>& file, PNGColour colour, size_t* width,
                                      size_t* height) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  // libpng's simplified reader needs a cleared structure with the version set before the first
  // call.
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, file.data(), file.size())) return {};
  // Indexed by the value of PNGColour: grey at 0, RGB at 2, grey with alpha at 4 and RGBA at 6,
  // with zeros in the gaps. Changing those values would pick the wrong format here.
  static const png_uint_32 kFormats[] = {PNG_FORMAT_GRAY, 0, PNG_FORMAT_RGB, 0, PNG_FORMAT_GA, 0, PNG_FORMAT_RGBA};
  image.format = kFormats[size_t(colour)];
  // The size depends on the format, so it can be taken only after the format is set.
  std::vector<uint8_t> pixels(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, pixels.data(), 0, nullptr)) {
    png_image_free(&image);
    return {};
  }
  *width = image.width;
  *height = image.height;
  return pixels;
}

TEST(PNGEncoderTest, LibpngReadsBackTheSamePixels) {
  struct Case {
    PNGColour colour;
    bool blueFirst;
    size_t width, height, padding;
  };
  const Case cases[] = {
      {PNGColour::RGBA, true, 97, 31, 12},     {PNGColour::RGBA, false, 64, 18, 0},
      {PNGColour::RGB, true, 33, 25, 3},       {PNGColour::RGB, false, 1, 1, 0},
      {PNGColour::GreyAlpha, true, 50, 13, 1}, {PNGColour::Grey, false, 1001, 7, 5},
      {PNGColour::Grey, false, 1, 300, 0},     {PNGColour::RGBA, true, 632, 832, 0},
  };
  for (const Case& c : cases) {
    const size_t bpp = pngBytesPerPixel(c.colour), rowBytes = c.width * bpp, stride = rowBytes + c.padding;
    const std::vector<uint8_t> memory = sampleRows(rowBytes, stride, c.height);
    const std::vector<uint8_t> file = encodePNG({memory.data(), c.width, c.height, stride, c.colour, c.blueFirst});
    SCOPED_TRACE(std::to_string(int(c.colour)) + (c.blueFirst ? " blue first " : " ") + std::to_string(c.width) + "x" +
                 std::to_string(c.height));
    size_t width = 0, height = 0;
    const std::vector<uint8_t> decoded = decodeWithLibpng(file, c.colour, &width, &height);
    ASSERT_FALSE(decoded.empty());
    EXPECT_EQ(width, c.width);
    EXPECT_EQ(height, c.height);
    // Grey formats have no blue to move, so blueFirst must have no effect on them, as the
    // GreyAlpha case with the flag set checks.
    const bool swapped = c.blueFirst && (c.colour == PNGColour::RGB || c.colour == PNGColour::RGBA);
    std::vector<uint8_t> expected;
    for (size_t y = 0; y < c.height; ++y) {
      for (size_t x = 0; x < c.width; ++x) {
        const uint8_t* pixel = memory.data() + y * stride + x * bpp;
        // With a swap, bytes 0, 1, 2, 3 are taken from 2, 1, 0, 3, so alpha stays last. Padding is
        // skipped because x stops at the width.
        for (size_t k = 0; k < bpp; ++k) expected.push_back(pixel[swapped && k < 3 ? 2 - k : k]);
      }
    }
    EXPECT_EQ(decoded, expected);
  }
}

TEST(PNGEncoderTest, FilteringOverThePixelsWritesTheSameFileAsACopy) {
  struct Case {
    PNGColour colour;
    bool blueFirst;
    size_t width, height, padding;
  };
  // Padding 0 has no byte to spare and is encoded from a copy; the others are
  // filtered over themselves, in memory of exactly their rows, so that a byte
  // written past them shows under the address sanitizer.
  const Case cases[] = {
      {PNGColour::RGBA, true, 97, 31, 1},     {PNGColour::RGBA, true, 632, 832, 4},
      {PNGColour::RGBA, false, 64, 18, 16},   {PNGColour::RGB, true, 33, 25, 1},
      {PNGColour::GreyAlpha, true, 50, 13, 2}, {PNGColour::Grey, false, 1, 300, 1},
      {PNGColour::Grey, false, 1, 1, 3},       {PNGColour::RGBA, true, 40, 9, 0},
  };
  for (const Case& c : cases) {
    const size_t rowBytes = c.width * pngBytesPerPixel(c.colour), stride = rowBytes + c.padding;
    SCOPED_TRACE(std::to_string(int(c.colour)) + " " + std::to_string(c.width) + "x" + std::to_string(c.height) +
                 " padding " + std::to_string(c.padding));
    const std::vector<uint8_t> memory = sampleRows(rowBytes, stride, c.height);
    const std::vector<uint8_t> copied = encodePNG({memory.data(), c.width, c.height, stride, c.colour, c.blueFirst});
    ASSERT_FALSE(copied.empty());
    // Encoding in place overwrites its input, so it gets its own copy and the rows in memory stay
    // as they were.
    std::vector<uint8_t> pixels = memory;
    const std::vector<uint8_t> inPlace =
        encodePNGInPlace({pixels.data(), c.width, c.height, stride, c.colour, c.blueFirst}, pixels.data());
    EXPECT_EQ(inPlace, copied);
  }
}

TEST(PNGEncoderTest, RowsMadeForFilteringInPlaceHaveAByteToSpareInWholeWords) {
  for (PNGColour colour : {PNGColour::Grey, PNGColour::GreyAlpha, PNGColour::RGB, PNGColour::RGBA}) {
    for (size_t width : {1, 3, 4, 400, 750}) {
      // A PNG row is stored with a filter byte in front, which is what the spare byte makes room
      // for. For grey, a width of 3 fits in 4 bytes, but a width of 4 needs at least 8, since the
      // result must be both greater than 4 and a multiple of 4.
      const size_t row = pngInPlaceBytesPerRow(width, colour);
      EXPECT_GT(row, width * pngBytesPerPixel(colour));
      EXPECT_EQ(row % 4, 0u);
    }
  }
}

TEST(PNGEncoderTest, RefusesWhatIsNoImage) {
  const std::vector<uint8_t> bytes(64, 0);
  struct Case {
    const char* what;
    PNGPixels pixels;
  };
  const Case cases[] = {
      {"no bytes", {nullptr, 2, 2, 8, PNGColour::RGBA, false}},
      {"no width", {bytes.data(), 0, 2, 8, PNGColour::RGBA, false}},
      {"no height", {bytes.data(), 2, 0, 8, PNGColour::RGBA, false}},
      {"rows shorter than the pixels", {bytes.data(), 4, 2, 15, PNGColour::RGBA, false}},
      {"a side past the format's limit", {bytes.data(), size_t(1) << 31, 1, size_t(1) << 33, PNGColour::Grey, false}},
  };
  // The last case claims far more than the 64 bytes that exist, so it must be refused from its
  // numbers before a pixel is read. In the fourth, four RGBA pixels need 16 bytes and the stride
  // is 15.
  for (const Case& c : cases) EXPECT_TRUE(encodePNG(c.pixels).empty()) << c.what;
}

TEST(PNGEncoderTest, AFileThatCannotBeWrittenIsReported) {
  TempDir dir;
  const std::vector<uint8_t> bytes(16, 0x80);
  const PNGPixels pixels{bytes.data(), 2, 2, 8, PNGColour::RGBA, false};
  const std::string written = dir.path() + "/a.png";
  EXPECT_TRUE(writePNGFile(pixels, written.c_str()));
  EXPECT_EQ(std::filesystem::file_size(written), encodePNG(pixels).size());
  // The directory "missing" is not there, so the file cannot be opened, and the writer must not
  // create the path itself.
  const std::string nowhere = dir.path() + "/missing/a.png";
  EXPECT_FALSE(writePNGFile(pixels, nowhere.c_str()));
  EXPECT_FALSE(std::filesystem::exists(nowhere));
  EXPECT_FALSE(writePNGFile(pixels, nullptr));
}

}  // namespace
