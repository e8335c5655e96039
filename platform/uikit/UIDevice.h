#pragma once

#include <optional>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/NSUUID.h"

enum UIUserInterfaceIdiom : int { UIUserInterfaceIdiomPhone = 0, UIUserInterfaceIdiomPad = 1 };

enum UIDeviceOrientation : int {
  UIDeviceOrientationUnknown = 0,
  UIDeviceOrientationPortrait = 1,
  UIDeviceOrientationPortraitUpsideDown = 2,
  UIDeviceOrientationLandscapeLeft = 3,
  UIDeviceOrientationLandscapeRight = 4,
};

// The device of the current DeviceProfile.
class UIDevice : public NSObject {
 public:
  static Ref<UIDevice> currentDevice();

  UIUserInterfaceIdiom userInterfaceIdiom() const;
  std::string systemName() const { return "iOS"; }
  std::string systemVersion() const;
  // "iPhone" or "iPad".
  std::string model() const;
  std::string name() const { return model(); }
  // The identifier shared by this maker's apps on the device: a UUID made on
  // first use and kept in APP_HOME/Library/identifierForVendor; nullopt when it
  // can be neither read nor stored.
  std::optional<NSUUID> identifierForVendor() const;
  UIDeviceOrientation orientation() const { return orientation_; }
  // For tests and the shell: the orientation the device reports.
  void setOrientation(UIDeviceOrientation orientation) { orientation_ = orientation; }

 private:
  UIDeviceOrientation orientation_ = UIDeviceOrientationPortrait;
};

inline UIUserInterfaceIdiom UI_USER_INTERFACE_IDIOM() { return UIDevice::currentDevice()->userInterfaceIdiom(); }
