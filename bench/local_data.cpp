// The user database's heavy paths: the server's bookmark list merged into a
// store (empty, then unchanged), against bare SQLite inserts of the same rows in
// one transaction; the shelf listed in shelf order; and underlines that each
// overlap the last, merged one by one (the ratio of the two sizes shows the cost
// per merge stays flat as the deleted rows pile up).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/LXMigration.h"
#include "data/LXLocalAnnotationManager.h"
#include "data/LXLocalBookmarkManager.h"
#include "data/LXLocalShelfManager.h"
#include "tests/data/FakeWorks.h"

namespace {

class BenchDirectory {
 public:
  BenchDirectory() {
    char pattern[] = "/tmp/qor-bench-XXXXXX";
    path_ = mkdtemp(pattern);
  }
  ~BenchDirectory() { std::system(("rm -rf '" + path_ + "'").c_str()); }
  std::string file(const char* name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

Value::Array serverList(size_t count) {
  Value::Array list;
  for (size_t i = 0; i < count; ++i) {
    char uuid[48];
    std::snprintf(uuid, sizeof uuid, "00000000-0000-0000-0000-%012zx", i);
    list.push_back(Value::dictionary({{"uuid", uuid},
                                      {"package_id", int64_t(100 + i % 10)},
                                      {"paragraph_id", int64_t(1000 + i)},
                                      {"paragraph_offset", 0},
                                      {"update_time", "2020-01-02T03:04:05+0000"}}));
  }
  return list;
}

// The server's list merged into a fresh store (every row inserted), then the
// same list again (every row found unchanged); each timed on its own.
void MergeServerBookmarks(benchmark::State& state, bool unchanged) {
  Value::Array list = serverList(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    BenchDirectory dir;
    DBDatabase database;
    LXMigration::lx_openUserDatabaseAtPath(dir.file("db.sqlite"), database);
    auto store = LXLocalBookmarkManager::managerWithWorksID(1, database);
    if (unchanged) store->refreshBookmarkWithJSONObjectArray(list);
    state.ResumeTiming();
    store->refreshBookmarkWithJSONObjectArray(list);
    state.PauseTiming();
    store.reset();
    database.close();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
void MergeServerBookmarksIntoAnEmptyStore(benchmark::State& state) { MergeServerBookmarks(state, false); }
void MergeServerBookmarksUnchanged(benchmark::State& state) { MergeServerBookmarks(state, true); }
BENCHMARK(MergeServerBookmarksIntoAnEmptyStore)->Arg(10000)->Unit(benchmark::kMillisecond);
BENCHMARK(MergeServerBookmarksUnchanged)->Arg(10000)->Unit(benchmark::kMillisecond);

void BareSQLiteInserts(benchmark::State& state) {
  Value::Array list = serverList(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    state.PauseTiming();
    BenchDirectory dir;
    auto db = SQLiteConnection::open(dir.file("db.sqlite"));
    int32_t version = 0;
    LXMigration::_lx_migrateDatabase(*db, version);
    state.ResumeTiming();
    db->beginTransaction();
    for (const Value& json : list) {
      db->execute(
          "INSERT INTO LXBookmark (UUID, worksID, packageID, paragraphID, paragraphOffset, updateTime, synced) "
          "VALUES (?, 1, ?, ?, ?, ?, 1)",
          {json["uuid"], json["package_id"], json["paragraph_id"], json["paragraph_offset"], Value(1577934245.0)});
    }
    db->commit();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BareSQLiteInserts)->Arg(10000)->Unit(benchmark::kMillisecond);

void ListShelf(benchmark::State& state) {
  BenchDirectory dir;
  DBDatabase database;
  LXMigration::lx_openUserDatabaseAtPath(dir.file("db.sqlite"), database);
  auto shelf = LXLocalShelfManager::create(database);
  std::vector<uint64_t> ids;
  for (int64_t i = 1; i <= state.range(0); ++i) ids.push_back(static_cast<uint64_t>(i));
  shelf->addItemsWithPublicationIDs(ids);
  for (auto _ : state) {
    database.tableChangedOutside(LXLocalShelfItem::table());
    benchmark::DoNotOptimize(database.all<LXLocalShelfItem>(LXLocalShelfOrder));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(ListShelf)->Arg(100000)->Unit(benchmark::kMillisecond);

void MergeOverlappingUnderlines(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    BenchDirectory dir;
    DBDatabase database;
    LXMigration::lx_openUserDatabaseAtPath(dir.file("db.sqlite"), database);
    auto works = std::make_shared<FakeWorks>(1);
    auto store = LXLocalAnnotationManager::managerWithWorksID(1, database);
    store->addDataSource(works);
    // A disk sync per merge would hide what the merges' queries cost.
    database.inDatabase([](SQLiteConnection* db) { db->execute("PRAGMA synchronous = OFF"); });
    state.ResumeTiming();
    for (int64_t i = 0; i < state.range(0); ++i) store->createUnderlineWithPackageID(102, 1005, 2 * i, 1005, 2 * i + 3);
    state.PauseTiming();
    store.reset();
    LXLocalAnnotationManager::flushCachedManagers();
    database.close();
    state.ResumeTiming();
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(MergeOverlappingUnderlines)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
