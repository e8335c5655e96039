/*
 * Feeds CGImageSource and its data provider from memory through sequential callbacks, and checks
 * what is read, refused and let go. ChunkedBytes is the info pointer the callbacks get: it holds
 * the read position and counts rewinds, while the release count lives outside it in the test. That
 * counter must be set before the provider is released, because the release callback writes through
 * it.
 */
#include "platform/graphics/CGImageSource.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

namespace {

// Hands out the bytes at most `chunk` at a time, as a stream would.
struct ChunkedBytes {
  std::string bytes;
  size_t chunk = 7;
  size_t offset = 0;
  int rewinds = 0;
  int* releases = nullptr;
};

const CGDataProviderSequentialCallbacks kCallbacks = {
    0,
    [](void* info, void* buffer, size_t count) {
      auto* source = static_cast<ChunkedBytes*>(info);
      // Once the offset reaches the end this is 0, which tells the reader that nothing is left.
      size_t n = std::min({count, source->chunk, source->bytes.size() - source->offset});
      std::memcpy(buffer, source->bytes.data() + source->offset, n);
      source->offset += n;
      return n;
    },
    nullptr,
    [](void* info) {
      auto* source = static_cast<ChunkedBytes*>(info);
      source->offset = 0;
      ++source->rewinds;
    },
    [](void* info) { ++*static_cast<ChunkedBytes*>(info)->releases; },
};

}  // namespace

TEST(CGImageSource, DecodesWhatASequentialProviderDelivers) {
  int releases = 0;
  ChunkedBytes png{CGImage::create(3, 2, std::vector<uint32_t>(6, 0xff102030))->pngData().toString()};
  png.releases = &releases;
  {
    Ref<CGImageSource> source = CGImageSourceCreateWithDataProvider(CGDataProviderCreateSequential(&png, &kCallbacks));
    ASSERT_EQ(CGImageSourceGetCount(source), 1u);
    Ref<CGImage> image = CGImageSourceCreateImageAtIndex(source, 0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 3u);
    EXPECT_EQ(image->pixelAt(2, 1), 0xff102030u);
    EXPECT_FALSE(CGImageSourceCreateImageAtIndex(source, 1));
    EXPECT_EQ(png.rewinds, 1) << "the provider is rewound once it is read";
    // Checked while the source is still alive, so the release must follow from the reading and not
    // from the source's destruction.
    EXPECT_EQ(releases, 1) << "and let go";
  }

  ChunkedBytes garbage{"not an image"};
  garbage.releases = &releases;
  Ref<CGImageSource> source = CGImageSourceCreateWithDataProvider(CGDataProviderCreateSequential(&garbage, &kCallbacks));
  EXPECT_EQ(CGImageSourceGetCount(source), 0u);
  EXPECT_FALSE(CGImageSourceCreateImageAtIndex(source, 0));
  EXPECT_FALSE(CGImageSourceCreateWithDataProvider(nullptr));
  EXPECT_EQ(CGImageSourceGetCount(nullptr), 0u);

  CGDataProviderSequentialCallbacks newer = kCallbacks;
  newer.version = 1;
  EXPECT_FALSE(CGDataProviderCreateSequential(&garbage, &newer));
}

TEST(CGImageSource, SkippingWithoutASkipCallReadsABoundedPiece) {
  int releases = 0;
  ChunkedBytes bytes{std::string(200000, 'x')};
  // A chunk larger than the whole string keeps the callback from being what limits the read, so
  // the 65536 of 200000 bytes taken below come from the provider's own bound.
  bytes.chunk = 1 << 20;
  bytes.releases = &releases;
  Ref<CGDataProvider> provider = CGDataProviderCreateSequential(&bytes, &kCallbacks);
  EXPECT_EQ(provider->skipForward(1 << 30), 64 * 1024) << "one read of the scratch's size, never the count asked";
  EXPECT_EQ(bytes.offset, 64u * 1024);
  EXPECT_EQ(provider->skipForward(-5), 0);
  provider->rewind();
  EXPECT_EQ(bytes.offset, 0u);
}
