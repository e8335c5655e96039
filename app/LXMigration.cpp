#include "app/LXMigration.h"

#include <sys/stat.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "foundation/HVKLogger.h"
#include "platform/foundation/Date.h"

namespace {

bool fileExists(const std::string& path) {
  struct stat info;
  return ::lstat(path.c_str(), &info) == 0;
}

// The companions SQLite keeps beside a database file.
constexpr const char* kCompanionSuffixes[] = {"-journal", "-wal", "-shm"};

// A file the failed attempt made where there was none: no empty database may
// stay behind to pass for the user's.
void removeMadeFile(const std::string& path) {
  ::unlink(path.c_str());
  for (const char* suffix : kCompanionSuffixes) ::unlink((path + suffix).c_str());
}

std::string fileName(const std::string& path) {
  size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

std::string LXUserDatabaseOpening::message() const {
  std::string text;
  if (!keptAside.empty()) {
    text = "the old database could not be read and is kept aside as \"" + fileName(keptAside) + "\"";
    if (opened) text += "; a new one was made";
  }
  if (fault != StorageFault::none) {
    if (!text.empty()) text += "; ";
    text += std::string(describeStorageFault(fault)) +
            (keptAside.empty() ? ": the database is kept as it is and will be updated on the next start"
                               : ": no new database could be made");
  }
  return text;
}

LXUserDatabaseOpening LXMigration::lx_openUserDatabaseAtPath(const std::string& path, DBDatabase& database) {
  auto log = HVKLogger::sharedLogger();
  LXUserDatabaseOpening opening;
  const bool existed = fileExists(path);
  std::optional<int32_t> version;
  StorageFault fault = StorageFault::none;
  if (_lx_reallyOpenUserDatabaseAtPath(path, database, &version, &fault)) {
    opening.opened = true;
    return opening;
  }
  if (database.isOpen()) database.close();
  if (fault != StorageFault::none) {
    // Nothing is wrong with the file: it stays as it is, and the next open
    // migrates it once the storage takes writes again.
    if (!existed) removeMadeFile(path);
    log->logWithLevel(3, "Failed to migrate the database at \"%s\" because %s; it is kept as it is.", path.c_str(),
                      describeStorageFault(fault));
    opening.fault = fault;
    return opening;
  }
  log->logWithLevel(7, "Failed to migrate, removing exisiting database and try again.");
  // The file may hold notes not yet uploaded: it is kept aside, never deleted.
  if (existed) {
    std::string aside = unmigratedPath(path, version, static_cast<int64_t>(Date::now().timeIntervalSince1970()));
    if (std::rename(path.c_str(), aside.c_str()) != 0) {
      opening.fault = storageFaultOfErrno(errno);
      if (opening.fault == StorageFault::none) opening.fault = StorageFault::notWritable;
      log->logWithLevel(3, "Failed to move the database \"%s\" aside.", path.c_str());
      return opening;
    }
    for (const char* suffix : kCompanionSuffixes) {
      std::string companion = path + suffix;
      if (fileExists(companion)) std::rename(companion.c_str(), (aside + suffix).c_str());
    }
    log->logWithLevel(3, "Moved the database that could not be migrated to \"%s\".", aside.c_str());
    opening.keptAside = aside;
  }
  fault = StorageFault::none;
  if (_lx_reallyOpenUserDatabaseAtPath(path, database, nullptr, &fault)) {
    opening.opened = true;
    return opening;
  }
  if (database.isOpen()) database.close();
  removeMadeFile(path);
  // A new file that cannot be made is the storage's doing, whatever SQLite said.
  opening.fault = fault == StorageFault::none ? StorageFault::notWritable : fault;
  log->logWithLevel(3, "Failed to make a new database at \"%s\" because %s.", path.c_str(),
                    describeStorageFault(opening.fault));
  return opening;
}

bool LXMigration::_lx_reallyOpenUserDatabaseAtPath(const std::string& path, DBDatabase& database,
                                                    std::optional<int32_t>* foundVersion, StorageFault* fault) {
  bool migrated = false;
  int stepFailure = 0;
  int openFailure = 0;
  database.open(
      path,
      [&](SQLiteConnection& db, int32_t& version) {
        if (foundVersion) *foundVersion = version;
        migrated = _lx_migrateDatabase(db, version, statementsForMigration, &stepFailure);
        if (migrated) {
          for (const std::string& statement : _lx_SQLStatementsForSupplementaryIndexes()) {
            if (db.execute(statement)) continue;
            HVKLogger::sharedLogger()->logWithLevel(
                3, "Failed to create an index with \"%s\" due to \"%s\" (errorCode=%d).", statement.c_str(),
                db.lastErrorMessage().c_str(), db.lastErrorCode());
          }
        }
        return migrated;
      },
      &openFailure);
  bool opened = migrated && database.isOpen();
  if (fault) *fault = opened ? StorageFault::none : storageFaultOfSQLiteCode(openFailure ? openFailure : stepFailure);
  return opened;
}

bool LXMigration::_lx_migrateDatabase(SQLiteConnection& db, int32_t& version) {
  return _lx_migrateDatabase(db, version, statementsForMigration);
}

bool LXMigration::_lx_migrateDatabase(SQLiteConnection& db, int32_t& version, const StepLookup& steps,
                                      int* failureCode) {
  auto log = HVKLogger::sharedLogger();
  if (failureCode) *failureCode = 0;
  if (version == kSchemaVersion) {
    log->logWithLevel(7, "The schema is already up-to-date.");
    return true;
  }
  // Compared unsigned, so a negative version counts as a newer one.
  if (static_cast<uint32_t>(version) > static_cast<uint32_t>(kSchemaVersion)) {
    log->logWithLevel(3, "Unrecognized schema version %d.", version);
    return false;
  }
  if (!db.beginTransaction()) {
    if (failureCode) *failureCode = db.lastErrorCode();
    return false;
  }
  int32_t from = version;
  for (int32_t to = version + 1; to <= kSchemaVersion; ++to) {
    log->logWithLevel(7, "Attempting to migrate database from schema version %d to version %d.", from, to);
    std::optional<std::vector<std::string>> statements = steps(from, to);
    // A missing step is bridged by one that spans further.
    if (!statements) continue;
    for (const std::string& statement : *statements) {
      if (db.execute(statement)) continue;
      log->logWithLevel(3, "Failed to execute SQL statement \"%s\" due to \"%s\" (errorCode=%d).", statement.c_str(),
                        db.lastErrorMessage().c_str(), db.lastErrorCode());
      if (failureCode) *failureCode = db.lastErrorCode();
      db.rollback();
      return false;
    }
    from = to;
  }
  // The version is written inside the same transaction, so that a crash can
  // never leave migrated tables under the old version number.
  if (from != kSchemaVersion || !db.setUserVersion(kSchemaVersion) || !db.commit()) {
    if (failureCode) *failureCode = from == kSchemaVersion ? db.lastErrorCode() : 0;
    db.rollback();
    return false;
  }
  version = kSchemaVersion;
  return true;
}

std::vector<std::string> LXMigration::_lx_SQLStatementsForSupplementaryIndexes() {
  // Live annotations by position: merging, erasing and paging underlines would
  // otherwise walk every deleted row of a paragraph, which grows with each
  // merge. The queries repeat "deleted = 0" literally so the planner can use it.
  return {
      "CREATE INDEX IF NOT EXISTS `idx_annotation_live_position` ON `LXAnnotation` (`worksID`, `type`, "
      "`packageIndex`, `paragraphIndexOfStartPoint`, `paragraphOffsetOfStartPoint`, `paragraphIndexOfEndPoint`, "
      "`paragraphOffsetOfEndPoint`) WHERE `deleted` = 0",
  };
}

const std::vector<std::string>& LXMigration::tableNames() {
  static const std::vector<std::string> names = {
      "LXLocalShelfItem", "LXBookmark",          "LXBookmarkSyncStats", "LXAnnotation",
      "LXAnnotationSyncStats", "LXProgress", "LXProgressSyncStats", "LXSearchHistory"};
  return names;
}

std::optional<std::vector<std::string>> LXMigration::statementsForMigration(int32_t from, int32_t to) {
  if (from == 0 && to == 1) return _lx_SQLStatementsForMigrationFromVersion0ToVersion1();
  if (from == 1 && to == 2) return _lx_SQLStatementsForMigrationFromVersion1ToVersion2();
  if (from == 2 && to == 3) return _lx_SQLStatementsForMigrationFromVersion2ToVersion3();
  return std::nullopt;
}

std::vector<std::string> LXMigration::_lx_SQLStatementsForMigrationFromVersion0ToVersion1() {
  return {
      "CREATE TABLE IF NOT EXISTS `LXLocalShelfItem` ("
      "`publicationID` INTEGER NOT NULL, "
      "`state` INTEGER NOT NULL DEFAULT 0, "
      "`creationDate` REAL NOT NULL, "
      "`modificationDate` REAL DEFAULT NULL, "
      "`accessDate` REAL DEFAULT NULL, "
      "`title` TEXT DEFAULT NULL, "
      "`coverURL` TEXT DEFAULT NULL, "
      "`sample` INTEGER NOT NULL DEFAULT 0, "
      "`descriptiveIndexingText` TEXT NOT NULL DEFAULT '', "
      "PRIMARY KEY (`publicationID`))",

      "CREATE TABLE IF NOT EXISTS `LXBookmark` ("
      "`UUID` TEXT NOT NULL, "
      "`worksID` INTEGER NOT NULL, "
      "`packageID` INTEGER NOT NULL, "
      "`paragraphID` INTEGER NOT NULL, "
      "`paragraphOffset` INTEGER NOT NULL DEFAULT 0, "
      "`updateTime` REAL NOT NULL, "
      "`packageIndex` INTEGER NOT NULL DEFAULT -1, "
      "`paragraphIndex` INTEGER NOT NULL DEFAULT -1, "
      "`etag` TEXT DEFAULT NULL, "
      "`deleted` INTEGER NOT NULL DEFAULT 0, "
      "`synced` INTEGER NOT NULL DEFAULT 0, "
      "PRIMARY KEY (`UUID`), "
      "UNIQUE (`worksID`, `packageID`, `paragraphID`, `paragraphOffset`))",
      "CREATE INDEX IF NOT EXISTS `idx_bookmark_synced` ON `LXBookmark` (`synced`)",
      "CREATE INDEX IF NOT EXISTS `idx_bookmark_package_id` ON `LXBookmark` (`packageID`)",
      "CREATE INDEX IF NOT EXISTS `idx_bookmark_package_index` ON `LXBookmark` (`packageIndex`)",
      "CREATE INDEX IF NOT EXISTS `idx_bookmark_paragraph_index` ON `LXBookmark` (`paragraphIndex`)",

      "CREATE TABLE IF NOT EXISTS `LXBookmarkSyncStats` ("
      "`worksID` INTEGER NOT NULL, "
      "`syncTime` REAL DEFAULT NULL, "
      "`refreshTime` REAL DEFAULT NULL, "
      "PRIMARY KEY (`worksID`))",

      "CREATE TABLE IF NOT EXISTS `LXAnnotation` ("
      "`UUID` TEXT NOT NULL, "
      "`worksID` INTEGER NOT NULL, "
      "`packageID` INTEGER NOT NULL, "
      "`paragraphIDOfStartPoint` INTEGER NOT NULL, "
      "`paragraphOffsetOfStartPoint` INTEGER NOT NULL DEFAULT 0, "
      "`paragraphIDOfEndPoint` INTEGER NOT NULL, "
      "`paragraphOffsetOfEndPoint` INTEGER NOT NULL DEFAULT 0, "
      "`note` TEXT DEFAULT NULL, "
      "`type` INTEGER NOT NULL DEFAULT 0, "
      "`privacy` INTEGER NOT NULL DEFAULT 0, "
      "`createTime` REAL NOT NULL, "
      "`updateTime` REAL NOT NULL, "
      "`packageIndex` INTEGER NOT NULL DEFAULT -1, "
      "`paragraphIndexOfStartPoint` INTEGER NOT NULL DEFAULT -1, "
      "`paragraphIndexOfEndPoint` INTEGER NOT NULL DEFAULT -1, "
      "`etag` TEXT DEFAULT NULL, "
      "`deleted` INTEGER NOT NULL DEFAULT 0, "
      "`synced` INTEGER NOT NULL DEFAULT 0, "
      "PRIMARY KEY (`UUID`))",
      "CREATE INDEX IF NOT EXISTS `idx_annotation_synced` ON `LXAnnotation` (`synced`)",
      "CREATE INDEX IF NOT EXISTS `idx_annotation_package_id` ON `LXAnnotation` (`packageID`)",
      "CREATE INDEX IF NOT EXISTS `idx_annotation_package_index` ON `LXAnnotation` (`packageIndex`)",
      "CREATE INDEX IF NOT EXISTS `idx_annotation_start_paragraph_index` ON `LXAnnotation` "
      "(`paragraphIndexOfStartPoint`)",
      "CREATE INDEX IF NOT EXISTS `idx_annotation_end_paragraph_index` ON `LXAnnotation` (`paragraphIndexOfEndPoint`)",
      "CREATE INDEX IF NOT EXISTS `idx_annotation_type` ON `LXAnnotation` (`type`)",

      "CREATE TABLE IF NOT EXISTS `LXAnnotationSyncStats` ("
      "`worksID` INTEGER NOT NULL, "
      "`syncTime` REAL DEFAULT NULL, "
      "`refreshTime` REAL DEFAULT NULL, "
      "PRIMARY KEY (`worksID`))",

      "CREATE TABLE IF NOT EXISTS `LXProgress` ("
      "`ID` INTEGER NOT NULL, "
      "`worksID` INTEGER NOT NULL, "
      "`packageID` INTEGER NOT NULL, "
      "`paragraphID` INTEGER NOT NULL, "
      "`paragraphOffset` INTEGER NOT NULL DEFAULT 0, "
      "`deviceType` INTEGER NOT NULL DEFAULT 0, "
      "`deviceID` TEXT NOT NULL DEFAULT '', "
      "`updateTime` REAL NOT NULL, "
      "`synced` INTEGER NOT NULL DEFAULT 0, "
      "PRIMARY KEY (`ID`))",
      "CREATE INDEX IF NOT EXISTS `idx_progress_works` ON `LXProgress` (`worksID`)",
      "CREATE INDEX IF NOT EXISTS `idx_progress_synced` ON `LXProgress` (`synced`)",

      "CREATE TABLE IF NOT EXISTS `LXProgressSyncStats` ("
      "`worksID` INTEGER NOT NULL, "
      "`syncTime` REAL DEFAULT NULL, "
      "PRIMARY KEY (`worksID`))",

      "CREATE TABLE IF NOT EXISTS `LXSearchHistory` ("
      "`searchWord` TEXT NOT NULL, "
      "`updateTime` REAL NOT NULL, "
      "PRIMARY KEY (`searchWord`))",
  };
}

std::vector<std::string> LXMigration::_lx_SQLStatementsForMigrationFromVersion1ToVersion2() {
  return {
      "ALTER TABLE `LXAnnotation` ADD COLUMN `annotationID` INTEGER NOT NULL DEFAULT 0",
      "ALTER TABLE `LXAnnotation` ADD COLUMN `userID` INTEGER NOT NULL DEFAULT 0",
      "ALTER TABLE `LXAnnotation` ADD COLUMN `noteUpdateTime` REAL DEFAULT NULL",
      "ALTER TABLE `LXAnnotation` ADD COLUMN `pendingSocialSharingItems` INTEGER NOT NULL DEFAULT 0",
  };
}

std::vector<std::string> LXMigration::_lx_SQLStatementsForMigrationFromVersion2ToVersion3() {
  return {"ALTER TABLE `LXLocalShelfItem` ADD COLUMN `readingProgressPercentage` REAL DEFAULT NULL"};
}

std::string LXMigration::unmigratedPath(const std::string& path, std::optional<int32_t> version, int64_t seconds) {
  std::string base = path + ".unmigrated-" + (version ? std::to_string(*version) : std::string("unknown")) + "-" +
                     std::to_string(seconds);
  std::string candidate = base;
  for (int n = 2; fileExists(candidate); ++n) candidate = base + "-" + std::to_string(n);
  return candidate;
}

std::vector<std::string> LXMigration::unmigratedPaths(const std::string& path) {
  size_t slash = path.rfind('/');
  std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
  std::string prefix = fileName(path) + ".unmigrated-";
  std::vector<std::string> found;
  DIR* dir = ::opendir(directory.c_str());
  if (!dir) return found;
  while (dirent* entry = ::readdir(dir)) {
    std::string name = entry->d_name;
    if (!name.starts_with(prefix)) continue;
    bool companion = false;
    for (const char* suffix : kCompanionSuffixes) companion = companion || name.ends_with(suffix);
    if (!companion) found.push_back(directory + "/" + name);
  }
  ::closedir(dir);
  std::sort(found.begin(), found.end());
  return found;
}
