#include "app/LXPersistantAPISessionStorage.h"

#include <cstdio>
#include <utility>

#include "app/LXKeychain.h"
#include "app/LXLevelDB.h"
#include "app/LXMemoryAPISessionStorage.h"
#include "platform/foundation/NSUUID.h"

namespace {

constexpr const char* kAccessTokenName = "access_token";
constexpr const char* kRefreshTokenName = "refresh_token";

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

}  // namespace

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
  }
  return "";
}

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

std::string sessionStoreDirectoryName(const std::string& identifier) {
  std::string name;
  for (size_t i = 0; i < identifier.size(); ++i) {
    char c = identifier[i];
    if (c == '%' || c == '/' || c == '\0' || (i == 0 && c == '.')) {
      char escaped[4];
      std::snprintf(escaped, sizeof escaped, "%%%02X", static_cast<unsigned char>(c));
      name += escaped;
    } else {
      name += c;
    }
  }
  return name.empty() ? "%00" : name;
}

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
  if (object) {
    levelDB_->setObject(*object, key);
  } else {
    levelDB_->removeObjectForKey(key);
  }
}

uint64_t LXPersistantAPISessionStorage::userID() const {
  auto stored = objectForKey(kLXAPISessionStorageUserIDKey);
  if (!stored || !stored->isNumber() || stored->isBool()) return 0;
  return stored->asUInt64();
}

void LXPersistantAPISessionStorage::setUserID(uint64_t userID) {
  if (userID == 0) {
    setObject(std::nullopt, kLXAPISessionStorageUserIDKey);
  } else {
    setObject(Value(userID), kLXAPISessionStorageUserIDKey);
  }
}

LXAPISessionStorageProblem LXPersistantAPISessionStorage::problem() const {
  if (problem_ != LXAPISessionStorageProblem::none) return problem_;
  return keyStoreUnreadable_ ? LXAPISessionStorageProblem::notWritable : LXAPISessionStorageProblem::none;
}

std::optional<std::string> LXPersistantAPISessionStorage::tokenNamed(const char* name) const {
  bool unreadable = false;
  std::optional<std::string> token = keychain_->stringForKey(lx_makeKeyWithString(name), &unreadable);
  keyStoreUnreadable_ = unreadable;
  return token;
}

std::optional<std::string> LXPersistantAPISessionStorage::accessToken() const { return tokenNamed(kAccessTokenName); }

void LXPersistantAPISessionStorage::setAccessToken(const std::optional<std::string>& token) {
  keychain_->setString(token, lx_makeKeyWithString(kAccessTokenName));
}

std::optional<std::string> LXPersistantAPISessionStorage::refreshToken() const { return tokenNamed(kRefreshTokenName); }

void LXPersistantAPISessionStorage::setRefreshToken(const std::optional<std::string>& token) {
  keychain_->setString(token, lx_makeKeyWithString(kRefreshTokenName));
}

void LXPersistantAPISessionStorage::setActive(bool active) {
  active_ = active;
  if (active) {
    // A store that cannot be opened leaves the storage active without objects.
    if (!levelDB_) {
      LXLevelDBOpenFailure failure = LXLevelDBOpenFailure::none;
      levelDB_ = LXLevelDB::initWithPath(levelDBPath_, &failure);
      problem_ = problemOf(failure);
      // A disk that takes no writes still reads: the session goes on from a
      // copy in memory, and nothing of it is saved until the disk takes writes.
      if (!levelDB_ && (failure == LXLevelDBOpenFailure::diskFull || failure == LXLevelDBOpenFailure::notWritable)) {
        levelDB_ = LXLevelDB::initMemoryCopyWithPath(levelDBPath_);
        if (levelDB_) unsavedBecause_ = std::exchange(problem_, LXAPISessionStorageProblem::none);
      }
    }
    return;
  }
  problem_ = LXAPISessionStorageProblem::none;
  unsavedBecause_ = LXAPISessionStorageProblem::none;
  setUserID(0);
  setAccessToken(std::nullopt);
  setRefreshToken(std::nullopt);
  if (levelDB_) {
    levelDB_->deleteDatabase();
    levelDB_ = nullptr;
  }
}
