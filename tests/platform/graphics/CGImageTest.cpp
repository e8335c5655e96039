#include "platform/graphics/CGImage.h"

#include <cstring>

#include <gtest/gtest.h>

#include "platform/graphics/CGContext.h"

namespace {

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
  putBigEndian(&bytes[16], 100000);
  putBigEndian(&bytes[20], 100000);
  putBigEndian(&bytes[29], crc32(&bytes[12], 17));
  EXPECT_FALSE(CGImage::createWithData(Data(bytes)));

  EXPECT_FALSE(CGImage::create(0, 5, {}));
  EXPECT_FALSE(CGImage::create(2, 2, std::vector<uint32_t>(3)));
  EXPECT_FALSE(CGImageSizeIsAllowed(kCGImageMaxSide, kCGImageMaxSide));
}

}  // namespace
