/*
 * Loads feedback images through the shared downloader and turns oversized ones into errors. The
 * byte limit goes to the downloader, while the dimensions are checked once an image is decoded,
 * because a small compressed file can unpack into a huge bitmap.
 */
#include "feedback/LXFeedbackImageLoading.h"

#include "platform/net/NSURLError.h"

bool LXFeedbackImageIsWithinLimits(const UIImage& image) {
  const Ref<::CGImage>& bitmap = image.CGImage();
  // An image without a bitmap has no size to check, so it is refused.
  if (!bitmap) return false;
  const size_t width = bitmap->width();
  const size_t height = bitmap->height();
  // Both sides are tested first, so the product is only formed for bounded values.
  return width <= kLXFeedbackMaximumImageSide && height <= kLXFeedbackMaximumImageSide &&
         width * height <= kLXFeedbackMaximumImagePixels;
}

Ref<ImageLoadOperation> LXFeedbackLoadImage(const Ref<NSURL>& url, ImageLoadCompletion completion,
                                            ImageLoadProgress progress) {
  constexpr uint32_t options = ImageDownloadRetryFailed | ImageDownloadRefreshCached | ImageDownloadHandleCookies;
  auto checked = [completion = std::move(completion)](const Ref<UIImage>& image, const Ref<NSError>& error,
                                                       ImageCacheType type, bool finished, const Ref<NSURL>& url) {
    if (!completion) return;
    // Callers get a null image with an error, just as for a failed load.
    if (image && !LXFeedbackImageIsWithinLimits(*image))
      return completion(nullptr, NSURLErrorMake(NSURLErrorResourceUnavailable, "The image is too large."), type,
                        finished, url);
    completion(image, error, type, finished, url);
  };
  return ImageDownloader::sharedDownloader()->loadImageWithURL(url, options, std::move(checked),
                                                               kLXFeedbackMaximumImageBytes, std::move(progress));
}
