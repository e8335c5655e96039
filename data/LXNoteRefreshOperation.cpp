#include "data/LXNoteRefreshOperation.h"

#include "data/LXLocalAnnotationManager.h"
#include "data/LXLocalBookmarkManager.h"
#include "data/LXSyncStats.h"
#include "foundation/HVKLogger.h"
#include "foundation/ZKStringUtilities.h"

void LXNoteRefreshOperation::main() {
  Ref<LXNoteSyncStats> row = stats();
  if (const auto& refreshed = row->refreshTime()) {
    // Also a time in the future: the clock was set back since.
    if (Date::now().timeIntervalSince(*refreshed) < kRefreshGuard) {
      logWithKindAndWorksID("Will not refresh %s of works[%lu] as jsut refreshed", kind_);
      setOutcome(Outcome::skipped);
      return;
    }
  }
  logWithKindAndWorksID("Start refreshing %s for works %lu", kind_);
  std::optional<Value::Array> objects = fetchAllPages();
  if (!objects) {
    logWithKindAndWorksID("Abort refreshing %s for works %lu", kind_);
    return;
  }
  merge(*objects);
  Date now = Date::now();
  row->setRefreshTime(now);
  row->setSyncTime(now);
  DBDatabase::shared().save(row);
  setOutcome(Outcome::fetched);
  logWithKindAndWorksID("Finish refreshing %s for works %lu", kind_);
}

std::optional<Value::Array> LXNoteRefreshOperation::fetchAllPages() {
  Value::Array objects;
  const std::string works = std::to_string(worksID());
  uint64_t start = 0;
  // The server chooses the page size: the first page tells it, and the total
  // bounds how many pages may follow however the server answers.
  size_t pageSize = 0;
  uint64_t pages = 0;
  uint64_t pageLimit = 1;
  for (;;) {
    if (isCancelled()) return std::nullopt;
    Value parameters = Value::dictionary({{"works_id", works}, {"start", start}});
    auto reply = performRequest([&](LXAPISession& session, LXAPITask::Success success, LXAPITask::Failure failure) {
      return session.GET(kind_, parameters, deviceTimeHeaders(), std::move(success), std::move(failure));
    });
    if (!reply || !reply->isSuccess() || !reply->JSON.isArray()) return std::nullopt;
    uint64_t total = 0;
    std::string count = reply->response ? reply->response->valueForHTTPHeaderField("X-Count") : std::string();
    if (!zk_scanUnsignedIntegerValue(count, &total)) return std::nullopt;
    if (total > kMaximumRows) {
      HVKLogger::sharedLogger()->logWithLevel(4, "Refusing a list of %llu %s", static_cast<unsigned long long>(total),
                                              kind_);
      return std::nullopt;
    }
    const Value::Array& page = reply->JSON.arrayItems();
    if (++pages == 1) {
      pageSize = page.size();
      pageLimit = pageSize == 0 ? 1 : (total + pageSize - 1) / pageSize;
    }
    start += page.size();
    objects.insert(objects.end(), page.begin(), page.end());
    if (start < total && page.size() >= pageSize && pages < pageLimit) continue;
    // A list whose rows and count disagree is incomplete or padded: merging it
    // could delete synced rows the server still has.
    if (objects.size() != total) {
      HVKLogger::sharedLogger()->logWithLevel(4, "The server counts %llu %s but sent %zu",
                                              static_cast<unsigned long long>(total), kind_, objects.size());
      return std::nullopt;
    }
    return objects;
  }
}

Ref<LXNoteSyncStats> LXBookmarkRefreshOperation::stats() {
  return DBDatabase::shared().findOrCreate<LXBookmarkSyncStats>(Value(worksID()));
}

void LXBookmarkRefreshOperation::merge(const Value::Array& objects) {
  auto store = LXLocalBookmarkManager::managerWithWorksID(worksID());
  store->addDataSource(context_);
  store->refreshBookmarkWithJSONObjectArray(objects);
}

Ref<LXNoteSyncStats> LXAnnotationRefreshOperation::stats() {
  return DBDatabase::shared().findOrCreate<LXAnnotationSyncStats>(Value(worksID()));
}

void LXAnnotationRefreshOperation::merge(const Value::Array& objects) {
  auto store = LXLocalAnnotationManager::managerWithWorksID(worksID());
  store->addDataSource(context_);
  store->refreshAnnotationsWithJSONObjectArray(objects);
}
