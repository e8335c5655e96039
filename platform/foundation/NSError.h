#pragma once

#include <cstdint>
#include <string>

#include "platform/dispatch/Ref.h"
#include "platform/foundation/StorageFault.h"
#include "platform/foundation/Value.h"

inline constexpr const char* NSLocalizedDescriptionKey = "NSLocalizedDescription";
inline constexpr const char* NSLocalizedFailureReasonErrorKey = "NSLocalizedFailureReason";
inline constexpr const char* NSFilePathErrorKey = "NSFilePath";
inline constexpr const char* NSPOSIXErrorDomain = "NSPOSIXErrorDomain";
inline constexpr const char* NSCocoaErrorDomain = "NSCocoaErrorDomain";

// A recoverable failure: a domain, a code within it, user info (a dictionary
// Value) and an optional underlying error that caused it.
class NSError {
 public:
  NSError(std::string domain, int64_t code, Value userInfo = {}, Ref<NSError> underlying = nullptr);
  static Ref<NSError> create(std::string domain, int64_t code, Value userInfo = {}, Ref<NSError> underlying = nullptr);
  // An error with just a description in its user info.
  static Ref<NSError> withDescription(std::string domain, int64_t code, std::string description);
  // An error of the POSIX domain for errno value `err`, its description strerror's text.
  static Ref<NSError> posix(int err, const std::string& path = {});

  const std::string& domain() const { return domain_; }
  int64_t code() const { return code_; }
  const Value& userInfo() const { return userInfo_; }
  const Ref<NSError>& underlyingError() const { return underlying_; }
  // The storage's refusal this error, or the first error under it of the
  // POSIX domain, stands for; none when no such error names one.
  StorageFault storageFault() const;

  // The description in the user info, else a generic sentence naming domain and code.
  std::string localizedDescription() const;
  // The failure reason in the user info, or empty.
  std::string localizedFailureReason() const;
  // "Error Domain=<domain> Code=<code> \"<description>\"" for logs.
  std::string description() const;

 private:
  std::string domain_;
  int64_t code_;
  Value userInfo_;
  Ref<NSError> underlying_;
};
