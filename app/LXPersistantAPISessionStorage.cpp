/*
 * Keeps a session's tokens in the keychain and its user id and other objects in a LevelDB store,
 * with memory standing in for tokens the keychain refuses and for a disk that takes no writes.
 * setActive(true) opens the store; until then object and user id calls find nothing and write
 * nothing, while token calls work at any time. The getters are const yet note what they met in
 * mutable fields, so problem() depends on which reads came before it. setActive(false) ends the
 * session: it removes the tokens, deletes the store and forgets the recorded problems.
 */
#include "app/LXPersistantAPISessionStorage.h"

#include <cstdio>
#include <filesystem>
#include <utility>

#include "app/LXKeychain.h"
#include "app/LXLevelDB.h"
#include "app/LXMemoryAPISessionStorage.h"
#include "platform/foundation/NSUUID.h"

namespace {

// Part of the key each token is stored under, so changing either text would leave tokens saved by
// earlier runs unfound.
constexpr const char* kAccessTokenName = "access_token";
constexpr const char* kRefreshTokenName = "refresh_token";
// Set in a store whose repair lost the user id.
constexpr const char* kUserIDLostKey = "user_id_lost";

// A failure of no particular kind counts as damage, and the return after the switch covers it
// together with `damaged`.
LXAPISessionStorageProblem problemOf(LXLevelDBOpenFailure failure) {
  switch (failure) {
    case LXLevelDBOpenFailure::none:
      return LXAPISessionStorageProblem::none;
    case LXLevelDBOpenFailure::busy:
      return LXAPISessionStorageProblem::busy;
    case LXLevelDBOpenFailure::diskFull:
      return LXAPISessionStorageProblem::diskFull;
    case LXLevelDBOpenFailure::notWritable:
      return LXAPISessionStorageProblem::notWritable;
    case LXLevelDBOpenFailure::damaged:
    case LXLevelDBOpenFailure::other:
      break;
  }
  return LXAPISessionStorageProblem::damaged;
}

// Goes through StorageFault so that store and keychain failures share one mapping. Any failure but
// a full disk, busy and damaged included, comes out as notWritable.
LXAPISessionStorageProblem unsavedOf(LXLevelDBOpenFailure failure) {
  return unsavedSessionStorageProblem(failure == LXLevelDBOpenFailure::diskFull ? StorageFault::diskFull
                                                                                : StorageFault::notWritable);
}

}  // namespace

// For callers that already know a write failed: any value but diskFull, StorageFault::none
// included, gives notWritable.
LXAPISessionStorageProblem unsavedSessionStorageProblem(StorageFault fault) {
  return fault == StorageFault::diskFull ? LXAPISessionStorageProblem::diskFull : LXAPISessionStorageProblem::notWritable;
}

const char* describeSessionStorageProblem(LXAPISessionStorageProblem problem) {
  switch (problem) {
    case LXAPISessionStorageProblem::none:
      return "";
    case LXAPISessionStorageProblem::busy:
      return "another process holds the session store";
    case LXAPISessionStorageProblem::diskFull:
      return "the disk is full: the session store cannot be opened";
    case LXAPISessionStorageProblem::notWritable:
      return "the storage cannot be written: the session store cannot be opened";
    case LXAPISessionStorageProblem::damaged:
      return "the session store cannot be opened";
    case LXAPISessionStorageProblem::keyStoreDamaged:
      return "the key store is damaged: sign in again";
  }
  return "";
}

// Only the two problems that unsavedSessionStorageProblem() can yield have a text here; the others
// give an empty string.
const char* describeUnsavedSessionStorage(LXAPISessionStorageProblem problem) {
  switch (problem) {
    case LXAPISessionStorageProblem::diskFull:
      return "the disk is full: changes cannot be saved until space is freed";
    case LXAPISessionStorageProblem::notWritable:
      return "the storage cannot be written: changes cannot be saved";
    default:
      return "";
  }
}

// Unlike describeUnsavedSessionStorage(), this has a text for each problem but `none`: a sign-in
// can also fail to be saved because the store never opened.
const char* describeUnsavedSignIn(LXAPISessionStorageProblem problem) {
  switch (problem) {
    case LXAPISessionStorageProblem::none:
      return "";
    case LXAPISessionStorageProblem::diskFull:
      return "the disk is full: the sign-in cannot be saved until space is freed";
    case LXAPISessionStorageProblem::busy:
      return "another process holds the session store: the sign-in cannot be saved";
    case LXAPISessionStorageProblem::notWritable:
    case LXAPISessionStorageProblem::damaged:
    case LXAPISessionStorageProblem::keyStoreDamaged:
      break;
  }
  return "the storage cannot be written: the sign-in cannot be saved";
}

// "a/b" becomes "a%2Fb" and ".." becomes "%2E."; a dot further on stays, as only a leading one can
// make "." or "..". Escaping '%' as well keeps "a/b" apart from an identifier that is literally
// "a%2Fb", which becomes "a%252Fb".
std::string sessionStoreDirectoryName(const std::string& identifier) {
  std::string name;
  for (size_t i = 0; i < identifier.size(); ++i) {
    char c = identifier[i];
    if (c == '%' || c == '/' || c == '\0' || (i == 0 && c == '.')) {
      // Room for the percent sign, two hex digits and the terminating null.
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      name += escaped;
    } else {
      name += c;
    }
  }
  // With an empty name the path would be the storage root itself, and setActive(false) deletes
  // what its path names.
  return name.empty() ? "%00" : name;
}

// Only a missing identifier gets a UUID; an empty one is kept as given. The store's path is
// settled here, so a later setIdentifier() changes the keys of the tokens but not the path.
Ref<LXPersistantAPISessionStorage> LXPersistantAPISessionStorage::initWithKeychain(
    const Ref<LXKeychain>& keychain, const std::string& storageRoot, const std::optional<std::string>& identifier) {
  auto storage = std::make_shared<LXPersistantAPISessionStorage>();
  storage->keychain_ = keychain;
  storage->identifier_ = identifier ? *identifier : NSUUID().UUIDString();
  storage->levelDBPath_ = storageRoot + "/" + sessionStoreDirectoryName(storage->identifier_);
  return storage;
}

std::string LXPersistantAPISessionStorage::lx_makeKeyWithString(const std::string& name) const {
  return identifier_.empty() ? name : identifier_ + ":" + name;
}

// Tokens are read through the getters, so those held only in memory are part of the copy. Without
// an open store the objects are an empty dictionary.
Ref<LXMemoryAPISessionStorage> LXPersistantAPISessionStorage::snapshot() const {
  auto copy = LXMemoryAPISessionStorage::initWithIdentifier(identifier_);
  copy->setUserID(userID());
  copy->setAccessToken(accessToken());
  copy->setRefreshToken(refreshToken());
  copy->setSupplementaryStorage(levelDB_ ? levelDB_->stringKeyedDictionary() : Value::Dictionary());
  copy->setActive(active_);
  return copy;
}

std::optional<Value> LXPersistantAPISessionStorage::objectForKey(const std::string& key) const {
  if (!levelDB_) return std::nullopt;
  return levelDB_->objectForKey(key);
}

void LXPersistantAPISessionStorage::setObject(const std::optional<Value>& object, const std::string& key) {
  if (!levelDB_) return;
  LXLevelDBOpenFailure failure = object ? levelDB_->setObject(*object, key) : levelDB_->removeObjectForKey(key);
  // The first reason stands: a later failed write of another kind does not replace it.
  if (failure != LXLevelDBOpenFailure::none && unsavedBecause_ == LXAPISessionStorageProblem::none)
    unsavedBecause_ = unsavedOf(failure);
}

// 0 means no user, and a closed store, a missing or unreadable id and a value of the wrong type
// all give it. The read itself discovers a lost id, so problem() can report that loss only after
// this has run.
uint64_t LXPersistantAPISessionStorage::userID() const {
  if (!levelDB_) return 0;
  bool unreadable = false;
  auto stored = levelDB_->objectForKey(kLXAPISessionStorageUserIDKey, &unreadable);
  // A user id the store cannot read is no missing user: the session keeps its
  // tokens and says the store is damaged, rather than signing out.
  if (unreadable) problem_ = LXAPISessionStorageProblem::damaged;
  // A repair that dropped a damaged table may have dropped the user id with
  // it: that is damage too, and it is remembered, as the next open finds a
  // sound store that merely lacks the id.
  if (!unreadable && !stored) {
    // Goes to levelDB_ directly, since this method is const and setObject() is not; a mark that
    // cannot be written therefore leaves unsavedBecause_ untouched.
    if (levelDB_->wasRepaired()) levelDB_->setObject(Value(true), kUserIDLostKey);
    if (levelDB_->objectForKey(kUserIDLostKey)) problem_ = LXAPISessionStorageProblem::damaged;
  }
  // Bools are refused by a test of their own, so a stored true is never taken for user 1.
  if (!stored || !stored->isNumber() || stored->isBool()) return 0;
  return stored->asUInt64();
}

void LXPersistantAPISessionStorage::setUserID(uint64_t userID) {
  if (userID == 0) {
    setObject(std::nullopt, kLXAPISessionStorageUserIDKey);
  } else {
    setObject(Value(userID), kLXAPISessionStorageUserIDKey);
    // A new id makes the loss good. If the mark stayed, a later run that finds no id would report
    // damage again.
    setObject(std::nullopt, kUserIDLostKey);
  }
}

// The store's own problem goes before the keychain's. The two keychain flags date from the last
// token read that reached the keychain, so a token getter has to run first for them to be current.
LXAPISessionStorageProblem LXPersistantAPISessionStorage::problem() const {
  if (problem_ != LXAPISessionStorageProblem::none) return problem_;
  // Only a session that was stored had tokens to lose.
  std::error_code error;
  // This overload does not throw: an error while looking counts as no store, and the next line
  // decides.
  if (keyStoreDamaged_ && std::filesystem::exists(levelDBPath_, error)) return LXAPISessionStorageProblem::keyStoreDamaged;
  return keyStoreUnreadable_ ? LXAPISessionStorageProblem::notWritable : LXAPISessionStorageProblem::none;
}

// The reason is shared with object writes, so it may be one that an earlier object write recorded.
// It also outlives a token write that succeeds later, which is why the map of unsaved tokens is
// checked first.
LXAPISessionStorageProblem LXPersistantAPISessionStorage::tokensUnsavedBecause() const {
  if (unsavedTokens_.empty()) return LXAPISessionStorageProblem::none;
  return unsavedBecause_ == LXAPISessionStorageProblem::none ? LXAPISessionStorageProblem::notWritable : unsavedBecause_;
}

// Memory goes first because the keychain may still hold the value that a refused write was meant
// to replace. An entry can itself be empty, for a removal that was refused, and then the answer is
// no token. That path leaves the keychain flags as they were.
std::optional<std::string> LXPersistantAPISessionStorage::tokenNamed(const char* name) const {
  if (auto unsaved = unsavedTokens_.find(name); unsaved != unsavedTokens_.end()) return unsaved->second;
  bool unreadable = false, damaged = false;
  std::optional<std::string> token = keychain_->stringForKey(lx_makeKeyWithString(name), &unreadable, &damaged);
  // Both flags are overwritten by each keychain read: after the access token and then the refresh
  // token, they tell of the second read only.
  keyStoreUnreadable_ = unreadable;
  keyStoreDamaged_ = damaged;
  return token;
}

std::optional<std::string> LXPersistantAPISessionStorage::accessToken() const { return tokenNamed(kAccessTokenName); }

void LXPersistantAPISessionStorage::setAccessToken(const std::optional<std::string>& token) {
  setToken(token, kAccessTokenName);
}

void LXPersistantAPISessionStorage::setToken(const std::optional<std::string>& token, const char* name) {
  const StorageFault fault = keychain_->setString(token, lx_makeKeyWithString(name));
  if (fault == StorageFault::none) {
    // The keychain now has the newer value; an older entry left in memory would hide it from
    // tokenNamed().
    if (auto unsaved = unsavedTokens_.find(name); unsaved != unsavedTokens_.end()) unsavedTokens_.erase(unsaved);
    return;
  }
  // What the key store did not take lives on in memory for this run.
  unsavedTokens_[name] = token;
  if (unsavedBecause_ == LXAPISessionStorageProblem::none) unsavedBecause_ = unsavedSessionStorageProblem(fault);
}

std::optional<std::string> LXPersistantAPISessionStorage::refreshToken() const { return tokenNamed(kRefreshTokenName); }

void LXPersistantAPISessionStorage::setRefreshToken(const std::optional<std::string>& token) {
  setToken(token, kRefreshTokenName);
}

// Activating again with an open store changes nothing, while after a failed open it tries once
// more. Deactivating does its full cleanup even if the storage was never active.
void LXPersistantAPISessionStorage::setActive(bool active) {
  active_ = active;
  if (active) {
    // A store that cannot be opened leaves the storage active without objects.
    if (!levelDB_) {
      std::error_code error;
      // Has to be asked before the open, which can create the directory itself. An error while
      // looking counts as not made here, so setActive(false) will not remove a directory of
      // unknown origin.
      madeStoreDirectory_ = !std::filesystem::exists(levelDBPath_, error) && !error;
      LXLevelDBOpenFailure failure = LXLevelDBOpenFailure::none;
      levelDB_ = LXLevelDB::initWithPath(levelDBPath_, &failure);
      problem_ = problemOf(failure);
      // A disk that takes no writes still reads: the session goes on from a
      // copy in memory, and nothing of it is saved until the disk takes writes.
      if (!levelDB_ && (failure == LXLevelDBOpenFailure::diskFull || failure == LXLevelDBOpenFailure::notWritable)) {
        levelDB_ = LXLevelDB::initMemoryCopyWithPath(levelDBPath_);
        // With a copy in memory the session is usable, so the reason moves from problem() to
        // unsavedBecause(). If the copy fails too, problem_ keeps the open failure.
        if (levelDB_) unsavedBecause_ = std::exchange(problem_, LXAPISessionStorageProblem::none);
      }
    }
    return;
  }
  problem_ = LXAPISessionStorageProblem::none;
  setUserID(0);
  setAccessToken(std::nullopt);
  setRefreshToken(std::nullopt);
  // Comes after the setters above, as a refused removal makes them add entries and a reason of
  // their own, which would otherwise pass to the next session.
  unsavedTokens_.clear();
  unsavedBecause_ = LXAPISessionStorageProblem::none;
  if (levelDB_) {
    levelDB_->deleteDatabase();
    levelDB_ = nullptr;
  } else if (madeStoreDirectory_) {
    // What a store that never opened left of itself; a store another process
    // holds was there before and stays.
    std::error_code error;
    std::filesystem::remove_all(levelDBPath_, error);
  }
  // A second setActive(false) without an activation in between then removes nothing.
  madeStoreDirectory_ = false;
}
