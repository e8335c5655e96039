#pragma once

#include "platform/foundation/NSObject.h"
#include "platform/graphics/CGGeometry.h"

// Posted with the screen as object when its brightness changes.
inline constexpr const char* UIScreenBrightnessDidChangeNotification = "UIScreenBrightnessDidChangeNotification";

// The device's one screen, as the current DeviceProfile describes it (read at
// each call, so a test that switches profiles sees the new screen).
class UIScreen : public NSObject {
 public:
  static Ref<UIScreen> mainScreen();

  // Portrait bounds in points at origin zero.
  CGRect bounds() const;
  double scale() const;
  double nativeScale() const { return scale(); }
  // Bounds in pixels.
  CGRect nativeBounds() const;

  // 0...1, 0.5 at start; setting a different value posts the notification.
  double brightness() const;
  void setBrightness(double brightness);

 private:
  double brightness_ = 0.5;
};
