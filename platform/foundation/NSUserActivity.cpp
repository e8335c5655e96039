/*
 * Guards the changeable state of an activity with one mutex, held for the length of each accessor.
 * Getters return by value, so no caller keeps a reference to a field after the lock is released.
 */
#include "platform/foundation/NSUserActivity.h"

Value NSUserActivity::userInfo() const {
  std::lock_guard lock(mutex_);
  return userInfo_;
}

void NSUserActivity::setUserInfo(Value userInfo) {
  std::lock_guard lock(mutex_);
  userInfo_ = std::move(userInfo);
}

std::optional<std::string> NSUserActivity::webpageURL() const {
  std::lock_guard lock(mutex_);
  return webpageURL_;
}

void NSUserActivity::setWebpageURL(std::optional<std::string> url) {
  std::lock_guard lock(mutex_);
  webpageURL_ = std::move(url);
}

std::optional<std::string> NSUserActivity::title() const {
  std::lock_guard lock(mutex_);
  return title_;
}

void NSUserActivity::setTitle(std::optional<std::string> title) {
  std::lock_guard lock(mutex_);
  title_ = std::move(title);
}

bool NSUserActivity::needsSave() const {
  std::lock_guard lock(mutex_);
  return needsSave_;
}

void NSUserActivity::setNeedsSave(bool needsSave) {
  std::lock_guard lock(mutex_);
  needsSave_ = needsSave;
}

void NSUserActivity::becomeCurrent() {
  std::lock_guard lock(mutex_);
  // Invalidation is final: nothing sets invalidated_ back to false, so a later call here has no
  // effect.
  if (!invalidated_) current_ = true;
}

void NSUserActivity::invalidate() {
  // Both flags change under one lock, so no thread can find the activity current once it is
  // invalidated.
  std::lock_guard lock(mutex_);
  current_ = false;
  invalidated_ = true;
}

bool NSUserActivity::isCurrent() const {
  std::lock_guard lock(mutex_);
  return current_;
}

bool NSUserActivity::isInvalidated() const {
  std::lock_guard lock(mutex_);
  return invalidated_;
}
