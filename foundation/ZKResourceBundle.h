#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "platform/foundation/Data.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSCache.h"
#include "platform/foundation/NSObject.h"

// One named resource bundle: the directory "<name>.bundle" among the resources
// of the bundle that holds a container class's code, giving its files as data.
// Files are found through the device-specific lookup, so a resource may come in
// variants per device class and screen scale. Instances never change and are
// shared through a process-wide cache; each keeps a cache of the images it
// decoded. Failures are logged at level 4 and reported as nullptr.
//
// All code of this program lives in one executable, so every container class's
// bundle is the main bundle unless one is registered for the class by name.
class ZKResourceBundle : public NSObject {
 public:
  // The bundle named `bundleName` inside the container class's bundle, or
  // nullptr when either cannot be found. Not cached; see bundleNamed.
  static Ref<ZKResourceBundle> initWithBundleName(const std::string& bundleName,
                                                  const std::string& containerBundleClass = "ZKResourceBundle");
  // The shared instance for the name and container class, made on a cache miss
  // (a miss is not remembered). The cache may drop an instance under pressure;
  // a later request then makes a new one.
  static Ref<ZKResourceBundle> bundleNamed(const std::string& bundleName,
                                           const std::string& containerBundleClass = "ZKResourceBundle");
  // The bundle that holds a container class's code (the main bundle unless set);
  // nullptr unregisters.
  static void setContainerBundleForClass(const std::string& containerBundleClass, Ref<NSBundle> bundle);

  const std::string& bundleName() const { return bundleName_; }
  const std::string& containerBundleClass() const { return containerBundleClass_; }
  const Ref<NSBundle>& underlyingBundle() const { return underlyingBundle_; }

  // The bytes of the most specific variant of the resource; nullopt (and a
  // warning) when it does not exist or cannot be read.
  std::optional<Data> dataWithContentsOfResourceNamed(std::string_view name, std::string_view type) const;

  // Turns image bytes into an image object at a screen scale, or nullptr; the
  // user-interface layer installs it (the kit knows no image class).
  using ImageDecoder = std::function<Ref<NSObject>(const Data& data, double scale)>;
  static void setImageDecoder(ImageDecoder decoder);

  // The decoded image at the device's screen scale, cached per bundle under the
  // name (or "name$type" when a type is given); nullptr, uncached, when there is
  // no such resource or it does not decode.
  Ref<NSObject> imageNamed(std::string_view name, std::string_view type) const;
  // The same from the shared bundle of that name; nullptr when it cannot be made.
  static Ref<NSObject> imageNamed(std::string_view name, std::string_view type, const std::string& bundleName,
                                  const std::string& containerBundleClass = "ZKResourceBundle");

  ZKResourceBundle(std::string bundleName, std::string containerBundleClass, Ref<NSBundle> underlyingBundle);

 private:
  const std::string bundleName_;
  const std::string containerBundleClass_;
  const Ref<NSBundle> underlyingBundle_;

  mutable std::once_flag imageCacheOnce_;
  mutable std::unique_ptr<NSCache<std::string, NSObject>> imageCache_;
};
