#pragma once

#include "app/LXAPISessionStorage.h"

// A session storage that lives in memory only: the snapshot of an obsolete
// session, and the storage of sessions that must leave nothing behind.
class LXMemoryAPISessionStorage : public LXAPISessionStorage {
 public:
  // A new UUID string when no identifier is given.
  static Ref<LXMemoryAPISessionStorage> initWithIdentifier(const std::optional<std::string>& identifier);
  static Ref<LXMemoryAPISessionStorage> init() { return initWithIdentifier(std::nullopt); }

  // Same identifier, user id, tokens and active flag; an active copy starts without objects.
  Ref<LXMemoryAPISessionStorage> copy() const;
  // The session objects; nullopt while inactive.
  const std::optional<Value::Dictionary>& supplementaryStorage() const { return supplementaryStorage_; }
  void setSupplementaryStorage(std::optional<Value::Dictionary> storage) { supplementaryStorage_ = std::move(storage); }

  Ref<LXMemoryAPISessionStorage> snapshot() const override { return copy(); }
  std::optional<Value> objectForKey(const std::string& key) const override;
  void setObject(const std::optional<Value>& object, const std::string& key) override;
  const std::string& identifier() const override { return identifier_; }
  void setIdentifier(const std::string& identifier) override { identifier_ = identifier; }
  uint64_t userID() const override { return userID_; }
  void setUserID(uint64_t userID) override { userID_ = userID; }
  std::optional<std::string> accessToken() const override { return accessToken_; }
  void setAccessToken(const std::optional<std::string>& token) override { accessToken_ = token; }
  std::optional<std::string> refreshToken() const override { return refreshToken_; }
  void setRefreshToken(const std::optional<std::string>& token) override { refreshToken_ = token; }
  bool isActive() const override { return active_; }
  void setActive(bool active) override;

 private:
  std::optional<Value::Dictionary> supplementaryStorage_;
  bool active_ = false;
  uint64_t userID_ = 0;
  std::optional<std::string> accessToken_;
  std::optional<std::string> refreshToken_;
  std::string identifier_;
};
