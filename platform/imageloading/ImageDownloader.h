#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/imageloading/ImageCache.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLSession.h"
#include "platform/uikit/UIImage.h"

// How a load goes about it; any combination.
enum ImageDownloadOptions : uint32_t {
  // Try again an address whose load failed before (otherwise refused at once).
  ImageDownloadRetryFailed = 1u << 0,
  // A cached image is handed over first, then the server is asked as its caching
  // headers say, and a changed image follows.
  ImageDownloadRefreshCached = 1u << 1,
  // Send the stored cookies with the request.
  ImageDownloadHandleCookies = 1u << 2,
};

// One load; cancelling it means its completion is not called again.
class ImageLoadOperation : public NSObject {
 public:
  void cancel();
  bool isCancelled() const;

 private:
  friend class ImageDownloader;
  mutable std::mutex mutex_;
  bool cancelled_ = false;
  Ref<NSURLSessionDataTask> task_;
};

// Called on the main queue, never within the call that started the load. With
// ImageDownloadRefreshCached and a cached image it runs twice: first with the
// cached image and `finished` false, then with the fresh image when the bytes
// changed, else the cached one again (the refresh's error, if any, beside it).
// Otherwise it runs once, `finished` true, with the image or an error.
using ImageLoadCompletion = std::function<void(const Ref<UIImage>& image, const Ref<NSError>& error,
                                               ImageCacheType cacheType, bool finished, const Ref<NSURL>& url)>;

// Bytes received so far and bytes expected (-1 when the server announced no
// length), on the session's thread, as a download's body arrives.
using ImageLoadProgress = std::function<void(int64_t receivedSize, int64_t expectedSize)>;

// Loads images by http(s) URL through an image cache: memory, then disk, then
// the network; a downloaded image is stored in both.
class ImageDownloader : public NSObject {
 public:
  // A larger body is refused, so that a hostile server cannot fill memory.
  static constexpr uint64_t kMaximumImageBytes = 32ull << 20;

  explicit ImageDownloader(Ref<ImageCache> cache);
  ~ImageDownloader() override;

  // Over ImageCache::sharedImageCache(); a new app home gets a new one.
  static Ref<ImageDownloader> sharedDownloader();

  const Ref<ImageCache>& imageCache() const { return cache_; }

  // Only http and https URLs are loaded; anything else fails with
  // NSURLErrorUnsupportedURL. A body larger than `maximumBytes` (never more
  // than kMaximumImageBytes), by its Content-Length or as it streams in, is
  // dropped undecoded with NSURLErrorDataLengthExceedsMaximum, and cached
  // bytes over it are not handed out. `progress`, if any, hears of every part
  // of a download's body. Any thread.
  Ref<ImageLoadOperation> loadImageWithURL(const Ref<NSURL>& url, uint32_t options, ImageLoadCompletion completion,
                                           uint64_t maximumBytes = kMaximumImageBytes, ImageLoadProgress progress = {});

  // Whether the last load of the URL failed (so that a load without
  // ImageDownloadRetryFailed is refused).
  bool isFailedURL(const Ref<NSURL>& url) const;

 private:
  class SessionDelegate;
  void download(const Ref<NSURL>& url, uint32_t options, uint64_t maximumBytes, const Ref<ImageLoadOperation>& operation,
                const ImageLoadCompletion& completion, const ImageLoadProgress& progress, const Ref<UIImage>& cached, ImageCacheType cachedType);
  void finishDownload(const Ref<NSURL>& url, const Ref<ImageLoadOperation>& operation,
                      const ImageLoadCompletion& completion, const Ref<UIImage>& cached, ImageCacheType cachedType,
                      const Data& body, const Ref<NSURLResponse>& response, Ref<NSError> error);

  const Ref<ImageCache> cache_;
  Ref<SessionDelegate> delegate_;
  Ref<NSURLSession> session_;
  mutable std::mutex failedMutex_;
  std::set<std::string> failedURLs_;
};
