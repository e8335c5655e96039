#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/foundation/NSObject.h"
#include "platform/dispatch/Ref.h"
#include "platform/foundation/StorageFault.h"
#include "platform/foundation/Value.h"

class LXMemoryAPISessionStorage;

// Why an active storage cannot read its session objects. Each keeps the
// credentials: the session waits for the store instead of signing out.
enum class LXAPISessionStorageProblem {
  none,
  busy,      // another process holds the store
  diskFull,  // the store cannot be opened for want of space
  notWritable,  // the store (or the key store) is on storage that cannot be written or read
  damaged,   // the store is corrupt beyond repair
  keyStoreDamaged,  // the key store holds no store: its tokens are lost, the user signs in again
};

// What a command tells the user about the problem ("" for none).
const char* describeSessionStorageProblem(LXAPISessionStorageProblem problem);
// What a command or the app tells the user of a session that is read but not
// saved (see unsavedBecause; "" for none).
const char* describeUnsavedSessionStorage(LXAPISessionStorageProblem problem);

// What a write the storage refused (none counts as notWritable) leaves unsaved:
// diskFull or notWritable.
LXAPISessionStorageProblem unsavedSessionStorageProblem(StorageFault fault);
// Why a sign-in the server granted is refused: the device would not keep it
// ("" for none).
const char* describeUnsavedSignIn(LXAPISessionStorageProblem problem);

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
  // Why the last activation left the session objects unreadable.
  virtual LXAPISessionStorageProblem problem() const { return LXAPISessionStorageProblem::none; }
  // Why what the storage holds (session objects, tokens) is read but not
  // saved (a full or read-only disk: diskFull or notWritable); none while it is.
  virtual LXAPISessionStorageProblem unsavedBecause() const { return LXAPISessionStorageProblem::none; }
  // Why the tokens last given serve from memory only (diskFull or
  // notWritable); none once the key store holds them.
  virtual LXAPISessionStorageProblem tokensUnsavedBecause() const { return LXAPISessionStorageProblem::none; }
};

// The key of the user id among the session objects.
inline constexpr const char* kLXAPISessionStorageUserIDKey = "user_id";
