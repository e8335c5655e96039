#pragma once

#include <functional>
#include <optional>
#include <string>

#include "platform/net/NSURLRequest.h"

// The app's tag in user agents.
inline constexpr const char* kLXUserAgentAppTag = "Qor-iOS";

// The headers every request of the app to the publisher's servers carries.
// Values are made once per process.
class LXHTTPHeaderFields {
 public:
  LXHTTPHeaderFields() = delete;
  // "<model> (<system>/<version>); Qor-iOS <short version> build <build>".
  static const std::string& userAgent();
  // "appstore".
  static const std::string& appleMobileProfile();
  // "User-Agent" and "X-Apple-Mobile-Profile".
  static const NSHTTPHeaderFields& allHTTPHeaderFields();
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
