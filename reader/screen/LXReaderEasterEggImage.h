#pragma once

#include "platform/uikit/UIImage.h"

// The picture behind a content page, seen only while the page is pulled down:
// a small image over a caption, for a descriptor picked at random from a
// built-in list (of one), drawn once and cached (the cache may evict it). Any
// thread.
Ref<UIImage> LXReaderEasterEggImage();
