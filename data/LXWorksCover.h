#pragma once

#include <functional>

#include "data/LXJSONWorks.h"
#include "data/LXWorks.h"
#include "platform/net/NSURL.h"
#include "platform/uikit/UIImage.h"
#include "platform/uikit/UIImageView.h"

// The largest cover body loaded; a larger one is refused (logged, nothing kept).
inline constexpr uint64_t kLXWorksCoverMaximumBytes = 16ull << 20;

// Loads a cover image over http(s). Its bytes are kept in the cover cache under
// the caches directory and revalidated as the server's caching headers say
// (fresh ones answer from disk, stale ones are asked about with their
// validators); a cover decoded before is reused while its bytes stay the same.
// The completion runs on the main queue, never within the call, with the
// image, or nullptr when the URL is not http(s), the load fails, the body is
// over the cap or the bytes are no image.
void lx_loadCoverImageWithURL(const Ref<NSURL>& url, std::function<void(Ref<UIImage>)> completion);
// The same for the works' cover: an installed works' manifest "cover", or the
// cover a server reply gives a works.
void lx_loadCoverImageForWorks(const Ref<LXWorks>& works, std::function<void(Ref<UIImage>)> completion);
void lx_loadCoverImageForWorks(const LXJSONWorks& works, std::function<void(Ref<UIImage>)> completion);
// Shows the placeholder at once and then the works' cover, unless another
// works was asked of the view in the meantime. Main thread.
void lx_setImageWithWorks(UIImageView& view, const Ref<LXWorks>& works, const Ref<UIImage>& placeholder);
void lx_setImageWithWorks(UIImageView& view, const LXJSONWorks& works, const Ref<UIImage>& placeholder);
