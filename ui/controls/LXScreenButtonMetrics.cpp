/*
 * Chooses the sizes and colours that the screen buttons and the error view share. Sizes come from
 * a table keyed by device suffix, and current() caches the result per device profile behind a
 * mutex. Colours are computed on each call, some of them from the theme style passed in.
 */
#include "ui/controls/LXScreenButtonMetrics.h"

#include <functional>
#include <map>
#include <mutex>
#include <tuple>

#include "foundation/ZKDeviceSpecificAsset.h"
#include "platform/foundation/DeviceProfile.h"
#include "ui/look/ZKColorUtilities.h"
#include "ui/look/ZKUIInterface.h"

namespace {

using MetricsEntry = std::function<LXScreenButtonMetrics()>;

// Values follow the struct's field order: width, height, image inset, font size, gap. The 37
// therefore appears twice, as button height and as error view gap.
LXScreenButtonMetrics smallPhones() { return {260, 37, 10, 15, 37}; }
LXScreenButtonMetrics otherDevices() { return {262, 39, 12, 16, 39}; }

const std::map<std::string, MetricsEntry>& metricsTable() {
  // Each key is "block" plus a device suffix: "-568h@2x" gives "block-568h@2x" and so a button of
  // 260 by 37 points. A new key must keep that form to be found.
  static const std::map<std::string, MetricsEntry> table = {
      {"block@2x", smallPhones},    {"block-568h@2x", smallPhones}, {"block-667h@2x", otherDevices},
      {"block@3x", otherDevices},   {"block~ipad", otherDevices},   {"block~ipad@2x", otherDevices},
  };
  return table;
}

}  // namespace

LXScreenButtonMetrics LXScreenButtonMetrics::forSuffixes(const std::vector<std::string>& suffixes) {
  const MetricsEntry* entry = zk_deviceSpecificObjectForKey(metricsTable(), std::string("block"), suffixes);
  // A phone of scale 1 matches no key; it is smaller still, so the tight values.
  return entry ? (*entry)() : smallPhones();
}

const LXScreenButtonMetrics& LXScreenButtonMetrics::current() {
  static std::mutex mutex;
  // Node-based, so references handed out stay valid as profiles are added.
  static std::map<std::tuple<std::string, int, double, double>, LXScreenButtonMetrics> resolved;
  const DeviceProfile& profile = DeviceProfile::current();
  // Profiles that agree in these four values share one entry, so a profile differing in anything
  // else gets the sizes resolved first.
  auto key = std::make_tuple(profile.name, profile.idiom, profile.screenHeight, profile.scale);
  // Held through lookup and insertion, so two threads cannot both fill the map. Callers read the
  // returned reference after the lock is released, which works because entries are never changed
  // or erased.
  std::lock_guard lock(mutex);
  auto it = resolved.find(key);
  if (it == resolved.end()) {
    it = resolved.emplace(key, forSuffixes(ZKDeviceSpecificAsset::deviceSpecificAssetSuffixes())).first;
  }
  return it->second;
}

Ref<UIColor> LXScreenButtonColors::normalTint() { return zk_blueColor(); }

Ref<UIColor> LXScreenButtonColors::highlightedTint() { return zk_highlightedColor(zk_blueColor()); }

Ref<UIColor> LXScreenButtonColors::disabledTint(ZKThemeStyle style) {
  return style == ZKThemeStyleDark ? UIColor::colorWithRed(0.4, 0.4, 0.4, 1) : zk_lightGrayColor();
}

Ref<UIColor> LXScreenButtonColors::refreshBackground(ZKThemeStyle style) {
  return style == ZKThemeStyleDark ? UIColor::colorWithRed(52 / 255.0, 53 / 255.0, 53 / 255.0, 1) : zk_whiteColor();
}

Ref<UIColor> LXScreenButtonColors::refreshHighlightedBackground(ZKThemeStyle style) {
  // Derived from the normal background, so a change to that colour carries over to the pressed
  // look.
  return zk_highlightedColor(refreshBackground(style));
}

Ref<UIColor> LXScreenButtonColors::refreshBorder(ZKThemeStyle style) {
  return style == ZKThemeStyleDark ? UIColor::colorWithRed(34 / 255.0, 34 / 255.0, 34 / 255.0, 1) : zk_lightGrayColor();
}
