#include <sys/stat.h>

#include <cstdio>

#include "app/LXMigration.h"
#include "tools/qor/Command.h"

namespace db_command {
namespace {

int run(const QorArguments& args) {
  static const char* kName = "db";
  const std::string& path = args[0];
  // The database is shown all the same, as it was left.
  bool migrated = true;
  if (args.hasFlag("--migrate")) {
    DBDatabase database;
    LXUserDatabaseOpening opening = LXMigration::lx_openUserDatabaseAtPath(path, database);
    database.close();
    if (!opening.message().empty()) std::fprintf(stderr, "qor db: %s\n", opening.message().c_str());
    // A file the storage would not let us migrate is open for reading, as it was.
    migrated = opening.opened && opening.fault == StorageFault::none;
    if (!migrated && opening.message().empty()) std::fprintf(stderr, "qor db: the database could not be migrated\n");
  }
  // Kept-aside files are named even when no database is left to show.
  const std::vector<std::string> keptAside = LXMigration::unmigratedPaths(path);
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) {
    for (const std::string& aside : keptAside) std::printf("kept aside: %s\n", aside.c_str());
    return qorFailure(kName, "no database at " + path);
  }
  auto db = SQLiteConnection::open(path);
  std::optional<int32_t> version = db ? db->userVersion() : std::nullopt;
  if (!version) return qorFailure(kName, "not a database: " + path);
  std::printf("path: %s\nuser_version: %d\n", path.c_str(), *version);
  for (const std::string& aside : keptAside) std::printf("kept aside: %s\n", aside.c_str());
  for (const std::string& table : LXMigration::tableNames()) {
    Value count = db->scalar("SELECT COUNT(*) FROM " + sqliteQuotedIdentifier(table));
    if (count.isInt()) {
      std::printf("%s: %lld\n", table.c_str(), static_cast<long long>(count.asInt64()));
    } else {
      std::printf("%s: absent\n", table.c_str());
    }
  }
  return migrated ? 0 : 1;
}

QorCommandRegistration registration({"db", "[--migrate] PATH",
                                     "Show a user database: its path, schema version and row counts (--migrate "
                                     "first brings it to the current schema)",
                                     run, "", "--migrate"});

}  // namespace
}  // namespace db_command
