#pragma once

#include <string>
#include <string_view>
#include <vector>

// The device the app believes it runs on: what the phone platform would report
// as the kernel's machine name, the interface idiom, the main screen and the
// system version. There is no such device here, so the values come from one of
// the profiles below, chosen once per process by the environment variable
// QOR_DEVICE (a profile name or a machine name such as "iPhone7,2"); without
// it, or when it names no profile, the 4.7-inch phone.
struct DeviceProfile {
  static constexpr int kIdiomPhone = 0;
  static constexpr int kIdiomPad = 1;

  std::string name;           // profile name, e.g. "iphone-4.7"
  std::string machine;        // kernel machine name, e.g. "iPhone7,2"
  int idiom = kIdiomPhone;    // kIdiomPhone or kIdiomPad
  double screenWidth = 0;     // main screen bounds in points, portrait
  double screenHeight = 0;
  double scale = 1;           // pixels per point
  std::string systemVersion;  // e.g. "9.3"

  bool isPad() const { return idiom == kIdiomPad; }

  // Every known profile, phones from small to large, then the tablets:
  // "iphone-3.5" (iPhone4,1, 320x480 @2x), "iphone-4" (iPhone6,1, 320x568 @2x),
  // "iphone-4.7" (iPhone7,2, 375x667 @2x), "iphone-5.5" (iPhone7,1, 414x736 @3x),
  // "ipad" (iPad2,1, 768x1024 @1x), "ipad-retina" (iPad4,1, 768x1024 @2x),
  // "ipad-pro-12.9" (iPad6,7, 1024x1366 @2x), "ipad-mini" (iPad2,5, 768x1024 @1x);
  // all on system 9.3 but the last, "iphone-5-ios7" (iPhone5,2, 320x568 @2x) on 7.1.
  static const std::vector<DeviceProfile>& all();
  // The profile with that profile name or machine name, or nullptr.
  static const DeviceProfile* named(std::string_view nameOrMachine);
  // The profile that QOR_DEVICE set to `configured` selects ("" for unset).
  static const DeviceProfile& forConfiguration(std::string_view configured);
  // The profile of this process (see above).
  static const DeviceProfile& current();
  // Replaces the current profile for this process, for tests; nullptr goes back
  // to the configured one. Returns the override it replaces (nullptr when none).
  // The profile must outlive its use; not for use while other threads read it.
  static const DeviceProfile* overrideCurrent(const DeviceProfile* profile);
};

// Makes a profile current for the life of the object and restores the previous
// choice afterwards. An unknown name stops the process.
class ScopedDeviceProfile {
 public:
  explicit ScopedDeviceProfile(std::string_view nameOrMachine);
  explicit ScopedDeviceProfile(const DeviceProfile& profile);
  ~ScopedDeviceProfile();
  ScopedDeviceProfile(const ScopedDeviceProfile&) = delete;
  ScopedDeviceProfile& operator=(const ScopedDeviceProfile&) = delete;

 private:
  DeviceProfile profile_;
  const DeviceProfile* previous_;
};
