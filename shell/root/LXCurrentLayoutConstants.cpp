#include "shell/root/LXCurrentLayoutConstants.h"

#include "foundation/ZKDeviceSpecificAsset.h"

const LXLayoutConstants& lx_currentLayoutConstants() {
  // The suffix list is one object per profile, so its address names the profile.
  static const std::vector<std::string>* madeFor = nullptr;
  static Ref<LXLayoutConstants> constants;
  const std::vector<std::string>& suffixes = ZKDeviceSpecificAsset::deviceSpecificAssetSuffixes();
  if (&suffixes != madeFor || !constants) {
    constants = LXLayoutConstants::constantsForSuffixes(suffixes);
    madeFor = &suffixes;
  }
  return *constants;
}
