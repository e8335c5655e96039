#pragma once

#include <functional>

#include "data/LXWorks.h"
#include "platform/uikit/UIImage.h"

// Loads the cover of a works (its manifest's "cover"): a cover decoded before
// comes from memory, its bytes from the cover cache under the caches directory
// (kept there however old, since a cover URL names one picture), and only the
// rest from the network. The completion runs on the main queue, never within
// the call, with the image, or nullptr when the works has no cover, the URL is
// not http(s), the load fails or the bytes are no image.
void lx_loadCoverImageForWorks(const Ref<LXWorks>& works, std::function<void(Ref<UIImage>)> completion);
