#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/imageloading/ImageDownloader.h"

// The help desk shows images from the server's attachment addresses, which a
// hostile reply may point anywhere: loads are http(s) only, bodies at most
// 16 MiB, images at most 8192 pixels a side and 40 megapixels.
inline constexpr uint64_t kLXFeedbackMaximumImageBytes = uint64_t(16) << 20;
inline constexpr size_t kLXFeedbackMaximumImageSide = 8192;
inline constexpr size_t kLXFeedbackMaximumImagePixels = 40'000'000;

// Whether a decoded image is within the bounds.
bool LXFeedbackImageIsWithinLimits(const UIImage& image);

// Loads through the shared downloader, retrying addresses that failed before,
// revalidating cached copies and sending cookies. An image over the bounds
// arrives as an error, as a failed download would.
Ref<ImageLoadOperation> LXFeedbackLoadImage(const Ref<NSURL>& url, ImageLoadCompletion completion,
                                            ImageLoadProgress progress = {});
