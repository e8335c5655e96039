/*
 * Runs schema migrations on real SQLite files in temporary directories, then reads back their
 * columns, rows, names and bytes. Helpers build a file at a chosen version by replaying the
 * earlier steps and writing the version last. Tests then either pass a connection to
 * _lx_migrateDatabase or let lx_openUserDatabaseAtPath handle the whole file. The outcomes told
 * apart are an upgrade in place, a read-only open when the storage refuses writes, and a file
 * moved aside under a new name, with the user's rows surviving in each.
 */
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "app/LXMigration.h"
#include "foundation/HVKLogger.h"
#include "tests/support/FaultySQLiteStorage.h"
#include "tests/support/ScopedMainBundleLanguage.h"
#include "tests/support/TempDir.h"

namespace {

struct ColumnRow {
  const char* name;
  const char* type;
  bool notNull;
  const char* defaultValue;  // nullptr: none
  bool primaryKey;
};

// The tables as the schema describes them.
const ColumnRow kShelfColumns[] = {
    {"publicationID", "INTEGER", true, nullptr, true},
    {"state", "INTEGER", true, "0", false},
    {"creationDate", "REAL", true, nullptr, false},
    {"modificationDate", "REAL", false, "NULL", false},
    {"accessDate", "REAL", false, "NULL", false},
    {"title", "TEXT", false, "NULL", false},
    {"coverURL", "TEXT", false, "NULL", false},
    {"sample", "INTEGER", true, "0", false},
    {"descriptiveIndexingText", "TEXT", true, "''", false},
    {"readingProgressPercentage", "REAL", false, "NULL", false},
};

// Rows stand in table order, which is the order expectColumns compares. ALTER TABLE ADD COLUMN
// appends, so a column gained by a later step belongs at the end, as readingProgressPercentage
// does in kShelfColumns.
const ColumnRow kAnnotationColumns[] = {
    {"UUID", "TEXT", true, nullptr, true},
    {"worksID", "INTEGER", true, nullptr, false},
    {"packageID", "INTEGER", true, nullptr, false},
    {"paragraphIDOfStartPoint", "INTEGER", true, nullptr, false},
    {"paragraphOffsetOfStartPoint", "INTEGER", true, "0", false},
    {"paragraphIDOfEndPoint", "INTEGER", true, nullptr, false},
    {"paragraphOffsetOfEndPoint", "INTEGER", true, "0", false},
    {"note", "TEXT", false, "NULL", false},
    {"type", "INTEGER", true, "0", false},
    {"privacy", "INTEGER", true, "0", false},
    {"createTime", "REAL", true, nullptr, false},
    {"updateTime", "REAL", true, nullptr, false},
    {"packageIndex", "INTEGER", true, "-1", false},
    {"paragraphIndexOfStartPoint", "INTEGER", true, "-1", false},
    {"paragraphIndexOfEndPoint", "INTEGER", true, "-1", false},
    {"etag", "TEXT", false, "NULL", false},
    {"deleted", "INTEGER", true, "0", false},
    {"synced", "INTEGER", true, "0", false},
    {"annotationID", "INTEGER", true, "0", false},
    {"userID", "INTEGER", true, "0", false},
    {"noteUpdateTime", "REAL", false, "NULL", false},
    {"pendingSocialSharingItems", "INTEGER", true, "0", false},
};

const ColumnRow kBookmarkColumns[] = {
    {"UUID", "TEXT", true, nullptr, true},
    {"worksID", "INTEGER", true, nullptr, false},
    {"packageID", "INTEGER", true, nullptr, false},
    {"paragraphID", "INTEGER", true, nullptr, false},
    {"paragraphOffset", "INTEGER", true, "0", false},
    {"updateTime", "REAL", true, nullptr, false},
    {"packageIndex", "INTEGER", true, "-1", false},
    {"paragraphIndex", "INTEGER", true, "-1", false},
    {"etag", "TEXT", false, "NULL", false},
    {"deleted", "INTEGER", true, "0", false},
    {"synced", "INTEGER", true, "0", false},
};

const ColumnRow kProgressColumns[] = {
    {"ID", "INTEGER", true, nullptr, true},
    {"worksID", "INTEGER", true, nullptr, false},
    {"packageID", "INTEGER", true, nullptr, false},
    {"paragraphID", "INTEGER", true, nullptr, false},
    {"paragraphOffset", "INTEGER", true, "0", false},
    {"deviceType", "INTEGER", true, "0", false},
    {"deviceID", "TEXT", true, "''", false},
    {"updateTime", "REAL", true, nullptr, false},
    {"synced", "INTEGER", true, "0", false},
};

// Shared by three tables. refreshTime has to stay last, because LXProgressSyncStats lacks it and
// is checked against the first two rows alone by passing a count of 2.
const ColumnRow kSyncStatsColumns[] = {
    {"worksID", "INTEGER", true, nullptr, true},
    {"syncTime", "REAL", false, "NULL", false},
    {"refreshTime", "REAL", false, "NULL", false},
};

const ColumnRow kSearchHistoryColumns[] = {
    {"searchWord", "TEXT", true, nullptr, true},
    {"updateTime", "REAL", true, nullptr, false},
};

// Compares a table with the first count rows of expected; N is deduced from the array, so by
// default the whole array counts. The number of columns is asserted before the loop, which keeps
// the indexing by i in range and makes an extra column fail too. An ASSERT here returns from this
// helper only, so the calling test goes on to its next table.
template <size_t N>
void expectColumns(SQLiteConnection& db, const char* table, const ColumnRow (&expected)[N], size_t count = N) {
  auto rows = db.query(std::string("PRAGMA table_info(") + sqliteQuotedIdentifier(table) + ")");
  ASSERT_TRUE(rows);
  ASSERT_EQ(rows->size(), count) << table;
  for (size_t i = 0; i < count; ++i) {
    const auto& row = (*rows)[i];
    SCOPED_TRACE(std::string(table) + "." + expected[i].name);
    EXPECT_EQ(row.at("name"), Value(expected[i].name));
    EXPECT_EQ(row.at("type"), Value(expected[i].type));
    EXPECT_EQ(row.at("notnull").asInt64(), expected[i].notNull ? 1 : 0);
    if (expected[i].defaultValue) {
      EXPECT_EQ(row.at("dflt_value"), Value(expected[i].defaultValue));
    } else {
      EXPECT_TRUE(row.at("dflt_value").isNull());
    }
    // SQLite gives pk as the column's 1-based place within the primary key, and 0 for a column
    // outside it, so any positive number counts as a key column.
    EXPECT_EQ(row.at("pk").asInt64() > 0, expected[i].primaryKey);
  }
}

// Lists a directory's entries sorted, since readdir promises no order and the tests index into the
// result. A name sorts before any longer name that starts with it, so "db.sqlite" comes first,
// then "db.sqlite.unmigrated-4-...", then that same name with "-journal". A directory that cannot
// be opened gives an empty list.
std::vector<std::string> filesIn(const std::string& directory) {
  std::vector<std::string> names;
  if (DIR* dir = opendir(directory.c_str())) {
    while (dirent* entry = readdir(dir)) {
      std::string name = entry->d_name;
      if (name != "." && name != "..") names.push_back(name);
    }
    closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Gives each test a directory holding both the database and the log, which is why directory
// listings in these tests expect "test.log" as well. TearDown closes the database and detaches the
// log file before the members are destroyed, so neither is still in use when dir goes.
class LXMigrationTest : public ::testing::Test {
 protected:
  void SetUp() override { HVKLogger::sharedLogger()->addFileWithPath(logPath()); }
  void TearDown() override {
    database.close();
    HVKLogger::sharedLogger()->removeFileWithPath(logPath());
  }
  std::string logPath() const { return dir.file("test.log"); }
  std::string log() const { return readTextFile(logPath()); }
  std::string path() const { return dir.file("db.sqlite"); }

  // A file at version `version`, made by running the built-in steps below it.
  void makeDatabaseAtVersion(int32_t version) {
    auto db = SQLiteConnection::open(path());
    ASSERT_TRUE(db);
    for (int32_t v = 0; v < version; ++v) {
      // Each step is asked for separately, from v to v + 1. Version 0 runs no step and just leaves
      // an empty file with its version set to 0.
      auto statements = LXMigration::statementsForMigration(v, v + 1);
      for (const auto& sql : *statements) ASSERT_TRUE(db->execute(sql)) << sql;
    }
    ASSERT_TRUE(db->setUserVersion(version));
  }

  // What a migration of the file executes, by SQLite's trace.
  std::vector<std::string> traceMigration(bool* migrated) {
    auto db = SQLiteConnection::open(path());
    int32_t version = *db->userVersion();
    std::vector<std::string> trace;
    // Installed after the version has been read, so that the reading itself is not in the trace
    // and the statement counts in the tests cover the migration alone.
    db->setTraceObserver([&](const std::string& sql) { trace.push_back(sql); });
    *migrated = LXMigration::_lx_migrateDatabase(*db, version);
    return trace;
  }

  ScopedAppHome home;
  TempDir dir;
  DBDatabase database;
};

TEST_F(LXMigrationTest, ANewFileReachesVersion3InOneTransactionOf25Statements) {
  bool migrated = false;
  auto trace = traceMigration(&migrated);
  ASSERT_TRUE(migrated);
  ASSERT_EQ(trace.size(), 28u);
  EXPECT_EQ(trace.front(), "BEGIN TRANSACTION");
  size_t schemaStatements = 0;
  // Skips BEGIN at 0 and the last two statements: with 28 entries i runs from 1 to 25. Adding 2 to
  // i, instead of subtracting it from the unsigned size, cannot wrap around on a short trace.
  for (size_t i = 1; i + 2 < trace.size(); ++i) {
    EXPECT_TRUE(trace[i].starts_with("CREATE ") || trace[i].starts_with("ALTER TABLE ")) << trace[i];
    ++schemaStatements;
  }
  EXPECT_EQ(schemaStatements, 25u);
  EXPECT_EQ(trace[26], "PRAGMA user_version = 3");
  EXPECT_EQ(trace[27], "COMMIT TRANSACTION");

  auto db = SQLiteConnection::open(path());
  EXPECT_EQ(db->userVersion(), 3);
  expectColumns(*db, "LXLocalShelfItem", kShelfColumns);
  expectColumns(*db, "LXAnnotation", kAnnotationColumns);
  expectColumns(*db, "LXBookmark", kBookmarkColumns);
  expectColumns(*db, "LXBookmarkSyncStats", kSyncStatsColumns);
  expectColumns(*db, "LXAnnotationSyncStats", kSyncStatsColumns);
  expectColumns(*db, "LXProgressSyncStats", kSyncStatsColumns, 2);
  expectColumns(*db, "LXProgress", kProgressColumns);
  expectColumns(*db, "LXSearchHistory", kSearchHistoryColumns);
  // The prefix leaves out the indexes SQLite makes itself for keys, whose names begin with
  // sqlite_. Ordering by rowid gives the order of creation. The index idx_annotation_live_position
  // is absent from the list because opening the user database adds it, not a migration step.
  auto indexes = db->query("SELECT name, tbl_name FROM sqlite_master WHERE type = 'index' AND name LIKE 'idx_%' ORDER BY rowid");
  std::vector<std::string> names;
  for (const auto& row : *indexes) names.push_back(row.at("name").string());
  EXPECT_EQ(names, (std::vector<std::string>{
                       "idx_bookmark_synced", "idx_bookmark_package_id", "idx_bookmark_package_index",
                       "idx_bookmark_paragraph_index", "idx_annotation_synced", "idx_annotation_package_id",
                       "idx_annotation_package_index", "idx_annotation_start_paragraph_index",
                       "idx_annotation_end_paragraph_index", "idx_annotation_type", "idx_progress_works",
                       "idx_progress_synced"}));
  EXPECT_NE(log().find("Attempting to migrate database from schema version 0 to version 1."), std::string::npos);
  EXPECT_NE(log().find("Attempting to migrate database from schema version 2 to version 3."), std::string::npos);
}

TEST_F(LXMigrationTest, Version1RunsTwoStepsAndOldAnnotationsReadTheDefaults) {
  makeDatabaseAtVersion(1);
  {
    auto db = SQLiteConnection::open(path());
    // Names only columns that version 1 has, so what the later query reads from the added columns
    // can come from nothing but their defaults.
    ASSERT_TRUE(db->execute(
        "INSERT INTO LXAnnotation (UUID, worksID, packageID, paragraphIDOfStartPoint, paragraphIDOfEndPoint, "
        "createTime, updateTime) VALUES ('A', 1, 2, 3, 4, 5.0, 6.0)"));
  }
  bool migrated = false;
  auto trace = traceMigration(&migrated);
  ASSERT_TRUE(migrated);
  EXPECT_EQ(trace.size(), 1u + 4u + 1u + 2u);
  EXPECT_EQ(log().find("from schema version 0 to"), std::string::npos);
  auto db = SQLiteConnection::open(path());
  auto rows = db->query("SELECT annotationID, userID, pendingSocialSharingItems, noteUpdateTime FROM LXAnnotation");
  ASSERT_EQ(rows->size(), 1u);
  EXPECT_EQ((*rows)[0].at("annotationID"), Value(0));
  EXPECT_EQ((*rows)[0].at("userID"), Value(0));
  EXPECT_EQ((*rows)[0].at("pendingSocialSharingItems"), Value(0));
  EXPECT_TRUE((*rows)[0].at("noteUpdateTime").isNull());
}

TEST_F(LXMigrationTest, Version2GetsOnlyTheShelfColumnNullInOldRows) {
  makeDatabaseAtVersion(2);
  {
    auto db = SQLiteConnection::open(path());
    ASSERT_TRUE(db->execute("INSERT INTO LXLocalShelfItem (publicationID, creationDate) VALUES (1, 10.0)"));
  }
  bool migrated = false;
  auto trace = traceMigration(&migrated);
  ASSERT_TRUE(migrated);
  ASSERT_EQ(trace.size(), 4u);
  EXPECT_EQ(trace[1], "ALTER TABLE `LXLocalShelfItem` ADD COLUMN `readingProgressPercentage` REAL DEFAULT NULL");
  auto db = SQLiteConnection::open(path());
  EXPECT_TRUE(db->scalar("SELECT readingProgressPercentage FROM LXLocalShelfItem").isNull());
  EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM LXLocalShelfItem"), Value(1));
}

TEST_F(LXMigrationTest, Version3RunsNothing) {
  makeDatabaseAtVersion(3);
  bool migrated = false;
  // An empty trace means that not even a transaction is begun, yet the migration reports success,
  // so callers can run it on a current file at no cost in writes.
  EXPECT_TRUE(traceMigration(&migrated).empty());
  EXPECT_TRUE(migrated);
  EXPECT_NE(log().find("The schema is already up-to-date."), std::string::npos);
  LXMigration::lx_openUserDatabaseAtPath(path(), database);
  EXPECT_TRUE(database.isOpen());
  // The exact listing proves that the open neither moved the file aside nor left a journal behind.
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"db.sqlite", "test.log"}));
}

// The index is added on open without a version of its own: the file says 3 before and after. A
// version 3 file without it is therefore a normal state, not a damaged one.
TEST_F(LXMigrationTest, AnOlderVersion3FileGainsTheIndexOfLiveAnnotationsOnOpen) {
  makeDatabaseAtVersion(3);
  const char* const indexQuery = "SELECT sql FROM sqlite_master WHERE name = 'idx_annotation_live_position'";
  EXPECT_TRUE(SQLiteConnection::open(path())->scalar(indexQuery).isNull());
  LXMigration::lx_openUserDatabaseAtPath(path(), database);
  ASSERT_TRUE(database.isOpen());
  database.close();
  auto db = SQLiteConnection::open(path());
  // The WHERE clause makes it a partial index, holding only annotations that are not deleted.
  // SQLite can use it only for queries whose conditions imply the same thing.
  EXPECT_NE(db->scalar(indexQuery).string().find("WHERE `deleted` = 0"), std::string::npos);
  EXPECT_EQ(db->userVersion(), 3);
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"db.sqlite", "test.log"}));
}

// Tables and indexes share one namespace in SQLite, so the squatting table makes CREATE INDEX
// fail. That failure is logged and otherwise ignored: the index only speeds up queries, and its
// loss must not send the user's file aside as unmigratable.
TEST_F(LXMigrationTest, AFileThatCannotTakeTheIndexStillOpensAsItIs) {
  makeDatabaseAtVersion(3);
  // A table squatting on the index's name.
  ASSERT_TRUE(SQLiteConnection::open(path())->execute("CREATE TABLE idx_annotation_live_position (x)"));
  LXMigration::lx_openUserDatabaseAtPath(path(), database);
  EXPECT_TRUE(database.isOpen());
  EXPECT_EQ(filesIn(dir.path()), (std::vector<std::string>{"db.sqlite", "test.log"}));
  EXPECT_NE(log().find("Failed to create an index with"), std::string::npos);
  EXPECT_EQ(log().find("Failed to migrate"), std::string::npos);
}

TEST_F(LXMigrationTest, AMissingStepIsBridgedByOneThatSpansFurther) {
  auto db = SQLiteConnection::open(path());
  std::vector<std::pair<int32_t, int32_t>> asked;
  int32_t version = 0;
  // The version goes in as the starting point and comes back as the one reached. The fake has no
  // step from 0 to 1, so the search widens to 0 to 2, and the next request starts at 2: asked ends
  // as {0,1}, {0,2}, {2,3}. Each return names the same optional type, because the lambda's return
  // type is deduced from all of them.
  ASSERT_TRUE(LXMigration::_lx_migrateDatabase(*db, version, [&](int32_t from, int32_t to) {
    asked.emplace_back(from, to);
    if (from == 0 && to == 2) return std::optional<std::vector<std::string>>({"CREATE TABLE a (x)"});
    if (from == 2 && to == 3) return std::optional<std::vector<std::string>>({"CREATE TABLE b (x)"});
    return std::optional<std::vector<std::string>>();
  }));
  EXPECT_EQ(version, 3);
  EXPECT_EQ(asked, (std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {0, 2}, {2, 3}}));
  // Without a step that reaches 3 nothing is kept.
  auto other = SQLiteConnection::open(dir.file("other.sqlite"));
  version = 0;
  // This source answers any request that starts at 0, so the first step succeeds and creates table
  // a, but nothing leads on from there. The whole migration then fails and rolls back, which is
  // why version still reads 0 and sqlite_master is empty.
  EXPECT_FALSE(LXMigration::_lx_migrateDatabase(*other, version, [](int32_t from, int32_t) {
    if (from == 0) return std::optional<std::vector<std::string>>({"CREATE TABLE a (x)"});
    return std::optional<std::vector<std::string>>();
  }));
  EXPECT_EQ(version, 0);
  EXPECT_TRUE(other->scalar("SELECT name FROM sqlite_master").isNull());
}

// One way of making a file that cannot be migrated. asideVersion is the text expected in the name
// of the moved file, "unknown" when no version could be read from it; logLine is nullptr when no
// particular line is looked for.
struct AsideCase {
  const char* what;
  std::function<void(const std::string& path)> make;
  const char* asideVersion;
  const char* logLine;
  // A migration that began its transaction ends it, and SQLite removes the journal.
  bool journalLeft = true;
};

TEST_F(LXMigrationTest, AnUnmigratableDatabaseIsMovedAsideWithItsJournalAndRebuilt) {
  const AsideCase cases[] = {
      {"a newer version",
       [](const std::string& path) {
         auto db = SQLiteConnection::open(path);
         db->execute("CREATE TABLE keep (x)");
         db->setUserVersion(4);
       },
       "4", "Unrecognized schema version 4."},
      {"a negative version",
       [](const std::string& path) {
         auto db = SQLiteConnection::open(path);
         db->execute("CREATE TABLE keep (x)");
         db->setUserVersion(-1);
       },
       "-1", "Unrecognized schema version -1."},
      {"a failing step from 2 to 3",
       [](const std::string& path) {
         auto db = SQLiteConnection::open(path);
         for (int32_t v = 0; v < 2; ++v) {
           const auto statements = LXMigration::statementsForMigration(v, v + 1);
           for (const auto& sql : *statements) db->execute(sql);
         }
         // Removing the table while the version says 2 makes the ALTER TABLE of the last step
         // fail. The table keep marks the file, so that after the move it can be recognised as the
         // old one and not a fresh schema.
         db->execute("DROP TABLE LXLocalShelfItem");
         db->execute("CREATE TABLE keep (x)");
         db->setUserVersion(2);
       },
       "2",
       "Failed to execute SQL statement \"ALTER TABLE `LXLocalShelfItem` ADD COLUMN `readingProgressPercentage` REAL "
       "DEFAULT NULL\" due to \"no such table: LXLocalShelfItem\" (errorCode=1)."},
      {"a file that is no database", [](const std::string& path) { writeTextFile(path, std::string(4096, 'z')); },
       "unknown", nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir place;
    std::string path = place.file("db.sqlite");
    c.make(path);
    // SQLite finds a rollback journal by its database's file name. The journal has to move under
    // the matching new name, or it would lie beside the new database as if it belonged to that
    // one.
    writeTextFile(path + "-journal", "");
    LXUserDatabaseOpening opening = LXMigration::lx_openUserDatabaseAtPath(path, database);
    ASSERT_TRUE(database.isOpen());
    EXPECT_TRUE(opening.opened);
    EXPECT_EQ(opening.fault, StorageFault::none);
    auto rows = database.query("PRAGMA user_version");
    // Version 3 at the original path shows that a new database was built there, since none of the
    // four files starts out at 3.
    EXPECT_EQ(rows.at(0).at("user_version"), Value(3));
    database.close();

    auto files = filesIn(place.path());
    ASSERT_EQ(files.size(), c.journalLeft ? 3u : 2u);
    EXPECT_EQ(files[0], "db.sqlite");
    std::string prefix = std::string("db.sqlite.unmigrated-") + c.asideVersion + "-";
    EXPECT_TRUE(files[1].starts_with(prefix)) << files[1];
    if (c.journalLeft) {
      EXPECT_EQ(files[2], files[1] + "-journal");
    }
    // Told once, naming the kept file; the next open has nothing to tell.
    EXPECT_EQ(opening.keptAside, place.file(files[1]));
    EXPECT_EQ(opening.message(), "the old database could not be read and is kept aside as \"" + files[1] +
                                     "\"; a new one was made");
    {
      // The app tells it in its own language, clause by clause.
      ScopedMainBundleLanguage chinese("zh_CN.UTF-8");
      auto say = [](std::string_view key) { return NSBundle::mainBundle()->localizedStringForKey(key, ""); };
      EXPECT_EQ(opening.message(say), "旧数据库无法读取，已另存为“" + files[1] + "”；已新建一个数据库");
    }
    EXPECT_EQ(LXMigration::unmigratedPaths(path), std::vector<std::string>{opening.keptAside});
    database.close();
    // The kept file still lies in the directory, but the database at the path is now a current
    // one, so the second open has nothing to report.
    EXPECT_EQ(LXMigration::lx_openUserDatabaseAtPath(path, database).message(), "");
    if (std::string(c.asideVersion) != "unknown") {
      // The old file is whole: its own tables and version.
      auto aside = SQLiteConnection::open(place.file(files[1]));
      EXPECT_EQ(aside->userVersion(), std::stoi(c.asideVersion));
      EXPECT_EQ(aside->scalar("SELECT COUNT(*) FROM keep"), Value(0));
      if (std::string(c.asideVersion) == "2") {
        // The failed step was rolled back: no table was made in its place.
        EXPECT_EQ(aside->scalar("SELECT COUNT(*) FROM sqlite_master WHERE name = 'LXLocalShelfItem'"), Value(0));
      }
    }
    if (c.logLine) {
      EXPECT_NE(log().find(c.logLine), std::string::npos) << log();
    }
    EXPECT_NE(log().find("Failed to migrate, removing exisiting database and try again."), std::string::npos);
  }
}

// The time is a parameter, so the name can be predicted: path, ".unmigrated-", the version, a
// hyphen and the time. When that name is taken, "-2" is added, and an earlier kept file is left
// alone even if a second one is set aside within the same second.
TEST_F(LXMigrationTest, AsideNamesNeverOverwrite) {
  std::string first = LXMigration::unmigratedPath(path(), 4, 1700000000);
  EXPECT_EQ(first, path() + ".unmigrated-4-1700000000");
  writeTextFile(first, "x");
  EXPECT_EQ(LXMigration::unmigratedPath(path(), 4, 1700000000), first + "-2");
}

TEST_F(LXMigrationTest, ASecondBookmarkAtOnePositionFailsUnique) {
  LXMigration::lx_openUserDatabaseAtPath(path(), database);
  const char* insert =
      "INSERT INTO LXBookmark (UUID, worksID, packageID, paragraphID, paragraphOffset, updateTime) "
      "VALUES (?, 1, 2, 3, 4, 0)";
  // The two rows differ only in UUID, so the primary key cannot be what rejects the second. The
  // refusal comes from a uniqueness rule over the bookmark's position.
  EXPECT_TRUE(database.executeUpdate(insert, {Value("A")}));
  EXPECT_FALSE(database.executeUpdate(insert, {Value("B")}));
  // The code belongs to the connection's most recent call, so it is read before anything else runs
  // on it.
  database.inDatabase([](SQLiteConnection* db) { EXPECT_EQ(db->lastErrorCode(), 19); });  // SQLITE_CONSTRAINT
}

TEST(LXMigrationStandaloneTest, AFreshFileThatCannotBeMadeIsNoFatalStop) {
  TempDir dir;
  DBDatabase database;
  // SQLite creates a missing file but not a missing directory, so this open cannot succeed. The
  // result comes back as a fault to be told, and the empty listing below shows that the directory
  // was not created along the way.
  LXUserDatabaseOpening opening = LXMigration::lx_openUserDatabaseAtPath(dir.file("missing/db.sqlite"), database);
  EXPECT_FALSE(opening.opened);
  EXPECT_FALSE(database.isOpen());
  EXPECT_EQ(opening.fault, StorageFault::notWritable);
  EXPECT_EQ(opening.message(),
            "the storage cannot be written: the database is kept as it is and will be updated on the next start");
  EXPECT_TRUE(filesIn(dir.path()).empty());
}

// Every row of every table of the file, in a stable order: what the user would
// lose.
std::string rowsOf(const std::string& path) {
  // Opening creates the file when there is none, so this call can leave an empty database at path.
  // A caller that also compares bytes or listings has to take those after it.
  auto db = SQLiteConnection::open(path);
  if (!db) return "(no file)";
  auto tables = db->query("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
  if (!tables) return "(not a database)";
  std::string out;
  for (const auto& table : *tables) {
    const std::string& name = table.at("name").string();
    out += name + ":\n";
    const auto rows = db->query("SELECT * FROM " + sqliteQuotedIdentifier(name) + " ORDER BY rowid");
    for (const auto& row : *rows) out += "  " + Value(row).description() + "\n";
  }
  return out;
}

// A missing file gives a text of its own, so it does not compare equal to a file that exists but
// is empty.
std::string bytesOf(const std::string& path) {
  return ::access(path.c_str(), F_OK) == 0 ? readTextFile(path) : "(no file)";
}

// A file at `version` holding one row of each kind the user makes.
void makeUserFile(const std::string& path, int32_t version) {
  // Replays the steps up to the wanted version, but no further than the newest one known. For
  // version 4 it builds the tables of version 3 and then writes 4 as the number. The inserts name
  // only columns present since version 1, so the same statements work at each version from 1 up;
  // version 0 would have no tables to insert into.
  auto db = SQLiteConnection::open(path);
  ASSERT_TRUE(db);
  for (int32_t v = 0; v < std::min(version, LXMigration::kSchemaVersion); ++v) {
    const auto statements = LXMigration::statementsForMigration(v, v + 1);
    for (const auto& sql : *statements) ASSERT_TRUE(db->execute(sql)) << sql;
  }
  ASSERT_TRUE(db->execute("INSERT INTO LXLocalShelfItem (publicationID, creationDate, title) VALUES (7, 1.5, '书')"));
  ASSERT_TRUE(db->execute(
      "INSERT INTO LXBookmark (UUID, worksID, packageID, paragraphID, paragraphOffset, updateTime) "
      "VALUES ('B1', 7, 2, 3, 4, 5.0)"));
  ASSERT_TRUE(db->execute(
      "INSERT INTO LXAnnotation (UUID, worksID, packageID, paragraphIDOfStartPoint, paragraphIDOfEndPoint, note, "
      "createTime, updateTime) VALUES ('A1', 7, 2, 3, 4, 'a note', 5.0, 6.0)"));
  ASSERT_TRUE(db->execute(
      "INSERT INTO LXProgress (ID, worksID, packageID, paragraphID, updateTime) VALUES (1, 7, 2, 3, 9.0)"));
  ASSERT_TRUE(db->setUserVersion(version));
}

// Pairs an injected fault with the one the user should be told. They need not match by name:
// readOnly and ioError both come out as notWritable, since in either case changes cannot be saved,
// while diskFull keeps its own message because the user can free space.
struct StorageFaultCase {
  FaultySQLiteStorage::Fault fault;
  // The file before the open: 1 or 2 (user rows to migrate), 4 (a version this
  // program does not know), or 0 (none: a new user).
  int32_t version;
  StorageFault told;
};

// The storage refuses the migration: the file stays where it is, byte for
// byte, nothing is moved or left, the user hears why, and the next open with
// the storage back migrates it with every row. A file that cannot be migrated
// goes aside and no empty database takes its place while none can be made.
TEST(LXMigrationStorageFaultTest, AStorageThatRefusesTheMigrationKeepsTheFileAsItIs) {
  using Fault = FaultySQLiteStorage::Fault;
  const StorageFaultCase cases[] = {
      {Fault::diskFull, 1, StorageFault::diskFull},    {Fault::diskFull, 2, StorageFault::diskFull},
      {Fault::diskFull, 0, StorageFault::diskFull},    {Fault::diskFull, 4, StorageFault::diskFull},
      {Fault::readOnly, 1, StorageFault::notWritable}, {Fault::readOnly, 2, StorageFault::notWritable},
      {Fault::readOnly, 0, StorageFault::notWritable}, {Fault::ioError, 1, StorageFault::notWritable},
      {Fault::ioError, 2, StorageFault::notWritable},  {Fault::ioError, 0, StorageFault::notWritable},
      {Fault::ioError, 4, StorageFault::notWritable},
  };
  ScopedAppHome home;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(describeFault(c.fault)) + ", version " + std::to_string(c.version));
    TempDir place;
    const std::string path = place.file("db.sqlite");
    if (c.version > 0) makeUserFile(path, c.version);
    // Has to run before the bytes and the listing are taken. With version 0 it creates the empty
    // file, and a listing made earlier would then differ from the one after the open.
    const std::string rowsBefore = rowsOf(path);
    const std::string bytesBefore = bytesOf(path);
    const auto filesBefore = filesIn(place.path());

    FaultySQLiteStorage storage;
    // Set only once the user's file is complete, so the fault meets the migration and not the
    // building of its input.
    storage.setFault(c.fault);
    DBDatabase database;
    LXUserDatabaseOpening opening = LXMigration::lx_openUserDatabaseAtPath(path, database);
    // An older schema is read as it is, its missing columns as their defaults
    // (the empty file of a new user, which rowsOf made, reads as no rows).
    const bool readable = c.version != 4;
    EXPECT_EQ(opening.opened, readable);
    EXPECT_EQ(database.isOpen(), readable);
    EXPECT_EQ(opening.readOnly, readable);
    EXPECT_EQ(opening.fault, c.told);
    EXPECT_NE(opening.message().find(describeStorageFault(c.told)), std::string::npos) << opening.message();
    if (readable) {
      EXPECT_NE(opening.message().find(c.told == StorageFault::diskFull
                                           ? "changes cannot be saved until space is freed"
                                           : "changes cannot be saved until the storage takes writes again"),
                std::string::npos)
          << opening.message();
    }
    if (readable && c.version == 0) {
      // The file is empty on disk and has no such table, yet the query has to return no rows, so
      // that a new user sees an empty shelf.
      EXPECT_TRUE(database.query("SELECT * FROM LXLocalShelfItem").empty());
      EXPECT_TRUE(database.query("SELECT * FROM LXAnnotation").empty());
      database.close();
    }
    if (readable && c.version > 0) {
      // Version 1 lacks the later annotation columns and the percentage; version 2 lacks the
      // percentage alone. The queries name these columns in both cases, so reading must supply 0
      // for userID and null for the percentage and noteUpdateTime without touching the file.
      auto shelf = database.query("SELECT title, readingProgressPercentage, state FROM LXLocalShelfItem");
      ASSERT_EQ(shelf.size(), 1u);
      EXPECT_EQ(shelf[0].at("title"), Value("书"));
      EXPECT_TRUE(shelf[0].at("readingProgressPercentage").isNull());
      auto notes = database.query("SELECT note, userID, annotationID, noteUpdateTime FROM LXAnnotation WHERE deleted = 0");
      ASSERT_EQ(notes.size(), 1u);
      EXPECT_EQ(notes[0].at("note"), Value("a note"));
      EXPECT_EQ(notes[0].at("userID"), Value(0));
      EXPECT_TRUE(notes[0].at("noteUpdateTime").isNull());
      EXPECT_EQ(database.query("SELECT * FROM LXBookmark").size(), 1u);
      EXPECT_EQ(database.query("SELECT * FROM LXProgress WHERE worksID = 7").size(), 1u);
      // A change is refused, never taken into memory as if saved.
      EXPECT_FALSE(database.executeUpdate("UPDATE LXLocalShelfItem SET title = 'x'"));
      database.close();
    }
    // Kept beyond this block: for version 4, files[0] names the moved file, which is compared
    // again after the storage has recovered.
    auto files = filesIn(place.path());
    if (c.version == 4) {
      // Moved aside; no database (least of all an empty one) in its place.
      ASSERT_EQ(files.size(), 1u);
      EXPECT_TRUE(files[0].starts_with("db.sqlite.unmigrated-4-")) << files[0];
      EXPECT_EQ(opening.keptAside, place.file(files[0]));
      EXPECT_TRUE(bytesOf(opening.keptAside) == bytesBefore) << "the kept file changed";
    } else {
      EXPECT_EQ(files, filesBefore);
      EXPECT_TRUE(bytesOf(path) == bytesBefore) << "the file changed";
      EXPECT_TRUE(opening.keptAside.empty());
    }

    storage.setFault(Fault::none);
    // The same path is opened again with the storage working. Versions 1 and 2 are now migrated in
    // place, the empty file gets its schema, and for version 4 a new database fills the place left
    // vacant by the move.
    opening = LXMigration::lx_openUserDatabaseAtPath(path, database);
    ASSERT_TRUE(opening.opened) << opening.message();
    EXPECT_EQ(opening.fault, StorageFault::none);
    database.close();
    EXPECT_EQ(SQLiteConnection::open(path)->userVersion(), 3);
    if (c.version == 1 || c.version == 2) {
      // Every row is there as it was; the migration only added columns.
      std::string after = rowsOf(path);
      for (const char* row : {"B1", "A1", "a note", "书"}) EXPECT_NE(after.find(row), std::string::npos) << after;
      auto db = SQLiteConnection::open(path);
      EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM LXBookmark"), Value(1));
      EXPECT_EQ(db->scalar("SELECT note FROM LXAnnotation WHERE UUID = 'A1'"), Value("a note"));
      EXPECT_EQ(db->scalar("SELECT title FROM LXLocalShelfItem WHERE publicationID = 7"), Value("书"));
      EXPECT_EQ(db->scalar("SELECT COUNT(*) FROM LXProgress"), Value(1));
    }
    if (c.version == 4) {
      EXPECT_TRUE(bytesOf(place.file(files[0])) == bytesBefore) << "the kept file changed";
    }
  }
}

// A file its permissions will not let this user read is told as unreadable,
// not as one that cannot be written; a read-only one still as that. Opened by
// a child that has given up root, which reads every file.
TEST(LXMigrationStorageFaultTest, AFileThatCannotBeReadIsToldSo) {
  struct Case {
    mode_t mode;
    StorageFault told;
    const char* says;
  };
  const Case cases[] = {
      {0000, StorageFault::notReadable, "the storage cannot be read"},
      {0444, StorageFault::notWritable, "the storage cannot be written"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    TempDir place;
    // The child may open the file as another user, who has to be able to pass through the
    // directory. Otherwise the open would fail there and the file's own mode would not be tested.
    ASSERT_EQ(::chmod(place.path().c_str(), 0755), 0);
    const std::string path = place.file("db.sqlite");
    makeUserFile(path, 1);
    // Read before the chmod, since with mode 0000 the parent could not read the file either unless
    // it runs as root.
    const std::string bytesBefore = bytesOf(path);
    ASSERT_EQ(::chmod(path.c_str(), c.mode), 0);
    int told[2];
    ASSERT_EQ(::pipe(told), 0);
    // A process that has given up root cannot take it back, so the open runs in a child and the
    // parent keeps its rights for the next case. The child makes no test assertions, because their
    // failures would be recorded only in its own memory; it sends the result through the pipe
    // instead.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      ::close(told[0]);
      constexpr uid_t kNobody = 65534;
      // The group goes first, because changing it needs the privilege that giving up the user ID
      // takes away. When the test does not run as root, nothing is changed and the current user
      // serves. Status 2 marks a failure here.
      if (::geteuid() == 0 && (::setresgid(kNobody, kNobody, kNobody) != 0 || ::setresuid(kNobody, kNobody, kNobody) != 0))
        ::_exit(2);
      DBDatabase database;
      const LXUserDatabaseOpening opening = LXMigration::lx_openUserDatabaseAtPath(path, database);
      // The fault as a number, one space, then the message. The message has spaces of its own, so
      // the parent splits at the first one only.
      const std::string line = std::to_string(static_cast<int>(opening.fault)) + " " + opening.message();
      // A short write ends in status 3, and the parent asserts status 0, so a cut-off line is not
      // judged. Leaving by _exit runs no destructors, so the child's copy of place is not
      // destroyed while the parent still needs the directory.
      const bool written = ::write(told[1], line.data(), line.size()) == static_cast<ssize_t>(line.size());
      ::_exit(written ? 0 : 3);
    }
    ::close(told[1]);
    std::string line;
    char buffer[512];
    // A pipe may deliver the line in pieces, so reading goes on until the end of file. That end
    // comes only when no write end is open, which is why the parent closed its own copy first.
    // Draining before waitpid also keeps the child from blocking on a full pipe.
    for (ssize_t n; (n = ::read(told[0], buffer, sizeof buffer)) > 0;) line.append(buffer, static_cast<size_t>(n));
    ::close(told[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    EXPECT_EQ(line.substr(0, line.find(' ')), std::to_string(static_cast<int>(c.told))) << line;
    EXPECT_NE(line.find(c.says), std::string::npos) << line;
    // Gives the owner read access again, without which the comparison of the bytes could not open
    // the file.
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_TRUE(bytesOf(path) == bytesBefore) << "the file changed";
  }
}

// A file whose version lags its tables: an earlier build added a column
// without writing the version, or a copy was restored over a newer file.
struct LaggingCase {
  int32_t version;
  std::vector<std::string> aheadStatements;  // what the file already holds of later steps
};

TEST(LXMigrationLaggingVersionTest, AStepWhoseColumnIsThereAlreadyIsSkippedAndTheRowsStay) {
  // Written out in full because holdsUserID searches each case for this exact text. A statement
  // that differs in spacing or quoting would not count as holding the column, and the case would
  // then expect the default 0.
  const std::string userID = "ALTER TABLE `LXAnnotation` ADD COLUMN `userID` INTEGER NOT NULL DEFAULT 0";
  const std::string shelfPercentage = LXMigration::_lx_SQLStatementsForMigrationFromVersion2ToVersion3()[0];
  const auto allOfVersion2 = LXMigration::_lx_SQLStatementsForMigrationFromVersion1ToVersion2();
  std::vector<std::string> allAhead = allOfVersion2;
  allAhead.push_back(shelfPercentage);
  const LaggingCase cases[] = {
      {1, {userID}}, {1, allOfVersion2}, {1, allAhead}, {2, {shelfPercentage}}, {0, allAhead},
  };
  ScopedAppHome home;
  for (const auto& c : cases) {
    SCOPED_TRACE("version " + std::to_string(c.version) + " holding " + std::to_string(c.aheadStatements.size()) +
                 " later columns");
    TempDir place;
    const std::string path = place.file("db.sqlite");
    const bool holdsUserID =
        std::find(c.aheadStatements.begin(), c.aheadStatements.end(), userID) != c.aheadStatements.end();
    // The rows need tables, so the version 0 case is built at version 1 and its number is set back
    // below. The file then claims version 0 while holding all tables and later columns, and the
    // first step meets tables that already exist.
    makeUserFile(path, c.version == 0 ? 1 : c.version);
    {
      auto db = SQLiteConnection::open(path);
      for (const std::string& sql : c.aheadStatements) ASSERT_TRUE(db->execute(sql)) << sql;
      if (holdsUserID) {
        // Any value but the default 0 would do. It shows whether the column was left alone or made
        // anew, since a new column would read 0.
        ASSERT_TRUE(db->execute("UPDATE LXAnnotation SET userID = 1001"));
      }
      // Changes something only for the case of version 0, where makeUserFile wrote 1.
      ASSERT_TRUE(db->setUserVersion(c.version));
    }
    DBDatabase database;
    LXUserDatabaseOpening opening = LXMigration::lx_openUserDatabaseAtPath(path, database);
    ASSERT_TRUE(opening.opened);
    // No message and no kept file: a column that is already there counts as a step done, not as a
    // failed migration, so the user is told nothing and the file stays in place.
    EXPECT_EQ(opening.message(), "");
    EXPECT_TRUE(opening.keptAside.empty());
    EXPECT_TRUE(LXMigration::unmigratedPaths(path).empty());
    EXPECT_EQ(database.query("PRAGMA user_version").at(0).at("user_version"), Value(3));
    auto notes = database.query("SELECT note, userID, annotationID, pendingSocialSharingItems FROM LXAnnotation");
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0].at("note"), Value("a note"));
    // A value written into a column the file held already is kept.
    EXPECT_EQ(notes[0].at("userID"), Value(holdsUserID ? 1001 : 0));
    EXPECT_EQ(notes[0].at("annotationID"), Value(0));
    auto shelf = database.query("SELECT title, readingProgressPercentage FROM LXLocalShelfItem");
    ASSERT_EQ(shelf.size(), 1u);
    EXPECT_EQ(shelf[0].at("title"), Value("书"));
    EXPECT_TRUE(shelf[0].at("readingProgressPercentage").isNull());
    EXPECT_EQ(database.query("SELECT * FROM LXBookmark").size(), 1u);
    EXPECT_EQ(database.query("SELECT * FROM LXProgress").size(), 1u);
    database.close();
  }
}

}  // namespace
