/*
 * Checks the image helpers by reading single pixels of their results. Sizes are in points and
 * bitmaps in pixels, so an index is a point position times the scale. A helper with nothing to
 * change hands back the very image it was given, and one without a usable image or size gives
 * null; pointer comparisons tell these cases from a fresh copy.
 */
#include "ui/look/ZKImageUtilities.h"

#include <gtest/gtest.h>

#include <cmath>

#include "platform/foundation/DeviceProfile.h"
#include "ui/look/ZKUIInterface.h"

namespace {

// A w × h point image at `scale`: a red-to-blue ramp across, alpha falling
// from 1 at the top to about 0 at the bottom.
Ref<UIImage> rampImage(double w, double h, double scale) {
  // Rounded, because a product that falls just short of a whole number would otherwise lose a
  // pixel. A height of 104.5 points at scale 2 gives 209 pixels.
  size_t pw = size_t(std::lround(w * scale)), ph = size_t(std::lround(h * scale));
  std::vector<uint32_t> pixels(pw * ph);
  for (size_t y = 0; y < ph; ++y) {
    for (size_t x = 0; x < pw; ++x) {
      // With 24 rows the alpha runs from 255 in the first to 255 - 244 = 11 in the last, so the
      // bottom row is faint but not quite clear.
      uint32_t a = uint32_t(255 - y * 255 / ph);
      // The components are premultiplied, so none may exceed the alpha: full red at alpha 128 is
      // stored as 128.
      uint32_t r = uint32_t(255 - x * 255 / pw) * a / 255, b = uint32_t(x * 255 / pw) * a / 255;
      pixels[y * pw + x] = a << 24 | r << 16 | b;
    }
  }
  return UIImage::imageWithCGImage(CGImage::create(pw, ph, std::move(pixels)), scale);
}

TEST(ZKImageUtilitiesTest, DrawnImagesHaveTheirSizeAndScale) {
  // Starts as a rectangle that no valid call would pass, so a block that never ran would be
  // noticed.
  CGRect given{{-1, -1}, {0, 0}};
  Ref<UIImage> image = zk_imageWithSize({10, 4}, 3, [&](CGContext& context, CGRect rect) {
    given = rect;
    context.setFillColor(zk_redColor()->CGColor());
    context.fillRect({{0, 0}, {5, 4}});
  });
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(given, (CGRect{{0, 0}, {10, 4}}));
  EXPECT_EQ(image->size(), (CGSize{10, 4}));
  EXPECT_EQ(image->scale(), 3);
  EXPECT_EQ(image->CGImage()->width(), 30u);
  // Five points at scale 3 cover pixels 0 to 14, so 14 is the last red column and 15 the first
  // clear one.
  EXPECT_EQ(image->CGImage()->colorAt(14, 6), zk_redColor()->CGColor());
  EXPECT_EQ(image->CGImage()->colorAt(15, 6).alpha, 0);

  ScopedDeviceProfile profile("iphone-5.5");
  // Without a scale argument the scale of the device is used, which is 3 in this profile.
  EXPECT_EQ(zk_imageWithSize({2, 2}, [](CGContext&, CGRect) {})->scale(), 3);
  // Nothing to draw into: no image, and the block is not called.
  bool called = false;
  // NaN makes every ordered comparison false, so a check for "zero or less" alone would let it
  // through.
  for (CGSize empty : {CGSize{0, 5}, CGSize{5, 0}, CGSize{-1, 5}, CGSize{NAN, 5}}) {
    EXPECT_EQ(zk_imageWithSize(empty, 2, [&](CGContext&, CGRect) { called = true; }), nullptr);
  }
  // Nor is there a bitmap past the image caps, or at a scale that is no number.
  EXPECT_EQ(zk_imageWithSize({1e9, 1e9}, 2, [&](CGContext&, CGRect) { called = true; }), nullptr);
  EXPECT_EQ(zk_imageWithSize({INFINITY, 5}, 2, [&](CGContext&, CGRect) { called = true; }), nullptr);
  EXPECT_EQ(zk_imageWithSize({5, 5}, NAN, [&](CGContext&, CGRect) { called = true; }), nullptr);
  // One flag serves all seven refused calls above, so a block run by any of them fails here.
  EXPECT_FALSE(called);
}

TEST(ZKImageUtilitiesTest, SolidColourImages) {
  Ref<UIImage> dot = zk_solidColorImageWithColor(zk_darkUnderlineColor());
  ASSERT_NE(dot, nullptr);
  EXPECT_EQ(dot->scale(), 1);
  EXPECT_EQ(dot->CGImage()->width(), 1u);
  EXPECT_EQ(dot->CGImage()->height(), 1u);
  ::CGColor c = dot->CGImage()->colorAt(0, 0);
  EXPECT_NEAR(c.alpha, 0.6, 1 / 255.0);
  // In 8 bits, 164 at alpha 153 is stored as about 98, which reads back as 163.3. The tolerance of
  // two steps allows for such rounding.
  EXPECT_NEAR(c.green, 0xA4 / 255.0, 2 / 255.0);

  Ref<UIImage> block = zk_solidColorImageWithSize({3, 2}, 2, zk_blueColor());
  EXPECT_EQ(block->CGImage()->width(), 6u);
  // The bitmap is 6 by 4 pixels, so this is its last one, and the fill reaches the far corner.
  EXPECT_EQ(block->CGImage()->colorAt(5, 3), zk_blueColor()->CGColor());
  EXPECT_EQ(zk_solidColorImageWithColor(nullptr), nullptr);
  EXPECT_EQ(zk_solidColorImageWithSize({3, 2}, 2, nullptr), nullptr);
  EXPECT_EQ(zk_solidColorImageWithSize({0, 2}, 2, zk_blueColor()), nullptr);
}

TEST(ZKImageUtilitiesTest, TintingPaintsEveryPixelAndKeepsItsAlpha) {
  Ref<UIImage> image = rampImage(20, 12, 2);
  Ref<UIImage> tinted = zk_tintedImageUsingColor(image, zk_greenColor());
  ASSERT_NE(tinted, nullptr);
  EXPECT_EQ(tinted->size(), image->size());
  EXPECT_EQ(tinted->scale(), 2);
  const CGImage& before = *image->CGImage();
  const CGImage& after = *tinted->CGImage();
  ::CGColor green = zk_greenColor()->CGColor();
  // Misses are counted, each comparison adding 0 or 1, so a failure gives one number and not a
  // message for each of the 960 pixels.
  size_t alphaOff = 0, colourOff = 0;
  for (size_t y = 0; y < before.height(); ++y) {
    for (size_t x = 0; x < before.width(); ++x) {
      ::CGColor was = before.colorAt(x, y), is = after.colorAt(x, y);
      alphaOff += std::abs(was.alpha - is.alpha) > 1 / 255.0;
      // Unpremultiplying a faint pixel is coarse; judge colour where it shows.
      if (is.alpha > 0.2)
        colourOff += std::abs(is.red - green.red) > 0.02 || std::abs(is.green - green.green) > 0.02 ||
                     std::abs(is.blue - green.blue) > 0.02;
    }
  }
  EXPECT_EQ(alphaOff, 0u);
  EXPECT_EQ(colourOff, 0u);
  // Without a colour there is nothing to paint, and the same image comes back. A missing image
  // gives null instead.
  EXPECT_EQ(zk_tintedImageUsingColor(image, nullptr), image);
}

TEST(ZKImageUtilitiesTest, DesaturatingLeavesGreysOfTheSameAlpha) {
  Ref<UIImage> image = rampImage(10, 10, 2);
  Ref<UIImage> grey = zk_desaturatedImage(image);
  ASSERT_NE(grey, nullptr);
  EXPECT_EQ(grey->size(), image->size());
  const CGImage& after = *grey->CGImage();
  // Every third pixel each way is enough of a sample: 7 by 7 out of 20 by 20.
  for (size_t y = 0; y < after.height(); y += 3) {
    for (size_t x = 0; x < after.width(); x += 3) {
      ::CGColor is = after.colorAt(x, y);
      EXPECT_NEAR(is.alpha, image->CGImage()->colorAt(x, y).alpha, 1 / 255.0) << x << "," << y;
      // A faint premultiplied pixel has few levels left for its colour, so only its alpha is
      // judged.
      if (is.alpha < 0.2) continue;
      EXPECT_NEAR(is.red, is.green, 0.03) << x << "," << y;
      EXPECT_NEAR(is.green, is.blue, 0.03) << x << "," << y;
    }
  }
  // An icon keeps its transparent margin (a plain saturation fill would leave it black).
  Ref<UIImage> icon = zk_imageWithSize({10, 10}, 2, [](CGContext& context, CGRect) {
    context.setFillColor(zk_redColor()->CGColor());
    // The square covers pixels 6 to 13 each way, so (1, 1) below lies in the margin and (10, 10)
    // inside the square.
    context.fillRect({{3, 3}, {4, 4}});
  });
  Ref<UIImage> greyIcon = zk_desaturatedImage(icon);
  EXPECT_EQ(greyIcon->CGImage()->colorAt(1, 1).alpha, 0);
  ::CGColor middle = greyIcon->CGImage()->colorAt(10, 10);
  EXPECT_EQ(middle.alpha, 1);
  EXPECT_NEAR(middle.red, middle.blue, 1 / 255.0);
}

TEST(ZKImageUtilitiesTest, RoundingClipsTheCorners) {
  Ref<UIImage> square = zk_solidColorImageWithSize({20, 20}, 2, zk_blackColor());
  // A radius of half the side leaves a circle 40 pixels across. The corners fall outside it, while
  // (20, 2) is about 17.5 pixels from the centre and stays opaque.
  Ref<UIImage> rounded = zk_roundedImageUsingCornerRadius(square, 10);
  ASSERT_NE(rounded, nullptr);
  EXPECT_EQ(rounded->size(), square->size());
  EXPECT_EQ(rounded->CGImage()->colorAt(0, 0).alpha, 0);
  EXPECT_EQ(rounded->CGImage()->colorAt(39, 39).alpha, 0);
  EXPECT_EQ(rounded->CGImage()->colorAt(20, 20).alpha, 1);
  EXPECT_EQ(rounded->CGImage()->colorAt(20, 2).alpha, 1);
  EXPECT_EQ(zk_roundedImageUsingCornerRadius(square, 0), square);
  EXPECT_EQ(zk_roundedImageUsingCornerRadius(square, -3), square);
  // The limit for "no radius" is not zero itself: 1e-17 still counts as none, and 1e-15 is already
  // drawn.
  EXPECT_EQ(zk_roundedImageUsingCornerRadius(square, 1e-17), square);
  EXPECT_NE(zk_roundedImageUsingCornerRadius(square, 1e-15), square);
}

TEST(ZKImageUtilitiesTest, ReorientingKeepsTheBitmap) {
  Ref<UIImage> image = rampImage(20, 10, 2);
  EXPECT_EQ(zk_imageWithOrientation(image, UIImageOrientationUp), image);
  Ref<UIImage> turned = zk_imageWithOrientation(image, UIImageOrientationRight);
  ASSERT_NE(turned, image);
  // Only the orientation differs and the bitmap is shared, so no pixels are copied. A quarter turn
  // swaps the sides, and 20 by 10 points reads as 10 by 20.
  EXPECT_EQ(turned->CGImage(), image->CGImage());
  EXPECT_EQ(turned->scale(), 2);
  EXPECT_EQ(turned->imageOrientation(), UIImageOrientationRight);
  EXPECT_EQ(turned->size(), (CGSize{10, 20}));
}

TEST(ZKImageUtilitiesTest, AspectFitting) {
  // A bound of zero or less, or as tiny as 1e-17, is no bound. A width of 150 scales 200 by 100 to
  // 150 by 75; a height bound of 40 then finds 75 too tall and makes it 80 by 40. Bounds of 300 by
  // 200 are never reached, so that image stays as it is.
  struct Case {
    CGSize image;
    double scale;
    CGSize bound;
    CGSize fitted;  // {0, 0}: the image itself
  } cases[] = {
      {{200, 100}, 2, {150, 0}, {150, 75}},
      {{200, 100}, 2, {0, 40}, {80, 40}},
      {{200, 100}, 2, {150, 40}, {80, 40}},  // the height rule after the width rule
      {{100, 30}, 3, {70, 0}, {70, 21}},
      {{500, 104.5}, 2, {100, 0}, {100, 21}},  // 20.9 points: ceil(41.8) / 2
      {{200, 100}, 2, {0, 0}, {0, 0}},
      {{200, 100}, 2, {300, 200}, {0, 0}},
      {{200, 100}, 2, {200, 0}, {200, 100}},  // exactly reached: redrawn at its own size
      {{200, 100}, 2, {-5, 1e-17}, {0, 0}},
  };
  for (const Case& c : cases) {
    Ref<UIImage> image = rampImage(c.image.width, c.image.height, c.scale);
    Ref<UIImage> fitted = zk_aspectFitImageConstrainedToSize(image, c.bound);
    ASSERT_NE(fitted, nullptr);
    std::string label = std::to_string(c.bound.width) + "x" + std::to_string(c.bound.height);
    // No fitted image has a width of 0, so the value is free to mark the rows that expect the same
    // object back.
    if (c.fitted.width == 0) {
      EXPECT_EQ(fitted, image) << label;
      continue;
    }
    // Holds even where the size does not change: a width bound equal to the image's own still
    // gives a new image.
    EXPECT_NE(fitted, image) << label;
    EXPECT_EQ(fitted->size(), c.fitted) << label;
    EXPECT_EQ(fitted->scale(), c.scale) << label;
  }
}

// Null passes through each helper, so calls can be chained without a check after every step.
TEST(ZKImageUtilitiesTest, NoImageGivesNoImage) {
  EXPECT_EQ(zk_tintedImageUsingColor(nullptr, zk_redColor()), nullptr);
  EXPECT_EQ(zk_desaturatedImage(nullptr), nullptr);
  EXPECT_EQ(zk_roundedImageUsingCornerRadius(nullptr, 3), nullptr);
  EXPECT_EQ(zk_imageWithOrientation(nullptr, UIImageOrientationLeft), nullptr);
  EXPECT_EQ(zk_aspectFitImageConstrainedToSize(nullptr, {10, 10}), nullptr);
}

}  // namespace
