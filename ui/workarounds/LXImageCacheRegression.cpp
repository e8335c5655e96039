#include "ui/workarounds/LXImageCacheRegression.h"

#include "foundation/ZKDeviceModel.h"
#include "foundation/ZKHandoffLock.h"
#include "platform/foundation/NSCache.h"

namespace {

using ImageCache = NSCache<std::string, UIImage>;

ImageCache& imageCache() {
  static const Ref<ImageCache> cache = [] {
    auto made = std::make_shared<ImageCache>();
    made->setName("LX_iOS_9_0_ImageCacheRegression_UIImageCache");
    return made;
  }();
  return *cache;
}

ZKHandoffLock& imageCacheLock() {
  static ZKHandoffLock lock{0};
  return lock;
}

bool hasImageCacheRegression() { return zk_isSystemVersionAtLeast("9.0") && !zk_isSystemVersionAtLeast("9.1"); }

}  // namespace

Ref<UIImage> _lx_imageNamed(const std::string& name, const std::function<Ref<UIImage>(const std::string&)>& original) {
  if (name.empty() || !hasImageCacheRegression()) return original(name);
  {
    ZKHandoffLockGuard guard(imageCacheLock());
    if (Ref<UIImage> cached = imageCache().objectForKey(name)) return cached;
  }
  // The platform's lookup runs unlocked: two threads missing the same name
  // both ask, and the later image stays.
  Ref<UIImage> image = original(name);
  if (!image) return nullptr;
  ZKHandoffLockGuard guard(imageCacheLock());
  imageCache().setObject(image, name);
  return image;
}

void LXImageCacheRegressionInstall() { UIImage::installNamedImageHook(_lx_imageNamed); }
