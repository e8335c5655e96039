#pragma once

#include <functional>
#include <string>

#include "platform/uikit/UIImage.h"

// On systems 9.0 up to (not including) 9.1 named images come from a cache of
// the app's own, so each name reaches the platform's lookup once while the
// cache holds its image; other systems use the platform's lookup alone. The
// version is read at each lookup.
Ref<UIImage> _lx_imageNamed(const std::string& name, const std::function<Ref<UIImage>(const std::string&)>& original);
// Puts the cache in front of the platform's lookup; ZKKitInstall calls it.
void LXImageCacheRegressionInstall();
