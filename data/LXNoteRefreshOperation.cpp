/*
 * Carries out a refresh as a chain of checks that ends in a merge or in nothing. main() asks
 * stats() for the row with the last refresh time, collects the list through fetchAllPages(), has
 * its rows vetted by isReadableRow() and then calls merge(). The two subclasses supply those three
 * hooks, each with its own stats type, key lists and store. Nothing reaches a store before the
 * whole list is fetched and checked, so a refresh given up halfway leaves the local rows as they
 * were.
 */
#include "data/LXNoteRefreshOperation.h"

#include "app/LXValueArchive.h"
#include "data/LXLocalAnnotationManager.h"
#include "data/LXLocalBookmarkManager.h"
#include "data/LXSyncStats.h"
#include "foundation/HVKLogger.h"
#include "foundation/ZKStringUtilities.h"
#include "foundation/ZKTypedDictionaryReads.h"

namespace {

constexpr const char* kBookmarkLocation[] = {"package_id", "paragraph_id", "paragraph_offset"};
constexpr const char* kBookmarkDates[] = {"update_time"};
constexpr const char* kAnnotationLocation[] = {"package_id", "start_paragraph_id", "start_offset", "end_paragraph_id",
                                               "end_offset"};
constexpr const char* kAnnotationDates[] = {"create_time", "update_time", "note_update_time"};

// Runs first in both isReadableRow() methods: it turns away anything that is not a dictionary, so
// the helpers after it can call find() on the row.
bool hasNoteIdentity(const Value& object) {
  const Value* uuid = object.isDictionary() ? object.find("uuid") : nullptr;
  return uuid && uuid->isString() && !uuid->string().empty();
}

template <size_t N>
bool hasIntegers(const Value& object, const char* const (&keys)[N]) {
  // The number read is thrown away; what counts is that every key scans as an integer.
  int64_t value = 0;
  for (const char* key : keys)
    if (!zk_scanIntegerValue(object, &value, key)) return false;
  return true;
}

// Dates may be left out, but one that is there must read as a date.
template <size_t N>
bool datesAreReadable(const Value& object, const char* const (&keys)[N]) {
  std::optional<Date> date;
  for (const char* key : keys)
    if (object.find(key) && !zk_scanDate(object, &date, key)) return false;
  return true;
}

}  // namespace

void LXNoteRefreshOperation::main() {
  Ref<LXNoteSyncStats> row = stats();
  // Without a recorded time the refresh goes ahead. With one, 59 seconds ago is skipped and
  // exactly 60 runs.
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
  if (objects && !allRowsReadable(*objects)) objects.reset();
  // The outcome stays at failed, as the constructor set it, and no refresh time is saved, so the
  // guard above does not hold back the next try.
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
    // Read afresh from each page, while pageLimit stays as the first page set it. If the total
    // goes from 200 to 201 during a fetch in pages of 100, the loop stops after two pages and the
    // check at the end refuses 200 rows against 201.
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
      // Rounds up: 250 rows in pages of 100 give (250 + 99) / 100 = 3 pages. An empty first page
      // would divide by zero, so it gets a limit of 1; it passes only with a total of 0, and then
      // an empty list is merged.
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

bool LXNoteRefreshOperation::allRowsReadable(const Value::Array& objects) const {
  for (size_t i = 0; i < objects.size(); ++i) {
    if (isReadableRow(objects[i])) continue;
    HVKLogger::sharedLogger()->logWithLevel(4, "Refusing a list of %zu %s with an unreadable row at %zu: %s",
                                            objects.size(), kind_, i, describeValueForLog(objects[i]).c_str());
    return false;
  }
  return true;
}

// Bookmarks and annotations keep separate stats rows, so refreshing one does not set off the guard
// of the other.
Ref<LXNoteSyncStats> LXBookmarkRefreshOperation::stats() {
  return DBDatabase::shared().findOrCreate<LXBookmarkSyncStats>(Value(worksID()));
}

bool LXBookmarkRefreshOperation::isReadableRow(const Value& object) const {
  return hasNoteIdentity(object) && hasIntegers(object, kBookmarkLocation) && datesAreReadable(object, kBookmarkDates);
}

void LXBookmarkRefreshOperation::merge(const Value::Array& objects) {
  auto store = LXLocalBookmarkManager::managerWithWorksID(worksID());
  store->addDataSource(context_);
  store->refreshBookmarkWithJSONObjectArray(objects);
}

Ref<LXNoteSyncStats> LXAnnotationRefreshOperation::stats() {
  return DBDatabase::shared().findOrCreate<LXAnnotationSyncStats>(Value(worksID()));
}

bool LXAnnotationRefreshOperation::isReadableRow(const Value& object) const {
  if (!hasNoteIdentity(object) || !hasIntegers(object, kAnnotationLocation) ||
      !datesAreReadable(object, kAnnotationDates))
    return false;
  if (const Value* deleted = object.find("is_deleted"); deleted && !deleted->isNumber()) return false;
  // Text, null and a missing note all pass; a number or a dictionary here refuses the whole list.
  if (const Value* note = object.find("note"); note && !note->isString() && !note->isNull()) return false;
  return true;
}

void LXAnnotationRefreshOperation::merge(const Value::Array& objects) {
  auto store = LXLocalAnnotationManager::managerWithWorksID(worksID());
  store->addDataSource(context_);
  store->refreshAnnotationsWithJSONObjectArray(objects);
}
