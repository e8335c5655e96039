/*
 * Keeps a session's state in plain fields governed by the active flag. Activation creates the
 * object dictionary; deactivation wipes the user id, tokens and objects but leaves the identifier.
 * While there is no dictionary, lookups give nullopt and stores are dropped.
 */
#include "app/LXMemoryAPISessionStorage.h"

#include "platform/foundation/NSUUID.h"

Ref<LXMemoryAPISessionStorage> LXMemoryAPISessionStorage::initWithIdentifier(
    const std::optional<std::string>& identifier) {
  auto storage = std::make_shared<LXMemoryAPISessionStorage>();
  storage->identifier_ = identifier ? *identifier : NSUUID().UUIDString();
  return storage;
}

Ref<LXMemoryAPISessionStorage> LXMemoryAPISessionStorage::copy() const {
  auto copy = initWithIdentifier(identifier_);
  copy->userID_ = userID_;
  copy->accessToken_ = accessToken_;
  copy->refreshToken_ = refreshToken_;
  // Comes last: for an active source it creates an empty dictionary, and for an inactive one it
  // clears the user id and tokens copied just above.
  copy->setActive(active_);
  return copy;
}

std::optional<Value> LXMemoryAPISessionStorage::objectForKey(const std::string& key) const {
  if (!supplementaryStorage_) return std::nullopt;
  auto found = supplementaryStorage_->find(key);
  if (found == supplementaryStorage_->end()) return std::nullopt;
  return found->second;
}

void LXMemoryAPISessionStorage::setObject(const std::optional<Value>& object, const std::string& key) {
  if (!supplementaryStorage_) return;
  if (object) {
    (*supplementaryStorage_)[key] = *object;
  } else {
    supplementaryStorage_->erase(key);
  }
}

void LXMemoryAPISessionStorage::setActive(bool active) {
  active_ = active;
  if (active) {
    // Activating an active session again keeps its objects.
    if (!supplementaryStorage_) supplementaryStorage_.emplace();
    return;
  }
  userID_ = 0;
  accessToken_.reset();
  refreshToken_.reset();
  supplementaryStorage_.reset();
}
