/*
 * Pulls encoded bytes out of caller-supplied callbacks and decodes them into at most one image.
 * The first count or imageAtIndex call drains the provider, and later calls answer from the stored
 * result. The free functions take null pointers and answer nullptr or 0.
 */
#include "platform/graphics/CGImageSource.h"

#include <algorithm>
#include <vector>

CGDataProvider::~CGDataProvider() {
  if (callbacks_.releaseInfo != nullptr) callbacks_.releaseInfo(info_);
}

size_t CGDataProvider::getBytes(void* buffer, size_t count) { return callbacks_.getBytes(info_, buffer, count); }

int64_t CGDataProvider::skipForward(int64_t count) {
  if (callbacks_.skipForward != nullptr) return callbacks_.skipForward(info_, count);
  // Without a skip call the bytes are read and dropped, a bounded piece at a time.
  if (count <= 0) return 0;
  // Asking for 100000 drops at most 65536, so a caller wanting more must go by the answer and ask
  // again.
  std::vector<uint8_t> scratch(static_cast<size_t>(std::min<int64_t>(count, 64 * 1024)));
  return static_cast<int64_t>(getBytes(scratch.data(), scratch.size()));
}

void CGDataProvider::rewind() {
  if (callbacks_.rewind != nullptr) callbacks_.rewind(info_);
}

Ref<CGDataProvider> CGDataProviderCreateSequential(void* info, const CGDataProviderSequentialCallbacks* callbacks) {
  if (callbacks == nullptr || callbacks->version != 0 || callbacks->getBytes == nullptr) return nullptr;
  return std::make_shared<CGDataProvider>(info, *callbacks);
}

void CGImageSource::readIfNeeded() {
  if (read_) return;
  // Set before the work, so a failed read or decode is not tried again.
  read_ = true;
  MutableData bytes;
  std::vector<uint8_t> chunk(64 * 1024);
  for (;;) {
    size_t got = provider_->getBytes(chunk.data(), chunk.size());
    if (got == 0) break;
    if (bytes.size() + got > kCGImageSourceMaximumDataSize) {
      // Dropping everything leaves empty data, which no decoder accepts, so count becomes 0.
      bytes.clear();
      break;
    }
    bytes.append(chunk.data(), got);
  }
  // Rewinding has to precede letting go, which may destroy the provider and release its info.
  provider_->rewind();
  provider_ = nullptr;
  image_ = CGImage::createWithData(bytes.freeze());
}

size_t CGImageSource::count() {
  readIfNeeded();
  return image_ ? 1 : 0;
}

Ref<CGImage> CGImageSource::imageAtIndex(size_t index) {
  readIfNeeded();
  return index == 0 ? image_ : nullptr;
}

Ref<CGImageSource> CGImageSourceCreateWithDataProvider(Ref<CGDataProvider> provider) {
  if (!provider) return nullptr;
  return std::make_shared<CGImageSource>(std::move(provider));
}

size_t CGImageSourceGetCount(const Ref<CGImageSource>& source) { return source ? source->count() : 0; }

Ref<CGImage> CGImageSourceCreateImageAtIndex(const Ref<CGImageSource>& source, size_t index) {
  return source ? source->imageAtIndex(index) : nullptr;
}
