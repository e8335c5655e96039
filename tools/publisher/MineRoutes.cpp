#include <httplib.h>

#include <algorithm>

#include "foundation/ZKStringUtilities.h"
#include "tools/publisher/CatalogueRoutes.h"
#include "tools/publisher/PublisherReplies.h"

namespace {

// The longest list the Mine page may ask for: more is cut, as the server does.
constexpr uint64_t kMineListCeiling = 20;
// Update-feed entries are numbered from here: one per column chapter.
constexpr uint64_t kFirstFeedID = 9001;

uint64_t mineLimit(const Value& parameters, const char* key) {
  uint64_t value = 0;
  const Value& item = parameters[key];
  if (item.isNumber()) value = item.asUInt64();
  else if (const std::string* text = item.stringIf()) zk_scanUnsignedIntegerValue(*text, &value);
  return std::min(value, kMineListCeiling);
}

Value mineNumber(uint64_t n) { return Value(static_cast<unsigned long long>(n)); }

}  // namespace

bool CatalogueRoutes::serveMine(const std::vector<std::string>& s, const std::string& method,
                                const Value& parameters, httplib::Response& response, Context& context) {
  using namespace publisher;
  if (s[0] == "feeds") {
    auto id = s.size() == 3 && s[2] == "read" && method == "PUT" ? decimalID(s[1]) : std::nullopt;
    if (!id || *id < kFirstFeedID || *id >= kFirstFeedID + chapters_.size()) return notFound(response);
    readFeeds_[context.userID].insert(*id);
    record(method, s, parameters);
    return ok(response, Value::Dictionary());
  }
  if (s.size() != 1 || method != "GET") return notFound(response);
  // The update feed: the column's chapters, newest first, each with its column.
  Value feed = Value::Array();
  const uint64_t feedLimit = mineLimit(parameters, "feed_limit");
  std::vector<std::pair<uint64_t, const Value*>> chapters;
  uint64_t feedID = kFirstFeedID;
  for (const auto& [id, chapter] : chapters_) chapters.push_back({feedID++, &chapter});
  std::reverse(chapters.begin(), chapters.end());
  for (const auto& [entryID, chapter] : chapters) {
    if (feed.count() >= feedLimit) break;
    uint64_t column = 0;
    for (const auto& [worksID, works] : context.works)
      for (const Value& item : works["toc"].arrayIf() ? works["toc"].arrayItems() : Value::Array())
        if (const std::string* chapterID = item["chapter_id"].stringIf())
          if (decimalID(*chapterID) == (*chapter)["id"].asUInt64()) column = worksID;
    // Updates come of a column the reader bought or subscribed to, never of another.
    const auto subscribed = subscriptions_.find(context.userID);
    if (!context.purchases[context.userID].count(column) &&
        (subscribed == subscriptions_.end() || !subscribed->second.count(column)))
      continue;
    feed.append(Value::dictionary({{"id", mineNumber(entryID)},
                                   {"works_id", mineNumber(column)},
                                   {"chapter_id", (*chapter)["id"]},
                                   {"title", (*chapter)["title"]},
                                   {"has_read", readFeeds_[context.userID].count(entryID) != 0}}));
  }
  // The library: what the user owns; the authors' list: the works of the
  // library's authors the user does not own yet.
  std::vector<uint64_t> library;
  std::set<uint64_t> agents;
  for (const auto& [id, purchase] : context.purchases[context.userID])
    if (auto works = context.works.find(id); works != context.works.end()) {
      library.push_back(id);
      agents.insert(works->second["agent_id"].asUInt64());
    }
  std::vector<uint64_t> byAgents;
  for (const auto& [id, works] : context.works)
    if (agents.count(works["agent_id"].asUInt64()) && !context.purchases[context.userID].count(id))
      byAgents.push_back(id);
  auto list = [&](const std::vector<uint64_t>& ids, const char* limitKey) {
    Value fields = Value::dictionary({{"limit", mineNumber(mineLimit(parameters, limitKey))},
                                      {"x_includes", "id,title,author,cover_url"}});
    return worksList(ids, fields, context);
  };
  return ok(response, Value::dictionary({{"feed", feed},
                                         {"library", list(library, "library_limit")},
                                         {"agent", list(byAgents, "agent_limit")}}));
}
