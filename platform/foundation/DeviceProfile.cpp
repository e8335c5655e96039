/*
 * Holds a fixed table of device profiles and decides which one is current. An override, if set,
 * wins; otherwise the choice made from QOR_DEVICE applies. ScopedDeviceProfile sets an override in
 * its constructor and puts the previous one back in its destructor.
 */
#include "platform/foundation/DeviceProfile.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>

namespace {

constexpr const char* kDefaultProfile = "iphone-4.7";
constexpr const char* kSystemVersion = "9.3";

std::atomic<const DeviceProfile*> overrideProfile{nullptr};

const DeviceProfile& configuredProfile() {
  // The environment is read once, at the first call that finds no override; later changes to the
  // variable have no effect.
  static const DeviceProfile& profile = []() -> const DeviceProfile& {
    const char* wanted = std::getenv("QOR_DEVICE");
    return DeviceProfile::forConfiguration(wanted ? wanted : "");
  }();
  return profile;
}

}  // namespace

// The table is built once and never changed, so pointers and references to its elements stay valid
// while the process runs normally.
const std::vector<DeviceProfile>& DeviceProfile::all() {
  static const std::vector<DeviceProfile> profiles = {
      {"iphone-3.5", "iPhone4,1", kIdiomPhone, 320, 480, 2, kSystemVersion},
      {"iphone-4", "iPhone6,1", kIdiomPhone, 320, 568, 2, kSystemVersion},
      {"iphone-4.7", "iPhone7,2", kIdiomPhone, 375, 667, 2, kSystemVersion},
      {"iphone-5.5", "iPhone7,1", kIdiomPhone, 414, 736, 3, kSystemVersion},
      {"ipad", "iPad2,1", kIdiomPad, 768, 1024, 1, kSystemVersion},
      {"ipad-retina", "iPad4,1", kIdiomPad, 768, 1024, 2, kSystemVersion},
      {"ipad-pro-12.9", "iPad6,7", kIdiomPad, 1024, 1366, 2, kSystemVersion},
      {"ipad-mini", "iPad2,5", kIdiomPad, 768, 1024, 1, kSystemVersion},
      // The oldest system the app runs on, where screens take their legacy paths.
      {"iphone-5-ios7", "iPhone5,2", kIdiomPhone, 320, 568, 2, "7.1"},
  };
  return profiles;
}

// Matching is exact and case-sensitive, and the first match wins, so names and machine names
// should stay unique across the table.
const DeviceProfile* DeviceProfile::named(std::string_view nameOrMachine) {
  for (const DeviceProfile& p : all()) {
    if (p.name == nameOrMachine || p.machine == nameOrMachine) return &p;
  }
  return nullptr;
}

const DeviceProfile& DeviceProfile::forConfiguration(std::string_view configured) {
  if (!configured.empty()) {
    if (const DeviceProfile* p = named(configured)) return *p;
    // The precision argument is needed because a string_view need not end in a null character.
    std::fprintf(stderr, "QOR_DEVICE: unknown device profile \"%.*s\", using \"%s\"\n", static_cast<int>(configured.size()),
                 configured.data(), kDefaultProfile);
  }
  // Dereferenced unchecked: the table must keep an entry named by kDefaultProfile.
  return *named(kDefaultProfile);
}

const DeviceProfile& DeviceProfile::current() {
  if (const DeviceProfile* p = overrideProfile.load(std::memory_order_acquire)) return *p;
  return configuredProfile();
}

const DeviceProfile* DeviceProfile::overrideCurrent(const DeviceProfile* profile) {
  // Setting the new override and fetching the old one is a single atomic step; the caller needs
  // the old one to restore it.
  return overrideProfile.exchange(profile, std::memory_order_acq_rel);
}

namespace {

const DeviceProfile& knownProfile(std::string_view nameOrMachine) {
  const DeviceProfile* p = DeviceProfile::named(nameOrMachine);
  if (!p) {
    // A misspelt profile in a test would otherwise pass on the default device.
    std::fprintf(stderr, "ScopedDeviceProfile: unknown device profile \"%.*s\"\n", static_cast<int>(nameOrMachine.size()),
                 nameOrMachine.data());
    std::abort();
  }
  return *p;
}

}  // namespace

// The address handed over is that of the member copy, so profile_ has to be declared, and thus
// initialised, before previous_. It also ties the override to this object's own lifetime.
ScopedDeviceProfile::ScopedDeviceProfile(std::string_view nameOrMachine)
    : profile_(knownProfile(nameOrMachine)), previous_(DeviceProfile::overrideCurrent(&profile_)) {}

// Copying the argument lets the caller pass a temporary or a locally modified profile.
ScopedDeviceProfile::ScopedDeviceProfile(const DeviceProfile& profile)
    : profile_(profile), previous_(DeviceProfile::overrideCurrent(&profile_)) {}

// Nested scopes must end in reverse order of creation, or a pointer to a destroyed profile would
// be restored.
ScopedDeviceProfile::~ScopedDeviceProfile() { DeviceProfile::overrideCurrent(previous_); }
