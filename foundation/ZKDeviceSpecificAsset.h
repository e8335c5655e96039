#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/foundation/Value.h"

struct DeviceProfile;
class NSBundle;

// The device suffixes of per-device tables and resource files, in the manner of
// image-file names: a screen-height part ("-568h", "-667h" on phones of that
// height, "-1366h" on a 1366-point tablet), an idiom part ("~ipad") and a scale
// part ("@2x", "@3x"), joined as height + idiom + scale. The list holds every
// combination of present and absent parts, the idiom outranking the scale and
// the scale outranking the height, most specific first and "" last.
class ZKDeviceSpecificAsset {
 public:
  ZKDeviceSpecificAsset() = delete;

  // The list for the running device, computed once per device profile.
  static const std::vector<std::string>& deviceSpecificAssetSuffixes();
  // The list for any profile.
  static std::vector<std::string> suffixesForProfile(const DeviceProfile& profile);

  static std::optional<std::string> deviceIdiomSuffix(const DeviceProfile& profile);
  static std::optional<std::string> deviceScreenScaleSuffix(const DeviceProfile& profile);
  static std::optional<std::string> deviceScreenHeightSuffix(const DeviceProfile& profile);
};

// The entry of the most specific suffix of `suffixes` that `map` holds for the
// base key, or nullptr. A key that is not a string is looked up as it is.
// Works on any map keyed by strings (tables of callbacks included).
template <class Map, class Key>
const typename Map::mapped_type* zk_deviceSpecificObjectForKey(const Map& map, const Key& key,
                                                              const std::vector<std::string>& suffixes) {
  if constexpr (std::is_convertible_v<const Key&, std::string_view>) {
    std::string candidate;
    for (const std::string& suffix : suffixes) {
      candidate.assign(std::string_view(key));
      candidate += suffix;
      if (auto it = map.find(candidate); it != map.end()) return &it->second;
    }
    return nullptr;
  } else {
    auto it = map.find(key);
    return it == map.end() ? nullptr : &it->second;
  }
}

// The same for the running device.
template <class Map, class Key>
const typename Map::mapped_type* zk_deviceSpecificObjectForKey(const Map& map, const Key& key) {
  return zk_deviceSpecificObjectForKey(map, key, ZKDeviceSpecificAsset::deviceSpecificAssetSuffixes());
}

// A dictionary Value's device-specific entry; nullptr when none (or not a dictionary).
const Value* zk_deviceSpecificObjectForKey(const Value& dictionary, std::string_view key);

// The key (base key + suffix) whose entry zk_deviceSpecificObjectForKey picks, or nullopt.
template <class Map>
std::optional<std::string> zk_deviceSpecificKeyForKey(const Map& map, std::string_view key,
                                                      const std::vector<std::string>& suffixes) {
  for (const std::string& suffix : suffixes)
    if (map.find(std::string(key) + suffix) != map.end()) return std::string(key) + suffix;
  return std::nullopt;
}

// The path of the most specific variant "<name><suffix>.<type>" of a resource in
// the bundle, or "" when there is none. An empty name is looked up plainly.
std::string zk_deviceSpecificPathForResource(const NSBundle& bundle, std::string_view name, std::string_view type);
