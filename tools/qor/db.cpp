#include <sys/stat.h>

#include <cstdio>

#include "app/LXMigration.h"
#include "tools/qor/Command.h"

namespace db_command {
namespace {

int run(const QorArguments& args) {
  static const char* kName = "db";
  if (args.size() != 1) return qorFailure(kName, "expects one database path");
  const std::string& path = args[0];
  if (args.hasFlag("--migrate")) {
    DBDatabase database;
    LXMigration::lx_openUserDatabaseAtPath(path, database);
    database.close();
  }
  struct stat info;
  if (::stat(path.c_str(), &info) != 0) return qorFailure(kName, "no database at " + path);
  auto db = SQLiteConnection::open(path);
  std::optional<int32_t> version = db ? db->userVersion() : std::nullopt;
  if (!version) return qorFailure(kName, "not a database: " + path);
  std::printf("path: %s\nuser_version: %d\n", path.c_str(), *version);
  for (const std::string& table : LXMigration::tableNames()) {
    Value count = db->scalar("SELECT COUNT(*) FROM " + sqliteQuotedIdentifier(table));
    if (count.isInt()) {
      std::printf("%s: %lld\n", table.c_str(), static_cast<long long>(count.asInt64()));
    } else {
      std::printf("%s: absent\n", table.c_str());
    }
  }
  return 0;
}

QorCommandRegistration registration({"db", "[--migrate] PATH",
                                     "Show a user database: its path, schema version and row counts (--migrate "
                                     "first brings it to the current schema)",
                                     run, "", "--migrate"});

}  // namespace
}  // namespace db_command
