#pragma once

#include "platform/imageloading/ImageDownloader.h"
#include "platform/uikit/UIImageView.h"

// Fills an image view from a URL through the shared downloader: the view's
// running load is cancelled, the placeholder shown at once, and each image the
// load delivers is set (unless a later load or a cancel came first); then the
// completion, if any. A nullptr URL leaves the placeholder and completes with
// an error; a body over `maximumBytes` is refused as the downloader says.
// Main thread.
void setImageWithURL(UIImageView& view, const Ref<NSURL>& url, const Ref<UIImage>& placeholder,
                     uint32_t options = 0, ImageLoadCompletion completion = {},
                     uint64_t maximumBytes = ImageDownloader::kMaximumImageBytes);
// Cancels the view's running load; its image stays as it is. Main thread.
void cancelImageLoad(UIImageView& view);
