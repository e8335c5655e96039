/*
 * Guards the user, the session and the file manager with one mutex. Their getters return copies
 * made under the lock, so what a caller holds stays valid when a setter replaces the field.
 */
#include "app/LXAppContextLite.h"

Ref<LXAppContextLite> LXAppContextLite::sharedContext() {
  static const Ref<LXAppContextLite> context = std::make_shared<LXAppContextLite>();
  return context;
}

uint64_t LXAppContextLite::userID() const {
  std::lock_guard lock(mutex_);
  return userID_;
}

std::optional<std::string> LXAppContextLite::userName() const {
  std::lock_guard lock(mutex_);
  return userName_;
}

void LXAppContextLite::setUser(uint64_t userID, std::optional<std::string> name) {
  std::lock_guard lock(mutex_);
  userID_ = userID;
  userName_ = std::move(name);
}

Ref<LXAPISession> LXAppContextLite::apiSession() const {
  std::lock_guard lock(mutex_);
  return apiSession_;
}

void LXAppContextLite::setAPISession(Ref<LXAPISession> session) {
  std::lock_guard lock(mutex_);
  apiSession_ = std::move(session);
}

Ref<LXFileManager> LXAppContextLite::fileManager() const {
  std::lock_guard lock(mutex_);
  // Made on first use under the lock, so two threads asking at once get the same manager. After
  // setFileManager(nullptr) the next call makes a new one.
  if (!fileManager_) fileManager_ = LXFileManager::init();
  return fileManager_;
}

void LXAppContextLite::setFileManager(Ref<LXFileManager> fileManager) {
  std::lock_guard lock(mutex_);
  fileManager_ = std::move(fileManager);
}
