#include "net/stats/HVKDeviceInfo.h"

#include <cstdio>

#include "net/shared/HVKSharedUDID.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSTimeZone.h"
#include "platform/uikit/CTTelephonyNetworkInfo.h"
#include "platform/uikit/UIDevice.h"
#include "platform/uikit/UIScreen.h"

std::string HVKDeviceInfo::getCountry() {
  return NSLocale::currentLocale()->countryCode().value_or("unknown");
}

std::string HVKDeviceInfo::getCarrier() {
  Ref<CTCarrier> carrier = CTTelephonyNetworkInfo().subscriberCellularProvider();
  return carrier ? carrier->carrierName() : std::string();
}

std::string HVKDeviceInfo::getResolution() {
  Ref<UIScreen> screen = UIScreen::mainScreen();
  CGRect bounds = screen->bounds();
  double scale = screen->scale();
  // Points are truncated before scaling and pixels after, so 320.5 points at @2x is 640.
  auto pixels = [scale](double points) {
    return static_cast<long long>(static_cast<double>(static_cast<long long>(points)) * scale);
  };
  char text[64];
  std::snprintf(text, sizeof text, "%lld x %lld", pixels(bounds.size.width), pixels(bounds.size.height));
  return text;
}

std::string HVKDeviceInfo::getTimeZone() { return NSTimeZone::systemTimeZone()->name(); }

std::optional<std::string> HVKDeviceInfo::getLanguage() { return NSLocale::currentLocale()->languageCode(); }

std::string HVKDeviceInfo::getDEviceOSPlatform() { return DeviceProfile::current().machine; }

std::string HVKDeviceInfo::getOSVersion() { return UIDevice::currentDevice()->systemVersion(); }

std::string HVKDeviceInfo::getDeviceModel() { return UIDevice::currentDevice()->model(); }

std::optional<std::string> HVKDeviceInfo::getIdentityForVender() { return HVKSharedUDID::identifierForVendor(); }

Value HVKDeviceInfo::infoDic() {
  Value dictionary = Value(Value::Dictionary{});
  dictionary.set("cn", getCountry());
  dictionary.set("cr", getCarrier());
  dictionary.set("rt", getResolution());
  dictionary.set("tz", getTimeZone());
  if (auto language = getLanguage()) dictionary.set("lu", *language);
  dictionary.set("os", getDeviceOS());
  dictionary.set("dv", getDEviceOSPlatform());
  dictionary.set("osv", getOSVersion());
  dictionary.set("did", HVKSharedUDID::sharedUDIDForHalvikApplications());
  dictionary.set("app_did", HVKSharedUDID::sharedUDID());
  if (auto vendor = getIdentityForVender()) dictionary.set("ifv", *vendor);
  return dictionary;
}
