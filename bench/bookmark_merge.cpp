// The store writes of a bookmark refresh: the server's whole list of a works,
// already decoded, merged by the bookmark store into an empty works of a
// migrated user database, against the same rows inserted with one prepared
// statement in one bare SQLite transaction. Both run in every iteration, each
// on a fresh database file, timed on the process's CPU clock (the store writes
// on its queues, which may run on other threads), so that the machine's load
// falls on both alike. Counters: the merge's and bare SQLite's CPU time a
// round and their ratio; 20,000 rows should cost at most 2.1x what 10,000 cost.
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <time.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "app/LXMigration.h"
#include "data/LXLocalBookmarkManager.h"
#include "data/LXNoteProtocol.h"
#include "foundation/ZKISO8601DateFormatting.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSUUID.h"
#include "platform/sqlite/DBDatabase.h"
#include "tests/support/TempDir.h"

namespace {

constexpr uint64_t kWorks = 7;
constexpr int64_t kPackage = 101;

std::chrono::nanoseconds processTime() {
  timespec now;
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
  return std::chrono::seconds(now.tv_sec) + std::chrono::nanoseconds(now.tv_nsec);
}

// A works' bookmarks as the server lists them, one package, a paragraph each.
Value::Array serverList(int64_t count) {
  Value::Array list;
  list.reserve(static_cast<size_t>(count));
  const std::string time = zk_ISO8601Representation(Date::now());
  for (int64_t i = 1; i <= count; ++i) {
    list.push_back(Value::dictionary({{"uuid", lx_lowercaseUUID(NSUUID::UUID().UUIDString())},
                                      {"works_id", kWorks},
                                      {"package_id", kPackage},
                                      {"paragraph_id", i},
                                      {"paragraph_offset", 0},
                                      {"update_time", time}}));
  }
  return list;
}

// The merge into a freshly migrated database; the notifications it leaves for
// the main thread are delivered outside the time.
std::chrono::nanoseconds timeMerge(const std::string& path, const Value::Array& list, int64_t count, bool& right) {
  DBDatabase database;
  LXMigration::lx_openUserDatabaseAtPath(path, database);
  auto store = LXLocalBookmarkManager::managerWithWorksID(kWorks, database);
  const std::chrono::nanoseconds start = processTime();
  store->refreshBookmarkWithJSONObjectArray(list);
  const std::chrono::nanoseconds spent = processTime() - start;
  right = database.count<LXBookmark>("synced = 1") == count;
  store.reset();
  LXLocalBookmarkManager::flushCachedManagers();
  pumpMainUntilIdle();
  database.close();
  return spent;
}

// The same rows with one statement prepared once, bound and stepped a row at a time.
std::chrono::nanoseconds timeBareInserts(const std::string& path, const Value::Array& list, bool& right) {
  auto connection = SQLiteConnection::open(path);
  int32_t version = 0;
  right = connection && LXMigration::_lx_migrateDatabase(*connection, version);
  if (!right) return {};
  sqlite3* db = connection->handle();
  const std::chrono::nanoseconds start = processTime();
  sqlite3_stmt* insert = nullptr;
  sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_prepare_v2(db,
                     "INSERT INTO LXBookmark (UUID, worksID, packageID, paragraphID, paragraphOffset, updateTime, "
                     "synced) VALUES (?, ?, ?, ?, ?, ?, 1)",
                     -1, &insert, nullptr);
  for (const Value& json : list) {
    const std::string& uuid = json["uuid"].string();
    sqlite3_bind_text(insert, 1, uuid.data(), static_cast<int>(uuid.size()), SQLITE_STATIC);
    sqlite3_bind_int64(insert, 2, json["works_id"].asInt64());
    sqlite3_bind_int64(insert, 3, json["package_id"].asInt64());
    sqlite3_bind_int64(insert, 4, json["paragraph_id"].asInt64());
    sqlite3_bind_int64(insert, 5, json["paragraph_offset"].asInt64());
    sqlite3_bind_double(insert, 6, 1577934245.0);
    right = sqlite3_step(insert) == SQLITE_DONE && right;
    sqlite3_reset(insert);
  }
  sqlite3_finalize(insert);
  right = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK && right;
  return processTime() - start;
}

void BM_BookmarkMergePairedWithBareSQLite(benchmark::State& state) {
  const int64_t count = state.range(0);
  const Value::Array list = serverList(count);
  TempDir dir;
  std::chrono::nanoseconds ours{}, theirs{};
  int round = 0;
  for (auto _ : state) {
    // Fresh files, so that neither finds the other's pages in the cache of a file it reuses.
    std::string merged = dir.file("merged-" + std::to_string(round) + ".sqlite");
    std::string bare = dir.file("bare-" + std::to_string(round++) + ".sqlite");
    bool mergeRight = false, bareRight = false;
    ours += timeMerge(merged, list, count, mergeRight);
    theirs += timeBareInserts(bare, list, bareRight);
    if (!mergeRight) state.SkipWithError("the merge did not store every row");
    if (!bareRight) state.SkipWithError("a bare insert failed");
    std::remove(merged.c_str());
    std::remove(bare.c_str());
  }
  const double iterations = double(state.iterations());
  state.counters["merge_cpu_ms"] = std::chrono::duration<double, std::milli>(ours).count() / iterations;
  state.counters["sqlite_cpu_ms"] = std::chrono::duration<double, std::milli>(theirs).count() / iterations;
  state.counters["ratio"] = double(ours.count()) / double(theirs.count());
}

BENCHMARK(BM_BookmarkMergePairedWithBareSQLite)
    ->Arg(10000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Repetitions(5)
    ->ReportAggregatesOnly(true);

}  // namespace

BENCHMARK_MAIN();
