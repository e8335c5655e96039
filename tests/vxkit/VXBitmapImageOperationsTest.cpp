/*
 * Checks the blur, tint, blend, warp and shadow operations of VXBitmap against slow reference
 * computations held in plain byte vectors. Most tests build pixels, often random ones from a fixed
 * seed, copy them into a bitmap, run one operation and read the result back without row padding,
 * so that vectors compare directly. Four-byte pixels are in blue, green, red, alpha order.
 * Destinations usually start with a filler byte and a different row alignment from the source, so
 * an unwritten pixel or a mixed-up stride shows in the comparison.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

#include "platform/uikit/NSShadow.h"
#include "tests/vxkit/KitTestSupport.h"
#include "vxkit/VXBitmap.h"

namespace {

// A plain image of 32-bit pixels, row by row, for the reference computations.
struct Pixels {
  uint64_t width = 0, height = 0;
  std::vector<uint8_t> bytes;  // width * height * 4
  uint8_t at(int64_t x, int64_t y, int c) const { return bytes[(static_cast<uint64_t>(y) * width + x) * 4 + c]; }
  bool operator==(const Pixels&) const = default;
};

// Rows are gathered one at a time because bytesPerRow may exceed width * 4; leaving the padding
// out lets bitmaps with different strides compare equal.
Pixels read(VXBitmap& bitmap) {
  Pixels pixels{bitmap.width(), bitmap.height(), {}};
  EXPECT_TRUE(bitmap.lock());
  for (uint64_t y = 0; y < bitmap.height(); ++y) {
    const uint8_t* row = bitmap.bytePtr() + y * bitmap.bytesPerRow();
    pixels.bytes.insert(pixels.bytes.end(), row, row + bitmap.width() * 4);
  }
  bitmap.unlock();
  return pixels;
}

void write(VXBitmap& bitmap, const Pixels& pixels) {
  ASSERT_TRUE(bitmap.lock());
  for (uint64_t y = 0; y < bitmap.height(); ++y) {
    std::memcpy(bitmap.mutableBytePtr() + y * bitmap.bytesPerRow(), &pixels.bytes[y * pixels.width * 4],
                pixels.width * 4);
  }
  bitmap.unlock();
}

// Random premultiplied pixels (each colour channel at most alpha).
Pixels randomPixels(uint64_t width, uint64_t height, uint32_t seed) {
  std::mt19937 random(seed);
  Pixels pixels{width, height, std::vector<uint8_t>(width * height * 4)};
  for (uint64_t i = 0; i < width * height; ++i) {
    uint8_t alpha = static_cast<uint8_t>(random());
    // The remainder modulo alpha + 1 lies in 0...alpha: alpha 200 gives 0 to 200. Alpha 0 forces
    // the colours to 0, the one premultiplied value possible there.
    for (int c = 0; c < 3; ++c) pixels.bytes[i * 4 + c] = static_cast<uint8_t>(alpha ? random() % (alpha + 1) : 0);
    pixels.bytes[i * 4 + 3] = alpha;
  }
  return pixels;
}

// The default option pads rows to 16 bytes, while blankLike passes 0 for tight rows. At width 17 a
// source row takes 80 bytes and a destination row 68, so an operation that used one stride for
// both would fail.
Ref<VXBitmap> bitmapOf(const Pixels& pixels, VXBitmapFormat format = VTBitmapFormatBGRAPremultiplied,
                       VXBitmapOptions options = VXBitmapOptionsBackingAlignment(1)) {
  Ref<VXBitmap> bitmap = VXBitmap::bitmapWithSize(
      {static_cast<double>(pixels.width), static_cast<double>(pixels.height)}, format, options);
  write(*bitmap, pixels);
  return bitmap;
}

// The 0xCD filler is neither zero nor a copy of the input, so pixels an operation fails to write
// stand out.
Ref<VXBitmap> blankLike(const Pixels& pixels, VXBitmapFormat format = VTBitmapFormatBGRAPremultiplied) {
  return bitmapOf(Pixels{pixels.width, pixels.height, std::vector<uint8_t>(pixels.bytes.size(), 0xCD)}, format, 0);
}

// The box average over k x k pixels around each pixel, edges repeated, rounded to nearest.
Pixels referenceBox(const Pixels& in, uint64_t k) {
  if (k % 2 == 0) ++k;
  int64_t r = static_cast<int64_t>(k / 2);
  Pixels out = in;
  // Outside coordinates fall back to the nearest edge pixel: with n = 5, -2 gives 0 and 6 gives 4.
  auto clampTo = [](int64_t v, int64_t n) { return v < 0 ? 0 : v >= n ? n - 1 : v; };
  int64_t w = static_cast<int64_t>(in.width), h = static_cast<int64_t>(in.height);
  for (int64_t y = 0; y < h; ++y) {
    for (int64_t x = 0; x < w; ++x) {
      for (int c = 0; c < 4; ++c) {
        uint64_t sum = 0;
        for (int64_t dy = -r; dy <= r; ++dy) {
          for (int64_t dx = -r; dx <= r; ++dx) sum += in.at(clampTo(x + dx, w), clampTo(y + dy, h), c);
        }
        // Adding half the divisor before dividing rounds to nearest: for k = 3 a sum of 13 gives
        // 17 / 9 = 1 and a sum of 14 gives 18 / 9 = 2.
        out.bytes[(static_cast<uint64_t>(y) * in.width + x) * 4 + c] = static_cast<uint8_t>((sum + k * k / 2) / (k * k));
      }
    }
  }
  return out;
}

}  // namespace

TEST(VXBitmapImageOperationsTest, RadiiGiveTheirKernelSizes) {
  // The rows from 0 to 10 agree with floor(radius * 3 * sqrt(2 * pi) / 4 + 0.5): 10 gives 18.8 +
  // 0.5, hence 19, and 0.25 gives 0.97, hence 0. Negative and NaN radii mean no blur, and a huge
  // radius stops at 2^24 + 1.
  struct Case {
    double radius;
    uint64_t kernel;
  } cases[] = {{0, 0},   {-4, 0},  {1e-17, 0}, {0.25, 0}, {1, 2},  {2, 4},
               {3, 6},   {10, 19}, {0.3, 1},   {std::nan(""), 0}, {1e300, (uint64_t{1} << 24) + 1}};
  for (const Case& c : cases) EXPECT_EQ(VXBitmap::kernelSizeForRadius(c.radius), c.kernel) << c.radius;
}

TEST(VXBitmapImageOperationsTest, BoxBlurEqualsTheStraightforwardAverage) {
  // Kernel 1 must leave pixels as they are, 4 must act as 5, and sizes such as 101 on an 8 x 8
  // bitmap make the window overhang both edges at once.
  struct Case {
    uint64_t width, height, kernel;
  } cases[] = {{17, 11, 3}, {17, 11, 4}, {17, 11, 1}, {16, 9, 7}, {5, 3, 9}, {1, 1, 5}, {1, 13, 3}, {13, 1, 31},
               {8, 8, 101}};
  for (const Case& c : cases) {
    Pixels in = randomPixels(c.width, c.height, static_cast<uint32_t>(c.width * 100 + c.kernel));
    Ref<VXBitmap> source = bitmapOf(in);
    Ref<VXBitmap> destination = blankLike(in);
    source->applyBoxConvolutionWithKernelSize(c.kernel, *destination);
    EXPECT_EQ(read(*destination), referenceBox(in, c.kernel)) << c.width << "x" << c.height << " k " << c.kernel;
    EXPECT_EQ(read(*source), in);
  }
}

TEST(VXBitmapImageOperationsTest, GaussianIsThreeBoxBlursAndZeroRadiusCopies) {
  Pixels in = randomPixels(23, 19, 7);
  Ref<VXBitmap> source = bitmapOf(in);
  // These radii give kernels 2, 4 and 6, which widen to 3, 5 and 7. The nested reference rounds to
  // bytes after each pass, so an exact match also requires the blur to round between passes.
  for (double radius : {1.0, 2.0, 3.0}) {
    Ref<VXBitmap> destination = blankLike(in);
    source->applyGaussianConvolutionWithRadius(radius, *destination);
    uint64_t k = VXBitmap::kernelSizeForRadius(radius);
    EXPECT_EQ(read(*destination), referenceBox(referenceBox(referenceBox(in, k), k), k)) << radius;
  }
  for (double radius : {0.0, 0.25}) {
    Ref<VXBitmap> destination = blankLike(in);
    source->applyGaussianConvolutionWithRadius(radius, *destination);
    EXPECT_EQ(read(*destination), in) << radius;
  }
  Ref<VXBitmap> temporary = blankLike(in);
  Ref<VXBitmap> destination = blankLike(in);
  source->applyGaussianConvolutionWithKernelSize(4, *destination, temporary.get());
  EXPECT_EQ(read(*destination), referenceBox(referenceBox(referenceBox(in, 5), 5), 5));
}

TEST(VXBitmapImageOperationsTest, HugeRadiiAndWideBitmapsBlurWithoutTrouble) {
  Pixels in = randomPixels(8192, 3, 3);
  Ref<VXBitmap> source = bitmapOf(in);
  Ref<VXBitmap> destination = blankLike(in);
  // Radius 1e300 gives kernel 2^24 + 1, about 8.4 million pixels to either side, so nearly the
  // whole window is clamped to the bitmap's corners.
  source->applyGaussianConvolutionWithRadius(1e300, *destination);
  Pixels out = read(*destination);
  // A kernel far wider than the bitmap averages its four corners, everywhere.
  for (int c = 0; c < 4; ++c) {
    int expected = (in.at(0, 0, c) + in.at(8191, 0, c) + in.at(0, 2, c) + in.at(8191, 2, c) + 2) / 4;
    EXPECT_NEAR(out.at(4000, 1, c), expected, 2);
    EXPECT_EQ(out.at(0, 0, c), out.at(8191, 2, c));
  }
  Pixels one = randomPixels(1, 1, 9);
  Ref<VXBitmap> tiny = bitmapOf(one);
  Ref<VXBitmap> tinyOut = blankLike(one);
  tiny->applyGaussianConvolutionWithRadius(50, *tinyOut);
  EXPECT_EQ(read(*tinyOut), one);
}

TEST(VXBitmapImageOperationsTest, TintScalesTheColourByTheSourceAlpha) {
  Pixels in = randomPixels(9, 4, 1);
  in.bytes[3] = 0;  // one fully transparent pixel
  Ref<VXBitmap> source = bitmapOf(in);
  Ref<VXBitmap> destination = blankLike(in);
  source->applyShadowTintColor(std::nullopt, *destination);
  Pixels black = read(*destination);
  for (uint64_t i = 0; i < in.width * in.height; ++i) {
    uint8_t alpha = in.bytes[i * 4 + 3];
    // Without a colour the shadow is black at about a third of the source alpha, truncated: 255
    // gives 21675 / 256 = 84.
    EXPECT_EQ(black.bytes[i * 4 + 3], alpha * 85 / 256);
    for (int c = 0; c < 3; ++c) EXPECT_EQ(black.bytes[i * 4 + c], 0);
  }
  EXPECT_EQ(black.bytes[3], 0);

  // Opaque red: entries 0, 0, 256, 256 give red and alpha equal to the source alpha.
  source->applyShadowTintColor(CGColor{1, 0, 0, 1});
  // The one-argument form writes into the bitmap itself. Comparing with the input alpha works
  // because the earlier call left the source unchanged.
  Pixels red = read(*source);
  for (uint64_t i = 0; i < in.width * in.height; ++i) {
    EXPECT_EQ(red.bytes[i * 4 + 2], in.bytes[i * 4 + 3]);
    EXPECT_EQ(red.bytes[i * 4 + 3], in.bytes[i * 4 + 3]);
    EXPECT_EQ(red.bytes[i * 4 + 0], 0);
  }
}

TEST(VXBitmapImageOperationsTest, BlendIsPremultipliedSourceOver) {
  Pixels top = randomPixels(13, 7, 21), bottom = randomPixels(13, 7, 22);
  Ref<VXBitmap> topBitmap = bitmapOf(top), bottomBitmap = bitmapOf(bottom);
  Ref<VXBitmap> result = blankLike(top);
  result->applyAlphaBlendWithTopBitmap(*topBitmap, *bottomBitmap);
  Pixels out = read(*result);
  for (size_t i = 0; i < out.bytes.size(); ++i) {
    uint32_t remaining = 255u - top.bytes[i / 4 * 4 + 3];
    uint32_t expected = top.bytes[i] + (remaining * bottom.bytes[i] + 127) / 255;
    // For premultiplied input the sum stays within 255 already, as the top byte is at most alpha
    // and the second term at most 255 - alpha.
    EXPECT_EQ(out.bytes[i], std::min(expected, 255u)) << i;
  }
  EXPECT_EQ(read(*topBitmap), top);
  EXPECT_EQ(read(*bottomBitmap), bottom);
}

TEST(VXBitmapImageOperationsTest, StraightAlphaInputsComeBackAsTheyWere) {
  // Straight pixels: opaque colours and a few translucent ones.
  Pixels top{2, 1, {10, 200, 30, 255, 250, 120, 40, 128}};
  Pixels bottom{2, 1, {0, 0, 255, 255, 90, 60, 30, 200}};
  Ref<VXBitmap> topBitmap = bitmapOf(top, VTBitmapFormatBGRA), bottomBitmap = bitmapOf(bottom, VTBitmapFormatBGRA);
  Ref<VXBitmap> result = blankLike(top, VTBitmapFormatBGRA);
  result->applyAlphaBlendWithTopBitmap(*topBitmap, *bottomBitmap);
  for (const auto& [bitmap, original] : {std::pair{topBitmap, top}, std::pair{bottomBitmap, bottom}}) {
    Pixels back = read(*bitmap);
    // One step of tolerance leaves room for a trip through premultiplied bytes: 40 at alpha 128
    // becomes 20, and 20 * 255 / 128 = 39.8 returns to 40.
    for (size_t i = 0; i < back.bytes.size(); ++i) EXPECT_NEAR(back.bytes[i], original.bytes[i], 1) << i;
  }
  Pixels out = read(*result);
  // An opaque top wins outright; the receiver holds straight colours.
  EXPECT_EQ(out.bytes[0], 10);
  EXPECT_EQ(out.bytes[1], 200);
  EXPECT_EQ(out.bytes[3], 255);
  // 128 over 200: alpha 128 + 127 * 200 / 255 = 228.
  EXPECT_EQ(out.bytes[7], 228);
  // Both colours are weighted by their alphas, added and divided by the result's alpha 228: (125.5
  // + 35.2) * 255 / 228 is about 180.
  EXPECT_NEAR(out.bytes[4], (250 * 128 / 255.0 + 90 * 200 / 255.0 * 127 / 255.0) * 255 / 228, 2);
}

TEST(VXBitmapImageOperationsTest, WarpMovesPixelsAndLeavesTransparencyBehind) {
  Pixels in = randomPixels(12, 10, 5);
  Ref<VXBitmap> bitmap = bitmapOf(in);
  bitmap->applyAffineWarp(CGAffineTransformIdentity);
  EXPECT_EQ(read(*bitmap), in);
  bitmap->applyAffineWarp(CGAffineTransformMakeTranslation(2, 3));
  Pixels out = read(*bitmap);
  for (int64_t y = 0; y < 10; ++y) {
    for (int64_t x = 0; x < 12; ++x) {
      for (int c = 0; c < 4; ++c) {
        // Translation by (2, 3) takes the value from (x - 2, y - 3); the first two columns and
        // three rows have no source and turn transparent instead of repeating the edge as the blur
        // does.
        uint8_t expected = (x >= 2 && y >= 3) ? in.at(x - 2, y - 3, c) : 0;
        ASSERT_EQ(out.at(x, y, c), expected) << x << "," << y;
      }
    }
  }
  // Whole-pixel moves in every direction, and half a pixel (an even mix of neighbours).
  struct Move {
    double dx, dy;
  } moves[] = {{-3, -1}, {5, -7}, {-20, 0}, {0, 1e300}, {0.5, 0}};
  for (const Move& move : moves) {
    Ref<VXBitmap> source = bitmapOf(in);
    Ref<VXBitmap> destination = blankLike(in);
    source->applyAffineWarp(CGAffineTransformMakeTranslation(move.dx, move.dy), *destination);
    Pixels moved = read(*destination);
    for (int64_t y = 0; y < 10; ++y) {
      for (int64_t x = 0; x < 12; ++x) {
        for (int c = 0; c < 4; ++c) {
          auto at = [&](int64_t sx, int64_t sy) -> int {
            return sx >= 0 && sy >= 0 && sx < 12 && sy < 10 ? in.at(sx, sy, c) : 0;
          };
          // The 1e300 case is answered before the last branch because casting it to int64_t is
          // undefined. For the half-pixel move, neighbours 3 and 4 average 3.5 and round to 4; at
          // x = 0 the left neighbour is transparent.
          int expected = move.dx == 0.5 ? static_cast<int>(std::lround((at(x - 1, y) + at(x, y)) / 2.0))
                         : move.dy > 1e9 ? 0
                                         : at(x - static_cast<int64_t>(move.dx), y - static_cast<int64_t>(move.dy));
          ASSERT_EQ(moved.at(x, y, c), expected) << move.dx << "," << move.dy << " at " << x << "," << y;
        }
      }
    }
  }
  // Doubling the size: destination pixel centres fall between source pixels.
  Pixels flat{4, 4, std::vector<uint8_t>(64, 200)};
  Ref<VXBitmap> source = bitmapOf(flat);
  Ref<VXBitmap> destination = blankLike(flat);
  source->applyAffineWarp(CGAffineTransformMakeScale(2, 2), *destination);
  Pixels scaled = read(*destination);
  EXPECT_EQ(scaled.at(3, 3, 0), 200);
  // The corner's centre maps a quarter pixel outside the source, where it is transparent.
  EXPECT_EQ(scaled.at(0, 0, 0), 113);
  // A transform that collapses the plane leaves nothing.
  source->applyAffineWarp(CGAffineTransformMakeScale(0, 1), *destination);
  // Scale (0, 1) has no inverse to sample through. The destination still held the scaled image
  // from before, so zeros here show that it was cleared, not skipped.
  EXPECT_EQ(read(*destination), (Pixels{4, 4, std::vector<uint8_t>(64, 0)}));
}

TEST(VXBitmapImageOperationsTest, OperandsThatCannotWorkAreRefused) {
  KitLog log;
  Pixels in = randomPixels(6, 6, 2);
  Ref<VXBitmap> bitmap = bitmapOf(in);
  // An explicit destination equal to the receiver is refused, although the one-argument warp works
  // in place. The blend repeats one bitmap in three roles but reports once, giving 4 messages for
  // 4 calls.
  bitmap->applyBoxConvolutionWithKernelSize(3, *bitmap);
  bitmap->applyGaussianConvolutionWithRadius(2, *bitmap);
  bitmap->applyAffineWarp(CGAffineTransformMakeTranslation(1, 0), *bitmap);
  bitmap->applyAlphaBlendWithTopBitmap(*bitmap, *bitmap);
  EXPECT_EQ(read(*bitmap), in);
  EXPECT_EQ(log.count("--- VeltrixKit: The same bitmap cannot take two roles in one operation."), 4u);

  Ref<VXBitmap> smaller = bitmapOf(randomPixels(3, 3, 4));
  bitmap->applyBoxConvolutionWithKernelSize(3, *smaller);
  EXPECT_EQ(log.count("--- VeltrixKit: Bitmaps of different sizes cannot take part in one operation."), 1u);

  Ref<VXBitmap> bgr = VXBitmap::bitmapWithSize({6, 6}, VTBitmapFormatBGR, VXBitmapOptionsZeroFilled);
  bgr->applyShadowTintColor(CGColor{1, 0, 0, 1});
  bitmap->applyBoxConvolutionWithKernelSize(3, *bgr);
  bgr->applyAlphaBlendWithTopBitmap(*bitmap, *bitmap);
  EXPECT_EQ(log.count("--- VeltrixKit: Unsupported bitmap format."), 3u);
  EXPECT_EQ(read(*bitmap), in);
}

TEST(VXBitmapImageOperationsTest, ShadowLiesUnderTheContents) {
  // A 40 x 40 transparent bitmap with an opaque white 10 x 10 square in the middle.
  Pixels in{40, 40, std::vector<uint8_t>(40 * 40 * 4, 0)};
  for (int y = 15; y < 25; ++y) {
    for (int x = 15; x < 25; ++x) std::memset(&in.bytes[(y * 40 + x) * 4], 0xFF, 4);
  }
  Ref<VXBitmap> unchanged = bitmapOf(in);
  unchanged->applyContentsShadow(*NSShadow::shadow(), 2);
  EXPECT_EQ(read(*unchanged), in);

  Ref<VXBitmap> bitmap = bitmapOf(in);
  Ref<NSShadow> shadow = NSShadow::shadow();
  shadow->shadowColor = UIColor::blackColor();
  // At scale 2 the blur radius becomes 1, which gives kernel 2, widened to 3.
  shadow->shadowBlurRadius = 0.5;
  shadow->shadowOffset = {3, 4};
  bitmap->applyContentsShadow(*shadow, 2);
  Pixels out = read(*bitmap);
  // The contents stay on top, untouched.
  EXPECT_EQ(out.at(20, 20, 0), 0xFF);
  EXPECT_EQ(out.at(20, 20, 3), 0xFF);
  // The square's shadow lies (6, 8) pixels off, blurred by three 3 x 3 boxes: solid black inside.
  EXPECT_EQ(out.at(26, 28, 0), 0);
  // The shadow square covers x 21...30 and y 23...32, and three 3 x 3 passes reach 3 pixels. (26,
  // 28) lies at least 4 pixels inside the edges, hence solid; (31, 28) is one pixel outside and
  // gets partial alpha.
  EXPECT_EQ(out.at(26, 28, 3), 0xFF);
  EXPECT_GT(out.at(31, 28, 3), 0);
  EXPECT_LT(out.at(31, 28, 3), 0xFF);
  // Above and left nothing.
  EXPECT_EQ(out.at(12, 12, 3), 0);
  EXPECT_EQ(out.at(2, 2, 3), 0);
}
