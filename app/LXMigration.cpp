#include "app/LXMigration.h"

#include <sys/stat.h>

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cctype>
#include <cstdio>
#include <sqlite3.h>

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

struct Column {
  std::string name;
  std::string defaultValue;  // the declared default as SQL, "NULL" when none
};
using Schema = std::vector<std::pair<std::string, std::vector<Column>>>;

std::optional<std::vector<Column>> columnsOf(SQLiteConnection& db, const std::string& schema, const std::string& table) {
  auto rows = db.query("PRAGMA " + schema + ".table_info(" + sqliteQuotedIdentifier(table) + ")");
  if (!rows) return std::nullopt;
  std::vector<Column> columns;
  for (const Value::Dictionary& row : *rows) {
    const Value& fallback = row.at("dflt_value");
    columns.push_back({row.at("name").string(), fallback.isString() ? fallback.string() : std::string("NULL")});
  }
  return columns;
}

// The tables and columns the built-in steps make, read once from a database
// built in memory: what a file at the current version must hold.
const Schema& currentSchema() {
  static const Schema schema = [] {
    Schema tables;
    auto db = SQLiteConnection::open(":memory:");
    for (int32_t v = 0; db && v < LXMigration::kSchemaVersion; ++v) {
      const auto statements = LXMigration::statementsForMigration(v, v + 1);
      for (const std::string& statement : *statements) db->execute(statement);
    }
    for (const std::string& table : LXMigration::tableNames())
      tables.emplace_back(table, db ? columnsOf(*db, "main", table).value_or(std::vector<Column>()) : std::vector<Column>());
    return tables;
  }();
  return schema;
}

bool hasColumn(const std::vector<Column>& columns, const std::string& name) {
  // SQLite's names are alike whatever their case.
  return std::any_of(columns.begin(), columns.end(), [&](const Column& column) {
    return std::equal(column.name.begin(), column.name.end(), name.begin(), name.end(),
                      [](char a, char b) { return std::tolower(a) == std::tolower(b); });
  });
}

// "ALTER TABLE `T` ADD COLUMN `C` …" as (T, C); nullopt for any other statement.
std::optional<std::pair<std::string, std::string>> addedColumn(const std::string& statement) {
  static const std::string kAlter = "ALTER TABLE `", kAdd = "` ADD COLUMN `";
  if (!statement.starts_with(kAlter)) return std::nullopt;
  size_t add = statement.find(kAdd, kAlter.size());
  if (add == std::string::npos) return std::nullopt;
  size_t begin = add + kAdd.size();
  size_t end = statement.find('`', begin);
  if (end == std::string::npos) return std::nullopt;
  return std::make_pair(statement.substr(kAlter.size(), add - kAlter.size()), statement.substr(begin, end - begin));
}

// A step run on a file that already holds what it adds (an earlier build wrote
// the column without the version, a copy restored over a newer one) skips it.
bool isAlreadyDone(SQLiteConnection& db, const std::string& statement) {
  auto added = addedColumn(statement);
  if (!added) return false;
  // Asked of SQLite's own catalogue: no statement runs beside the step's.
  return sqlite3_table_column_metadata(db.handle(), "main", added->first.c_str(), added->second.c_str(), nullptr,
                                       nullptr, nullptr, nullptr, nullptr) == SQLITE_OK;
}

// SQLite opens a file on its header alone; a damaged schema or a cut file
// shows only once a table is read. Answers SQLite's code of what failed, or
// SQLITE_CORRUPT for a table or column the current schema has and the file
// lacks; 0 when the file is sound.
int schemaDamage(SQLiteConnection& db, bool complete) {
  SQLiteStatement entries = db.prepare("SELECT type, name, sql FROM main.sqlite_master");
  if (!entries.isValid()) return db.lastErrorCode();
  int step;
  while ((step = entries.step()) == SQLITE_ROW) {
  }
  if (step != SQLITE_DONE) return db.lastErrorCode();
  // The header's page count is trusted by SQLite when it is current, so a
  // file shorter than it lost its end.
  Value pages = db.scalar("PRAGMA main.page_count");
  Value pageSize = db.scalar("PRAGMA main.page_size");
  struct stat info;
  if (pages.isInt() && pageSize.isInt() && ::stat(db.path().c_str(), &info) == 0 &&
      info.st_size < pages.asInt64() * pageSize.asInt64())
    return SQLITE_CORRUPT;
  if (!complete) return 0;
  for (const auto& [table, expected] : currentSchema()) {
    auto columns = columnsOf(db, "main", table);
    if (!columns || columns->empty()) return SQLITE_CORRUPT;
    for (const Column& column : expected)
      if (!hasColumn(*columns, column.name)) return SQLITE_CORRUPT;
    // Reaches the table's first page.
    SQLiteStatement first = db.prepare("SELECT * FROM main." + sqliteQuotedIdentifier(table) + " LIMIT 1");
    if (!first.isValid()) return db.lastErrorCode();
    step = first.step();
    if (step != SQLITE_ROW && step != SQLITE_DONE) return db.lastErrorCode();
  }
  return 0;
}

// Over a file the storage will not let us migrate: each table of the current
// schema as a temporary view of the file's own, a column it lacks read as its
// default, so that its rows are read as they are. Temporary objects live in
// memory and shadow the file's tables; nothing is written to the file.
bool shadowOlderSchema(SQLiteConnection& db) {
  if (!db.execute("PRAGMA temp_store = MEMORY")) return false;
  for (const auto& [table, expected] : currentSchema()) {
    auto columns = columnsOf(db, "main", table);
    if (!columns) return false;
    const bool present = !columns->empty();
    if (present && std::all_of(expected.begin(), expected.end(),
                               [&](const Column& column) { return hasColumn(*columns, column.name); }))
      continue;
    std::string list;
    for (const Column& column : expected) {
      if (!list.empty()) list += ", ";
      list += present && hasColumn(*columns, column.name) ? sqliteQuotedIdentifier(column.name)
                                                           : column.defaultValue + " AS " + sqliteQuotedIdentifier(column.name);
    }
    const std::string quoted = sqliteQuotedIdentifier(table);
    std::string view = "CREATE TEMP VIEW " + quoted + " AS SELECT " + list +
                       (present ? " FROM main." + quoted : std::string(" WHERE 0"));
    if (!db.execute(view)) return false;
  }
  return true;
}

}  // namespace

std::string LXUserDatabaseOpening::message(const std::function<std::string(std::string_view)>& say) const {
  auto clause = [&say](std::string_view english) { return say ? say(english) : std::string(english); };
  auto filled = [](std::string text, std::string_view mark, const std::string& value) {
    if (size_t at = text.find(mark); at != std::string::npos) text.replace(at, mark.size(), value);
    return text;
  };
  std::string text;
  if (!keptAside.empty()) {
    text = filled(clause("the old database could not be read and is kept aside as \"%@\""), "%@", fileName(keptAside));
    if (opened) text += clause("; a new one was made");
  }
  if (restoredWorks == 1) text += clause("; the shelf was rebuilt from 1 downloaded book");
  if (restoredWorks > 1)
    text += filled(clause("; the shelf was rebuilt from %lu downloaded books"), "%lu", std::to_string(restoredWorks));
  if (fault != StorageFault::none) {
    if (!text.empty()) text += clause("; ");
    text += clause(describeStorageFault(fault)) +
            clause(keptAside.empty() ? ": the database is kept as it is and will be updated on the next start"
                                     : ": no new database could be made");
    if (readOnly)
      text += clause(fault == StorageFault::diskFull ? "; changes cannot be saved until space is freed"
                                                     : "; changes cannot be saved until the storage takes writes again");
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
  // SQLite tells a file it may not read as one it cannot open, as it does a
  // read-only one: the permissions say which.
  if (existed && fault == StorageFault::notWritable && readRefusalOfFile(path.c_str()) != StorageFault::none)
    fault = StorageFault::notReadable;
  if (fault != StorageFault::none) {
    // Nothing is wrong with the file: it stays as it is, and the next open
    // migrates it once the storage takes writes again.
    if (!existed) removeMadeFile(path);
    log->logWithLevel(3, "Failed to migrate the database at \"%s\" because %s; it is kept as it is.", path.c_str(),
                      describeStorageFault(fault));
    opening.fault = fault;
    // Until then the user's rows are shown from the file as it is.
    if (existed && fault != StorageFault::busy && version && *version >= 0 && *version < kSchemaVersion) {
      opening.readOnly = _lx_openOlderSchemaAsItIs(path, database);
      opening.opened = opening.readOnly;
      if (!opening.opened && database.isOpen()) database.close();
    }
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
        if ((stepFailure = schemaDamage(db, false)) != 0) return false;
        migrated = _lx_migrateDatabase(db, version, statementsForMigration, &stepFailure);
        if (migrated && (stepFailure = schemaDamage(db, true)) != 0) {
          HVKLogger::sharedLogger()->logWithLevel(3, "The schema of the database at \"%s\" is damaged.", path.c_str());
          return migrated = false;
        }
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

bool LXMigration::_lx_openOlderSchemaAsItIs(const std::string& path, DBDatabase& database) {
  return database.open(path, [](SQLiteConnection& db, int32_t&) {
    return schemaDamage(db, false) == 0 && shadowOlderSchema(db);
  });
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
      if (isAlreadyDone(db, statement) || db.execute(statement)) continue;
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
