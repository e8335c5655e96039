/*
 * Turns failed network tasks into non-fatal error reports. Once registered, an observer receives
 * task-completion notifications, drops those without an error or with a status the caller had
 * announced, and builds a dictionary from the task, its reply and its error. That dictionary,
 * written as JSON, goes to the log files, analytics and the crash reporter under one event. URLs
 * and header fields pass through the reducing helpers here before they enter the report, so new
 * fields that carry either should take the same path.
 */
#include "app/LXNonFatalErrorReporting.h"

#include <mutex>
#include <utility>
#include <vector>

#include "app/LXNeighbours.h"
#include "foundation/HVKLogger.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/HTTPSessionManager.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/net/NSURLError.h"
#include "platform/net/NSURLSession.h"

namespace {

// A reply can be megabytes of JSON; the report keeps its head.
constexpr size_t kMaximumResponseObjectLength = 4096;
// Errors deeper in a chain than this are left out: the report is written and
// freed recursively.
constexpr size_t kMaximumErrorChainDepth = 64;

struct CodeName {
  int64_t code;
  const char* name;
};

// Searched from top to bottom by code, so the order of rows carries no meaning, but a repeated
// code would only ever yield its first name.
constexpr CodeName kURLErrorNames[] = {
    {-1022, "AppTransportSecurityRequiresSecureConnection"},
    {-1021, "RequestBodyStreamExhausted"},
    {-1020, "DataNotAllowed"},
    {-1019, "CallIsActive"},
    {-1018, "InternationalRoamingOff"},
    {-1017, "CannotParseResponse"},
    {-1016, "CannotDecodeContentData"},
    {-1015, "CannotDecodeRawData"},
    {-1014, "ZeroByteResource"},
    {-1013, "UserAuthenticationRequired"},
    {-1012, "UserCancelledAuthentication"},
    {-1011, "BadServerResponse"},
    {-1010, "RedirectToNonExistentLocation"},
    {-1009, "NotConnectedToInternet"},
    {-1008, "ResourceUnavailable"},
    {-1007, "HTTPTooManyRedirects"},
    {-1006, "DNSLookupFailed"},
    {-1005, "NetworkConnectionLost"},
    {-1004, "CannotConnectToHost"},
    {-1003, "CannotFindHost"},
    {-1002, "UnsupportedURL"},
    {-1001, "TimedOut"},
    {-1000, "BadURL"},
    {-999, "Cancelled"},
    {-997, "BackgroundSessionWasDisconnected"},
    {-996, "BackgroundSessionInUseByAnotherProcess"},
    {-995, "BackgroundSessionRequiresSharedContainer"},
    {-1206, "ClientCertificateRequired"},
    {-1205, "ClientCertificateRejected"},
    {-1204, "ServerCertificateNotYetValid"},
    {-1203, "ServerCertificateHasUnknownRoot"},
    {-1202, "ServerCertificateUntrusted"},
    {-1201, "ServerCertificateHasBadDate"},
    {-1200, "SecureConnectionFailed"},
    {-3007, "DownloadDecodingFailedToComplete"},
    {-3006, "DownloadDecodingFailedMidStream"},
    {-3005, "CannotMoveFile"},
    {-3004, "CannotRemoveFile"},
    {-3003, "CannotWriteToFile"},
    {-3002, "CannotCloseFile"},
    {-3001, "CannotOpenFile"},
    {-3000, "CannotCreateFile"},
    {-1103, "DataLengthExceedsMaximum"},
    {-1102, "NoPermissionsToReadFile"},
    {-1101, "FileIsDirectory"},
    {-1100, "FileDoesNotExist"},
    {-2000, "CannotLoadFromNetwork"},
};

// The HTTP client reports encoding and decoding failures in the URL-loading
// domain itself, so that is the one domain whose codes have names.
bool domainUsesURLErrorCodes(const std::string& domain) { return domain == NSURLErrorDomain; }

Value errorDictionaryWithoutUnderlying(const NSError& error) {
  Value dictionary;
  dictionary.set("Domain", error.domain());
  dictionary.set("Code", error.code());
  // The same number means something else in another domain, so outside the URL-loading domain the
  // name stays empty.
  dictionary.set("Name", domainUsesURLErrorCodes(error.domain()) ? LXURLErrorCodeName(error.code()) : std::string());
  dictionary.set("LocalizedDescription", error.localizedDescription());
  dictionary.set("LocalizedFailureReason", error.localizedFailureReason());
  // A placeholder: LXErrorDictionaryRepresentation sets this key again for every link of the
  // chain.
  dictionary.set("UnderlyingError", Value());
  return dictionary;
}

// The first `limit` bytes of `text`, never ending inside a UTF-8 sequence.
std::string headOfText(const std::string& text, size_t limit) {
  if (text.size() <= limit) return text;
  // Steps back while the first byte to be cut is a continuation byte (10xxxxxx). With limit 4 and
  // "abc€", where € takes bytes 3 to 5, byte 4 is a continuation and byte 3 is not, so the result
  // is "abc".
  size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  return text.substr(0, end);
}

// The caller marks a task by its description. A task marked for 404 that ends with 404 matches;
// one that ends with 500, or without any HTTP response, does not and is reported.
bool endsWithExpectedStatus(const NSURLSessionTask& task) {
  auto response = std::dynamic_pointer_cast<NSHTTPURLResponse>(task.response());
  return response && task.taskDescription() == LXNonFatalErrorExpectedStatusDescription(response->statusCode());
}

void taskDidComplete(const Ref<NSNotification>& notification) {
  auto task = std::dynamic_pointer_cast<NSURLSessionTask>(notification->object());
  auto errorObject =
      std::dynamic_pointer_cast<HTTPTaskErrorObject>(notification->userObject(HTTPNetworkingTaskDidCompleteErrorKey));
  if (!task || !errorObject || !errorObject->error()) return;
  if (endsWithExpectedStatus(*task)) {
    HVKLogger::sharedLogger()->logWithLevel(7, "%s answered with its expected status",
                                            LXReportableURLString(task->originalRequest().URL()).c_str());
    return;
  }
  const Value& reply = notification->userInfo()[HTTPNetworkingTaskDidCompleteSerializedResponseKey];
  Value report = LXNonFatalErrorReportForTask(*task, reply, errorObject->error());
  // A report the JSON writer refuses becomes an empty reason; the event and the non-fatal error
  // are still sent.
  std::string reason = NSJSONSerialization::dataWithJSONObject(report).value_or(std::string());

  // A failed request is its caller's to tell in words; the dump is for the log.
  HVKLogger::sharedLogger()->logToFilesWithLevel(3, "!!! ZKNonFatal: %s (%s)", LXNonFatalErrorURLSessionTaskFailure,
                                                 reason.c_str());
  Value tracking;
  tracking.set(LXNonFatalErrorNameKey, LXNonFatalErrorURLSessionTaskFailure);
  tracking.set(LXNonFatalErrorReasonKey, reason);
  LXAnalytics::logWithEventName(LXNonFatalErrorEventName, tracking);
  // The recorded error has a fixed domain and code 0 for every failed task; the task's own error
  // travels inside the JSON reason.
  LXCrashReporter::recordNonFatalError(NSError::create(LXNonFatalErrorURLSessionTaskFailure, 0), tracking);
}

// A device token or key in a path ("push_notification/ios_device/TOKEN") is
// as secret as one in a query: long hex, or long base64 mixing cases and digits.
bool pathSegmentLooksSecret(std::string_view segment) {
  constexpr size_t kHexTokenLength = 32;
  constexpr size_t kBase64TokenLength = 40;
  // The hex minimum is the shorter of the two, so this early exit also covers base64.
  if (segment.size() < kHexTokenLength) return false;
  bool hex = true, digit = false, upper = false, lower = false, base64 = true;
  for (char c : segment) {
    bool isDigit = c >= '0' && c <= '9', isUpper = c >= 'A' && c <= 'Z', isLower = c >= 'a' && c <= 'z';
    digit |= isDigit;
    upper |= isUpper;
    lower |= isLower;
    hex &= isDigit || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    base64 &= isDigit || isUpper || isLower || c == '-' || c == '_' || c == '+' || c == '=' || c == '%';
  }
  // Plain decimal digits count as hex too, so a 32-digit number is redacted. A hyphenated UUID is
  // not hex and, at 36 characters, is too short for the base64 rule, so it stays readable.
  if (hex) return true;
  // Requiring a digit and both cases keeps long lowercase slugs, which use the same alphabet, in
  // the report.
  return base64 && segment.size() >= kBase64TokenLength && digit && upper && lower;
}

std::string redactedPath(const std::string& path) {
  std::string result;
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find('/', start);
    if (end == std::string::npos) end = path.size();
    std::string_view segment(path.data() + start, end - start);
    result += pathSegmentLooksSecret(segment) ? std::string_view("REDACTED") : segment;
    // A slash is put back only where one was found, so "/a/" keeps both of its slashes and an
    // unredacted path comes out unchanged.
    if (end < path.size()) result += '/';
    start = end + 1;
  }
  return result;
}

}  // namespace

std::string LXNonFatalErrorExpectedStatusDescription(int64_t statusCode) {
  return LXNonFatalErrorExpectedStatusMark + std::to_string(statusCode);
}

void LXNonFatalErrorReportingRegister() {
  static std::once_flag once;
  std::call_once(once, [] {
    // Only the address matters: it identifies the observer, and static storage keeps it valid and
    // unique after this call returns.
    static const char observer = 0;
    // Adding the observer a second time could report a failure twice, hence the once flag around
    // it.
    NSNotificationCenter::defaultCenter()->addObserver(&observer, &taskDidComplete,
                                                       HTTPNetworkingTaskDidCompleteNotification);
  });
}

std::string LXURLErrorCodeName(int64_t code) {
  for (const auto& entry : kURLErrorNames)
    if (entry.code == code) return entry.name;
  return {};
}

Value LXErrorDictionaryRepresentation(const Ref<NSError>& error) {
  if (!error) return Value();
  std::vector<const NSError*> chain;
  // The depth limit also ends the walk if an error chain loops back on itself.
  for (const NSError* link = error.get(); link && chain.size() < kMaximumErrorChainDepth;
       link = link->underlyingError().get())
    chain.push_back(link);
  // Built from the innermost error outwards, each moved into its parent.
  Value inner;
  // For A caused by B, B is built first with a null underlying error, then moved into A, which is
  // returned.
  for (auto link = chain.rbegin(); link != chain.rend(); ++link) {
    Value dictionary = errorDictionaryWithoutUnderlying(**link);
    dictionary.set("UnderlyingError", std::move(inner));
    inner = std::move(dictionary);
  }
  return inner;
}

std::string LXReportableURLString(const Ref<NSURL>& url) {
  if (!url) return {};
  std::string text = url->absoluteString();
  text = text.substr(0, text.find_first_of("?#"));
  size_t pathStart = text.find("://");
  // Searching from behind "://" keeps the scheme's own slashes from being taken for the start of
  // the path.
  pathStart = text.find('/', pathStart == std::string::npos ? 0 : pathStart + 3);
  if (pathStart != std::string::npos) text = text.substr(0, pathStart) + redactedPath(text.substr(pathStart));
  // Credentials in the authority go the same way.
  size_t authority = text.find("://");
  if (authority != std::string::npos) {
    authority += 3;
    size_t end = text.find('/', authority);
    // The search runs backwards from the first slash after the authority, so an "@" in the path is
    // left alone and a password containing "@" is removed whole.
    size_t at = text.rfind('@', end == std::string::npos ? std::string::npos : end);
    if (at != std::string::npos && at >= authority) text.erase(authority, at + 1 - authority);
  }
  return text;
}

Value LXReportableHeaderFields(const NSHTTPHeaderFields& fields) {
  Value dictionary = Value(Value::Dictionary{});
  for (const auto& [name, value] : fields) {
    // HTTP header names ignore case, so "set-cookie" must match as well.
    if (NSStringEqualsCaseInsensitive(name, "Set-Cookie") || NSStringEqualsCaseInsensitive(name, "Cookie") ||
        NSStringEqualsCaseInsensitive(name, "Authorization"))
      continue;
    dictionary.set(name, value);
  }
  return dictionary;
}

// Parts the task lacks are left out: without an HTTP response there is no status or header entry,
// and a null reply or error adds no key.
Value LXNonFatalErrorReportForTask(const NSURLSessionTask& task, const Value& responseObject,
                                   const Ref<NSError>& error) {
  Value report = Value(Value::Dictionary{});
  const NSURLRequest& original = task.originalRequest();
  if (original.URL()) report.set("URL", LXReportableURLString(original.URL()));
  report.set("HTTPMethod", original.HTTPMethod());
  NSURLRequest current = task.currentRequest();
  // The URL objects are compared, not their redacted text, so the two entries can read the same.
  if (current.URL() && (!original.URL() || !(*current.URL() == *original.URL())))
    report.set("RedirectedURL", LXReportableURLString(current.URL()));
  if (auto http = std::dynamic_pointer_cast<NSHTTPURLResponse>(task.response())) {
    report.set("HTTPStatusCode", http->statusCode());
    report.set("HTTPHeaderFields", LXReportableHeaderFields(http->allHeaderFields()));
  }
  if (!responseObject.isNull()) {
    // Wrapped as the report holds it: a reply at the writer's depth limit is
    // left out rather than making the whole report unwritable.
    Value wrapped;
    wrapped.set("_", responseObject);
    if (auto text = NSJSONSerialization::dataWithJSONObject(wrapped)) {
      // The wrapper adds five characters before the reply and one brace after it: {"a":1} is
      // written as {"_":{"a":1}}, and 13 - 5 - 1 gives its 7. A reply that fits is stored as a
      // value, a longer one as a string of cut JSON; the closing brace lies beyond the cut, so it
      // never shows.
      constexpr size_t kWrapperLength = sizeof("{\"_\":") - 1;
      if (text->size() - kWrapperLength - 1 <= kMaximumResponseObjectLength)
        report.set("ResponseObject", responseObject);
      else
        report.set("ResponseObject", headOfText(text->substr(kWrapperLength), kMaximumResponseObjectLength));
    }
  }
  if (error) report.set("Error", LXErrorDictionaryRepresentation(error));
  return report;
}
