#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/net/NSURLRequest.h"

// The app's tag in user agents.
inline constexpr const char* kLXUserAgentAppTag = "Qor-iOS";

// The headers every request of the app to the publisher's servers carries.
// Values are made once per process, but for the languages, which follow the
// app's own.
class LXHTTPHeaderFields {
 public:
  LXHTTPHeaderFields() = delete;
  // "<model> (<system>/<version>); Qor-iOS <short version> build <build>".
  static const std::string& userAgent();
  // "appstore".
  static const std::string& appleMobileProfile();
  // The languages the app's tables are read in, most preferred first
  // ("zh-Hans, en;q=0.9"), so that the server answers in the app's language.
  static std::string acceptLanguage();
  // "User-Agent", "X-Apple-Mobile-Profile" and "Accept-Language".
  static NSHTTPHeaderFields allHTTPHeaderFields();
};

// The system's web user agent with " [Qor-iOS/<short version>]" appended.
std::string LXWebViewUserAgentForSystemUserAgent(const std::string& systemUserAgent);
// The process-wide web-view user agent: nullopt until the first web view asked
// for it, then fixed ("" when the system gave none).
std::optional<std::string> LXWebViewUserAgent();
// Called as each web view is made. The first call evaluates "navigator.userAgent"
// through `evaluateSystemUserAgent` (a probe view), publishes the result once
// for the whole process and registers it in the user defaults' registration
// domain under "UserAgent"; later calls evaluate nothing. Answers the published value.
std::string LXWebViewUserAgentPrepare(const std::function<std::optional<std::string>()>& evaluateSystemUserAgent);
// Forgets the published value, for tests.
void LXWebViewUserAgentResetForTesting();
