/*
 * Exercises the C-style bitmap API: creation across formats and backings, the lock around the
 * pixel memory, the loss of purgeable pages, PNG files and the rasterizer a bitmap keeps. A test
 * creates its bitmap, locks it before writing pixels, unlocks it and hands it back with VTRelease.
 * Creations that are refused return NULL and log a message, which LogCapture counts; misuse that
 * stops the process is checked in death tests.
 */
#include "engine/bitmap/VTBitmap.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "engine/bitmap/PNG.h"
#include "tests/engine/model/LogCapture.h"
#include "tests/support/HeldPages.h"
#include "tests/support/TempDir.h"

namespace {

TEST(VTBitmapTest, CreateTable) {
  struct Case {
    const char* what;
    uint64_t width, height, bytesPerRow;
    VTBitmapFormat format;
    VTBitmapBackingType backing;
    uint64_t expectedBytesPerRow;  // 0: NULL expected
    const char* message;
  };
  // A bytesPerRow of 0 asks for the tightest row: 10 BGRA pixels of 4 bytes give 40, so 39 is
  // refused and 64 is kept as padding. Three-byte pixels are not rounded up either, 5 x 3 = 15.
  // The last two rows overflow at different points: 2^62 x 4 wraps a 64-bit row size to 0, while
  // 2^40 x 2^40 grey pixels have a valid row and overflow in the total.
  const Case cases[] = {
      {"minimum rows", 10, 10, 0, VTBitmapFormatBGRAPremultiplied, VTBitmapAutomaticBacking, 40, nullptr},
      {"short rows", 10, 10, 39, VTBitmapFormatBGRAPremultiplied, VTBitmapAutomaticBacking, 0,
       "VTBitmap: Invalid bytes_per_row."},
      {"padded rows", 10, 10, 64, VTBitmapFormatBGRAPremultiplied, VTBitmapAutomaticBacking, 64, nullptr},
      {"zero width", 0, 10, 0, VTBitmapFormatGrey, VTBitmapHeapBacking, 0,
       "VTBitmap: Bitmap cannot have zero width or height."},
      {"zero height", 10, 0, 0, VTBitmapFormatGrey, VTBitmapHeapBacking, 0,
       "VTBitmap: Bitmap cannot have zero width or height."},
      {"three-byte rows", 5, 3, 0, VTBitmapFormatBGR, VTBitmapPageBacking, 15, nullptr},
      {"heap", 7, 7, 0, VTBitmapFormatGreyAlpha, VTBitmapHeapBacking, 14, nullptr},
      {"temporary file", 300, 300, 0, VTBitmapFormatBGRA, VTBitmapTemporaryFileBacking, 1200, nullptr},
      {"purgeable", 64, 64, 0, VTBitmapFormatAlpha, VTBitmapPurgeableBacking, 64, nullptr},
      {"rows that overflow memory", uint64_t{1} << 40, uint64_t{1} << 40, 0, VTBitmapFormatGrey,
       VTBitmapHeapBacking, 0, "VTBitmap: Failed to create bitmap."},
      {"a width whose row overflows", uint64_t{1} << 62, 1, 0, VTBitmapFormatBGRA, VTBitmapHeapBacking, 0,
       "VTBitmap: Invalid bytes_per_row."},
  };
  for (const Case& c : cases) {
    // Made anew for each row, because several rows expect the same message and are to count
    // exactly one of it.
    LogCapture log;
    VTBitmap* bitmap = VTBitmapCreate(c.width, c.height, c.bytesPerRow, c.format, c.backing, true, true);
    if (c.expectedBytesPerRow == 0) {
      EXPECT_EQ(bitmap, nullptr) << c.what;
      EXPECT_EQ(log.count(c.message), 1u) << c.what;
      continue;
    }
    ASSERT_NE(bitmap, nullptr) << c.what;
    EXPECT_EQ(VTBitmapGetBytesPerRow(bitmap), c.expectedBytesPerRow) << c.what;
    EXPECT_EQ(VTBitmapGetWidth(bitmap), c.width);
    EXPECT_EQ(VTBitmapGetFormat(bitmap), c.format);
    EXPECT_EQ(VTBitmapGetBackingType(bitmap), c.backing);
    EXPECT_TRUE(VTBitmapIsFlipped(bitmap));
    // A purgeable bitmap is handed out already locked, the other backings unlocked. The lock on
    // the next line has to succeed in both states.
    EXPECT_EQ(VTBitmapIsLocked(bitmap), c.backing == VTBitmapPurgeableBacking) << c.what;
    ASSERT_TRUE(VTBitmapLock(bitmap));
    auto* bytes = static_cast<uint8_t*>(VTBitmapGetMutableBytePtr(bitmap));
    // The last byte of the buffer, index 3 x 15 - 1 = 44 for the three-byte rows. Reading 0 there
    // shows that the memory reaches its full size and starts cleared.
    EXPECT_EQ(bytes[c.height * c.expectedBytesPerRow - 1], 0) << c.what;
    bytes[0] = 42;
    EXPECT_EQ(static_cast<const uint8_t*>(VTBitmapGetBytePtr(bitmap))[0], 42);
    VTBitmapUnlock(bitmap);
    VTRelease(bitmap);
  }
}

TEST(VTBitmapDeathTest, FatalCreationsAndMisuse) {
  // This style re-executes the test binary for a death statement instead of going on from a bare
  // fork, which matters in a program whose other tests start threads.
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(VTBitmapCreate(1, 1, 0, VTBitmapFormat(7), VTBitmapHeapBacking, false, false),
               "VTBitmap: Unrecognized bitmap format.");
  EXPECT_DEATH(VTBitmapCreate(1, 1, 0, VTBitmapFormatGrey, VTBitmapOpenGLBacking, false, false),
               "VTBitmap: Please use VTBitmapCreateOpenGLBacked for VTBitmapOpenGLBacking.");
  EXPECT_DEATH(VTBitmapCreate(1, 1, 0, VTBitmapFormatGrey, VTBitmapBackingType(6), false, false),
               "VTBitmap: Unrecognized backing type.");
  VTBitmap* heap = VTBitmapCreate(2, 2, 0, VTBitmapFormatGrey, VTBitmapHeapBacking, false, false);
  EXPECT_DEATH(VTBitmapFlushOpenGLBacked(heap), "VTBitmap: Bitmap is not backed by OpenGL.");
  // An empty pattern matches whatever is printed, so here the death alone is checked.
  EXPECT_DEATH(VTBitmapGetWidth(nullptr), "");
  VTBitmap* purgeable = VTBitmapCreate(64, 64, 0, VTBitmapFormatGrey, VTBitmapPurgeableBacking, false, false);
  // The bitmap starts out locked, so one lock and unlock pair is needed to reach the unlocked
  // state that makes the access below fatal.
  ASSERT_TRUE(VTBitmapLock(purgeable));
  VTBitmapUnlock(purgeable);
  EXPECT_DEATH(VTBitmapGetBytePtr(purgeable), "Attempting to access raw data from unlocked bitmap is a nasty idea.");
  VTRelease(purgeable);
  VTRelease(heap);
}

TEST(VTBitmapTest, PurgedBitmapsFailToLockForGood) {
  VTBitmap* bitmap = VTBitmapCreate(64, 64, 0, VTBitmapFormatBGRA, VTBitmapPurgeableBacking, false, false);
  ASSERT_NE(bitmap, nullptr);
  // Created locked without the mutex: the first pair works as for any bitmap.
  ASSERT_TRUE(VTBitmapLock(bitmap));
  auto* pages = static_cast<char*>(VTBitmapGetMutableBytePtr(bitmap));
  // 64 x 64 pixels of 4 bytes are 16384 bytes, several pages where a page is 4096, so that one
  // page can be dropped later while the others stay.
  std::memset(pages, 'p', 64 * 64 * 4);
  VTBitmapUnlock(bitmap);
  EXPECT_FALSE(VTBitmapIsLocked(bitmap));
  {
    QOR_HOLD_PAGES(held, pages, 64 * 64 * 4);
    ASSERT_TRUE(VTBitmapLock(bitmap));
  }
  // Reads through the address taken before the unlock: a lock that succeeds means the pixels are
  // still at the same place and unchanged.
  EXPECT_EQ(std::string(pages, 64 * 64 * 4), std::string(64 * 64 * 4, 'p'));
  VTBitmapUnlock(bitmap);
  // What memory pressure does to an unlocked purgeable bitmap, forced here.
  ASSERT_EQ(::madvise(pages + ::getpagesize(), size_t(::getpagesize()), MADV_DONTNEED), 0);
  // One dropped page is enough to refuse the whole bitmap, since its pixels are no longer
  // complete.
  EXPECT_FALSE(VTBitmapLock(bitmap));
  // A failed lock leaves the bitmap unlocked, so no VTBitmapUnlock may follow it.
  EXPECT_FALSE(VTBitmapIsLocked(bitmap));
  // The mutex was let go: another thread's attempt does not wait.
  std::thread([&] { EXPECT_FALSE(VTBitmapLock(bitmap)); }).join();
  VTRelease(bitmap);
}

TEST(VTBitmapTest, ASecondLockWaitsForTheFirstUnlock) {
  VTBitmap* bitmap = VTBitmapCreate(4, 4, 0, VTBitmapFormatGrey, VTBitmapAutomaticBacking, false, true);
  ASSERT_TRUE(VTBitmapLock(bitmap));
  std::atomic<bool> second{false};
  std::thread other([&] {
    ASSERT_TRUE(VTBitmapLock(bitmap));
    second = true;
    VTBitmapUnlock(bitmap);
  });
  // The other thread cannot get past its lock while this one holds it.
  for (int i = 0; i < 1000; ++i) std::this_thread::yield();
  // No timing can make this check fail while the lock holds; the yields merely give the other
  // thread the chance to get through wrongly.
  EXPECT_FALSE(second.load());
  VTBitmapUnlock(bitmap);
  // Joined before the flag is read and before the release, because the other thread still uses the
  // bitmap until it ends.
  other.join();
  EXPECT_TRUE(second.load());
  VTRelease(bitmap);
}

TEST(VTBitmapTest, PNGFilesInAndOut) {
  TempDir dir;
  const std::string path = dir.path() + "/page.png";
  VTBitmap* bitmap = VTBitmapCreate(3, 2, 0, VTBitmapFormatBGRA, VTBitmapTemporaryFileBacking, true, true);
  ASSERT_TRUE(VTBitmapLock(bitmap));
  // 3 x 2 pixels of 4 bytes make 24. With all bytes alike, the comparison after reading does not
  // depend on the order of rows or channels.
  std::memset(VTBitmapGetMutableBytePtr(bitmap), 0x7F, 24);
  VTBitmapWriteToPNGFile(bitmap, path.c_str());
  VTBitmapUnlock(bitmap);
  VTRelease(bitmap);

  VTBitmap* read = VTBitmapCreateWithContentsOfPNGFile(path.c_str());
  ASSERT_NE(read, nullptr);
  // The file carries pixels, not the bitmap's settings: the temporary-file backing and the flipped
  // flag of the written bitmap do not come back.
  EXPECT_EQ(VTBitmapGetBackingType(read), VTBitmapAutomaticBacking);
  EXPECT_FALSE(VTBitmapIsFlipped(read));
  EXPECT_EQ(VTBitmapGetFormat(read), VTBitmapFormatBGRA);
  EXPECT_EQ(static_cast<const uint8_t*>(VTBitmapGetBytePtr(read))[23], 0x7F);
  VTRelease(read);

  LogCapture log;
  EXPECT_EQ(VTBitmapCreateWithContentsOfPNGFile(""), nullptr);
  EXPECT_EQ(VTBitmapCreateWithContentsOfPNGFile((dir.path() + "/none.png").c_str()), nullptr);
  EXPECT_EQ(log.count("VTBitmap: Invalid filename."), 1u);
  EXPECT_EQ(log.count("VTBitmap: Failed to read PNG file at " + dir.path() + "/none.png"), 1u);
  EXPECT_EQ(VTBitmapCreateOpenGLBacked(4, 4, 0, VTBitmapFormatBGRA, nullptr, false, false), nullptr);
  EXPECT_EQ(log.count("VTBitmap: platform_gl_context is NULL."), 1u);
}

TEST(VTBitmapTest, TheKeptRasterizerDrawsIntoTheBitmap) {
  VTBitmap* bitmap = VTBitmapCreate(4, 4, 0, VTBitmapFormatAlpha, VTBitmapHeapBacking, false, true);
  ASSERT_TRUE(VTBitmapLock(bitmap));
  // There is no rasterizer until create_rasterizer makes one. The bitmap keeps it afterwards, so
  // the test does not release the returned pointer.
  EXPECT_EQ(bitmap->rasterizer(), nullptr);
  veltrix::graphics::RenderTarget* target = bitmap->create_rasterizer();
  EXPECT_EQ(bitmap->rasterizer(), target);
  // The rectangle is x 0, y 3, 4 wide and 1 high. With y counted upwards it covers the uppermost
  // of the four rows.
  target->fill_rect({0, 0}, {0, 3, 4, 1});
  // The top row of the drawing space is memory row 0.
  EXPECT_EQ(static_cast<const uint8_t*>(VTBitmapGetBytePtr(bitmap))[0], 255);
  // At one byte a pixel and 4 pixels a row, index 4 is the first pixel of the second memory row,
  // which the rectangle must not touch.
  EXPECT_EQ(static_cast<const uint8_t*>(VTBitmapGetBytePtr(bitmap))[4], 0);
  VTBitmapUnlock(bitmap);
  VTRelease(bitmap);
}

}  // namespace
