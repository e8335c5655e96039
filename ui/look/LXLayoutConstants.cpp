/*
 * Chooses the set of layout lengths for a device by looking its asset suffixes up in a table of
 * factories. A profile or the running device is first turned into a suffix list, and both routes
 * meet in constantsForSuffixes. Only the shared object is kept; the other two calls build a new
 * one each time.
 */
#include "ui/look/LXLayoutConstants.h"

#include <functional>
#include <map>

#include "foundation/ZKDeviceSpecificAsset.h"
#include "platform/foundation/DeviceProfile.h"

namespace {

using Factory = std::function<Ref<LXLayoutConstants>()>;

template <class T>
Factory make() {
  return [] { return std::make_shared<T>(); };
}

const std::map<std::string, Factory>& deviceTable() {
  // Factories rather than objects, so only the class that is picked gets constructed.
  static const std::map<std::string, Factory> table = {
      {"block@2x", make<LXLayoutConstantsIPhone>()},      {"block-568h@2x", make<LXLayoutConstantsIPhone>()},
      {"block-667h@2x", make<LXLayoutConstantsIPhone6>()}, {"block@3x", make<LXLayoutConstantsIPhone6P>()},
      {"block~ipad", make<LXLayoutConstantsIPad>()},       {"block~ipad@2x", make<LXLayoutConstantsIPad>()},
  };
  return table;
}

}  // namespace

Ref<LXLayoutConstants> LXLayoutConstants::constantsForSuffixes(const std::vector<std::string>& suffixes) {
  const Factory* factory = zk_deviceSpecificObjectForKey(deviceTable(), std::string("block"), suffixes);
  // A phone of scale 1 matches no key; it is smallest of all, so the tight values.
  if (!factory) return std::make_shared<LXLayoutConstantsIPhone>();
  // The pointer leads into the static table, which outlives this call.
  return (*factory)();
}

Ref<LXLayoutConstants> LXLayoutConstants::constantsForProfile(const DeviceProfile& profile) {
  return constantsForSuffixes(ZKDeviceSpecificAsset::suffixesForProfile(profile));
}

const Ref<LXLayoutConstants>& LXLayoutConstants::sharedConstants() {
  static const Ref<LXLayoutConstants> shared =
      constantsForSuffixes(ZKDeviceSpecificAsset::deviceSpecificAssetSuffixes());
  return shared;
}
