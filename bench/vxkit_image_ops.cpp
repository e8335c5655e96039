// The wrapper kit's image operations on a page-sized bitmap (1242 x 2208, the
// size a reader page is rendered at on a large phone): the three-box Gaussian
// at the radii text shadows use, the tint, the blend and a translation.
#include <benchmark/benchmark.h>

#include <cstring>

#include "vxkit/VXBitmap.h"

namespace {

// Times four bitmap operations on synthetic pages that are allocated and filled before the loop,
// so only the operation is measured. The size is in pixels and also gives the items processed:
// 1242 x 2208 = 2,742,336 an iteration, making the reported rate pixels a second.
constexpr CGSize kPage{1242, 2208};

Ref<VXBitmap> pageBitmap(uint8_t seed) {
  Ref<VXBitmap> bitmap = VXBitmap::bitmapWithSize(kPage, VTBitmapFormatBGRAPremultiplied,
                                                  VXBitmapOptionsUseOptimizedBackingAlignment);
  // The bytes are written only between lock and unlock.
  bitmap->lock();
  uint8_t* bytes = bitmap->mutableBytePtr();
  // Covers whole rows by bytesPerRow, which alignment may make wider than 1242 x 4, so any padding
  // is filled too.
  for (uint64_t i = 0; i < bitmap->height() * bitmap->bytesPerRow(); i += 4) {
    uint8_t alpha = static_cast<uint8_t>(i * 13 + seed);
    // Dividing alpha by 1, 2 and 3 keeps each colour at or below it, as premultiplied pixels
    // require. With seed 1, the pixel at i = 4 has alpha 53 and colours 53, 26 and 17.
    for (int c = 0; c < 3; ++c) bytes[i + c] = static_cast<uint8_t>(alpha / (c + 1));
    bytes[i + 3] = alpha;
  }
  bitmap->unlock();
  return bitmap;
}

void BM_GaussianBlur(benchmark::State& state) {
  // The temporary bitmap is supplied here, so its allocation stays outside the timing.
  Ref<VXBitmap> source = pageBitmap(1), destination = pageBitmap(2), temporary = pageBitmap(3);
  double radius = static_cast<double>(state.range(0));
  for (auto _ : state) source->applyGaussianConvolutionWithRadius(radius, *destination, temporary.get());
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPage.width * kPage.height));
}
BENCHMARK(BM_GaussianBlur)->Arg(2)->Arg(8)->Arg(64)->Unit(benchmark::kMillisecond);

void BM_Tint(benchmark::State& state) {
  Ref<VXBitmap> source = pageBitmap(1), destination = pageBitmap(2);
  for (auto _ : state) source->applyShadowTintColor(CGColor{0, 0, 0, 0.5}, *destination);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPage.width * kPage.height));
}
BENCHMARK(BM_Tint)->Unit(benchmark::kMillisecond);

void BM_Blend(benchmark::State& state) {
  Ref<VXBitmap> top = pageBitmap(1), bottom = pageBitmap(2), result = pageBitmap(3);
  // The receiver is the result bitmap, whereas the other operations are called on the source.
  for (auto _ : state) result->applyAlphaBlendWithTopBitmap(*top, *bottom);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPage.width * kPage.height));
}
BENCHMARK(BM_Blend)->Unit(benchmark::kMillisecond);

void BM_Translate(benchmark::State& state) {
  Ref<VXBitmap> source = pageBitmap(1), destination = pageBitmap(2);
  for (auto _ : state) source->applyAffineWarp(CGAffineTransformMakeTranslation(4, 6), *destination);
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kPage.width * kPage.height));
}
BENCHMARK(BM_Translate)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
