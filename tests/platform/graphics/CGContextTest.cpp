/*
 * Draws small scenes into bitmap contexts and judges them by the pixels of the image made
 * afterwards. Coordinates given to a context are points, which its scale turns into pixels, while
 * images are addressed in pixels from the top left. Colours read back are not premultiplied, so
 * alpha and colour can be checked apart. Where antialiasing, rounding or smoothing may shift a
 * value, the tests compare with a tolerance or sample away from edges.
 */
#include "platform/graphics/CGContext.h"

#include <cmath>

#include <gtest/gtest.h>

namespace {

constexpr CGColor kRed{1, 0, 0, 1};
constexpr CGColor kBlue{0, 0, 1, 1};

// An image whose alpha falls from left to right and whose colour is green.
Ref<CGImage> fadingGreen(size_t width, size_t height) {
  // Column x gets an alpha of 1 - x / width: with a width of 64, column 0 is opaque, column 32 is
  // half covered and column 63 keeps 1/64.
  Ref<CGContext> context = CGContext::createBitmap(width, height);
  for (size_t x = 0; x < width; ++x) {
    context->setFillColor({0, 1, 0, 1.0 - double(x) / width});
    context->fillRect(CGRectMake(double(x), 0, 1, double(height)));
  }
  return context->makeImage();
}

// Alpha is the top byte of a pixel, and the result runs from 0 to 255.
uint32_t alphaOf(uint32_t pixel) { return pixel >> 24; }

TEST(CGContextTest, ScaledContextsCountPixels) {
  Ref<CGContext> context = CGContext::createBitmap(300, 150, 2);
  ASSERT_TRUE(context);
  context->setFillColor(kRed);
  // 75 points at scale 2 are 150 pixels, so column 149 is the last red one and column 150 the
  // first left clear.
  context->fillRect(CGRectMake(0, 0, 75, 75));  // points: the left half
  Ref<CGImage> image = context->makeImage();
  EXPECT_EQ(image->width(), 300u);
  EXPECT_EQ(image->colorAt(149, 10), kRed);
  EXPECT_EQ(image->colorAt(150, 10).alpha, 0);
  EXPECT_EQ(context->getCTM(), CGAffineTransformMakeScale(2, 2));
  // A side of zero, a side over the limit and a scale of zero give no context at all, so callers
  // must check the result.
  EXPECT_FALSE(CGContext::createBitmap(0, 10));
  EXPECT_FALSE(CGContext::createBitmap(kCGImageMaxSide + 1, 1));
  EXPECT_FALSE(CGContext::createBitmap(10, 10, 0));
}

TEST(CGContextTest, SourceAtopTintKeepsEachPixelsAlpha) {
  Ref<CGImage> source = fadingGreen(64, 4);
  Ref<CGContext> context = CGContext::createBitmap(64, 4);
  CGRect rect = CGRectMake(0, 0, 64, 4);
  context->drawImage(rect, *source);
  // The mode is given by its raw number, so the test also pins the enum's numbering to the
  // behaviour its name promises.
  context->setBlendMode(static_cast<CGBlendMode>(20));
  context->setFillColor(kRed);
  context->fillRect(rect);
  Ref<CGImage> tinted = context->makeImage();
  for (size_t x = 0; x < 64; ++x) {
    EXPECT_EQ(alphaOf(tinted->pixelAt(x, 2)), alphaOf(source->pixelAt(x, 2))) << "x " << x;
    // At low alpha the stored channels have few steps left, and dividing the alpha back out
    // magnifies the rounding. The colour is therefore compared only where alpha is above 40 of
    // 255.
    if (alphaOf(source->pixelAt(x, 2)) > 40) {
      CGColor c = tinted->colorAt(x, 2);
      EXPECT_NEAR(c.red, 1, 0.02);
      EXPECT_NEAR(c.green, 0, 0.02);
    }
  }
}

TEST(CGContextTest, SaturationBlendWithBlackMakesGray) {
  Ref<CGContext> context = CGContext::createBitmap(8, 8);
  context->setFillColor({0.9, 0.3, 0.1, 1});
  context->fillRect(CGRectMake(0, 0, 8, 8));
  context->setBlendMode(static_cast<CGBlendMode>(13));
  context->setFillColor(CGColor::gray(0, 1));
  context->fillRect(CGRectMake(0, 0, 8, 8));
  CGColor c = context->makeImage()->colorAt(4, 4);
  EXPECT_NEAR(c.red, c.green, 0.01);
  EXPECT_NEAR(c.green, c.blue, 0.01);
  // Black has no saturation, so the backdrop turns gray but keeps its own brightness: about 0.3 *
  // 0.9 + 0.59 * 0.3 + 0.11 * 0.1 = 0.46. The bound of 0.2 rules out that black was simply painted
  // over it.
  EXPECT_GT(c.red, 0.2);
}

TEST(CGContextTest, DestinationInKeepsWhatTheSourceCovers) {
  Ref<CGContext> context = CGContext::createBitmap(10, 10);
  context->setFillColor(kBlue);
  context->fillRect(CGRectMake(0, 0, 10, 10));
  context->setBlendMode(static_cast<CGBlendMode>(22));
  context->setFillColor({0, 0, 0, 0.5});
  context->fillRect(CGRectMake(0, 0, 10, 10));
  CGColor c = context->makeImage()->colorAt(5, 5);
  // The result is the backdrop scaled by the source's alpha, 1 * 0.5. The source's black does not
  // enter the colour, so blue stays full.
  EXPECT_NEAR(c.alpha, 0.5, 0.01);
  EXPECT_NEAR(c.blue, 1, 0.01);
}

TEST(CGContextTest, RoundedClipClearsTheCorners) {
  Ref<CGContext> context = CGContext::createBitmap(100, 100, 2);
  CGPath rounded;
  rounded.addRoundedRect(CGRectMake(0, 0, 50, 50), 10, 10);
  context->addPath(rounded);
  // Clipping takes the path added just before and limits the drawing that follows, so it has to
  // come ahead of the fill.
  context->clip();
  context->setFillColor(kRed);
  context->fillRect(CGRectMake(0, 0, 50, 50));
  Ref<CGImage> image = context->makeImage();
  // The radius of 10 points is 20 pixels. Pixel (2, 2) has its centre about 24.7 pixels from the
  // arc's centre at (20, 20), so it lies outside the curve although it is not at the very corner.
  for (auto [x, y] : {std::pair{0, 0}, {99, 0}, {0, 99}, {99, 99}, {2, 2}}) {
    EXPECT_EQ(alphaOf(image->pixelAt(x, y)), 0u) << x << "," << y;
  }
  EXPECT_EQ(image->colorAt(50, 50), kRed);
  EXPECT_EQ(image->colorAt(0, 50), kRed);
}

TEST(CGContextTest, ImageMaskLimitsDrawing) {
  Ref<CGContext> context = CGContext::createBitmap(64, 4);
  // The mask's alpha scales what is drawn. Column 30 of 32 has 1 - 30/32 = 0.0625, or about 16 of
  // 255, well below the 40 allowed further down.
  context->clipToMask(CGRectMake(0, 0, 32, 4), *fadingGreen(32, 4));
  context->setFillColor(kRed);
  context->fillRect(CGRectMake(0, 0, 64, 4));
  Ref<CGImage> image = context->makeImage();
  EXPECT_GT(alphaOf(image->pixelAt(0, 1)), 240u);
  EXPECT_LT(alphaOf(image->pixelAt(30, 1)), 40u);
  EXPECT_EQ(alphaOf(image->pixelAt(40, 1)), 0u);  // outside the mask's rectangle
  EXPECT_EQ(image->colorAt(0, 1).red, 1);
}

TEST(CGContextTest, ShadowsAreBlurredAndOffset) {
  Ref<CGContext> context = CGContext::createBitmap(100, 100);
  context->setShadowWithColor({10, 10}, 8, {0, 0, 0, 1});
  context->setFillColor(kRed);
  // The square covers 20 to 60 and its shadow, moved by 10, covers 30 to 70. Column 65 is
  // therefore shadow without shape, column 72 lies 2 pixels past the shadow's edge, and column 95
  // is out of the blur's reach.
  context->fillRect(CGRectMake(20, 20, 40, 40));
  Ref<CGImage> image = context->makeImage();
  EXPECT_EQ(image->colorAt(40, 40), kRed);
  CGColor deep = image->colorAt(65, 50);    // inside the offset shadow
  CGColor edge = image->colorAt(72, 50);    // its blurred edge
  CGColor beyond = image->colorAt(95, 50);  // far away
  EXPECT_GT(deep.alpha, 0.5);
  EXPECT_NEAR(deep.red, 0, 0.01);
  EXPECT_GT(edge.alpha, 0.0);
  EXPECT_LT(edge.alpha, deep.alpha);
  EXPECT_EQ(beyond.alpha, 0);
  EXPECT_EQ(image->colorAt(15, 40).alpha, 0);  // nothing above or left of it

  // An absurd blur spreads the shadow thin instead of taking forever.
  Ref<CGContext> wide = CGContext::createBitmap(50, 50);
  wide->setShadowWithColor({0, 0}, 1e12, {0, 0, 0, 1});
  wide->fillRect(CGRectMake(10, 10, 10, 10));
  // No fill colour was set, so the square itself is drawn in the default opaque black, whatever
  // becomes of the shadow.
  EXPECT_EQ(wide->makeImage()->colorAt(15, 15), (CGColor{0, 0, 0, 1}));
}

// A shadow is the same wherever its shape lies in a bitmap, while its blur
// stays clear of the edges.
TEST(CGContextTest, AShadowIsTheSameWhereverItsShapeLies) {
  // Paints the same ellipse and shadow with only the bitmap size and the position varying. The
  // origins are whole pixels, so antialiasing falls the same way in each image.
  auto shadowed = [](size_t size, CGPoint origin) {
    Ref<CGContext> context = CGContext::createBitmap(size, size);
    context->setShadowWithColor({3, 2}, 10, {0, 0, 0.5, 0.8});
    context->setFillColor(kRed);
    context->fillEllipseInRect(CGRectMake(origin.x, origin.y, 12, 9));
    return context->makeImage();
  };
  // Past the shape by more than the blur's reach on every side.
  constexpr size_t kAround = 40;
  Ref<CGImage> alone = shadowed(2 * kAround + 12, {kAround, kAround});
  // Three box passes carry the blur (sigma 5, so radius 5) some 15 pixels out:
  // 10 pixels past the offset shape there is still a trace, 20 past nothing.
  EXPECT_GT(alone->colorAt(kAround + 12 + 3 + 10, kAround + 4 + 2).alpha, 0);
  // The column adds the shape's width of 12, the shadow's offset of 3 and the distance past it.
  // The row is near the middle of the height of 9, moved down by the offset of 2.
  EXPECT_EQ(alone->colorAt(kAround + 12 + 3 + 20, kAround + 4 + 2).alpha, 0);
  // The second origin is 900 - 40 - 12 = 848, which leaves exactly 40 pixels to the right and
  // below, so the compared window ends on the bitmap's last pixel.
  struct Case {
    const char* where;
    size_t size;
    CGPoint origin;
  } cases[] = {
      {"in the middle of a large bitmap", 900, {400, 500}},
      {"near the far corner of a large bitmap", 900, {900 - kAround - 12, 900 - kAround - 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.where);
    Ref<CGImage> image = shadowed(c.size, c.origin);
    // Mismatches are counted and reported once, as a check per pixel could print thousands of
    // lines. Both images are aligned by moving the shape's origin in the large one onto kAround.
    size_t differing = 0;
    for (size_t y = 0; y < alone->height(); ++y)
      for (size_t x = 0; x < alone->width(); ++x)
        differing += alone->pixelAt(x, y) !=
                     image->pixelAt(x + size_t(c.origin.x) - kAround, y + size_t(c.origin.y) - kAround);
    EXPECT_EQ(differing, 0u);
    // Nothing reaches beyond the shadow's own neighbourhood.
    EXPECT_EQ(image->pixelAt(0, 0), 0u);
  }
}

TEST(CGContextTest, TransparencyLayersComposeAsOne) {
  Ref<CGContext> context = CGContext::createBitmap(30, 10);
  // Set before the layer begins, the alpha applies to the finished layer. Inside it both
  // rectangles are painted opaque, so their overlap is no denser than the rest.
  context->setAlpha(0.5);
  context->beginTransparencyLayer();
  context->setFillColor(kRed);
  context->fillRect(CGRectMake(0, 0, 20, 10));
  context->fillRect(CGRectMake(10, 0, 20, 10));
  context->endTransparencyLayer();
  Ref<CGImage> image = context->makeImage();
  EXPECT_NEAR(image->colorAt(5, 5).alpha, 0.5, 0.01);
  EXPECT_NEAR(image->colorAt(15, 5).alpha, 0.5, 0.01);  // the overlap is not darker
  // Without a layer the overlap is painted twice.
  Ref<CGContext> plain = CGContext::createBitmap(30, 10);
  plain->setAlpha(0.5);
  plain->setFillColor(kRed);
  plain->fillRect(CGRectMake(0, 0, 20, 10));
  plain->fillRect(CGRectMake(10, 0, 20, 10));
  // The second coat covers half of what the first left open: 0.5 + 0.5 * 0.5 = 0.75.
  EXPECT_NEAR(plain->makeImage()->colorAt(15, 5).alpha, 0.75, 0.01);
}

TEST(CGContextTest, TwoStopLinearGradient) {
  Ref<CGContext> context = CGContext::createBitmap(100, 10);
  Ref<CGGradient> gradient = CGGradient::create({kRed, kBlue}, {0, 1});
  // The ramp runs over 60 pixels, so column 50 is its middle with half red, and columns 21 and 79
  // are within 0.05 of the pure end colours.
  context->drawLinearGradient(*gradient, {20, 0}, {80, 0}, 0);
  Ref<CGImage> image = context->makeImage();
  EXPECT_EQ(image->colorAt(10, 5).alpha, 0);  // before the start, not extended
  EXPECT_EQ(image->colorAt(90, 5).alpha, 0);
  EXPECT_NEAR(image->colorAt(21, 5).red, 1, 0.05);
  EXPECT_NEAR(image->colorAt(50, 5).red, 0.5, 0.05);
  EXPECT_NEAR(image->colorAt(79, 5).blue, 1, 0.05);
  // The same gradient is drawn over the first with both ends extended, so the columns that were
  // clear now take the nearest stop's colour.
  context->drawLinearGradient(*gradient, {20, 0}, {80, 0},
                              kCGGradientDrawsBeforeStartLocation | kCGGradientDrawsAfterEndLocation);
  image = context->makeImage();
  EXPECT_EQ(image->colorAt(5, 5), kRed);
  EXPECT_EQ(image->colorAt(95, 5), kBlue);
  // The number of colours and the number of locations must agree.
  EXPECT_FALSE(CGGradient::create({kRed}, {0, 1}));
}

TEST(CGContextTest, ScaledAndTiledImages) {
  Ref<CGContext> tile = CGContext::createBitmap(2, 2);
  tile->setFillColor(kRed);
  tile->fillRect(CGRectMake(0, 0, 1, 2));
  tile->setFillColor(kBlue);
  tile->fillRect(CGRectMake(1, 0, 1, 2));
  Ref<CGImage> stripes = tile->makeImage();

  Ref<CGContext> context = CGContext::createBitmap(40, 10);
  // Each copy is 10 wide with red in its left half and blue in its right. Column 12 is offset 2 of
  // the second copy and so red, and column 37 is offset 7 of the fourth and so blue.
  context->drawTiledImage(CGRectMake(0, 0, 10, 10), *stripes);
  Ref<CGImage> tiled = context->makeImage();
  // Smoothing blends neighbouring texels a little, so compare the dominant channel.
  for (auto [x, red] : {std::pair{2, true}, {7, false}, {12, true}, {37, false}}) {
    CGColor c = tiled->colorAt(size_t(x), 5);
    EXPECT_GT(red ? c.red : c.blue, 0.95) << "x " << x;
  }

  Ref<CGContext> stretched = CGContext::createBitmap(40, 10);
  stretched->drawImage(CGRectMake(0, 0, 40, 10), *stripes);
  Ref<CGImage> image = stretched->makeImage();
  // The samples lie close to the outer edges, where smoothing that mixed in the transparent
  // surroundings would weaken the colour.
  EXPECT_GT(image->colorAt(1, 5).red, 0.95);
  EXPECT_GT(image->colorAt(38, 5).blue, 0.95);
}

TEST(CGContextTest, SavedStatesAndUnbalancedRestores) {
  Ref<CGContext> context = CGContext::createBitmap(10, 10);
  // Nothing has been saved yet. The stray restore must not disturb the state that is saved and
  // restored next.
  context->restoreGState();  // ignored
  context->saveGState();
  context->translateCTM(5, 0);
  context->setBlendMode(kCGBlendModeCopy);
  context->restoreGState();
  EXPECT_EQ(context->getCTM(), CGAffineTransformIdentity);
  // Blend mode belongs to the saved state just as the transform does, so one restore brings both
  // back.
  EXPECT_EQ(context->blendMode(), kCGBlendModeNormal);
  EXPECT_NE(context->cairoContext(), nullptr);
}

}  // namespace
