/*
 * Takes CGImage through its encoders and decoders and checks that good data comes back as the
 * right pixels and damaged or oversized data as no image. Most tests draw or generate a picture,
 * encode it, then decode it whole, cut short or with bytes altered. PNG must return the exact
 * pixels, while JPEG is compared within a tolerance. The last two tests need no file format: they
 * cover pixel rows taken from a surface and the comparison of two images.
 */
#include "platform/graphics/CGImage.h"

#include <cstring>

#include <gtest/gtest.h>

#include "platform/graphics/CGContext.h"
#include "tests/support/TestGIF.h"

namespace {

// The checksum a PNG chunk ends with, worked out bit by bit. The term 0u - (crc & 1) is all ones
// when the low bit is set and zero otherwise, so the polynomial is mixed in without a branch.
uint32_t crc32(const uint8_t* bytes, size_t length) {
  uint32_t crc = 0xffffffffu;
  for (size_t i = 0; i < length; ++i) {
    crc ^= bytes[i];
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1)));
  }
  return ~crc;
}

void putBigEndian(uint8_t* at, uint32_t value) {
  at[0] = uint8_t(value >> 24);
  at[1] = uint8_t(value >> 16);
  at[2] = uint8_t(value >> 8);
  at[3] = uint8_t(value);
}

// The left half is opaque red and the right half blue at half alpha, so one picture exercises both
// colour and transparency.
Ref<CGImage> sample() {
  Ref<CGContext> context = CGContext::createBitmap(20, 10);
  context->setFillColor({1, 0, 0, 1});
  context->fillRect(CGRectMake(0, 0, 10, 10));
  context->setFillColor({0, 0, 1, 0.5});
  context->fillRect(CGRectMake(10, 0, 10, 10));
  return context->makeImage();
}

TEST(CGImageTest, PNGKeepsPixelsAndAlpha) {
  Ref<CGImage> image = sample();
  Data png = image->pngData();
  ASSERT_FALSE(png.empty());
  Ref<CGImage> back = CGImage::createWithData(png);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->width(), 20u);
  EXPECT_EQ(back->height(), 10u);
  EXPECT_FALSE(back->isOpaque());
  EXPECT_EQ(back->pixels(), image->pixels());
}

TEST(CGImageTest, JPEGIsOpaqueAndClose) {
  Data jpeg = sample()->jpegData(0.95);
  ASSERT_FALSE(jpeg.empty());
  Ref<CGImage> back = CGImage::createWithData(jpeg);
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->isOpaque());
  EXPECT_EQ(back->width(), 20u);
  EXPECT_NEAR(back->colorAt(3, 5).red, 1, 0.05);
  EXPECT_NEAR(back->colorAt(17, 5).blue, 0.5, 0.06);  // composed over black
  EXPECT_EQ(back->colorAt(17, 5).alpha, 1);
}

TEST(CGImageTest, RejectsDamagedAndOversizedData) {
  EXPECT_FALSE(CGImage::createWithData(Data(std::string_view("not an image"))));
  Data png = sample()->pngData();
  EXPECT_FALSE(CGImage::createWithData(png.subdata(0, png.size() / 2)));
  Data jpeg = sample()->jpegData(0.5);
  EXPECT_FALSE(CGImage::createWithData(jpeg.subdata(0, 20)));

  // A well-formed header claiming 100000 x 100000 pixels is refused before
  // anything is allocated.
  std::vector<uint8_t> bytes(png.begin(), png.end());
  // After the 8-byte signature and a 4-byte length, the header chunk has its type at 12, width at
  // 16, height at 20 and checksum at 29. The checksum covers 17 bytes, the type and 13 of data. It
  // must be redone after both sides are changed, or the file could be refused for its checksum and
  // the size limit would go untested.
  putBigEndian(&bytes[16], 100000);
  putBigEndian(&bytes[20], 100000);
  putBigEndian(&bytes[29], crc32(&bytes[12], 17));
  EXPECT_FALSE(CGImage::createWithData(Data(bytes)));

  EXPECT_FALSE(CGImage::create(0, 5, {}));
  EXPECT_FALSE(CGImage::create(2, 2, std::vector<uint32_t>(3)));
  EXPECT_FALSE(CGImageSizeIsAllowed(kCGImageMaxSide, kCGImageMaxSide));
}

// A 64 x 64 picture of noise, whose scan data is most of its JPEG file.
Ref<CGImage> noise() {
  std::vector<uint32_t> pixels(64 * 64);
  // A fixed seed gives the same noise on each run. The shift below drops the low byte of the state
  // and puts the other three into red, green and blue.
  uint32_t state = 12345;
  for (uint32_t& p : pixels) {
    state = state * 1103515245u + 12345u;
    p = 0xff000000u | (state >> 8);
  }
  return CGImage::create(64, 64, std::move(pixels), true);
}

TEST(CGImageTest, AJPEGTheDecoderFindsDamagedIsRefused) {
  const Data jpeg = noise()->jpegData(0.9);
  // Guards the damage done below: in a file this long the middle falls in the scan data and not in
  // the headers.
  ASSERT_GT(jpeg.size(), 4000u);
  ASSERT_TRUE(CGImage::createWithData(jpeg));
  std::vector<uint8_t> corrupt(jpeg.begin(), jpeg.end());
  // A restart marker where none may be, in the middle of the scan.
  corrupt[corrupt.size() / 2] = 0xff;
  corrupt[corrupt.size() / 2 + 1] = 0xd3;
  struct Case {
    const char* what;
    Data data;
  };
  // A JPEG's last two bytes are its end marker, so the third case loses no picture data and must
  // be refused all the same.
  const Case cases[] = {
      {"cut in half", jpeg.subdata(0, jpeg.size() / 2)},
      {"cut at nine tenths", jpeg.subdata(0, jpeg.size() * 9 / 10)},
      {"without its end marker", jpeg.subdata(0, jpeg.size() - 2)},
      {"a marker in the scan", Data(corrupt)},
  };
  for (const Case& c : cases) EXPECT_FALSE(CGImage::createWithData(c.data)) << c.what;
}

TEST(CGImageTest, GIFShowsItsFirstFrameWithTransparency) {
  // Red, green / blue, transparent; a second, all-green frame after it.
  const Data gif(encodeTestGIF(2, 2, {{0, 0, 2, 2, {0, 1, 2, 3}}, {0, 0, 2, 2, {1, 1, 1, 1}}}));
  Ref<CGImage> image = CGImage::createWithData(gif);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->width(), 2u);
  EXPECT_EQ(image->height(), 2u);
  EXPECT_FALSE(image->isOpaque());
  EXPECT_EQ(image->colorAt(0, 0).red, 1);
  EXPECT_EQ(image->colorAt(1, 0).green, 1);
  EXPECT_EQ(image->colorAt(0, 1).blue, 1);
  EXPECT_EQ(image->colorAt(1, 1).alpha, 0);

  // A frame smaller than the screen leaves the rest clear.
  image = CGImage::createWithData(Data(encodeTestGIF(3, 1, {{1, 0, 1, 1, {2}}})));
  ASSERT_TRUE(image);
  EXPECT_EQ(image->colorAt(0, 0).alpha, 0);
  EXPECT_EQ(image->colorAt(1, 0).blue, 1);
}

TEST(CGImageTest, GIFRefusesDamagedAndOversizedFiles) {
  const Data gif(encodeTestGIF(2, 2, {{0, 0, 2, 2, {0, 1, 2, 3}}}));
  // Six bytes hold just the signature, and thirteen end right after the screen descriptor, before
  // any palette or frame.
  for (size_t cut : {size_t(6), size_t(13), gif.size() / 2})
    EXPECT_FALSE(CGImage::createWithData(gif.subdata(0, cut))) << cut;
  // A frame reaching past the logical screen.
  EXPECT_FALSE(CGImage::createWithData(Data(encodeTestGIF(2, 2, {{1, 1, 2, 2, {0, 0, 0, 0}}}))));
  // A screen of 65535 x 65535 is refused from its header, before any frame
  // is read.
  std::vector<uint8_t> bytes(gif.begin(), gif.end());
  // Width and height follow the six signature bytes, two bytes each.
  bytes[6] = bytes[7] = bytes[8] = bytes[9] = 0xff;
  EXPECT_FALSE(CGImage::createWithData(Data(bytes)));
}

}  // namespace

TEST(CGImageTest, SurfaceRowsSkipTheStridePaddingAndAnOpaqueSurfaceGetsFullAlpha) {
  // Two rows of two pixels, 12 bytes apart; RGB24 leaves the top byte to chance.
  uint32_t rows[6] = {0x00112233u, 0x7F445566u, 0xDEADBEEFu, 0x12778899u, 0x80AABBCCu, 0xDEADBEEFu};
  const auto* bytes = reinterpret_cast<const unsigned char*>(rows);
  Ref<CGImage> opaque = CGImage::createWithSurfaceRows(2, 2, bytes, 12, true);
  ASSERT_TRUE(opaque);
  EXPECT_TRUE(opaque->isOpaque());
  EXPECT_EQ(opaque->pixels(), (std::vector<uint32_t>{0xFF112233u, 0xFF445566u, 0xFF778899u, 0xFFAABBCCu}));
  Ref<CGImage> kept = CGImage::createWithSurfaceRows(2, 2, bytes, 12, false);
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->pixels(), (std::vector<uint32_t>{0x00112233u, 0x7F445566u, 0x12778899u, 0x80AABBCCu}));
  // Rows narrower than the pixels, no rows, or an empty side: nothing.
  EXPECT_FALSE(CGImage::createWithSurfaceRows(2, 2, bytes, 4, false));
  EXPECT_FALSE(CGImage::createWithSurfaceRows(2, 2, nullptr, 12, false));
  EXPECT_FALSE(CGImage::createWithSurfaceRows(0, 2, bytes, 12, false));
}

TEST(CGImageTest, TheLargestChannelDifferenceLooksAtEveryChannelAndSize) {
  Ref<CGImage> base = CGImage::create(2, 1, {0x80102030u, 0xFF000000u});
  struct Case {
    std::vector<uint32_t> other;
    int difference;
  } cases[] = {
      {{0x80102030u, 0xFF000000u}, 0},
      {{0x80102031u, 0xFF000000u}, 1},    // blue
      {{0x80102030u, 0xFF00FF00u}, 255},  // green of the second pixel
      {{0x70102030u, 0xFF000000u}, 16},   // alpha
      {{0x80132030u, 0xFE000009u}, 9},    // the largest of several
  };
  for (const Case& c : cases) {
    Ref<CGImage> other = CGImage::create(2, 1, c.other);
    EXPECT_EQ(CGImageLargestChannelDifference(*base, *other), c.difference);
    // The difference has no sign, so swapping the images changes nothing. In the last case red
    // differs by 3, the second pixel's alpha by 1 and its blue by 9, and 9 is the answer.
    EXPECT_EQ(CGImageLargestChannelDifference(*other, *base), c.difference);
  }
  // Both images hold the same two values, but 2 by 1 against 1 by 2 cannot be compared, and -1
  // cannot be mistaken for a difference.
  EXPECT_EQ(CGImageLargestChannelDifference(*base, *CGImage::create(1, 2, {0x80102030u, 0xFF000000u})), -1);
}
