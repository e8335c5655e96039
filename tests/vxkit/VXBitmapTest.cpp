/*
 * Exercises how bitmaps are created, laid out in memory, locked, filled, copied, saved and shown
 * as images or drawing contexts. The factory functions return null and log a message when a
 * request cannot be met, and the tests check for both. Pixel bytes are read or written between
 * lock and unlock, with rows found through bytesPerRow because padding depends on the options.
 * Images and contexts obtained from a bitmap must stay usable after the bitmap itself is released.
 * One test runs two threads to show that opposite copies do not deadlock.
 */
#include "vxkit/VXBitmap.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <thread>

#include "platform/graphics/CGContext.h"
#include "platform/graphics/CGImage.h"
#include "platform/uikit/UIImage.h"
#include "tests/support/GLTestSupport.h"
#include "tests/vxkit/KitTestSupport.h"

namespace {

uint64_t roundUp(uint64_t value, uint64_t multiple) { return (value + multiple - 1) / multiple * multiple; }

// The bytes of pixel (x, y), read under the lock.
std::vector<uint8_t> pixelBytes(VXBitmap& bitmap, uint64_t x, uint64_t y, size_t count) {
  EXPECT_TRUE(bitmap.lock());
  // count is also the distance between pixels, so it has to be the format's bytes per pixel: 4 for
  // BGRA, 3 for BGR, 1 for grey.
  const uint8_t* p = bitmap.bytePtr() + y * bitmap.bytesPerRow() + x * count;
  std::vector<uint8_t> bytes(p, p + count);
  bitmap.unlock();
  return bytes;
}

void fillPattern(VXBitmap& bitmap, uint8_t seed) {
  ASSERT_TRUE(bitmap.lock());
  uint8_t* bytes = bitmap.mutableBytePtr();
  // Padding bytes are filled as well. The value wraps to a byte, and since 7 is odd the pattern
  // repeats after 256 bytes, so neighbouring pixels differ.
  for (uint64_t i = 0; i < bitmap.height() * bitmap.bytesPerRow(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + seed);
  bitmap.unlock();
}

}  // namespace

TEST(VXBitmapTest, SizesRoundUpAndNonPositiveSizesAreRefused) {
  KitLog log;
  // Fractions round up, so a width of 0.4 still gives one pixel column instead of an empty bitmap.
  Ref<VXBitmap> bitmap = VXBitmap::bitmapWithSize({0.4, 10}, VTBitmapFormatBGRAPremultiplied, 0);
  ASSERT_TRUE(bitmap);
  EXPECT_EQ(bitmap->width(), 1u);
  EXPECT_EQ(bitmap->height(), 10u);
  // A NaN compares false with any bound, and 1e300 does not fit an integer width, so the size
  // check has to cover more than values of zero or less.
  for (CGSize size : {CGSize{0, 10}, CGSize{10, -1}, CGSize{std::nan(""), 4}, CGSize{1e300, 1}}) {
    EXPECT_FALSE(VXBitmap::bitmapWithSize(size, VTBitmapFormatBGRAPremultiplied, 0));
  }
  EXPECT_EQ(log.count("--- VeltrixKit: Invalid bitmap size."), 4u);
}

TEST(VXBitmapTest, RowsAreAlignedAsTheOptionsAsk) {
  uint64_t line = VXBitmap::cacheLineSize();
  uint64_t page = static_cast<uint64_t>(::sysconf(_SC_PAGESIZE));
  EXPECT_EQ(line & (line - 1), 0u);
  // Ten BGRA pixels take 40 bytes, which the alignments stretch to 48, 64 or a whole page. With
  // optimised alignment the backing type decides: automatic and heap rows go to a cache line, the
  // other three to a page. Bits 8 to 15 of the options have no effect on the row.
  struct Case {
    const char* what;
    VXBitmapFormat format;
    VXBitmapOptions options;
    uint64_t bytesPerRow;
  } cases[] = {
      {"no alignment", VTBitmapFormatBGRAPremultiplied, 0, 40},
      {"16 bytes", VTBitmapFormatBGRAPremultiplied, VXBitmapOptionsBackingAlignment(1), 48},
      {"cache line", VTBitmapFormatBGRAPremultiplied, VXBitmapOptionsBackingAlignment(2), roundUp(40, line)},
      {"page", VTBitmapFormatBGRAPremultiplied, VXBitmapOptionsBackingAlignment(3), page},
      {"power of two", VTBitmapFormatBGRAPremultiplied, VXBitmapOptionsBackingAlignment(4), 64},
      {"optimised automatic", VTBitmapFormatBGRAPremultiplied, VXBitmapOptionsUseOptimizedBackingAlignment,
       roundUp(40, line)},
      {"optimised heap", VTBitmapFormatBGRAPremultiplied,
       VXBitmapOptionsUseOptimizedBackingAlignment | VXBitmapOptionsBackingType(1), roundUp(40, line)},
      {"optimised pages", VTBitmapFormatBGRAPremultiplied,
       VXBitmapOptionsUseOptimizedBackingAlignment | VXBitmapOptionsBackingType(2), page},
      {"optimised purgeable", VTBitmapFormatBGRAPremultiplied,
       VXBitmapOptionsUseOptimizedBackingAlignment | VXBitmapOptionsBackingType(3), page},
      {"optimised file", VTBitmapFormatBGRAPremultiplied,
       VXBitmapOptionsUseOptimizedBackingAlignment | VXBitmapOptionsBackingType(4), page},
      {"grey, 16 bytes", VTBitmapFormatGrey, VXBitmapOptionsBackingAlignment(1), 16},
      {"BGR", VTBitmapFormatBGR, 0, 30},
      {"ignored bits", VTBitmapFormatBGRAPremultiplied, uint64_t{0xFF} << 8, 40},
  };
  for (const Case& c : cases) {
    Ref<VXBitmap> bitmap = VXBitmap::bitmapWithSize({10, 3}, c.format, c.options);
    ASSERT_TRUE(bitmap) << c.what;
    EXPECT_EQ(bitmap->bytesPerRow(), c.bytesPerRow) << c.what;
    // The backing type sits in the top four bits, so the shift by 60 gives it back as a plain
    // number.
    EXPECT_EQ(bitmap->backingType(), static_cast<VXBitmapBackingType>(c.options >> 60)) << c.what;
  }
}

TEST(VXBitmapTest, ClashingOptionsAndBackingsAreRefused) {
  KitLog log;
  EXPECT_FALSE(VXBitmap::bitmapWithSize(
      {10, 10}, VTBitmapFormatBGRA, VXBitmapOptionsUseOptimizedBackingAlignment | VXBitmapOptionsBackingAlignment(1)));
  EXPECT_EQ(log.count("--- VeltrixKit: `VXBitmapOptionsUseOptimizedBackingAlignment` and "
                      "`VXBitmapOptionsBackingAlignment` are mutually exclusive."),
            1u);
  // Type 5 is the OpenGL backing, which needs a context and is therefore left to
  // openGLBackedBitmapWithSize.
  EXPECT_FALSE(VXBitmap::bitmapWithSize({10, 10}, VTBitmapFormatBGRA, VXBitmapOptionsBackingType(5)));
  EXPECT_EQ(log.count("--- VeltrixKit: Failed to create bitmap with unsupported backing type."), 1u);
  // A non-null address that is no context: the first call must stop at the backing type, while the
  // second passes that check and fails on the context.
  int context = 0;
  EXPECT_FALSE(VXBitmap::openGLBackedBitmapWithSize({10, 10}, VTBitmapFormatBGRA, &context, VXBitmapOptionsBackingType(1)));
  EXPECT_EQ(log.count("--- VeltrixKit: Failed to create OpenGL-backed bitmap with unintended backing type."), 1u);
  EXPECT_FALSE(VXBitmap::openGLBackedBitmapWithSize({10, 10}, VTBitmapFormatBGRA, &context, 0));
  EXPECT_EQ(log.count("--- VeltrixKit: Failed to create bitmap."), 1u) << "not a context";
}

TEST(VXBitmapTest, TextureBitmapsAreMadeOverALiveContext) {
  QOR_REQUIRE_GL();
  Ref<EAGLContext> context = EAGLContext::initWithAPI(kEAGLRenderingAPIOpenGLES1);
  ASSERT_TRUE(context);
  for (VXBitmapOptions backing : {VXBitmapOptions(0), VXBitmapOptionsBackingType(5)}) {
    Ref<VXBitmap> bitmap = VXBitmap::openGLBackedBitmapWithSize({100.5, 50}, VTBitmapFormatBGRAPremultiplied,
                                                                context.get(), backing);
    ASSERT_TRUE(bitmap);
    EXPECT_EQ(bitmap->backingType(), VTBitmapOpenGLBacking);
    EXPECT_EQ(bitmap->width(), 101u);
    EXPECT_GE(bitmap->bytesPerRow(), 404u);
    bitmap->wipeoutWithCGColor(CGColor{1, 0, 0, 1});
    ASSERT_TRUE(bitmap->lock());
    EXPECT_EQ(bitmap->bytePtr()[2], 0xFF);
    ASSERT_TRUE(bitmap->cgContext()) << "asked for while locked";
    bitmap->unlock();
    // Flush and bind follow the unlock. Binding turns blending on, and unbinding has to turn it
    // off again, or later GL drawing would inherit it.
    bitmap->flushOpenGLBacked();
    bitmap->bindOpenGLBacked();
    EXPECT_TRUE(glIsEnabled(GL_BLEND));
    bitmap->unbindOpenGLBacked();
    EXPECT_FALSE(glIsEnabled(GL_BLEND));
  }
  EAGLContext::setCurrentContext(nullptr);
}

TEST(VXBitmapTest, WipeoutFillsEveryPixelInTheFormatsOwnBytes) {
  struct Case {
    const char* what;
    VXBitmapFormat format;
    std::optional<CGColor> color;
    // Channel values truncate: 0.5 * 255 = 127.5 becomes 0x7F and 0.25 * 255 = 63.75 becomes 0x3F.
    // Premultiplied formats scale the colour by alpha, straight ones keep it at 0xFF.
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"white at half alpha, premultiplied", VTBitmapFormatBGRAPremultiplied, CGColor::gray(1, 0.5), {0x7F, 0x7F, 0x7F, 0x7F}},
      {"white at half alpha, straight", VTBitmapFormatBGRA, CGColor::gray(1, 0.5), {0xFF, 0xFF, 0xFF, 0x7F}},
      {"opaque red", VTBitmapFormatBGRAPremultiplied, CGColor{1, 0, 0, 1}, {0, 0, 0xFF, 0xFF}},
      {"no colour clears", VTBitmapFormatBGRAPremultiplied, std::nullopt, {0, 0, 0, 0}},
      {"red in BGR", VTBitmapFormatBGR, CGColor{1, 0, 0, 1}, {0, 0, 0xFF}},
      {"grey", VTBitmapFormatGrey, CGColor::gray(0.5), {0x7F}},
      {"alpha", VTBitmapFormatAlpha, CGColor{1, 1, 1, 0.25}, {0x3F}},
      {"grey and alpha", VTBitmapFormatGreyAlpha, CGColor::gray(1, 0.5), {0xFF, 0x7F}},
      {"grey and alpha, premultiplied", VTBitmapFormatGreyAlphaPremultiplied, CGColor::gray(1, 0.5), {0x7F, 0x7F}},
  };
  for (const Case& c : cases) {
    Ref<VXBitmap> bitmap = VXBitmap::bitmapWithSize({5, 3}, c.format, VXBitmapOptionsBackingAlignment(1));
    // Old content exposes any pixel that wipeout skips, and the 16-byte alignment leaves padding
    // between rows: 5 BGRA pixels take 20 of 32 bytes.
    fillPattern(*bitmap, 3);
    bitmap->wipeoutWithCGColor(c.color);
    for (uint64_t y = 0; y < 3; ++y) {
      for (uint64_t x = 0; x < 5; ++x) EXPECT_EQ(pixelBytes(*bitmap, x, y, c.bytes.size()), c.bytes) << c.what;
    }
  }
}

TEST(VXBitmapTest, CopiesKeepTheBytesAndDropTheFlip) {
  Ref<VXBitmap> bitmap = VXBitmap::bitmapWithSize({7, 5}, VTBitmapFormatBGRA, VXBitmapOptionsFlipped);
  ASSERT_TRUE(bitmap->isFlipped());
  fillPattern(*bitmap, 1);
  KitLog log;
  // Copying a bitmap onto itself succeeds quietly, unlike the image operations, and must not wait
  // for a lock it already holds.
  EXPECT_TRUE(bitmap->copyDataToBitmap(*bitmap));
  Ref<VXBitmap> copied = bitmap->copy();
  ASSERT_TRUE(copied);
  EXPECT_FALSE(copied->isFlipped());
  EXPECT_EQ(copied->format(), VTBitmapFormatBGRA);
  // Equal row numbers are compared, so the copy keeps the stored row order and drops just the
  // flag; the last column would expose a wrong stride.
  for (uint64_t y = 0; y < 5; ++y) EXPECT_EQ(pixelBytes(*copied, 6, y, 4), pixelBytes(*bitmap, 6, y, 4));
  EXPECT_EQ(log.count("--- VeltrixKit: "), 0u);
}

TEST(VXBitmapTest, CopiesBetweenDifferentSizesStayInsideBoth) {
  Ref<VXBitmap> large = VXBitmap::bitmapWithSize({64, 64}, VTBitmapFormatBGRAPremultiplied, 0);
  Ref<VXBitmap> small = VXBitmap::bitmapWithSize({3, 2}, VTBitmapFormatBGRAPremultiplied, 0);
  fillPattern(*large, 5);
  small->wipeout();
  EXPECT_TRUE(large->copyDataToBitmap(*small));
  EXPECT_EQ(pixelBytes(*small, 2, 1, 4), pixelBytes(*large, 2, 1, 4));
  large->wipeout();
  fillPattern(*small, 9);
  EXPECT_TRUE(small->copyDataToBitmap(*large));
  EXPECT_EQ(pixelBytes(*large, 2, 1, 4), pixelBytes(*small, 2, 1, 4));
  // The pixels just right of and just below the 3 x 2 overlap stay clear, so a copy from a smaller
  // bitmap must not spill past its size.
  EXPECT_EQ(pixelBytes(*large, 3, 1, 4), std::vector<uint8_t>(4, 0));
  EXPECT_EQ(pixelBytes(*large, 0, 2, 4), std::vector<uint8_t>(4, 0));
}

// Two threads copying one pair of bitmaps in opposite directions: were each to
// lock its own source first, they could each hold one lock and wait for the other.
TEST(VXBitmapTest, CopiesInOppositeDirectionsOnTwoThreadsFinish) {
  Ref<VXBitmap> first = VXBitmap::bitmapWithSize({16, 16}, VTBitmapFormatBGRAPremultiplied, 0);
  Ref<VXBitmap> second = VXBitmap::bitmapWithSize({16, 16}, VTBitmapFormatBGRAPremultiplied, 0);
  // Both start with the same pattern, so the copies may interleave in any order and the bitmaps
  // still end equal.
  fillPattern(*first, 3);
  fillPattern(*second, 3);
  auto copyMany = [](VXBitmap& from, VXBitmap& to) {
    for (int i = 0; i < 2000; ++i) ASSERT_TRUE(from.copyDataToBitmap(to));
  };
  std::thread forward(copyMany, std::ref(*first), std::ref(*second));
  std::thread backward(copyMany, std::ref(*second), std::ref(*first));
  // A deadlock would show as a join that does not return; the lock checks below then confirm that
  // the 4000 copies released what they took.
  forward.join();
  backward.join();
  EXPECT_EQ(pixelBytes(*first, 15, 15, 4), pixelBytes(*second, 15, 15, 4));
  EXPECT_FALSE(first->isLocked());
  EXPECT_FALSE(second->isLocked());
}

TEST(VXBitmapTest, DescriptionShowsAddressAndSize) {
  Ref<VXBitmap> bitmap = VXBitmap::bitmapWithSize({2, 3}, VTBitmapFormatBGRAPremultiplied, 0);
  char expected[128];
  // Automatic backing has an address without a lock, so the expected text can be built from
  // bytePtr here.
  std::snprintf(expected, sizeof expected, "VXBitmap<bytePtr=%p,size={2, 3}>", bitmap->bytePtr());
  EXPECT_EQ(bitmap->description(), expected);
  // Purgeable pages are not addressed while unlocked.
  Ref<VXBitmap> purgeable = VXBitmap::bitmapWithSize({2, 3}, VTBitmapFormatBGRAPremultiplied, VXBitmapOptionsBackingType(3));
  ASSERT_TRUE(purgeable);
  EXPECT_NE(purgeable->description().find("size={2, 3}"), std::string::npos);
}

TEST(VXBitmapTest, PNGRoundTripKeepsThePixels) {
  TempDir dir;
  Ref<VXBitmap> bitmap = VXBitmap::bitmapWithSize({9, 4}, VTBitmapFormatBGRA, 0);
  // The pattern has colours above their alpha, which straight BGRA allows: pixel (8, 0) is 235,
  // 242, 249 with alpha 0. PNG stores straight alpha too, so the bytes can return exactly;
  // premultiplying on the way would lose them.
  fillPattern(*bitmap, 11);
  bitmap->writeToPNGFile(dir.file("out.png"));
  Ref<VXBitmap> read = VXBitmap::bitmapWithContentsOfPNGFile(dir.file("out.png"));
  ASSERT_TRUE(read);
  EXPECT_EQ(read->width(), 9u);
  EXPECT_EQ(read->backingType(), VTBitmapAutomaticBacking);
  for (uint64_t y = 0; y < 4; ++y) EXPECT_EQ(pixelBytes(*read, 8, y, 4), pixelBytes(*bitmap, 8, y, 4));
  KitLog log;
  EXPECT_FALSE(VXBitmap::bitmapWithContentsOfPNGFile(dir.file("missing.png")));
  EXPECT_EQ(log.count("--- VeltrixKit: Failed to create bitmap."), 1u);
}

TEST(VXBitmapTest, ImagesShowThePixelsOfEveryFormat) {
  struct Case {
    VXBitmapFormat format;
    CGColor color;
    // BGR and grey have no alpha and show as opaque; alpha-only pixels show as black; straight
    // white at half alpha is premultiplied to 0x7F7F7F7F.
    uint32_t pixel;  // 0xAARRGGBB premultiplied
  } cases[] = {
      {VTBitmapFormatBGRAPremultiplied, {1, 0, 0, 1}, 0xFFFF0000},
      {VTBitmapFormatBGRA, CGColor::gray(1, 0.5), 0x7F7F7F7F},
      {VTBitmapFormatBGR, {1, 0, 0, 1}, 0xFFFF0000},
      {VTBitmapFormatGrey, CGColor::gray(0.5), 0xFF7F7F7F},
      {VTBitmapFormatGreyAlpha, CGColor::gray(1, 0.5), 0x7F7F7F7F},
      {VTBitmapFormatAlpha, {0, 0, 0, 1}, 0xFF000000},
  };
  for (const Case& c : cases) {
    Ref<VXBitmap> bitmap = VXBitmap::bitmapWithSize({4, 2}, c.format, 0);
    bitmap->wipeoutWithCGColor(c.color);
    Ref<CGImage> image = bitmap->cgImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelAt(3, 1), c.pixel) << c.format;
  }
}

TEST(VXBitmapTest, KeptImageFollowsChangesAndOutlivesTheBitmap) {
  Ref<VXBitmap> bitmap = VXBitmap::bitmapWithSize({4, 4}, VTBitmapFormatBGRAPremultiplied, VXBitmapOptionsFlipped);
  bitmap->wipeout();
  Ref<CGImage> first = bitmap->cgImage();
  EXPECT_EQ(bitmap->cgImage(), first);
  bitmap->wipeoutWithCGColor(CGColor{0, 0, 1, 1});
  Ref<CGImage> second = bitmap->cgImage();
  EXPECT_EQ(second->pixelAt(0, 0), 0xFF0000FFu);
  // The earlier image keeps the pixels it was made from, so wipeout may not change storage that
  // this image still shows.
  EXPECT_EQ(first->pixelAt(0, 0), 0u);
  Ref<UIImage> image = bitmap->uiImage();
  EXPECT_EQ(image->imageOrientation(), UIImageOrientationDownMirrored);
  bitmap.reset();
  EXPECT_EQ(second->pixelAt(3, 3), 0xFF0000FFu);
}

TEST(VXBitmapTest, ContextDrawsIntoThePixels) {
  // Zero filling matters here, as the right half is checked without having been drawn.
  Ref<VXBitmap> bitmap = VXBitmap::bitmapWithSize({10, 10}, VTBitmapFormatBGRAPremultiplied, VXBitmapOptionsZeroFilled);
  Ref<CGContext> context = bitmap->cgContext();
  ASSERT_TRUE(context);
  EXPECT_EQ(bitmap->cgContext(), context);
  context->setFillColor({1, 0, 0, 1});
  context->fillRect(CGRectMake(0, 0, 5, 10));
  EXPECT_EQ(pixelBytes(*bitmap, 2, 7, 4), (std::vector<uint8_t>{0, 0, 0xFF, 0xFF}));
  EXPECT_EQ(pixelBytes(*bitmap, 7, 7, 4), (std::vector<uint8_t>{0, 0, 0, 0}));
  EXPECT_EQ(bitmap->cgImage()->pixelAt(2, 7), 0xFFFF0000u);
  // The context keeps the pixels alive after the bitmap.
  bitmap.reset();
  // Drawing after the release would write into freed memory if the context did not hold on to the
  // pixels.
  context->fillRect(CGRectMake(0, 0, 10, 10));

  KitLog log;
  // A grey bitmap can be created but offers no drawing context, so callers must check the result
  // for null.
  EXPECT_FALSE(VXBitmap::bitmapWithSize({10, 10}, VTBitmapFormatGrey, 0)->cgContext());
  EXPECT_EQ(log.count("--- VeltrixKit: Failed to create CGContext, CGBitmapContextCreateWithData returned NULL."), 1u);
}

TEST(VXBitmapTest, ExtremeSizesWork) {
  Ref<VXBitmap> tiny = VXBitmap::bitmapWithSize({1, 1}, VTBitmapFormatBGRAPremultiplied, 0);
  tiny->wipeoutWithCGColor(CGColor{0, 1, 0, 1});
  EXPECT_EQ(tiny->cgImage()->pixelAt(0, 0), 0xFF00FF00u);
  EXPECT_TRUE(tiny->copy());
  Ref<VXBitmap> wide = VXBitmap::bitmapWithSize({8192, 3}, VTBitmapFormatBGRA, VXBitmapOptionsUseOptimizedBackingAlignment);
  ASSERT_TRUE(wide);
  wide->wipeoutWithCGColor(CGColor{0, 0, 1, 1});
  Ref<VXBitmap> copied = wide->copy();
  // The pixels of one row take 32768 bytes; the last pixel of the last row tests the furthest
  // offset.
  EXPECT_EQ(pixelBytes(*copied, 8191, 2, 4), (std::vector<uint8_t>{0xFF, 0, 0, 0xFF}));
}
