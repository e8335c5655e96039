/*
 * Serves the subscription list, the cancelling of a subscription and the update feed, with state
 * kept in memory per user. serveSubscriptions is the way in: it hands paths under "feeds" to
 * serveFeed, fills in the user's made-up records at their first request, then cancels or lists. A
 * false result leaves the request to other routes. Both lists page by "start" and put the total
 * before paging in X-Count.
 */
#include <httplib.h>

#include <algorithm>
#include <cstdio>

#include "foundation/ZKStringUtilities.h"
#include "tools/publisher/CatalogueRoutes.h"
#include "tools/publisher/PublisherReplies.h"

namespace {

// Both the default for "limit" and its upper bound.
constexpr uint64_t kSubscriptionPageCeiling = 20;
// The update feed's made-up items: ids from here, newest first, the newest unread.
constexpr uint64_t kFirstMadeUpFeedID = 9501;
constexpr uint64_t kMadeUpFeedCount = 45;
// Ids 9501 to 9510 start unread; from 9511 on an item counts as read without any mark.
constexpr uint64_t kMadeUpFeedUnread = 10;
constexpr uint64_t kFeedPageSize = 20;

Value subscriptionNumber(uint64_t n) { return Value(static_cast<unsigned long long>(n)); }

// The author follows from the parity of the works id: 71 gives "Ada Writer", 82 and 0 give "Lin
// Author".
Value madeUpSubscription(uint64_t id, uint64_t worksID, const std::string& title, bool finished, bool canceled) {
  return Value::dictionary({{"id", subscriptionNumber(id)},
                            {"works_id", subscriptionNumber(worksID)},
                            {"title", title},
                            {"author", worksID % 2 ? "Ada Writer" : "Lin Author"},
                            {"has_finished", finished},
                            {"is_canceled", canceled}});
}

// Takes a number or a text holding one; a value of any other kind leaves the fallback in place.
uint64_t unsignedOf(const Value& parameters, const char* key, uint64_t fallback) {
  const Value& item = parameters[key];
  uint64_t value = fallback;
  if (item.isNumber()) value = item.asUInt64();
  else if (const std::string* text = item.stringIf()) zk_scanUnsignedIntegerValue(*text, &value);
  return value;
}

}  // namespace

bool CatalogueRoutes::serveSubscriptions(const std::vector<std::string>& s, const std::string& method,
                                         const Value& parameters, httplib::Response& response, Context& context) {
  using namespace publisher;
  if (!s.empty() && s[0] == "feeds") return serveFeed(s, method, parameters, response, context);
  const bool listing = s.size() == 1 && s[0] == "subscriptions" && method == "GET";
  const bool cancelling = s.size() == 3 && s[0] == "works" && s[2] == "subscription" && method == "DELETE";
  if (!listing && !cancelling) return false;
  const uint64_t user = context.userID;
  // A user with an empty list differs from a user with no entry. The first branch below stores an
  // empty list for an account outside the fixture, which keeps the second branch from seeding it;
  // a fixture user skips the first and gets eleven records.
  auto seeded = madeUpSubscriptions_.find(user);
  if (seeded == madeUpSubscriptions_.end() && !fixtureUsers_.count(user)) {
    // An account made since the server started has asked for nothing yet.
    seeded = madeUpSubscriptions_.emplace(user, std::vector<Value>{}).first;
  }
  if (seeded == madeUpSubscriptions_.end()) {
    std::vector<Value> records;
    for (uint64_t n = 1; n <= 7; ++n)
      records.push_back(madeUpSubscription(300 + n, 70 + n, "Serial " + std::to_string(n), false, false));
    // With a null works_id this record shows in the list but can't be cancelled, since the search
    // below asks for a number.
    Value gone = madeUpSubscription(308, 0, "Withdrawn serial", false, false);
    gone.set("works_id", Value());
    records.push_back(gone);
    records.push_back(madeUpSubscription(311, 81, "Finished serial", true, false));
    records.push_back(madeUpSubscription(312, 82, "Dropped serial", false, true));
    records.push_back(madeUpSubscription(313, 83, "Paused serial", false, true));
    seeded = madeUpSubscriptions_.emplace(user, std::move(records)).first;
  }
  // A reference into the map, so a cancellation is still there at the next request.
  std::vector<Value>& records = seeded->second;
  // Cancelled or finished records belong to the history tab, the others to the current one.
  auto history = [](const Value& record) { return record["is_canceled"].asBool() || record["has_finished"].asBool(); };
  if (cancelling) {
    auto worksID = decimalID(s[1]);
    // An id that doesn't parse matches nothing, and neither does a record already in history:
    // cancelling works 71 twice finds it the first time and returns false the second.
    auto found = std::find_if(records.begin(), records.end(), [&](const Value& record) {
      return worksID && !history(record) && record["works_id"].isNumber() && record["works_id"].asUInt64() == *worksID;
    });
    if (found == records.end()) return false;  // a fixture works: the works routes answer
    // The record is flagged, not removed, so it moves from the current tab to the history tab.
    found->set("is_canceled", true);
    record(method, s, parameters);
    return ok(response, Value::Dictionary());
  }
  const bool inHistory = unsignedOf(parameters, "is_in_history", 0) != 0;
  // The user's entries in subscriptions_ come first, in the current tab alone, and ids with no
  // works in the context are skipped. The made-up records of the chosen tab follow.
  std::vector<Value> tab;
  if (!inHistory)
    for (uint64_t worksID : subscriptions_[user])
      if (auto works = context.works.find(worksID); works != context.works.end())
        tab.push_back(Value::dictionary({{"id", subscriptionNumber(worksID)},
                                         {"works_id", subscriptionNumber(worksID)},
                                         {"title", works->second["title"]},
                                         {"author", works->second["author"]},
                                         {"cover_url", works->second["cover_url"]},
                                         {"has_finished", false},
                                         {"is_canceled", false}}));
  for (const Value& record : records)
    if (history(record) == inHistory) tab.push_back(record);
  const uint64_t start = unsignedOf(parameters, "start", 0);
  // A larger limit is cut to 20, and 0 gives an empty page. For a fixture user with nothing in
  // subscriptions_ or cancelled, the current tab has 8 records, so start 5 returns 3 of them with
  // X-Count 8.
  const uint64_t limit = std::min(unsignedOf(parameters, "limit", kSubscriptionPageCeiling), kSubscriptionPageCeiling);
  Value page = Value::Array();
  for (uint64_t i = start; i < tab.size() && page.count() < limit; ++i) page.append(tab[i]);
  response.set_header("X-Count", std::to_string(tab.size()));
  return ok(response, page);
}

bool CatalogueRoutes::serveFeed(const std::vector<std::string>& s, const std::string& method,
                                const Value& parameters, httplib::Response& response, Context& context) {
  using namespace publisher;
  const uint64_t user = context.userID;
  // The range is half open: 9501 to 9545 are made up, 9546 is not.
  auto madeUp = [](uint64_t id) { return id >= kFirstMadeUpFeedID && id < kFirstMadeUpFeedID + kMadeUpFeedCount; };
  // Read marks are kept apart from the Mine page's chapters: the newest items start unread.
  auto hasRead = [&](uint64_t id) {
    const bool marked = readFeeds_[user].count(id) != 0;
    return marked || id >= kFirstMadeUpFeedID + kMadeUpFeedUnread;
  };
  if (method == "PUT" && s.size() == 2 && s[1] == "read_all") {
    // Marks the whole made-up range, including the older items that count as read anyway.
    for (uint64_t id = kFirstMadeUpFeedID; id < kFirstMadeUpFeedID + kMadeUpFeedCount; ++id) readFeeds_[user].insert(id);
    record(method, s, parameters);
    return ok(response, Value::Dictionary());
  }
  if (method == "PUT" && s.size() == 3 && s[2] == "read") {
    auto id = decimalID(s[1]);
    // Unparsable ids and ids outside the made-up range are declined without leaving a mark.
    if (!id || !madeUp(*id)) return false;  // the Mine page's chapters
    readFeeds_[user].insert(*id);
    record(method, s, parameters);
    return ok(response, Value::Dictionary());
  }
  if (method != "GET" || s.size() != 1) return false;
  const uint64_t start = unsignedOf(parameters, "start", 0);
  // The made-up serial is followed by the fixture's accounts only.
  const uint64_t count = fixtureUsers_.count(user) ? kMadeUpFeedCount : 0;
  Value page = Value::Array();
  // The page size is fixed here, with no "limit" read: start 40 gives the last 5 items.
  for (uint64_t n = start; n < count && page.count() < kFeedPageSize; ++n) {
    const uint64_t id = kFirstMadeUpFeedID + n;
    // Ids rise while chapters fall, which puts the newest first: n = 0 is id 9501 with chapter 45,
    // n = 44 is id 9545 with chapter 1.
    const uint64_t chapter = kMadeUpFeedCount - n;
    char time[32];
    // Months of 28 days keep every date valid: chapter 45 gives 44 / 28 = 1 and 44 % 28 = 16, so
    // month 02, day 17.
    std::snprintf(time, sizeof time, "2026-%02u-%02uT08:00:00+0800", unsigned(1 + (chapter - 1) / 28),
                  unsigned(1 + (chapter - 1) % 28));
    page.append(Value::dictionary(
        {{"id", subscriptionNumber(id)},
         {"title", "Chapter " + std::to_string(chapter)},
         {"desc", "What happens in chapter " + std::to_string(chapter) + " of the serial, told in a line or two."},
         {"cover", ""},
         {"has_read", hasRead(id)},
         {"publish_time", time},
         {"payload", Value::dictionary({{"price", 0},
                                        {"chapter_id", subscriptionNumber(7000 + chapter)},
                                        {"works_id", subscriptionNumber(71)},
                                        {"works_title", "Serial 1"}})}}));
  }
  response.set_header("X-Count", std::to_string(count));
  return ok(response, page);
}
