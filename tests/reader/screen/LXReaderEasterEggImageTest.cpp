#include "reader/screen/LXReaderEasterEggImage.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

TEST(LXReaderEasterEggImage, OnePictureDrawnOnceOverItsCaption) {
  Ref<UIImage> image = LXReaderEasterEggImage();
  ASSERT_TRUE(image);
  EXPECT_EQ(LXReaderEasterEggImage(), image);  // cached
  Ref<UIImage> picture = UIImage::imageNamed("ic_mullo");
  ASSERT_TRUE(picture);
  // At least as wide as the picture, and taller by the gap and a caption line.
  EXPECT_GE(image->size().width, picture->size().width);
  EXPECT_GT(image->size().height, picture->size().height + 15 + 10);
  // The picture is centred at the top: its middle column is drawn there.
  const CGImage& pixels = *image->CGImage();
  const double scale = image->scale();
  const size_t x = size_t(pixels.width() / 2);
  const size_t y = size_t(picture->size().height / 2 * scale);
  EXPECT_GT(pixels.colorAt(x, y).alpha, 0.9);
}

}  // namespace
