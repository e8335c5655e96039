#pragma once

// The kit's two-column device tables: the 3.5- and 4-inch phones (the entries
// "block@2x" and "block-568h@2x") take the tighter value, every other device
// ("block-667h@2x", "block@3x", "block~ipad", "block~ipad@2x") the other. A
// device that matches no entry is smaller still and takes the tighter value.
// Resolved for the running device profile.
bool zk_isSmallPhoneDeviceClass();

inline double zk_deviceClassValue(double smallPhones, double otherDevices) {
  return zk_isSmallPhoneDeviceClass() ? smallPhones : otherDevices;
}

// The same tables read for text that must show whole in a narrow column:
// the 4.7-inch phone ("block-667h@2x") takes the tighter value too, since
// its columns are no wider than the 4-inch phone's by enough for a name.
bool zk_isNarrowPhoneDeviceClass();

inline double zk_narrowDeviceClassValue(double narrowPhones, double otherDevices) {
  return zk_isNarrowPhoneDeviceClass() ? narrowPhones : otherDevices;
}

// A position floored to the main screen's device pixels (rounding to the
// nearest is roundToScreenPixel of platform/uikit/CTFramesetter.h).
double zk_floorToPixel(double points);

// Half the height rounded to the nearest device pixel, halves away from zero:
// the corner of a capsule at any height.
double zk_capsuleCornerRadius(double height, double scale);
