#include "foundation/ZKResourceBundle.h"

#include <map>
#include <mutex>

#include "foundation/HVKLogger.h"
#include "foundation/ZKDeviceSpecificAsset.h"
#include "foundation/ZKFatal.h"
#include "platform/foundation/NSCache.h"

namespace {

struct ContainerBundles {
  std::mutex mutex;
  std::map<std::string, Ref<NSBundle>, std::less<>> byClass;
};

ContainerBundles& containerBundles() {
  static auto* registry = new ContainerBundles;
  return *registry;
}

Ref<NSBundle> containerBundleForClass(const std::string& containerBundleClass) {
  {
    ContainerBundles& registry = containerBundles();
    std::lock_guard lock(registry.mutex);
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
  if (!bundle) ZKFatal("Failed to initiate \"%s.bundle\".", bundleName.c_str());
  return std::make_shared<ZKResourceBundle>(bundleName, containerBundleClass, std::move(bundle));
}

Ref<ZKResourceBundle> ZKResourceBundle::bundleNamed(const std::string& bundleName,
                                                    const std::string& containerBundleClass) {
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
  bool ok = false;
  Data data = Data::contentsOfFile(path, &ok);
  if (!ok) {
    HVKLogger::sharedLogger()->logWithLevel(4, "Failed to load resource named \"%.*s\".", int(name.size()), name.data());
    return std::nullopt;
  }
  return data;
}
