#pragma once

#include <optional>
#include <string>

#include "platform/dispatch/Ref.h"
#include "platform/foundation/Value.h"
#include "platform/uikit/UIViewController.h"

// The user default holding the app's short version at the last time the
// rating prompt went away.
inline constexpr const char* LXAppStoreReviewAlertLastPresentationVersionKey =
    "LXAppStoreReviewAlertLastPresentationVersion";

// The rating prompt: asks, at most once per app version, for a rating in the
// App Store or for feedback. Class methods only; main thread.
class LXAppStoreReviewAlertController {
 public:
  LXAppStoreReviewAlertController() = delete;

  // Due when nothing (or no text, or "") is stored, or when the running
  // version is numerically above the stored one ("3.10" > "3.9").
  static bool shouldPresentAppStoreReviewAlert();
  // The alert over the screen: rate, feedback, cancel. Whichever ends it, the
  // running version is stored just before it goes away.
  static void presentInViewController(const Ref<UIViewController>& controller);

  // The main bundle's "CFBundleShortVersionString" ("" when it has none).
  static std::string currentMainBundleShortVersionString();
  // What is stored, of any kind; null when nothing is.
  static Value lastPresentationVersion();
  // Stores the version; nullopt removes it.
  static void setLastPresentationVersion(const std::optional<std::string>& version);
};
