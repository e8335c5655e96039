#include <cstdint>
#include <cstdio>
#include <string>

#include "app/LXAppContext.h"
#include "app/LXUser.h"
#include "data/LXAnnotation.h"
#include "data/LXBookmark.h"
#include "data/LXProgress.h"
#include "data/LXSyncManager.h"
#include "foundation/ZKStringUtilities.h"
#include "platform/dispatch/PumpMain.h"
#include "tools/qor/ApiSession.h"
#include "tools/qor/Command.h"

namespace sync_command {
namespace {

struct KindCounts {
  int64_t rows = 0;      // live rows, deletions waiting for upload left out
  int64_t unsynced = 0;  // rows the server does not have yet, deletions included
};

template <class Row>
KindCounts countsOf(DBDatabase& database) {
  return {database.count<Row>("deleted = ?", {Value(false)}), database.count<Row>("synced = ?", {Value(false)})};
}

KindCounts progressCounts(DBDatabase& database) {
  return {database.count<LXProgress>(), database.count<LXProgress>("synced = ?", {Value(false)})};
}

struct Snapshot {
  KindCounts annotation, bookmark, progress;
  static Snapshot take() {
    DBDatabase& database = DBDatabase::shared();
    return {countsOf<LXAnnotation>(database), countsOf<LXBookmark>(database), progressCounts(database)};
  }
  // A count fails once the user's database is closed (the session ended) or
  // when its file cannot be read.
  bool isReadable() const {
    for (const KindCounts* kind : {&annotation, &bookmark, &progress})
      if (kind->rows < 0 || kind->unsynced < 0) return false;
    return true;
  }
};

using Tally = LXSyncManager::RefreshTally;

// On a storage that refuses writes, the works the round fetched could not be
// stored: they count as failed.
void printKind(const char* kind, const KindCounts& before, const KindCounts& after, const Tally& earlier,
               Tally now, bool unstored) {
  if (unstored) {
    now.failed += now.fetched - earlier.fetched;
    now.fetched = earlier.fetched;
  }
  std::printf("%s: up %lld, refreshed works %llu, skipped %llu, failed %llu, rows %lld -> %lld, unsynced %lld\n", kind,
              static_cast<long long>(std::max<int64_t>(0, before.unsynced - after.unsynced)),
              static_cast<unsigned long long>(now.fetched - earlier.fetched),
              static_cast<unsigned long long>(now.skipped - earlier.skipped),
              static_cast<unsigned long long>(now.failed - earlier.failed), static_cast<long long>(before.rows),
              static_cast<long long>(after.rows), static_cast<long long>(after.unsynced));
}

struct Tallies {
  Tally annotation, bookmark, progress;
  static Tallies take(const LXSyncManager& manager) {
    return {manager.refreshTally(LXSyncManager::Annotation), manager.refreshTally(LXSyncManager::Bookmark),
            manager.refreshTally(LXSyncManager::Progress)};
  }
};

// One round of the runtime's manager: a change query answered and everything it queued done.
bool runRound(const Ref<LXSyncManager>& manager, uint64_t queriesBefore, bool ask) {
  if (ask) manager->synchronize();
  return pumpMainUntil([&] { return manager->completedQueries() > queriesBefore && !manager->isBusy(); },
                       kRequestWallSeconds);
}

int sync(const QorArguments& args) {
  static const char* kName = "sync";
  double interval = 0;
  if (auto watch = args.options.find("--watch"); watch != args.options.end()) {
    if (!zk_scanCGFloatValue(watch->second, &interval) || !(interval >= 1 && interval <= 86400))
      return qorMisuse(kName, "'" + watch->second + "' is not SECONDS from 1 to 86400 (--watch)");
  }
  auto context = LXAppContext::sharedContext();
  Snapshot before;
  // Restoring the session sets up the runtime, whose manager starts its first round at once.
  context->restorePreviousAPISession();
  auto manager = context->syncManager();
  if (!manager) return qorFailure(kName, notSignedIn(context));
  // Nothing is merged or uploaded before the change query's reply reaches this thread.
  before = Snapshot::take();
  // The first round's operations count from the manager's start.
  Tallies earlier{};
  bool ask = false;
  for (;;) {
    if (ask) {
      before = Snapshot::take();
      earlier = Tallies::take(*manager);
    }
    uint64_t queries = ask ? manager->completedQueries() : 0;
    if (!runRound(manager, queries, ask)) return qorFailure(kName, "the round did not end in time");
    Snapshot after = Snapshot::take();
    if (!context->user())
      return qorFailure(kName, "the session ended during the round (the server withdrew the sign-in)");
    // Signed in still: the rows are what could not be read, not the session.
    if (!before.isReadable() || !after.isReadable())
      return qorFailure(kName, "the user's database cannot be read: it may be damaged");
    Tallies now = Tallies::take(*manager);
    const std::string refusal = userStorageRefusal(context);
    const bool unstored = !refusal.empty();
    printKind("annotation", before.annotation, after.annotation, earlier.annotation, now.annotation, unstored);
    printKind("bookmark", before.bookmark, after.bookmark, earlier.bookmark, now.bookmark, unstored);
    printKind("progress", before.progress, after.progress, earlier.progress, now.progress, unstored);
    std::fflush(stdout);
    if (unstored) return qorFailure(kName, refusal + ": what the round brought could not be stored");
    // Nothing could be known in step with a server that did not answer; a watch goes on to the next round.
    if (const std::string failure = manager->lastQueryFailure(); !failure.empty()) {
      const std::string sentence = "the server did not answer the round (" + failure + ")";
      if (interval <= 0) return qorFailure(kName, sentence);
      std::fprintf(stderr, "qor %s: %s\n", kName, sentence.c_str());
    }
    if (interval <= 0) break;
    pumpMainUntil([] { return false; }, interval);
    ask = true;
  }
  // Let the user's own refreshes answer before the process ends.
  pumpMainUntil([&] { return !context->user() || context->user()->refreshesInFlight() == 0; }, kRequestWallSeconds);
  return 0;
}

QorCommandRegistration syncRegistration(
    {"sync", "[--watch SECONDS]",
     "Synchronize the restored user's bookmarks, annotations and reading positions with the server (QOR_SERVER) "
     "once, or every SECONDS; per kind what went up, how many works were refreshed, skipped as refreshed within the "
     "minute or failed, and the rows before and after",
     sync, "--watch", ""});

}  // namespace
}  // namespace sync_command
