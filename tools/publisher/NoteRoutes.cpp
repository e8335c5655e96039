/*
 * Keeps bookmarks and annotations in memory, one store per user, and answers the list, create,
 * edit, delete and change-query requests on them. A request enters through serve, which chooses a
 * branch by path first and by method second. Branches that alter a note finish with recordChange,
 * which stamps the kind and works with the server's time; updated_works later compares those
 * stamps with the client's times. Deleting a bookmark removes it, while a deleted annotation stays
 * in the store with a flag, so the two kinds need different bookkeeping.
 */
#include "tools/publisher/NoteRoutes.h"

#include <ext/pb_ds/assoc_container.hpp>
#include <ext/pb_ds/tree_policy.hpp>

#include <cmath>
#include <set>

#include "foundation/ZKISO8601DateFormatting.h"
#include "foundation/ZKTypedDictionaryReads.h"
#include "platform/dispatch/Clock.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/NSUUID.h"
#include "tools/publisher/PublisherReplies.h"

using publisher::decimalID;
using publisher::fail;
using publisher::notFound;
using publisher::ok;
using publisher::reply;

namespace {

// Keyed by insertion serial; paging finds the start by rank in O(log n), so
// listing a works of 100,000 bookmarks page by page stays linear.
using RankedList = __gnu_pbds::tree<uint64_t, Value, std::less<uint64_t>, __gnu_pbds::rb_tree_tag,
                                    __gnu_pbds::tree_order_statistics_node_update>;

constexpr const char* kKinds[] = {"annotation", "bookmark", "progress"};
// Client uuids are 36 characters; anything far longer is not one.
constexpr size_t kMaximumUUIDLength = 128;

// Change stamps and the skew in the change query both come from this clock; taken from two
// different clocks they could not be compared.
Date serverNow() { return Date(Clock::currentTime()); }

// Uuids are looked up in upper case, so "ab-1" and "AB-1" name the same note. The cast matters
// because std::toupper is undefined for a negative char.
std::string upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string lower(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// Returns true because a refused request is still an answered one; callers write "return
// refuse(...)".
bool refuse(httplib::Response& response, const std::string& message) {
  fail(response, 125, message);
  return true;
}

// A body that does not parse and one that is valid JSON but no object give the same empty Value.
// PUT therefore tests isDictionary() again, and POST leaves the matter to readIdentity.
Value requestBody(const httplib::Request& request) {
  auto body = NSJSONSerialization::JSONObjectWithData(Data(request.body));
  return body && body->isDictionary() ? *body : Value();
}

std::string queryParameter(const httplib::Request& request, const char* key) {
  return request.has_param(key) ? request.get_param_value(key) : std::string();
}

// The known fields of a note sent by the client; missing ones are left out.
Value knownFields(const Value& body, std::initializer_list<const char*> keys) {
  // Null counts as missing, and arrays and objects are dropped, so notes hold plain values only. A
  // body of {"note": null} yields no "note" at all, which later decides the annotation's type.
  Value out = Value::Dictionary();
  for (const char* key : keys)
    if (const Value* item = body.find(key); item && !item->isNull() && !item->isArray() && !item->isDictionary())
      out.set(key, *item);
  return out;
}

const std::initializer_list<const char*> kBookmarkFields = {"uuid",         "works_id",         "package_id",
                                                          "paragraph_id", "paragraph_offset", "update_time"};
// The server's own keys ("id", "user_id", "type", "is_deleted") are left out on purpose of the
// filter: a client that sends them changes nothing.
const std::initializer_list<const char*> kAnnotationFields = {
    "uuid",       "works_id",   "package_id", "start_paragraph_id", "start_offset",     "end_paragraph_id",
    "end_offset", "privacy",    "note",       "create_time",        "note_update_time", "update_time"};

// The uuid and works of a posted note, or false after refusing it.
bool readIdentity(const Value& body, httplib::Response& response, std::string* uuid, uint64_t* worksID) {
  const std::string* text = body["uuid"].stringIf();
  *worksID = 0;
  // The scan's result is not looked at. The zero set before it stays when nothing is read, so the
  // test for 0 below covers a missing works_id as well as a literal 0.
  zk_scanUnsignedIntegerValue(body, worksID, "works_id");
  if (!text || text->empty() || text->size() > kMaximumUUIDLength || *worksID == 0) {
    refuse(response, "a note needs its uuid and works_id");
    return false;
  }
  *uuid = upper(*text);
  return true;
}

}  // namespace

// The maps must change together. Each bookmarkKeys entry names the works and serial under which
// bookmarks holds the note, and each id in annotationOrder must exist in annotations, because the
// readers use at(), which throws on a missing id.
struct NoteRoutes::Store {
  std::map<std::string, std::pair<uint64_t, uint64_t>> bookmarkKeys;  // uuid -> (works, serial)
  std::map<uint64_t, RankedList> bookmarks;                           // works -> list
  std::map<std::string, uint64_t> annotationIDs;                     // uuid -> server id
  std::map<uint64_t, Value> annotations;                             // server id -> JSON
  std::map<uint64_t, std::vector<uint64_t>> annotationOrder;         // works -> ids, never shrinks
  // One stamp per kind and works, overwritten by later changes: it tells that something changed,
  // not what or how often.
  std::map<std::pair<std::string, uint64_t>, Date> changes;           // (kind, works) -> last change
  // Used up by replaced bookmarks too, so serials have gaps. Paging goes by rank, not by serial,
  // and does not notice them.
  uint64_t nextSerial = 1;
};

// Constructor and destructor are defined here, after Store, because the header only declares Store
// and unique_ptr needs the complete type to destroy it.
NoteRoutes::NoteRoutes() = default;
NoteRoutes::~NoteRoutes() = default;

// Creates the store on first use. The Store sits behind a unique_ptr and is not moved when other
// users are added, so a reference held by serve stays valid across recordChange.
NoteRoutes::Store& NoteRoutes::storeOf(uint64_t userID) {
  auto& slot = stores_[userID];
  if (!slot) slot = std::make_unique<Store>();
  return *slot;
}

// For const readers, which must not create a store: null when the user has none yet.
const NoteRoutes::Store* NoteRoutes::findStore(uint64_t userID) const {
  auto found = stores_.find(userID);
  return found == stores_.end() ? nullptr : found->second.get();
}

void NoteRoutes::recordChange(uint64_t userID, const std::string& kind, uint64_t worksID) {
  storeOf(userID).changes[{kind, worksID}] = serverNow();
}

// An unknown user or works gives an empty array. Otherwise the order is that of the serials, so
// the latest posted bookmark comes last.
Value NoteRoutes::bookmarks(uint64_t userID, uint64_t worksID) const {
  Value list = Value::Array();
  const Store* store = findStore(userID);
  if (!store) return list;
  if (auto found = store->bookmarks.find(worksID); found != store->bookmarks.end())
    for (const auto& [serial, json] : found->second) list.append(json);
  return list;
}

Value NoteRoutes::annotations(uint64_t userID, uint64_t worksID) const {
  Value list = Value::Array();
  const Store* store = findStore(userID);
  if (!store) return list;
  if (auto found = store->annotationOrder.find(worksID); found != store->annotationOrder.end())
    for (uint64_t id : found->second) list.append(store->annotations.at(id));
  return list;
}

// The key has to be in upper case, as POST and DELETE search with upper(); the JSON carries the
// lower-case form. All the added bookmarks share one update_time, and a single change is recorded
// after the loop, even for a count of 0.
void NoteRoutes::addBookmarks(uint64_t userID, uint64_t worksID, int64_t packageID, size_t count) {
  Store& store = storeOf(userID);
  std::string time = zk_ISO8601Representation(Date::now());
  for (size_t i = 0; i < count; ++i) {
    std::string uuid = NSUUID::UUID().UUIDString();
    uint64_t serial = store.nextSerial++;
    store.bookmarkKeys[uuid] = {worksID, serial};
    store.bookmarks[worksID].insert({serial, Value::dictionary({{"uuid", lower(uuid)},
                                                                {"works_id", worksID},
                                                                {"package_id", packageID},
                                                                {"paragraph_id", static_cast<int64_t>(i + 1)},
                                                                {"paragraph_offset", 0},
                                                                {"update_time", time}})});
  }
  recordChange(userID, "bookmark", worksID);
}

bool NoteRoutes::serve(const std::vector<std::string>& s, const httplib::Request& request,
                       httplib::Response& response, uint64_t userID, const ProgressChanges& progressChanges) {
  if (s.empty()) return false;
  const std::string& method = request.method;
  const std::string& head = s[0];

  if (head == "people" && s.size() == 3 && s[1] == "ugc" && s[2] == "updated_works") {
    if (method != "GET") return notFound(response);
    // The client's times are on its own clock; X-Device-Time tells how far it is off ours.
    double skew = 0;
    // With the device at 12:00:00 and the server at 12:00:10 the skew is 10, so a client time of
    // 11:00:00 becomes a threshold of 11:00:09 after the second of slack. Without a readable
    // header the skew stays 0.
    if (auto deviceTime = zk_dateByParsingISO8601Representation(request.get_header_value("X-Device-Time")))
      skew = serverNow().timeIntervalSince(*deviceTime);
    Store& store = storeOf(userID);
    Value answer = Value::Dictionary();
    for (const char* kind : kKinds) {
      // Only the kinds asked for appear in the answer; one that was asked for but has no changes
      // gets an empty array. A single unreadable time refuses the whole request.
      if (!request.has_param(kind)) continue;
      auto since = zk_dateByParsingISO8601Representation(request.get_param_value(kind));
      if (!since) return refuse(response, std::string("unreadable time for ") + kind);
      // Both texts carry whole seconds: a second of slack reports a change too many, never one too few.
      Date threshold = since->addingTimeInterval(skew - 1);
      // The set sorts the ids and merges duplicates: a works can come both from the stamps and
      // from progressChanges.
      std::set<uint64_t> ids;
      for (const auto& [key, time] : store.changes)
        if (key.first == kind && time >= threshold) ids.insert(key.second);
      // An empty std::function would throw when called, hence the first test. The string_view
      // makes the comparison one of text instead of pointers.
      if (progressChanges && std::string_view(kind) == "progress")
        for (uint64_t id : progressChanges(threshold.timeIntervalSince1970())) ids.insert(id);
      Value list = Value::Array();
      for (uint64_t id : ids) list.append(id);
      answer.set(kind, list);
    }
    return ok(response, answer);
  }

  if (head != "bookmarks" && head != "annotations") return false;
  const bool bookmark = head == "bookmarks";
  const char* kind = bookmark ? "bookmark" : "annotation";
  Store& store = storeOf(userID);

  if (s.size() == 1 && method == "GET") {
    auto worksID = decimalID(queryParameter(request, "works_id"));
    std::string startText = queryParameter(request, "start");
    // start is a rank in the list, not an id. Missing or empty it means 0; text that is no number
    // leaves it unset and is refused.
    auto start = startText.empty() ? std::optional<uint64_t>(0) : decimalID(startText);
    if (!worksID || !start) return refuse(response, "works_id and a numeric start are required");
    Value page = Value::Array();
    size_t total = 0;
    if (bookmark) {
      if (auto found = store.bookmarks.find(*worksID); found != store.bookmarks.end()) {
        const RankedList& list = found->second;
        total = list.size();
        // find_by_order gives the entry with *start others before it. With 45 bookmarks and pages
        // of 20, start 40 returns the last five, and start 45 returns an empty page while the
        // total is still 45.
        for (auto it = *start < total ? list.find_by_order(*start) : list.end();
             it != list.end() && page.count() < pageSize_; ++it)
          page.append(it->second);
      }
    } else if (auto found = store.annotationOrder.find(*worksID); found != store.annotationOrder.end()) {
      // Deleted annotations are counted and listed too, so positions do not shift and a client's
      // next start still points at the right entry.
      total = found->second.size();
      for (size_t i = *start; i < total && page.count() < pageSize_; ++i)
        page.append(store.annotations.at(found->second[i]));
    }
    response.set_header("X-Count", std::to_string(total));
    return ok(response, page);
  }

  if (s.size() == 1 && method == "POST") {
    Value body = requestBody(request);
    std::string uuid;
    uint64_t worksID = 0;
    if (!readIdentity(body, response, &uuid, &worksID)) return true;
    if (bookmark) {
      Value json = knownFields(body, kBookmarkFields);
      // Replaces whatever form the client sent with the number that was parsed and used as the
      // key.
      json.set("works_id", worksID);
      // A repeated POST (its reply was lost) or a move replaces the earlier entry.
      if (auto found = store.bookmarkKeys.find(uuid); found != store.bookmarkKeys.end()) {
        // Erases from the list of the old works, which may differ from the posted one: a move from
        // works 5 to works 9 clears the entry in 5 first. This has to precede the next line, which
        // invalidates found.
        store.bookmarks[found->second.first].erase(found->second.second);
        store.bookmarkKeys.erase(found);
      }
      uint64_t serial = store.nextSerial++;
      store.bookmarkKeys[uuid] = {worksID, serial};
      store.bookmarks[worksID].insert({serial, json});
      recordChange(userID, kind, worksID);
      return ok(response, json);
    }
    Value json = knownFields(body, kAnnotationFields);
    uint64_t id;
    // A known uuid keeps its id, its place in the list and its works. Posting uuid X, stored in
    // works 5, with works_id 9 leaves it in 5, and the JSON is corrected to say so.
    if (auto found = store.annotationIDs.find(uuid); found != store.annotationIDs.end()) {
      id = found->second;
      worksID = store.annotations[id]["works_id"].asUInt64();
    } else {
      id = nextAnnotationID_++;
      store.annotationIDs[uuid] = id;
      store.annotationOrder[worksID].push_back(id);
    }
    json.set("works_id", worksID);
    json.set("id", id);
    json.set("user_id", userID);
    // Presence decides, not content: an empty string as note still gives "N".
    json.set("type", json.find("note") ? "N" : "U");
    // Posting the uuid of a deleted annotation brings it back under its old id.
    json.set("is_deleted", false);
    // Replaces the whole object, so fields missing from this POST are gone; PUT merges instead.
    store.annotations[id] = json;
    recordChange(userID, kind, worksID);
    return ok(response, json);
  }

  if (s.size() != 2) return notFound(response);

  if (!bookmark && method == "PUT") {
    auto id = decimalID(s[1]);
    // An id that is no number takes the same way as an unknown one.
    auto found = id ? store.annotations.find(*id) : store.annotations.end();
    if (found == store.annotations.end() || found->second["is_deleted"].asBool()) return notFound(response);
    Value body = requestBody(request);
    if (!body.isDictionary()) return refuse(response, "a JSON object is required");
    Value& json = found->second;
    Value fields = knownFields(body, kAnnotationFields);
    // The uuid and works are fixed once posted, since annotationIDs and annotationOrder file the
    // annotation under them.
    for (const char* key : {"uuid", "works_id"}) fields.dictionaryItems().erase(key);
    // The note is the exception to merging: leaving it out removes it and turns the type to "U",
    // while other omitted fields keep their values.
    if (!fields.find("note")) json.dictionaryItems().erase("note");
    for (auto& [key, item] : fields.dictionaryItems()) json.set(key, item);
    json.set("type", json.find("note") ? "N" : "U");
    recordChange(userID, kind, json["works_id"].asUInt64());
    return ok(response, json);
  }

  if (method == "DELETE") {
    // DELETE names the note by its uuid for both kinds, unlike PUT, which takes the server's id.
    std::string uuid = upper(s[1]);
    std::string updateTime = queryParameter(request, "update_time");
    if (bookmark) {
      auto found = store.bookmarkKeys.find(uuid);
      if (found == store.bookmarkKeys.end()) return notFound(response);
      // Copies the pair, so worksID is still usable after found has been erased.
      auto [worksID, serial] = found->second;
      store.bookmarks[worksID].erase(serial);
      // Drops the list with its last bookmark, so no empty lists pile up.
      if (store.bookmarks[worksID].empty()) store.bookmarks.erase(worksID);
      store.bookmarkKeys.erase(found);
      recordChange(userID, kind, worksID);
      return ok(response, Value::Dictionary());
    }
    auto found = store.annotationIDs.find(uuid);
    if (found == store.annotationIDs.end()) return notFound(response);
    Value& json = store.annotations[found->second];
    if (json["is_deleted"].asBool()) return notFound(response);
    json.set("is_deleted", true);
    // The text is stored as sent, but only if it reads as a date; otherwise the earlier
    // update_time stays.
    if (zk_dateByParsingISO8601Representation(updateTime)) json.set("update_time", updateTime);
    recordChange(userID, kind, json["works_id"].asUInt64());
    return ok(response, Value::Dictionary());
  }
  // Reached for a single note with a method not handled above, such as PUT on a bookmark.
  return notFound(response);
}
