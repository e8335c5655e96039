#include "platform/uikit/UIDevice.h"

#include "platform/foundation/DeviceProfile.h"

Ref<UIDevice> UIDevice::currentDevice() {
  static Ref<UIDevice> device = std::make_shared<UIDevice>();
  return device;
}

UIUserInterfaceIdiom UIDevice::userInterfaceIdiom() const {
  return DeviceProfile::current().isPad() ? UIUserInterfaceIdiomPad : UIUserInterfaceIdiomPhone;
}

std::string UIDevice::systemVersion() const { return DeviceProfile::current().systemVersion; }

std::string UIDevice::model() const { return DeviceProfile::current().isPad() ? "iPad" : "iPhone"; }
