#pragma once

#include <cstdint>
#include <string>

#include "app/LXFileRouter.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/dispatch/Ref.h"

// The file-system work of one user's runtime: creates, deletes, migrates and
// measures the directories its router names. No operation reports failure;
// a missing item is nothing the caller hears of.
class LXFileManager : public NSFileManager {
 public:
  static Ref<LXFileManager> init();
  LXFileManager();

  // Starts with user id 0 and no per-user paths; the app context sets the id.
  const Ref<LXFileRouter>& router() const { return router_; }

  // Creates the path itself (isDirectory) or its parent, with missing intermediates.
  void ensurePathAccessible(const std::string& path, bool isDirectory) const;
  void turnOffBackupForPath(const std::string& path) const;
  // Creates the cache and home directories and keeps the home out of backups.
  void setupUserDirectories() const;
  void cleanUpUserCaches() const;
  // The cache directory, then the home directory.
  void cleanUpUserDirectories() const;
  // Replaces this user's home with the other user's and drops the other's caches.
  // This user's home is moved aside first and comes back when the move fails;
  // without the other's home nothing of this user's is touched.
  void migrateUserDirectoriesFromUserID(uint64_t userID) const;
  void touchPath(const std::string& path) const;
  // The item's own size (a link is not followed); 0 when it cannot be read.
  int64_t fileSizeWithPath(const std::string& path) const;
  // The sum of the entry sizes of directories, files and links below the path,
  // directories counted as entries too; 0 when it cannot be opened.
  int64_t accumulatedFileSizeWithPath(const std::string& path) const;

  // The extended attribute that marks an item as kept out of device backups.
  static constexpr const char* kExcludedFromBackupAttribute = "NSURLIsExcludedFromBackupKey";

 protected:
  // The one move of a migration that can fail halfway; a subclass may observe it.
  virtual bool moveUserHome(const std::string& source, const std::string& destination) const;

 private:
  Ref<LXFileRouter> router_;
};
