#pragma once

#include <cstdint>
#include <string>

#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"
#include "platform/net/NSURL.h"
#include "platform/net/NSURLRequest.h"

class NSURLSessionTask;

// Every HTTP task of any session manager that ends with an error is reported as
// a non-fatal error: a level 3 log line, the analytics event "logNonFatalError"
// and a crash-reporter record, each carrying the report as compact JSON text.

inline constexpr const char* LXNonFatalErrorURLSessionTaskFailure = "URLSessionTaskFailure";
inline constexpr const char* LXNonFatalErrorEventName = "logNonFatalError";
inline constexpr const char* LXNonFatalErrorNameKey = "nonFatalErrorName";
inline constexpr const char* LXNonFatalErrorReasonKey = "nonFatalErrorReason";

// A task whose description is this mark followed by a status code answers
// with that status as an expected outcome ("no position yet"): such an end is
// traced at debug level and reported nowhere else.
inline constexpr const char* LXNonFatalErrorExpectedStatusMark = "expected-status:";
std::string LXNonFatalErrorExpectedStatusDescription(int64_t statusCode);

// Starts observing the session managers' task-completed notification, once per
// process; later calls do nothing.
void LXNonFatalErrorReportingRegister();

// Domain, code, symbolic name, description, failure reason and the underlying
// error (the same shape, or null).
Value LXErrorDictionaryRepresentation(const Ref<NSError>& error);
// The URL-loading error constant's name without its prefix ("Cancelled" for
// -999), "" for codes outside the table.
std::string LXURLErrorCodeName(int64_t code);

// The report of a finished task: request, reply and error chain.
Value LXNonFatalErrorReportForTask(const NSURLSessionTask& task, const Value& responseObject,
                                   const Ref<NSError>& error);

// Reports leave the device, so they never carry secrets. The URL without query
// and fragment (signed CDN addresses, search words), a path segment that is a
// token (long hex or mixed base64) as "REDACTED"; "" for none.
std::string LXReportableURLString(const Ref<NSURL>& url);
// The header fields without cookies and credentials.
Value LXReportableHeaderFields(const NSHTTPHeaderFields& fields);
