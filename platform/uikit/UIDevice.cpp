/*
 * Answers questions about the device from the current DeviceProfile, read anew at each call,
 * through one shared object. The vendor identifier is the exception: it lives in a file in the
 * library directory and is created when that file can't be read.
 */
#include "platform/uikit/UIDevice.h"

#include <unistd.h>

#include <cerrno>
#include <vector>

#include "platform/foundation/AppHome.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/FileIO.h"

Ref<UIDevice> UIDevice::currentDevice() {
  static Ref<UIDevice> device = std::make_shared<UIDevice>();
  return device;
}

UIUserInterfaceIdiom UIDevice::userInterfaceIdiom() const {
  return DeviceProfile::current().isPad() ? UIUserInterfaceIdiomPad : UIUserInterfaceIdiomPhone;
}

std::string UIDevice::systemVersion() const { return DeviceProfile::current().systemVersion; }

std::string UIDevice::model() const { return DeviceProfile::current().isPad() ? "iPad" : "iPhone"; }

std::optional<NSUUID> UIDevice::identifierForVendor() const {
  const std::string path = libraryDirectory() + "/identifierForVendor";
  std::vector<uint8_t> stored;
  if (!readWholeFile(path, stored)) {
    // Written beside and linked into place, so two processes racing on the first
    // use agree on one value and nobody reads a half-written file.
    std::string text = NSUUID().UUIDString();
    // The process id keeps two processes from writing the same temporary file.
    std::string temp = path + "." + std::to_string(::getpid()) + ".new";
    if (!writeWholeFile(temp, text.data(), text.size(), 0600)) return std::nullopt;
    // Unlike a rename, link fails with EEXIST instead of replacing an identifier that is already
    // there.
    int linked = ::link(temp.c_str(), path.c_str());
    // Saved at once, since the unlink below may overwrite errno.
    int linkError = errno;
    ::unlink(temp.c_str());
    if (linked != 0 && linkError != EEXIST) return std::nullopt;
    // Read back rather than returning the new text: after EEXIST the file holds the other
    // process's value, and that one counts.
    if (!readWholeFile(path, stored)) return std::nullopt;
  }
  return NSUUID::fromString(std::string_view(reinterpret_cast<const char*>(stored.data()), stored.size()));
}
