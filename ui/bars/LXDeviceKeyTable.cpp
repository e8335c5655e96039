/*
 * Picks one of two numbers by looking up the running device in a fixed table of size classes.
 */
#include "ui/bars/LXDeviceKeyTable.h"

#include <map>
#include <string>

#include "foundation/ZKDeviceSpecificAsset.h"

double lx_deviceKeyTableValue(double small, double large) {
  static const std::map<std::string, bool> isLarge{
      {"block@2x", false},     {"block-568h@2x", false}, {"block-667h@2x", true},
      {"block@3x", true},      {"block~ipad", true},     {"block~ipad@2x", true},
  };
  const bool* entry = zk_deviceSpecificObjectForKey(isLarge, std::string("block"));
  // The pointer is tested first, as null means no match.
  return entry && *entry ? large : small;
}
