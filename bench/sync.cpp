// A works' first bookmark synchronisation over loopback, through the real
// operations against the publisher server and a signed-in user's database: the
// server's list fetched in pages of 100 and merged into an empty store, and
// every local bookmark sent up, one POST each. Baselines: the same rows inserted
// in one bare SQLite transaction, and the same requests on one bare keep-alive
// curl handle. 20,000 should cost at most 2.2x what 10,000 cost.
#include <benchmark/benchmark.h>
#include <curl/curl.h>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXMigration.h"
#include "app/LXUser.h"
#include "data/LXLocalBookmarkManager.h"
#include "data/LXNoteRefreshOperation.h"
#include "data/LXNoteUploadOperation.h"
#include "data/LXSyncManager.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/sqlite/DBDatabase.h"
#include "tests/support/LocalUserRuntime.h"
#include "tests/support/TempDir.h"
#include "tools/publisher/NoteRoutes.h"
#include "tools/publisher/PublisherServer.h"

namespace {

constexpr uint64_t kReaderID = 1001;
constexpr size_t kPageSize = 100;
constexpr int64_t kPackage = 101;

// One request as the client's serializer builds it, to replay on a bare handle.
struct BareRequest {
  std::string method;
  std::string URL;
  std::vector<std::string> headers;
  std::string body;
};

// The publisher server with pages of 100 and the reader signed in under a
// temporary app home, the runtime's own synchronisation stopped so that only
// the measured operations talk to the server. Made once for the whole run.
class Fixture {
 public:
  static Fixture& shared() {
    if (!instance_) instance_ = new Fixture();
    return *instance_;
  }
  // Signs out, which closes the database, so that the app home goes with nothing open.
  static void tearDown();

  // A works neither side has seen, so that every iteration is a first sync.
  uint64_t freshWorks() { return nextWorks_++; }

  void serverAddsBookmarks(uint64_t works, size_t count) {
    server->withNotes([&](NoteRoutes& notes) {
      notes.addBookmarks(kReaderID, works, kPackage, count);
      return 0;
    });
  }

  // Runs the operation on a queue of its own while the main run loop delivers its replies.
  bool run(const Ref<NSOperation>& operation) {
    queue_->addOperation(operation);
    return pumpMainUntil([&] { return operation->isFinished(); }, 600);
  }

  int64_t localBookmarks(uint64_t works, bool unsyncedOnly = false) {
    return DBDatabase::shared().count<LXBookmark>(unsyncedOnly ? "worksID = ? AND synced = 0" : "worksID = ?",
                                                  {Value(works)});
  }

  // Unsynced bookmarks as the reader makes them. A disk sync for each would
  // make this set-up outlast what it prepares, so the database skips them here.
  void createLocalBookmarks(uint64_t works, int64_t count) {
    DBDatabase& database = DBDatabase::shared();
    Value synchronous;
    database.inDatabase([&](SQLiteConnection* db) {
      synchronous = db->scalar("PRAGMA synchronous");
      db->execute("PRAGMA synchronous = OFF");
    });
    auto store = LXLocalBookmarkManager::managerWithWorksID(works);
    for (int64_t i = 1; i <= count; ++i) store->createBookmarkWithPackageID(kPackage, i, 0);
    database.inDatabase([&](SQLiteConnection* db) {
      db->execute("PRAGMA synchronous = " + std::to_string(synchronous.asInt64()));
    });
  }

  // Drops a works' rows, so that every iteration starts from the same database size.
  void forgetLocally(uint64_t works) {
    LXLocalBookmarkManager::flushCachedManagers();
    DBDatabase& database = DBDatabase::shared();
    database.inDatabase([&](SQLiteConnection* db) {
      db->execute("DELETE FROM LXBookmark WHERE worksID = ?", {Value(works)});
      db->execute("DELETE FROM LXBookmarkSyncStats WHERE worksID = ?", {Value(works)});
    });
    database.tableChangedOutside(LXBookmark::table());
    database.tableChangedOutside(LXBookmarkSyncStats::table());
  }

  // The request the signed-in session would send, headers (bearer included) and body as built.
  BareRequest clientRequest(const std::string& method, const std::string& path, const Value& parameters) const {
    auto session = context->apiSession();
    std::string URL = context->env()->APIBaseURL()->absoluteString() + path;
    auto request = session->httpSession()->requestSerializer()->requestWithMethod(method, URL, parameters);
    BareRequest bare{method, request->URL()->absoluteString(), {}, request->HTTPBody().toString()};
    for (const auto& [name, value] : request->allHTTPHeaderFields()) bare.headers.push_back(name + ": " + value);
    return bare;
  }

  ScopedAppHome home;
  std::unique_ptr<PublisherServer> server;
  Ref<LXAppContext> context;

 private:
  Fixture();

  static inline Fixture* instance_ = nullptr;
  Ref<NSOperationQueue> queue_ = NSOperationQueue::create();
  uint64_t nextWorks_ = 100000;
};

Fixture::Fixture() {
  NSUserDefaults::resetStandardUserDefaults();
  server = PublisherServer::start(PublisherServerOptions{});
  server->withNotes([](NoteRoutes& notes) {
    notes.setPageSize(kPageSize);
    return 0;
  });
  context = LXAppContext::sharedContext();
  context->setEnv(std::make_shared<LXEnvProduction>(Value::Dictionary{}, server->baseURL()));
  bool done = false;
  LXUser::loginWithContext(
      context, "reader", "fixture-pass-1", [&] { done = true; }, [&](const Ref<NSError>&) { done = true; });
  pumpMainUntil([&] { return done; }, 30);
  pumpMainUntil([&] { return !context->user() || context->user()->refreshesInFlight() == 0; }, 30);
  if (auto sync = context->syncManager()) {
    pumpMainUntil([&] { return !sync->isBusy(); }, 30);
    sync->stop();
  }
}

void Fixture::tearDown() {
  if (!instance_) return;
  instance_->context->setApiSession(nullptr);
  pumpMainUntilIdle();
  instance_->server.reset();
  NSUserDefaults::resetStandardUserDefaults();
  delete instance_;
  instance_ = nullptr;
}

void setRates(benchmark::State& state, int64_t rows, int64_t requests) {
  state.counters["rows/s"] = benchmark::Counter(double(rows * state.iterations()), benchmark::Counter::kIsRate);
  if (requests == 0) return;
  state.counters["requests/s"] =
      benchmark::Counter(double(requests * state.iterations()), benchmark::Counter::kIsRate);
}

// Times the operation on a works neither side has seen, made ready by `prepare`;
// `succeeded` checks what it left behind.
template <class Operation>
void timeFirstSync(benchmark::State& state, const std::function<void(uint64_t works)>& prepare,
                   const std::function<bool(uint64_t works)>& succeeded, const char* failure) {
  auto& fixture = Fixture::shared();
  for (auto _ : state) {
    state.PauseTiming();
    uint64_t works = fixture.freshWorks();
    prepare(works);
    state.ResumeTiming();
    bool finished = fixture.run(std::make_shared<Operation>(works));
    state.PauseTiming();
    if (!finished || !succeeded(works)) state.SkipWithError(failure);
    fixture.forgetLocally(works);
    state.ResumeTiming();
  }
}

// Every page request and the merge into an empty store, then the stats row.
void BM_FirstRefreshOfServerBookmarks(benchmark::State& state) {
  auto& fixture = Fixture::shared();
  const int64_t count = state.range(0);
  timeFirstSync<LXBookmarkRefreshOperation>(
      state, [&](uint64_t works) { fixture.serverAddsBookmarks(works, size_t(count)); },
      [&](uint64_t works) { return fixture.localBookmarks(works) == count; }, "the refresh did not merge the list");
  // The last page is the one that reaches the total, so a multiple of 100 needs no extra one.
  setRates(state, count, (count + int64_t(kPageSize) - 1) / int64_t(kPageSize));
}

// One POST per unsynced bookmark, then every row marked synced.
void BM_UploadOfLocalBookmarks(benchmark::State& state) {
  auto& fixture = Fixture::shared();
  const int64_t count = state.range(0);
  timeFirstSync<LXBookmarkUploadOperation>(
      state, [&](uint64_t works) { fixture.createLocalBookmarks(works, count); },
      [&](uint64_t works) { return fixture.localBookmarks(works, true) == 0; }, "the upload left rows unsynced");
  setRates(state, count, count);
}

// The merged rows written straight into a migrated user database, one transaction.
void BM_BareSQLiteInserts(benchmark::State& state) {
  auto& fixture = Fixture::shared();
  const int64_t count = state.range(0);
  uint64_t works = fixture.freshWorks();
  fixture.serverAddsBookmarks(works, size_t(count));
  Value listed = fixture.server->withNotes([&](NoteRoutes& notes) { return notes.bookmarks(kReaderID, works); });
  TempDir dir;
  for (auto _ : state) {
    state.PauseTiming();
    std::remove(dir.file("db.sqlite").c_str());
    auto db = SQLiteConnection::open(dir.file("db.sqlite"));
    int32_t version = 0;
    LXMigration::_lx_migrateDatabase(*db, version);
    state.ResumeTiming();
    db->beginTransaction();
    for (const Value& json : listed.arrayItems()) {
      db->execute(
          "INSERT INTO LXBookmark (UUID, worksID, packageID, paragraphID, paragraphOffset, updateTime, synced) "
          "VALUES (?, ?, ?, ?, ?, ?, 1)",
          {json["uuid"], Value(works), json["package_id"], json["paragraph_id"], json["paragraph_offset"],
           Value(1577934245.0)});
    }
    db->commit();
  }
  setRates(state, count, 0);
}

size_t discard(char*, size_t size, size_t count, void*) { return size * count; }

// The requests in order on one handle, which keeps its connection between them.
void replay(benchmark::State& state, const std::vector<BareRequest>& requests) {
  CURL* easy = curl_easy_init();
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, discard);
  std::vector<curl_slist*> headerLists;
  for (const BareRequest& request : requests) {
    curl_slist* list = nullptr;
    for (const std::string& header : request.headers) list = curl_slist_append(list, header.c_str());
    headerLists.push_back(list);
  }
  for (auto _ : state) {
    for (size_t i = 0; i < requests.size(); ++i) {
      const BareRequest& request = requests[i];
      curl_easy_setopt(easy, CURLOPT_URL, request.URL.c_str());
      curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headerLists[i]);
      if (request.method == "POST") {
        curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.body.c_str());
        curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, long(request.body.size()));
      } else {
        curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
      }
      long status = 0;
      if (curl_easy_perform(easy) != CURLE_OK || curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
          status != 200) {
        state.SkipWithError("a bare request failed");
        break;
      }
    }
  }
  for (curl_slist* list : headerLists) curl_slist_free_all(list);
  curl_easy_cleanup(easy);
}

// The refresh's page requests for a list of the same size.
void BM_BareCurlPageGETs(benchmark::State& state) {
  auto& fixture = Fixture::shared();
  const int64_t count = state.range(0);
  uint64_t works = fixture.freshWorks();
  fixture.serverAddsBookmarks(works, size_t(count));
  std::vector<BareRequest> requests;
  for (int64_t start = 0; start < count; start += int64_t(kPageSize)) {
    requests.push_back(fixture.clientRequest(
        "GET", "bookmarks", Value::dictionary({{"works_id", std::to_string(works)}, {"start", start}})));
  }
  replay(state, requests);
  setRates(state, count, int64_t(requests.size()));
}

// The upload's POSTs, bodies as the bookmarks' sync entities; the server replaces each on the next round.
void BM_BareCurlBookmarkPOSTs(benchmark::State& state) {
  auto& fixture = Fixture::shared();
  const int64_t count = state.range(0);
  uint64_t works = fixture.freshWorks();
  fixture.createLocalBookmarks(works, count);
  std::vector<BareRequest> requests;
  for (const auto& bookmark : LXLocalBookmarkManager::managerWithWorksID(works)->fetchUnsyncedBookmarks())
    requests.push_back(fixture.clientRequest("POST", "bookmarks", bookmark->syncEntity()));
  fixture.forgetLocally(works);
  replay(state, requests);
  setRates(state, count, count);
}

BENCHMARK(BM_FirstRefreshOfServerBookmarks)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareSQLiteInserts)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareCurlPageGETs)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_UploadOfLocalBookmarks)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_BareCurlBookmarkPOSTs)->Arg(10000)->Arg(20000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  Fixture::tearDown();
  benchmark::Shutdown();
  return 0;
}
