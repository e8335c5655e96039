/*
 * Builds error objects and derives their texts and storage fault on request. The factories put the
 * description into the user info under the shared keys, and the text methods read it back from
 * there, with a generic sentence when no description is stored. Causes form a chain of underlying
 * errors, which the storage fault lookup walks.
 */
#include "platform/foundation/NSError.h"

#include <cstring>

NSError::NSError(std::string domain, int64_t code, Value userInfo, Ref<NSError> underlying)
    : domain_(std::move(domain)), code_(code), userInfo_(std::move(userInfo)), underlying_(std::move(underlying)) {}

Ref<NSError> NSError::create(std::string domain, int64_t code, Value userInfo, Ref<NSError> underlying) {
  return std::make_shared<NSError>(std::move(domain), code, std::move(userInfo), std::move(underlying));
}

Ref<NSError> NSError::withDescription(std::string domain, int64_t code, std::string description) {
  Value info;
  info.set(NSLocalizedDescriptionKey, std::move(description));
  return create(std::move(domain), code, std::move(info));
}

// Walks from this error down to its causes and stops at the first one of the POSIX domain, whose
// code is an errno value; deeper errors are not consulted, even if that one maps to none.
StorageFault NSError::storageFault() const {
  for (const NSError* error = this; error; error = error->underlying_.get())
    if (error->domain_ == NSPOSIXErrorDomain) return storageFaultOfErrno(static_cast<int>(error->code_));
  return StorageFault::none;
}

Ref<NSError> NSError::posix(int err, const std::string& path) {
  Value info;
  info.set(NSLocalizedDescriptionKey, std::string(std::strerror(err)));
  // Without a path the key is left out rather than set to an empty string.
  if (!path.empty()) info.set(NSFilePathErrorKey, path);
  return create(NSPOSIXErrorDomain, err, std::move(info));
}

std::string NSError::localizedDescription() const {
  if (auto s = userInfo_[NSLocalizedDescriptionKey].stringIf()) return *s;
  return "The operation couldn\u2019t be completed. (" + domain_ + " error " + std::to_string(code_) + ".)";
}

std::string NSError::localizedFailureReason() const {
  if (auto s = userInfo_[NSLocalizedFailureReasonErrorKey].stringIf()) return *s;
  return {};
}

std::string NSError::description() const {
  return "Error Domain=" + domain_ + " Code=" + std::to_string(code_) + " \"" + localizedDescription() + "\"";
}
