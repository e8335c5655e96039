#include "ui/widgets/ZKDeviceClassValue.h"

#include <cmath>
#include <map>
#include <string>

#include "foundation/ZKDeviceSpecificAsset.h"
#include "platform/uikit/UIScreen.h"

bool zk_isSmallPhoneDeviceClass() {
  static const std::map<std::string, bool> table = {
      {"block@2x", true},  {"block-568h@2x", true}, {"block-667h@2x", false},
      {"block@3x", false}, {"block~ipad", false},   {"block~ipad@2x", false},
  };
  const bool* small = zk_deviceSpecificObjectForKey(table, std::string("block"));
  return small ? *small : true;
}

bool zk_isNarrowPhoneDeviceClass() {
  static const std::map<std::string, bool> table = {
      {"block@2x", true},  {"block-568h@2x", true}, {"block-667h@2x", true},
      {"block@3x", false}, {"block~ipad", false},   {"block~ipad@2x", false},
  };
  const bool* narrow = zk_deviceSpecificObjectForKey(table, std::string("block"));
  return narrow ? *narrow : true;
}

double zk_floorToPixel(double points) {
  const double scale = UIScreen::mainScreen()->scale();
  return std::floor(points * scale) / scale;
}

double zk_capsuleCornerRadius(double height, double scale) { return std::round(height * 0.5 * scale) / scale; }
