/*
 * Finds resource bundles and serves files and decoded images from them, using three process-wide
 * stores: container bundles registered by class name, shared bundle instances, and the installed
 * image decoder. bundleNamed tries the instance cache, then initWithBundleName resolves the
 * container and opens the bundle nested in it. imageNamed tries the instance's own image cache,
 * then reads the bytes through dataWithContentsOfResourceNamed and hands them to the decoder.
 * Container bundles and the decoder should be set before the first request that depends on them,
 * since results already cached are not revisited when either changes.
 */
#include "foundation/ZKResourceBundle.h"

#include <map>
#include <mutex>

#include "foundation/HVKLogger.h"
#include "foundation/ZKDeviceSpecificAsset.h"
#include "foundation/ZKFatal.h"
#include "platform/foundation/DeviceProfile.h"

namespace {

struct ContainerBundles {
  std::mutex mutex;
  std::map<std::string, Ref<NSBundle>, std::less<>> byClass;
};

ContainerBundles& containerBundles() {
  // Allocated once and never deleted, so the registry stays usable for code that still runs while
  // static objects are destroyed at exit. The bundle cache and the decoder slot are built the same
  // way.
  static auto* registry = new ContainerBundles;
  return *registry;
}

Ref<NSBundle> containerBundleForClass(const std::string& containerBundleClass) {
  {
    ContainerBundles& registry = containerBundles();
    std::lock_guard lock(registry.mutex);
    // The Ref is copied while the lock is held, so a concurrent setContainerBundleForClass cannot
    // take the entry away from under the caller.
    if (auto it = registry.byClass.find(containerBundleClass); it != registry.byClass.end()) return it->second;
  }
  return NSBundle::mainBundle();
}

NSCache<std::string, ZKResourceBundle>& bundleCache() {
  static auto* cache = [] {
    auto* c = new NSCache<std::string, ZKResourceBundle>;
    c->setName("ZKResourceBundleCache");
    return c;
  }();
  return *cache;
}

struct ImageDecoderSlot {
  std::mutex mutex;
  ZKResourceBundle::ImageDecoder decoder;
};

ImageDecoderSlot& imageDecoderSlot() {
  static auto* slot = new ImageDecoderSlot;
  return *slot;
}

}  // namespace

ZKResourceBundle::ZKResourceBundle(std::string bundleName, std::string containerBundleClass,
                                   Ref<NSBundle> underlyingBundle)
    : bundleName_(std::move(bundleName)),
      containerBundleClass_(std::move(containerBundleClass)),
      underlyingBundle_(std::move(underlyingBundle)) {}

void ZKResourceBundle::setContainerBundleForClass(const std::string& containerBundleClass, Ref<NSBundle> bundle) {
  ContainerBundles& registry = containerBundles();
  std::lock_guard lock(registry.mutex);
  if (bundle)
    registry.byClass[containerBundleClass] = std::move(bundle);
  else
    registry.byClass.erase(containerBundleClass);
}

Ref<ZKResourceBundle> ZKResourceBundle::initWithBundleName(const std::string& bundleName,
                                                           const std::string& containerBundleClass) {
  Ref<NSBundle> container = containerBundleForClass(containerBundleClass);
  if (!container) {
    HVKLogger::sharedLogger()->logWithLevel(4, "Failed to retrieve container bundle.");
    return nullptr;
  }
  std::string path = container->pathForResource(bundleName, "bundle");
  if (path.empty()) {
    HVKLogger::sharedLogger()->logWithLevel(4, "Failed to locate \"%s.bundle\".", bundleName.c_str());
    return nullptr;
  }
  Ref<NSBundle> bundle = NSBundle::bundleWithPath(path);
  // A container or path that is not found is an ordinary failure, logged and returned as nullptr;
  // a bundle that was located but cannot be opened goes to ZKFatal instead.
  if (!bundle) ZKFatal("Failed to initiate \"%s.bundle\".", bundleName.c_str());
  return std::make_shared<ZKResourceBundle>(bundleName, containerBundleClass, std::move(bundle));
}

Ref<ZKResourceBundle> ZKResourceBundle::bundleNamed(const std::string& bundleName,
                                                    const std::string& containerBundleClass) {
  // The container class is part of the key, so equal names in different containers stay apart:
  // "Icons" with the default class is stored under "Icons$ZKResourceBundle".
  std::string key = bundleName + "$" + containerBundleClass;
  if (Ref<ZKResourceBundle> cached = bundleCache().objectForKey(key)) return cached;
  // Two threads that miss together may each make one; the last stored stays.
  Ref<ZKResourceBundle> bundle = initWithBundleName(bundleName, containerBundleClass);
  if (bundle) bundleCache().setObject(bundle, key);
  return bundle;
}

std::optional<Data> ZKResourceBundle::dataWithContentsOfResourceNamed(std::string_view name,
                                                                      std::string_view type) const {
  std::string path = zk_deviceSpecificPathForResource(*underlyingBundle_, name, type);
  if (path.empty()) {
    HVKLogger::sharedLogger()->logWithLevel(4, "Invalid resource name \"%.*s\".", int(name.size()), name.data());
    return std::nullopt;
  }
  // Success is judged by this flag and not by the size of the data, so an empty result with the
  // flag set is still returned as a value.
  bool ok = false;
  Data data = Data::contentsOfFile(path, &ok);
  if (!ok) {
    HVKLogger::sharedLogger()->logWithLevel(4, "Failed to load resource named \"%.*s\".", int(name.size()), name.data());
    return std::nullopt;
  }
  return data;
}

void ZKResourceBundle::setImageDecoder(ImageDecoder decoder) {
  ImageDecoderSlot& slot = imageDecoderSlot();
  std::lock_guard lock(slot.mutex);
  slot.decoder = std::move(decoder);
}

Ref<NSObject> ZKResourceBundle::imageNamed(std::string_view name, std::string_view type) const {
  std::string key = type.empty() ? std::string(name) : std::string(name) + "$" + std::string(type);
  // The cache is made on the first image request, so a bundle used only for data never has one.
  // Threads that arrive together wait here until it exists, which lets the lines below use the
  // pointer without a lock.
  std::call_once(imageCacheOnce_, [&] {
    imageCache_ = std::make_unique<NSCache<std::string, NSObject>>();
    imageCache_->setName("ZKResourceBundle$" + bundleName_ + "$" + containerBundleClass_ + "$UIImageCache");
  });
  if (Ref<NSObject> cached = imageCache_->objectForKey(key)) return cached;

  ImageDecoder decoder;
  {
    ImageDecoderSlot& slot = imageDecoderSlot();
    std::lock_guard lock(slot.mutex);
    // The decoder is copied out and called after the lock is released, so a slow decode holds up
    // no other thread and a decoder may itself call imageNamed or setImageDecoder without
    // deadlock.
    decoder = slot.decoder;
  }
  std::optional<Data> data = dataWithContentsOfResourceNamed(name, type);
  // Missing data and a missing decoder both end as a null image. A resource that cannot be read
  // therefore logs twice, once in dataWithContentsOfResourceNamed and once below.
  Ref<NSObject> image = data && decoder ? decoder(*data, DeviceProfile::current().scale) : nullptr;
  if (!image) {
    HVKLogger::sharedLogger()->logWithLevel(4, "Failed to load image named \"%.*s\".", int(name.size()), name.data());
    return nullptr;
  }
  imageCache_->setObject(image, key);
  return image;
}

Ref<NSObject> ZKResourceBundle::imageNamed(std::string_view name, std::string_view type, const std::string& bundleName,
                                           const std::string& containerBundleClass) {
  // This Ref keeps the bundle alive through the decode even if the shared cache drops it
  // meanwhile.
  Ref<ZKResourceBundle> bundle = bundleNamed(bundleName, containerBundleClass);
  return bundle ? bundle->imageNamed(name, type) : nullptr;
}
