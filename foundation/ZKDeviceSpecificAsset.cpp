/*
 * Builds the ordered list of name suffixes that fit a device and uses it to find the best variant
 * of a resource or dictionary entry. Three optional parts, taken from the idiom, scale and screen
 * height, are combined into one list per profile. Finished lists are cached for the process and
 * shared between threads, and lookups try them front to back, stopping at the first hit.
 */
#include "foundation/ZKDeviceSpecificAsset.h"

#include <atomic>
#include <cmath>
#include <deque>
#include <limits>
#include <mutex>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSBundle.h"

namespace {

// The tolerance is about 2.2e-16, which at these heights amounts to exact equality: 667.5 does not
// match 667.
bool matchesHeight(double height, double points) {
  return std::fabs(height - points) < std::numeric_limits<double>::epsilon();
}

// A suffix list with the profile it was made for. Lists are kept for the life
// of the process, so a caller may hold on to the one it got.
struct SuffixCache {
  std::string name, machine;
  int idiom;
  double height, scale;
  std::vector<std::string> suffixes;

  // A profile field that the suffixes come to depend on must be compared here too, or a stale list
  // would be returned.
  bool matches(const DeviceProfile& p) const {
    return p.name == name && p.machine == machine && p.idiom == idiom && p.screenHeight == height && p.scale == scale;
  }
};

}  // namespace

std::optional<std::string> ZKDeviceSpecificAsset::deviceIdiomSuffix(const DeviceProfile& profile) {
  if (profile.isPad()) return "~ipad";
  return std::nullopt;
}

// The larger scale is tested first, since 3.0 also passes the second test; a scale of 2.5 gives
// "@2x".
std::optional<std::string> ZKDeviceSpecificAsset::deviceScreenScaleSuffix(const DeviceProfile& profile) {
  if (profile.scale >= 3.0) return "@3x";
  if (profile.scale >= 2.0) return "@2x";
  return std::nullopt;
}

std::optional<std::string> ZKDeviceSpecificAsset::deviceScreenHeightSuffix(const DeviceProfile& profile) {
  double height = profile.screenHeight;
  if (profile.isPad()) {
    if (matchesHeight(height, 1366)) return "-1366h";
  } else if (profile.idiom == DeviceProfile::kIdiomPhone) {
    if (matchesHeight(height, 667)) return "-667h";
    if (matchesHeight(height, 568)) return "-568h";
  }
  return std::nullopt;
}

std::vector<std::string> ZKDeviceSpecificAsset::suffixesForProfile(const DeviceProfile& profile) {
  // Puts the absent part first and the present one second; the loops below run backwards, so
  // present parts come out first.
  auto parts = [](const std::optional<std::string>& suffix) {
    std::vector<std::string> list{""};
    if (suffix) list.push_back(*suffix);
    return list;
  };
  std::vector<std::string> idioms = parts(deviceIdiomSuffix(profile));
  std::vector<std::string> scales = parts(deviceScreenScaleSuffix(profile));
  std::vector<std::string> heights = parts(deviceScreenHeightSuffix(profile));
  std::vector<std::string> suffixes;
  // The outermost loop carries the highest rank. A 568-point phone at scale 2 gives "-568h@2x",
  // "@2x", "-568h", "".
  for (auto i = idioms.rbegin(); i != idioms.rend(); ++i)
    for (auto s = scales.rbegin(); s != scales.rend(); ++s)
      for (auto h = heights.rbegin(); h != heights.rend(); ++h) suffixes.push_back(*h + *i + *s);
  return suffixes;
}

const std::vector<std::string>& ZKDeviceSpecificAsset::deviceSpecificAssetSuffixes() {
  // Made once for the process's profile; a test that switches profiles gets the
  // list of the new one.
  static std::atomic<const SuffixCache*> latest{nullptr};
  static std::mutex mutex;
  // A deque keeps references to its elements valid when it grows at the end; callers and the
  // atomic pointer rely on that.
  static std::deque<SuffixCache> made;
  const DeviceProfile& profile = DeviceProfile::current();
  const SuffixCache* cache = latest.load(std::memory_order_acquire);
  // The usual path takes no lock; the acquire load pairs with the release stores below, so the
  // list is seen complete.
  if (cache && cache->matches(profile)) return cache->suffixes;
  std::lock_guard lock(mutex);
  // Another thread may have added this profile meanwhile, or an earlier profile may be current
  // again.
  for (const SuffixCache& c : made) {
    if (c.matches(profile)) {
      latest.store(&c, std::memory_order_release);
      return c.suffixes;
    }
  }
  made.push_back({profile.name, profile.machine, profile.idiom, profile.screenHeight, profile.scale,
                  suffixesForProfile(profile)});
  latest.store(&made.back(), std::memory_order_release);
  return made.back().suffixes;
}

const Value* zk_deviceSpecificObjectForKey(const Value& dictionary, std::string_view key) {
  const Value::Dictionary* items = dictionary.dictionaryIf();
  return items ? zk_deviceSpecificObjectForKey(*items, key) : nullptr;
}

std::string zk_deviceSpecificPathForResource(const NSBundle& bundle, std::string_view name, std::string_view type) {
  // With suffixes, an empty name would become a search for a resource called just "@2x".
  if (name.empty()) return bundle.pathForResource(name, type);
  for (const std::string& suffix : ZKDeviceSpecificAsset::deviceSpecificAssetSuffixes()) {
    std::string path = bundle.pathForResource(std::string(name) + suffix, type);
    if (!path.empty()) return path;
  }
  return {};
}
