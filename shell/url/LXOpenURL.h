#pragma once

#include <string>

#include "platform/dispatch/Ref.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIViewController.h"

// The app-wide URL opener. Every link the app follows comes here: links from
// other apps, pushes, template pages, browsers and books, and the commands of
// the app's own scheme. In order it tries a screen of the router; a "qor"
// command, a maker-word link, a WeChat or Weibo callback or a gift-pack page;
// the in-app browser for the publisher's own pages; and last the outside
// world, normally after asking in a sheet.
//
// Options are a dictionary whose keys are the constants below, each valued by
// its own name, so that any caller can build one. The from-view-controller
// (where alerts and sheets come from, whose root container opens screens) is
// an object, which a dictionary cannot carry: callers hand it over beside the
// options. One that can only name it puts the class name under
// LXOpenURLFromViewControllerKey, which finds the front-most visible screen of
// that class. Without either, the window's root view controller serves.
//
// Main thread. Screens opened later (after the welcome screen, a sign-in or a
// server reply) do not change the answer.

// The from-view-controller's class name (see above).
inline constexpr const char* LXOpenURLFromViewControllerKey = "LXOpenURLFromViewControllerKey";
// Boolean: http and https links are refused.
inline constexpr const char* LXOpenURLShouldIgnoreHTTPKey = "LXOpenURLShouldIgnoreHTTPKey";
// Boolean: present and NO opens an outside link without asking.
inline constexpr const char* LXOpenURLShouldPromptKey = "LXOpenURLShouldPromptKey";
// Boolean: every http, https or scheme-less link opens in the in-app browser.
inline constexpr const char* LXOpenURLAlwaysBuiltinWebBrowserKey = "LXOpenURLAlwaysBuiltinWebBrowserKey";
// Boolean: NO hides the in-app browser's share button.
inline constexpr const char* LXOpenURLSharableKey = "LXOpenURLSharableKey";
// String: the address a relative "open_url" link is resolved against.
inline constexpr const char* LXOpenURLBaseURLKey = "LXOpenURLBaseURLKey";
// String: where the link came from: "URL" (another app), "Notification" (a
// push) or any other text.
inline constexpr const char* LXOpenURLReferrerKey = "LXOpenURLReferrerKey";
// String: the app that handed the link over (with the referrer "URL").
inline constexpr const char* LXOpenURLSourceApplicationKey = "LXOpenURLSourceApplicationKey";
// Number: the push notification that carried the link (with "Notification").
inline constexpr const char* LXOpenURLNotificationIDKey = "LXOpenURLNotificationIDKey";

// Whether the URL was handled: a screen, command, sheet, browser or outside
// app took it. `options` may be null.
bool zk_openURL(UIApplication& application, const std::string& url, const Value& options,
                const Ref<UIViewController>& fromViewController = nullptr);

// The older entries, which take the screen instead of options: NO for an
// empty URL or no screen. The first opens outside links without asking, the
// second asks first.
bool zk_openURL(UIApplication& application, const std::string& url, const Ref<UIViewController>& fromViewController);
bool zk_promptAndOpenURL(UIApplication& application, const std::string& url,
                         const Ref<UIViewController>& fromViewController);

// The publisher's web host and its staging host ("" when none) of the
// context's environment.
std::string LXOpenURLWebHost();
std::string LXOpenURLStagingHost();
// The App Store page of the app ("itms-apps" scheme, "/app/id" and the id of
// Environment.plist's "AppStoreID").
std::string LXOpenURLAppStoreURL();
