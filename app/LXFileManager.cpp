#include "app/LXFileManager.h"

#include <dirent.h>
#include <sys/stat.h>

#include <vector>

#include "foundation/HVKLogger.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/NSPathUtilities.h"

Ref<LXFileManager> LXFileManager::init() { return std::make_shared<LXFileManager>(); }

LXFileManager::LXFileManager() : router_(LXFileRouter::init()) {}

void LXFileManager::ensurePathAccessible(const std::string& path, bool isDirectory) const {
  const std::string directory = isDirectory ? path : stringByDeletingLastPathComponent(path);
  if (directory.empty() || fileExistsAtPath(directory)) return;
  createDirectoryAtPath(directory, true);
}

void LXFileManager::turnOffBackupForPath(const std::string& path) const {
  static const Data yes(std::string_view("1"));
  setExtendedAttribute(path, kExcludedFromBackupAttribute, yes);
}

void LXFileManager::setupUserDirectories() const {
  const auto& home = router_->homePath();
  const auto& cache = router_->cachePath();
  if (!home || !cache) return;
  HVKLogger::sharedLogger()->logWithLevel(7, "User home: %s", home->c_str());
  ensurePathAccessible(*cache, true);
  ensurePathAccessible(*home, true);
  turnOffBackupForPath(*home);
}

namespace {

// A user's directory that stays behind keeps their books and notes on the
// device after a sign-out: say so rather than pass over it.
void removeUserDirectory(const NSFileManager& files, const std::string& path) {
  if (!files.fileExistsAtPath(path)) return;
  Ref<NSError> error;
  if (files.removeItemAtPath(path, &error)) return;
  HVKLogger::sharedLogger()->logWithLevel(3, "Failed to remove the user directory %s: %s", path.c_str(),
                                          error ? error->localizedDescription().c_str() : "unknown error");
}

}  // namespace

void LXFileManager::cleanUpUserCaches() const {
  if (const auto& cache = router_->cachePath()) removeUserDirectory(*this, *cache);
}

void LXFileManager::cleanUpUserDirectories() const {
  cleanUpUserCaches();
  if (const auto& home = router_->homePath()) removeUserDirectory(*this, *home);
}

bool LXFileManager::moveUserHome(const std::string& source, const std::string& destination) const {
  return moveItemAtPath(source, destination);
}

void LXFileManager::migrateUserDirectoriesFromUserID(uint64_t userID) const {
  const auto& home = router_->homePath();
  if (!home) return;
  auto other = LXFileRouter::init();
  other->setUserID(userID);
  // User id 0 is no user: there is nothing to take over.
  if (!other->homePath() || *other->homePath() == *home) return;

  // Deleting this home before the move left the user with nothing when the
  // move failed or there was nothing to move; the home stays recoverable
  // until the other one is in place.
  if (fileExistsAtPath(*other->homePath())) {
    const std::string aside = *home + ".migrating";
    if (fileExistsAtPath(aside)) {
      // Left by an interrupted migration: when it never reached the move, the
      // aside copy is the user's only home.
      if (fileExistsAtPath(*home)) {
        removeItemAtPath(aside);
      } else {
        moveItemAtPath(aside, *home);
      }
    }
    const bool movedAside = fileExistsAtPath(*home) && moveItemAtPath(*home, aside);
    if (fileExistsAtPath(*home)) return;  // could not make room: keep what is there
    ensurePathAccessible(*home, false);
    if (!moveUserHome(*other->homePath(), *home)) {
      if (fileExistsAtPath(*home)) removeItemAtPath(*home);
      if (movedAside) moveItemAtPath(aside, *home);
      return;
    }
    if (movedAside) removeItemAtPath(aside);
  }
  if (const auto& otherCache = other->cachePath()) removeItemAtPath(*otherCache);
}

void LXFileManager::touchPath(const std::string& path) const {
  setAttributes(Value(Value::Dictionary{{NSFileModificationDate, Value(Date::now())}}), path);
}

int64_t LXFileManager::fileSizeWithPath(const std::string& path) const {
  struct stat status;
  if (::lstat(path.c_str(), &status) != 0) return 0;
  return status.st_size;
}

// Walks with an explicit list of directories, so a deep tree costs memory,
// not stack.
int64_t LXFileManager::accumulatedFileSizeWithPath(const std::string& path) const {
  int64_t total = 0;
  std::vector<std::string> pending{path};
  while (!pending.empty()) {
    const std::string directory = std::move(pending.back());
    pending.pop_back();
    DIR* stream = ::opendir(directory.c_str());
    if (!stream) continue;
    const bool hasSlash = !directory.empty() && directory.back() == '/';
    while (const dirent* entry = ::readdir(stream)) {
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      if (entry->d_type != DT_DIR && entry->d_type != DT_REG && entry->d_type != DT_LNK) continue;
      std::string child = directory;
      if (!hasSlash) child += '/';
      child += name;
      total += fileSizeWithPath(child);
      if (entry->d_type == DT_DIR) pending.push_back(std::move(child));
    }
    ::closedir(stream);
  }
  return total;
}
