#pragma once

#include <atomic>
#include <map>

#include "app/LXAPISessionStorage.h"

class LXKeychain;
class LXLevelDB;

// The storage of a signed-in session across runs: tokens in the key store under
// "<identifier>:access_token" and "<identifier>:refresh_token", the user id and
// the session objects in a LevelDB store named after the identifier. It opens
// the store when activated; while inactive it answers tokens only. A store that
// is busy, on a full disk or damaged beyond repair leaves it active without
// objects, and problem() says which. What the disk does not take (tokens, the
// user id, session objects) is kept in memory for the run, and
// unsavedBecause() says why it is not saved.
class LXPersistantAPISessionStorage : public LXAPISessionStorage {
 public:
  // A new UUID string when no identifier is given. Starts inactive; opens nothing.
  static Ref<LXPersistantAPISessionStorage> initWithKeychain(const Ref<LXKeychain>& keychain,
                                                             const std::string& storageRoot,
                                                             const std::optional<std::string>& identifier);

  const std::string& levelDBPath() const { return levelDBPath_; }
  // "<identifier>:<name>", the bare name without identifier.
  std::string lx_makeKeyWithString(const std::string& name) const;

  Ref<LXMemoryAPISessionStorage> snapshot() const override;
  std::optional<Value> objectForKey(const std::string& key) const override;
  void setObject(const std::optional<Value>& object, const std::string& key) override;
  const std::string& identifier() const override { return identifier_; }
  void setIdentifier(const std::string& identifier) override { identifier_ = identifier; }
  uint64_t userID() const override;
  void setUserID(uint64_t userID) override;
  std::optional<std::string> accessToken() const override;
  void setAccessToken(const std::optional<std::string>& token) override;
  std::optional<std::string> refreshToken() const override;
  void setRefreshToken(const std::optional<std::string>& token) override;
  bool isActive() const override { return active_; }
  void setActive(bool active) override;
  // Also a key store that could not be read: that is no missing token.
  LXAPISessionStorageProblem problem() const override;
  LXAPISessionStorageProblem unsavedBecause() const override { return unsavedBecause_; }
  LXAPISessionStorageProblem tokensUnsavedBecause() const override;

 private:
  std::optional<std::string> tokenNamed(const char* name) const;
  void setToken(const std::optional<std::string>& token, const char* name);

  Ref<LXKeychain> keychain_;
  std::string levelDBPath_;
  Ref<LXLevelDB> levelDB_;
  bool active_ = false;
  // Also set by a read of the user id that failed.
  mutable LXAPISessionStorageProblem problem_ = LXAPISessionStorageProblem::none;
  LXAPISessionStorageProblem unsavedBecause_ = LXAPISessionStorageProblem::none;
  // Whether the last token read met a key store that could not be read.
  mutable std::atomic<bool> keyStoreUnreadable_{false};
  // Whether it met a key store that holds no store (damaged).
  mutable std::atomic<bool> keyStoreDamaged_{false};
  // Tokens the key store did not take, by name: they serve this run from memory.
  std::map<std::string, std::optional<std::string>, std::less<>> unsavedTokens_;
  // Whether the last activation made the store's directory (nothing was there).
  bool madeStoreDirectory_ = false;
  std::string identifier_;
};

// The directory name of a session's store: the identifier itself when it is one
// plain path component (every generated identifier is), else the identifier with
// '%', '/' and a leading '.' percent-escaped, so that no identifier names a
// directory outside the storage root or the root itself.
std::string sessionStoreDirectoryName(const std::string& identifier);
