#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/foundation/Data.h"
#include "platform/dispatch/Ref.h"
#include "platform/graphics/CGImage.h"

// The four calls of a sequential data provider, forwarded to `info`: read up
// to count bytes (answering how many came, 0 at the end), skip forward
// (answering how many were skipped), start again at the first byte, and let
// go of info when the provider goes.
struct CGDataProviderSequentialCallbacks {
  unsigned version = 0;
  size_t (*getBytes)(void* info, void* buffer, size_t count) = nullptr;
  int64_t (*skipForward)(void* info, int64_t count) = nullptr;
  void (*rewind)(void* info) = nullptr;
  void (*releaseInfo)(void* info) = nullptr;
};

// Bytes delivered in order by their owner's callbacks, never held here.
class CGDataProvider {
 public:
  CGDataProvider(void* info, const CGDataProviderSequentialCallbacks& callbacks)
      : info_(info), callbacks_(callbacks) {}
  ~CGDataProvider();
  CGDataProvider(const CGDataProvider&) = delete;
  CGDataProvider& operator=(const CGDataProvider&) = delete;

  size_t getBytes(void* buffer, size_t count);
  int64_t skipForward(int64_t count);
  void rewind();

 private:
  void* info_;
  CGDataProviderSequentialCallbacks callbacks_;
};

// nullptr for a version other than 0 or a missing get-bytes call (info is
// then not released).
Ref<CGDataProvider> CGDataProviderCreateSequential(void* info, const CGDataProviderSequentialCallbacks* callbacks);

// Encoded bytes larger than this are not decoded: no image file we show
// comes near it, and reading on would only let a hostile entry fill memory.
inline constexpr size_t kCGImageSourceMaximumDataSize = size_t(256) << 20;

// PNG or JPEG images read from a data provider; the provider's bytes are read
// once, on the first question, and the provider is then let go.
class CGImageSource {
 public:
  explicit CGImageSource(Ref<CGDataProvider> provider) : provider_(std::move(provider)) {}
  size_t count();
  // The decoded image at the index, or nullptr.
  Ref<CGImage> imageAtIndex(size_t index);

 private:
  void readIfNeeded();

  Ref<CGDataProvider> provider_;
  bool read_ = false;
  Ref<CGImage> image_;
};

// nullptr for a null provider. Options are not taken.
Ref<CGImageSource> CGImageSourceCreateWithDataProvider(Ref<CGDataProvider> provider);
size_t CGImageSourceGetCount(const Ref<CGImageSource>& source);
Ref<CGImage> CGImageSourceCreateImageAtIndex(const Ref<CGImageSource>& source, size_t index);
