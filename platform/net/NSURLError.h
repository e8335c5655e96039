/*
 * Names the error domain, the userInfo key and the numeric codes for failed URL loads, and
 * declares the helper that packs them into an NSError.
 */
#pragma once

#include <string>

#include "platform/foundation/NSError.h"

inline constexpr const char* NSURLErrorDomain = "NSURLErrorDomain";
// The string differs from the constant's name, so look the failing URL up through this constant.
inline constexpr const char* NSURLErrorFailingURLStringErrorKey = "NSErrorFailingURLStringKey";

// Unscoped with a fixed int64_t type, so a code passes to NSURLErrorMake without a cast.
enum : int64_t {
  NSURLErrorUnknown = -1,
  NSURLErrorCancelled = -999,
  NSURLErrorBadURL = -1000,
  NSURLErrorTimedOut = -1001,
  NSURLErrorUnsupportedURL = -1002,
  NSURLErrorCannotFindHost = -1003,
  NSURLErrorCannotConnectToHost = -1004,
  NSURLErrorNetworkConnectionLost = -1005,
  NSURLErrorHTTPTooManyRedirects = -1007,
  NSURLErrorResourceUnavailable = -1008,
  NSURLErrorAppTransportSecurityRequiresSecureConnection = -1022,
  NSURLErrorBadServerResponse = -1011,
  NSURLErrorDataLengthExceedsMaximum = -1103,
  NSURLErrorCannotWriteToFile = -3003,
  NSURLErrorSecureConnectionFailed = -1200,
  NSURLErrorServerCertificateUntrusted = -1202,
};

// An error of the URL loading domain with a description and the failing URL.
Ref<NSError> NSURLErrorMake(int64_t code, const std::string& description, const std::string& failingURL = {});
