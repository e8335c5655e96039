#pragma once

#include <mutex>
#include <optional>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"

// The type of an activity that carries a web page handed over from a browser.
inline constexpr const char* NSUserActivityTypeBrowsingWeb = "NSUserActivityTypeBrowsingWeb";

// A user activity: what a screen is doing, published so that another device
// (or the system search) can continue it, and what the app is handed when it
// is asked to continue one. Recording stand-in: becoming current and being
// invalidated are only remembered. Thread-safe.
class NSUserActivity : public NSObject {
 public:
  explicit NSUserActivity(std::string activityType) : activityType_(std::move(activityType)) {}
  static Ref<NSUserActivity> create(std::string activityType) {
    return std::make_shared<NSUserActivity>(std::move(activityType));
  }

  const std::string& activityType() const { return activityType_; }
  // A dictionary, or null when none was given.
  Value userInfo() const;
  void setUserInfo(Value userInfo);
  std::optional<std::string> webpageURL() const;
  void setWebpageURL(std::optional<std::string> url);
  std::optional<std::string> title() const;
  void setTitle(std::optional<std::string> title);
  bool needsSave() const;
  void setNeedsSave(bool needsSave);

  void becomeCurrent();
  void invalidate();
  bool isCurrent() const;
  bool isInvalidated() const;

 private:
  const std::string activityType_;
  mutable std::mutex mutex_;
  Value userInfo_;
  std::optional<std::string> webpageURL_;
  std::optional<std::string> title_;
  bool needsSave_ = false;
  bool current_ = false;
  bool invalidated_ = false;
};
