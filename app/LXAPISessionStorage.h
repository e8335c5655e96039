#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/foundation/Ref.h"
#include "platform/foundation/Value.h"

class LXMemoryAPISessionStorage;

// Where an API session keeps its credentials (user id, OAuth2 tokens) and its
// session objects. Deactivating a storage deletes everything but its identifier.
class LXAPISessionStorage : public NSObject {
 public:
  // An in-memory copy, detached from whatever this storage writes to.
  virtual Ref<LXMemoryAPISessionStorage> snapshot() const = 0;
  virtual std::optional<Value> objectForKey(const std::string& key) const = 0;
  // nullopt removes the key.
  virtual void setObject(const std::optional<Value>& object, const std::string& key) = 0;
  virtual const std::string& identifier() const = 0;
  virtual void setIdentifier(const std::string& identifier) = 0;
  // 0 means no user.
  virtual uint64_t userID() const = 0;
  virtual void setUserID(uint64_t userID) = 0;
  virtual std::optional<std::string> accessToken() const = 0;
  virtual void setAccessToken(const std::optional<std::string>& token) = 0;
  virtual std::optional<std::string> refreshToken() const = 0;
  virtual void setRefreshToken(const std::optional<std::string>& token) = 0;
  virtual bool isActive() const = 0;
  virtual void setActive(bool active) = 0;
};

// The key of the user id among the session objects.
inline constexpr const char* kLXAPISessionStorageUserIDKey = "user_id";
