#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/StorageFault.h"
#include "platform/sqlite/DBDatabase.h"

// What opening a user's database came to.
struct LXUserDatabaseOpening {
  // The database is open in the layer (made anew when the old file went aside).
  bool opened = false;
  // The storage refused the migration (or the making of a new file): the file
  // is left where it was, as it was, not open, and the migration is tried again
  // on the next open.
  StorageFault fault = StorageFault::none;
  // Where a file whose schema could not be migrated was moved, or "".
  std::string keptAside;
  // Open for reading only: the file of an older schema the storage would not
  // let us migrate, its missing columns read as their defaults (`fault` says why).
  bool readOnly = false;
  // Installed works put back on the shelf of the database made anew.
  size_t restoredWorks = 0;

  // What the user is told, "" when all went well: English, or each of its
  // clauses in the language `say` reads them in (their English is the key).
  std::string message(const std::function<std::string(std::string_view)>& say = {}) const;
};

// The user database's schema and how any older database reaches it: version 3
// in `user_version`, reached from 0, 1 or 2 by steps that all run in one
// transaction. The schema is checked on every open, since SQLite answers the
// version from the header of a file whose schema or end is lost. A file whose
// schema cannot be brought there (damaged, or of a version this program does
// not know) is moved aside (with its journal) and a new one is built; a file
// the storage will not let us migrate stays as it is and is read as it is.
class LXMigration {
 public:
  static constexpr int32_t kSchemaVersion = 3;

  // The statements of the step from one version to another, or nullopt when
  // there is no such step.
  using StepLookup = std::function<std::optional<std::vector<std::string>>(int32_t from, int32_t to)>;

  // Opens the database at `path` in the layer and brings it to version 3. A
  // file that cannot be migrated is moved to "<path>.unmigrated-<version>-<time>"
  // (its journal beside it) and the database is made anew. A failure of the
  // storage (full, read-only, an I/O error, a lock held elsewhere) moves nothing
  // and leaves no file that was not there.
  static LXUserDatabaseOpening lx_openUserDatabaseAtPath(const std::string& path,
                                                        DBDatabase& database = DBDatabase::shared());
  // One attempt; true when the file opened and the migration succeeded. The
  // version the file had is left in `foundVersion` when it could be read, and
  // the storage fault that stopped the attempt in `fault`.
  static bool _lx_reallyOpenUserDatabaseAtPath(const std::string& path, DBDatabase& database = DBDatabase::shared(),
                                               std::optional<int32_t>* foundVersion = nullptr,
                                               StorageFault* fault = nullptr);
  // Opens a file of an older schema as it is, for reading: every table of the
  // current schema answers, a column the file lacks as its default.
  static bool _lx_openOlderSchemaAsItIs(const std::string& path, DBDatabase& database);
  // The migration of an open connection; on success `version` is 3. A step's
  // column the file already holds is skipped, so a file whose version lags
  // its tables keeps its rows.
  static bool _lx_migrateDatabase(SQLiteConnection& db, int32_t& version);
  // The same with other steps (a step may span several versions). On failure
  // `failureCode` holds SQLite's result code of what failed (0 for a version
  // that has no way to 3).
  static bool _lx_migrateDatabase(SQLiteConnection& db, int32_t& version, const StepLookup& steps,
                                  int* failureCode = nullptr);

  // Indexes that only speed queries up, created on every open after the
  // migration: a file of any version 3 gains them without a new version, and
  // one that cannot take them still opens.
  static std::vector<std::string> _lx_SQLStatementsForSupplementaryIndexes();

  // The tables of the current schema, in the order the steps create them.
  static const std::vector<std::string>& tableNames();

  // The built-in steps, found by (from, to).
  static std::optional<std::vector<std::string>> statementsForMigration(int32_t from, int32_t to);
  static std::vector<std::string> _lx_SQLStatementsForMigrationFromVersion0ToVersion1();
  static std::vector<std::string> _lx_SQLStatementsForMigrationFromVersion1ToVersion2();
  static std::vector<std::string> _lx_SQLStatementsForMigrationFromVersion2ToVersion3();

  // Where a file that could not be migrated goes: "<path>.unmigrated-<version>-<seconds>",
  // with "-2", "-3", … appended when that name is taken.
  static std::string unmigratedPath(const std::string& path, std::optional<int32_t> version, int64_t seconds);
  // The files kept aside for the database at `path`, oldest name first.
  static std::vector<std::string> unmigratedPaths(const std::string& path);
};
