/*
 * Moves the rows marked as not synced between a user's open database and a kept file, using one
 * merge for both directions. Keeping first brings the kept file to the user schema on a connection
 * of its own, then attaches it to the database's connection as "kept" and copies from "main".
 * Restoring attaches it the same way, copies back, and removes the file only after the commit. The
 * merge runs in one transaction, so a failure part way leaves no table half merged.
 */
#include "app/LXUnsentRows.h"

#include <cerrno>
#include <filesystem>
#include <set>
#include <vector>

#include "app/LXMigration.h"
#include "foundation/HVKLogger.h"
#include "platform/sqlite/SQLiteConnection.h"

namespace {

// The tables whose rows carry `synced`, and what tells a row of one from another.
struct UnsentTable {
  const char* name;
  bool position;  // one per works and device, not a UUID
};
constexpr UnsentTable kUnsentTables[] = {{"LXAnnotation", false}, {"LXBookmark", false}, {"LXProgress", true}};

// The columns both schemas hold, in the destination's order.
std::string sharedColumns(SQLiteConnection& db, const char* table, const char* source, const char* destination) {
  auto names = [&](const char* schema) {
    std::vector<std::string> out;
    for (const auto& row : db.query("SELECT name FROM pragma_table_info(?, ?)", {Value(table), Value(schema)})
                               .value_or(std::vector<Value::Dictionary>{}))
      if (auto found = row.find("name"); found != row.end()) out.push_back(found->second.string());
    return out;
  };
  std::vector<std::string> from = names(source);
  std::set<std::string> available(from.begin(), from.end());
  std::string list;
  for (const std::string& name : names(destination)) {
    // With a, b, c in the source and c, a, d in the destination the list is c, a. Naming the
    // columns lets files of different schema versions merge; d gets its default.
    if (!available.count(name)) continue;
    if (!list.empty()) list += ", ";
    list += sqliteQuotedIdentifier(name);
  }
  return list;
}

// Copies the unsent rows of `source` into `destination` (two schemas of one
// connection), the newer row of a UUID or of a works' position winning.
bool mergeUnsentRows(SQLiteConnection& db, const std::string& source, const std::string& destination) {
  for (const UnsentTable& table : kUnsentTables) {
    const std::string columns = sharedColumns(db, table.name, source.c_str(), destination.c_str());
    // No shared column means that a table is missing or unreadable. It has to fail the merge, or a
    // restore would remove the kept file with these rows still in it.
    if (columns.empty()) return false;
    const std::string from = source + "." + table.name, into = destination + "." + table.name;
    if (table.position) {
      // This device's position of a works is one row: an older one gives way.
      if (!db.execute("DELETE FROM " + into + " WHERE deviceType = 0 AND EXISTS (SELECT 1 FROM " + from +
                      " AS s WHERE s.synced = 0 AND s.deviceType = 0 AND s.worksID = " + table.name +
                      ".worksID AND s.updateTime >= " + table.name + ".updateTime)"))
        return false;
      // After the delete, a position still there is the newer one, so its mere existence is enough
      // to skip the source row.
      if (!db.execute("INSERT OR REPLACE INTO " + into + " (" + columns + ") SELECT " + columns + " FROM " + from +
                      " AS s WHERE s.synced = 0 AND s.deviceType = 0 AND NOT EXISTS (SELECT 1 FROM " + into +
                      " AS d WHERE d.worksID = s.worksID AND d.deviceType = 0)"))
        return false;
      continue;
    }
    // Only a strictly newer destination row keeps the source row out; at equal times the source
    // row is written.
    if (!db.execute("INSERT OR REPLACE INTO " + into + " (" + columns + ") SELECT " + columns + " FROM " + from +
                    " AS s WHERE s.synced = 0 AND NOT EXISTS (SELECT 1 FROM " + into +
                    " AS d WHERE d.UUID = s.UUID AND d.updateTime > s.updateTime)"))
      return false;
  }
  return true;
}

// A failure that says nothing of the storage is still a failure to keep.
StorageFault keptFault(StorageFault fault) { return fault == StorageFault::none ? StorageFault::notWritable : fault; }

// Runs the merge in one transaction with the other file attached as "kept".
StorageFault mergeWithAttached(SQLiteConnection& db, const std::string& keptPath, bool intoKept) {
  if (!db.execute("ATTACH DATABASE ? AS kept", {Value(keptPath)}))
    return keptFault(storageFaultOfSQLiteCode(db.lastErrorCode()));
  StorageFault fault = StorageFault::none;
  bool merged = db.beginTransaction() && mergeUnsentRows(db, intoKept ? "main" : "kept", intoKept ? "kept" : "main");
  if (merged) merged = db.commit();
  if (!merged) {
    // Read before the rollback, which is itself a call on this connection and could replace its
    // last error.
    fault = keptFault(storageFaultOfSQLiteCode(db.lastErrorCode()));
    HVKLogger::sharedLogger()->logWithLevel(3, "Unsent rows not merged with %s: %s", keptPath.c_str(),
                                            db.lastErrorMessage().c_str());
    // SQLite does not detach a database that an open transaction is using, so the transaction has
    // to end first.
    if (db.inTransaction()) db.rollback();
  }
  db.execute("DETACH DATABASE kept");
  return fault;
}

int64_t countUnsent(DBDatabase& database, const char* table) {
  std::string sql = std::string("SELECT count(*) AS n FROM ") + table + " WHERE synced = 0";
  // Matches the merge, which moves only rows of deviceType 0 for this table.
  if (std::string_view(table) == "LXProgress") sql += " AND deviceType = 0";
  auto rows = database.query(sql);
  // -1 sets a failed read apart from 0, which means that nothing is waiting.
  if (rows.empty()) return -1;
  auto found = rows.front().find("n");
  return found == rows.front().end() ? -1 : found->second.asInt64();
}

}  // namespace

std::string LXUnsentRowCounts::description() const {
  return "notes " + std::to_string(notes) + ", bookmarks " + std::to_string(bookmarks) + ", reading positions " +
         std::to_string(positions);
}

LXUnsentRowCounts lx_countUnsentRows(DBDatabase& database) {
  // A closed database counts as having nothing unsent: all zeros, not -1.
  if (!database.isOpen()) return {};
  return {countUnsent(database, "LXAnnotation"), countUnsent(database, "LXBookmark"),
          countUnsent(database, "LXProgress")};
}

StorageFault lx_keepUnsentRows(DBDatabase& database, const std::string& keptPath) {
  if (!database.isOpen()) return StorageFault::none;
  std::error_code error;
  std::filesystem::create_directories(std::filesystem::path(keptPath).parent_path(), error);
  if (error) return keptFault(storageFaultOfErrno(error.value()));
  {
    // The kept file holds the user schema, so that it merges back column by column.
    int code = 0;
    // This connection lives only in this block, so it is gone before the same file is attached to
    // the database's own connection.
    auto kept = SQLiteConnection::open(keptPath, nullptr, &code);
    if (!kept) return keptFault(storageFaultOfSQLiteCode(code));
    // SQLite gives a new file user version 0, so a file just made goes through the migration from
    // the start, and an older kept file from where it stands.
    int32_t version = kept->userVersion().value_or(0);
    int failure = 0;
    if (!LXMigration::_lx_migrateDatabase(*kept, version, LXMigration::statementsForMigration, &failure))
      return keptFault(storageFaultOfSQLiteCode(failure));
  }
  StorageFault fault = StorageFault::none;
  database.inDatabase([&](SQLiteConnection* db) { fault = db ? mergeWithAttached(*db, keptPath, true) : fault; });
  return fault;
}

bool lx_restoreUnsentRows(DBDatabase& database, const std::string& keptPath) {
  std::error_code error;
  if (!std::filesystem::exists(keptPath, error)) return true;
  if (!database.isOpen()) return false;
  // Starts as a failure, so that getting no connection leaves the kept file in place.
  StorageFault fault = StorageFault::notWritable;
  database.inDatabase([&](SQLiteConnection* db) {
    if (db) fault = mergeWithAttached(*db, keptPath, false);
  });
  if (fault != StorageFault::none) return false;
  // The side files go as well: SQLite could otherwise apply a leftover journal to a later file of
  // the same name. Removing one that does not exist is no error.
  for (const char* suffix : {"", "-journal", "-wal", "-shm"}) std::filesystem::remove(keptPath + suffix, error);
  return true;
}
