/*
 * Reports the screen's size and scale straight from the current device profile, so nothing needs
 * refreshing when the profile changes. Brightness is the one value stored here.
 */
#include "platform/uikit/UIScreen.h"

#include <algorithm>

#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"

Ref<UIScreen> UIScreen::mainScreen() {
  static Ref<UIScreen> screen = std::make_shared<UIScreen>();
  return screen;
}

CGRect UIScreen::bounds() const {
  const DeviceProfile& profile = DeviceProfile::current();
  return CGRectMake(0, 0, profile.screenWidth, profile.screenHeight);
}

double UIScreen::scale() const { return DeviceProfile::current().scale; }

CGRect UIScreen::nativeBounds() const {
  CGRect b = bounds();
  return CGRectMake(0, 0, b.size.width * scale(), b.size.height * scale());
}

double UIScreen::brightness() const { return brightness_; }

void UIScreen::setBrightness(double brightness) {
  brightness = std::clamp(brightness, 0.0, 1.0);
  // Compared after clamping, so setting 1.5 on a screen already at 1 notifies nobody.
  if (brightness == brightness_) return;
  // Observers of the key are told through this call; the notification follows once the new value
  // is readable.
  changeValueForKey("brightness", [&] { brightness_ = brightness; });
  NSNotificationCenter::defaultCenter()->postNotificationName(UIScreenBrightnessDidChangeNotification,
                                                              selfAs<NSObject>());
}
