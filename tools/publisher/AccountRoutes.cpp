// The account routes of the publisher server: the profile with its balances and
// counters, other users' public profiles, the unread counts, and moving an
// anonymous user's data to a signed-in account, the user's notifications.
#include "tools/publisher/PublisherServer.h"

#include <algorithm>

#include "tools/publisher/CatalogueRoutes.h"
#include "tools/publisher/CouponRoutes.h"
#include "tools/publisher/PublisherReplies.h"

#include "foundation/ZKISO8601DateFormatting.h"

using publisher::decimalID;
using publisher::fail;
using publisher::reply;

// What the account routes remember between requests. It is made on first use, by a setter or by
// serveAccountAPI, so code reached in another way must allow for a null accountState_, as
// notifications() does.
struct PublisherServer::AccountState {
  std::map<uint64_t, Value> profileFields;  // user -> fields GET people adds
  std::map<uint64_t, Value> unreadFields;   // user -> the GET people/unread reply
  std::map<uint64_t, Value> popupCoupons;   // user -> the POST popup_coupon reply set by a test
  std::map<uint64_t, std::vector<Value>> notifications;  // user -> list, newest first
  // One counter serves all users, so a notification id is unique across the server; the first one
  // given out is 1.
  int64_t lastNotificationID = 0;
  CouponRoutes coupons;
  // Set after the first request has copied the users' coupons into the coupon routes, so that a
  // later request does not copy them again.
  bool couponsSeeded = false;
};

namespace {

// A new account's counters: all zero, changed long ago. The gift counts are
// the catalogue's own.
Value defaultProfileFields() {
  // These values are a starting point. When the profile is served, the credit is replaced by the
  // catalogue's, and the coupon counts by those of the coupon routes if they have any.
  return Value::dictionary({{"agent_id", 0},
                            {"credit_left", 0},
                            {"balance_from_deposit", 0},
                            {"coupon_count", Value::dictionary({{"available", 0}, {"unavailable", 0}})},
                            {"wishlist_count", 0},
                            {"wishlist_update_time", "2026-01-01T00:00:00+0800"}});
}

// The "notifications" and "feedback" zeros stand only until a notification list or a catalogue
// count exists for the user.
Value defaultUnreadFields() {
  return Value::dictionary({{"notifications", 0},
                            {"feeds", 0},
                            {"feedback", 0},
                            {"noti_update_time", "2026-01-01T00:00:00+0800"},
                            {"feed_update_time", "2026-01-01T00:00:00+0800"},
                            {"feedback_update_time", "2026-01-01T00:00:00+0800"}});
}

// Lays fields over a dictionary one level deep. A null removes its key, so {"agent_id": null,
// "wishlist_count": 3} drops agent_id and sets the other to 3. A nested dictionary such as
// coupon_count is replaced whole, not merged, and fields that are not a dictionary change nothing.
void merge(Value& into, const Value& fields) {
  if (!fields.isDictionary()) return;
  for (const auto& [key, value] : fields.dictionaryItems()) {
    if (value.isNull())
      into.dictionaryItems().erase(key);
    else
      into.set(key, value);
  }
}

// Fills in the defaults the first time a user is asked for and returns the stored entry itself. A
// merge into the result is therefore kept for later requests, while a caller that wants a scratch
// value must copy it.
Value& fieldsOf(std::map<uint64_t, Value>& table, uint64_t userID, Value (*defaults)()) {
  auto found = table.find(userID);
  if (found == table.end()) found = table.emplace(userID, defaults()).first;
  return found->second;
}

}  // namespace

// The value is stored as given; the popup_coupon route turns anything but a dictionary into an
// empty one. This reply takes precedence over the one the user came with.
void PublisherServer::setPopupCouponReply(uint64_t userID, const Value& reply) {
  std::lock_guard lock(mutex_);
  if (!accountState_) accountState_ = std::make_shared<AccountState>();
  accountState_->popupCoupons[userID] = reply;
}

// Repeated calls add up: each merges into what earlier calls left, so a field stays set until it
// is overwritten or removed with null.
void PublisherServer::setProfileFields(uint64_t userID, const Value& fields) {
  std::lock_guard lock(mutex_);
  if (!accountState_) accountState_ = std::make_shared<AccountState>();
  merge(fieldsOf(accountState_->profileFields, userID, defaultProfileFields), fields);
  // Credits are the catalogue's: purchases spend them.
  if (fields["credit_left"].isNumber()) catalogue_->setCredit(userID, fields["credit_left"].asUInt64());
}

void PublisherServer::setUnreadFields(uint64_t userID, const Value& fields) {
  std::lock_guard lock(mutex_);
  if (!accountState_) accountState_ = std::make_shared<AccountState>();
  merge(fieldsOf(accountState_->unreadFields, userID, defaultUnreadFields), fields);
}

void PublisherServer::addNotifications(uint64_t userID, size_t count, bool read) {
  std::lock_guard lock(mutex_);
  if (!accountState_) accountState_ = std::make_shared<AccountState>();
  std::vector<Value>& list = accountState_->notifications[userID];
  for (size_t i = 0; i < count; ++i) {
    const int64_t id = ++accountState_->lastNotificationID;
    // Inserting at the front keeps the newest first: three additions to a fresh server give ids 1,
    // 2 and 3 and leave the list as 3, 2, 1.
    list.insert(list.begin(), Value::dictionary({{"id", id},
                                                  {"has_read", read},
                                                  {"content", "Notification " + std::to_string(id)},
                                                  {"uri", "qor://works/" + std::to_string(id)},
                                                  {"time", "2026-01-01T00:00:00+0800"}}));
  }
}

// Returns a copy made under the lock, so the caller can read it while requests go on changing the
// list.
std::vector<Value> PublisherServer::notifications(uint64_t userID) const {
  std::lock_guard lock(mutex_);
  if (!accountState_) return {};
  auto found = accountState_->notifications.find(userID);
  return found == accountState_->notifications.end() ? std::vector<Value>{} : found->second;
}

void PublisherServer::addPurchase(uint64_t userID, uint64_t worksID) {
  std::lock_guard lock(mutex_);
  // Adding the same works again replaces its record and purchase time, since the table holds one
  // entry per user and works.
  purchases_[userID][worksID] = Value::dictionary(
      {{"user_id", userID}, {"works_id", worksID}, {"purchase_time", zk_ISO8601Representation(Date::now())}});
}

// Relies on serveAccountAPI having made accountState_. The fixed words "mine" and "read_all" are
// tried before the segment is read as an id, and false means that no route matched.
bool PublisherServer::serveNotifications(const std::vector<std::string>& segments, const httplib::Request& request,
                                         httplib::Response& response, uint64_t userID) {
  constexpr size_t kPageSize = 20;
  // This lookup creates an empty list for a user without one. From then on the unread reply counts
  // that list and no longer uses the number from setUnreadFields.
  std::vector<Value>& list = accountState_->notifications[userID];
  if (segments.size() == 2 && segments[1] == "mine" && request.method == "GET") {
    size_t start = 0;
    if (request.has_param("start")) start = std::strtoull(request.get_param_value("start").c_str(), nullptr, 10);
    Value::Array page;
    // start is an offset from the newest entry. With 45 entries and start=40 the page holds the
    // last five, while X-Count still says 45; a start beyond the end gives an empty page, and text
    // that is no number counts as 0.
    for (size_t i = start; i < list.size() && page.size() < kPageSize; ++i) page.push_back(list[i]);
    response.set_header("X-Count", std::to_string(list.size()));
    reply(response, 200, Value(std::move(page)));
    return true;
  }
  if (segments.size() == 2 && segments[1] == "read_all" && request.method == "PUT") {
    for (Value& entry : list) entry.set("has_read", true);
    reply(response, 200, Value::Dictionary{});
    return true;
  }
  auto id = segments.size() >= 2 ? decimalID(segments[1]) : std::nullopt;
  if (!id) return false;
  // Only the caller's own list is searched, so the id of another user's notification gets the same
  // 404 as one that does not exist.
  auto entry = std::find_if(list.begin(), list.end(), [&](const Value& v) { return v["id"].asInt64() == int64_t(*id); });
  if (entry == list.end()) {
    reply(response, 404, Value::dictionary({{"message", "no such notification"}}));
    return true;
  }
  if (segments.size() == 3 && segments[2] == "read" && request.method == "PUT") {
    entry->set("has_read", true);
    reply(response, 200, Value::Dictionary{});
    return true;
  }
  if (segments.size() == 2 && request.method == "DELETE") {
    list.erase(entry);
    reply(response, 200, Value::Dictionary{});
    return true;
  }
  return false;
}

bool PublisherServer::serveAccountAPI(const std::vector<std::string>& segments, const httplib::Request& request,
                                      httplib::Response& response, uint64_t userID) {
  if (!accountState_) accountState_ = std::make_shared<AccountState>();
  const bool get = request.method == "GET" || request.method == "HEAD";
  // The routes below read segments[0], which needs at least one segment.
  if (segments.empty()) return false;
  // Seeding waits for the first request and takes the users present at that moment, so coupons set
  // up before then are included.
  if (!accountState_->couponsSeeded) {
    for (const auto& [id, user] : users_) accountState_->coupons.seed(id, user->coupons);
    accountState_->couponsSeeded = true;
  }
  CatalogueRoutes::Context context{userID, works_, purchases_, [this](uint64_t id) { return userSummary(id); },
                                   baseURL()};
  if (accountState_->coupons.serve(segments, request, response, *catalogue_, context)) return true;

  if (segments.size() == 1 && segments[0] == "popup_coupon" && request.method == "POST") {
    auto set = accountState_->popupCoupons.find(userID);
    Value answer = set != accountState_->popupCoupons.end() ? set->second : users_.at(userID)->popupCoupon;
    if (!answer.isDictionary()) answer = Value::Dictionary{};
    // Only the first character is tested: a path that starts with a slash gets the server's base
    // URL in front, and a full URL stays as it is. The change is made to a copy, so the stored
    // reply keeps its relative path.
    if (const std::string* image = answer["image_url"].stringIf(); image && image->rfind('/', 0) == 0)
      answer.set("image_url", baseURL() + *image);
    reply(response, 200, answer);
    return true;
  }
  if (segments[0] == "people" && get) {
    if (segments.size() == 1) {
      const User& user = *users_.at(userID);
      Value profile = Value::dictionary({{"id", user.id}, {"type", user.type}, {"name", user.name}});
      if (!user.avatarPath.empty()) profile.set("avatar", baseURL() + user.avatarPath);
      // The order of the next steps decides who wins. The catalogue's gift counts go in first so
      // that the merged fields can replace them; the coupon counts and the credit come after the
      // merge and replace what it brought.
      profile.set("gift_pack_count", Value(static_cast<unsigned long long>(catalogue_->sentGiftPackCount(userID))));
      profile.set("received_gift_count", Value(static_cast<unsigned long long>(catalogue_->receivedGiftCount(userID))));
      // A test's own counts stand over the catalogue's.
      merge(profile, fieldsOf(accountState_->profileFields, userID, defaultProfileFields));
      if (Value counts = accountState_->coupons.counts(userID); !counts.isNull()) profile.set("coupon_count", counts);
      // A test that removed credit_left with null, or set it to something other than a number,
      // keeps that result; only a number gives way to the catalogue's credit.
      if (profile["credit_left"].isNumber())
        profile.set("credit_left", Value(static_cast<unsigned long long>(catalogue_->credit(userID))));
      reply(response, 200, profile);
      return true;
    }
    if (segments.size() == 2 && segments[1] == "unread") {
      // Works on a copy, so the counts computed below are not written back into the configured
      // fields.
      Value unread = fieldsOf(accountState_->unreadFields, userID, defaultUnreadFields);
      // Uses find and not the index operator, so that reading the counts does not create a list
      // and thereby replace the configured number with 0.
      if (auto list = accountState_->notifications.find(userID); list != accountState_->notifications.end()) {
        uint64_t count = 0;
        for (const Value& entry : list->second) count += entry["has_read"].asBool() ? 0 : 1;
        unread.set("notifications", Value(static_cast<unsigned long long>(count)));
      }
      // The help desk's count follows the read marks of the user's threads.
      if (auto count = catalogue_->unreadFeedbackCount(userID))
        unread.set("feedback", Value(static_cast<unsigned long long>(*count)));
      reply(response, 200, unread);
      return true;
    }
    if (segments.size() == 2) {
      // A segment that is no decimal number is treated like an id nobody has and ends in the same
      // 404.
      auto id = decimalID(segments[1]);
      auto found = id ? users_.find(*id) : users_.end();
      if (found == users_.end()) {
        reply(response, 404, Value::dictionary({{"message", "no such user"}}));
      } else {
        const User& user = *found->second;
        reply(response, 200, Value::dictionary({{"id", user.id}, {"type", user.type}, {"name", user.name}}));
      }
      return true;
    }
    return false;
  }

  if (segments[0] == "notifications") return serveNotifications(segments, request, response, userID);

  // "migrate" moves an anonymous user's data and money, "migrate_credits" the
  // money alone (the user kept the rest apart); both prove the anonymous user
  // by the token of that user's own session.
  const bool migrateCredits = segments.size() == 2 && segments[0] == "account" && segments[1] == "migrate_credits";
  if (segments.size() == 2 && segments[0] == "account" && (segments[1] == "migrate" || migrateCredits) &&
      request.method == "POST") {
    auto body = NSJSONSerialization::JSONObjectWithData(Data(request.body));
    const std::string* token = body && body->isDictionary() ? (*body)["token"].stringIf() : nullptr;
    if (!token || token->empty()) {
      fail(response, 125, "the anonymous session's token is required");
      return true;
    }
    // Not 103: that code would withdraw the caller's own authorisation.
    auto source = accessTokens_.find(*token);
    // A revoked token is answered exactly like an unknown one.
    if (source == accessTokens_.end() || source->second.revokedCode) {
      reply(response, 404, Value::dictionary({{"message", "unknown token"}}));
      return true;
    }
    uint64_t from = source->second.userID;
    auto anonymous = users_.find(from);
    // Type 0 marks an anonymous user here. The test also stops a user from migrating to itself,
    // which the erase of the source's purchases further down depends on.
    if (from == userID || anonymous == users_.end() || anonymous->second->type != 0) {
      reply(response, 403, Value::dictionary({{"message", "only an anonymous user's data moves"}}));
      return true;
    }
    // Asked before anything is changed and for both kinds of migration, so a refusal leaves the
    // two accounts as they were.
    if (!catalogue_->mayMoveMoney(from, userID)) {
      reply(response, 403, Value::dictionary({{"message", "the anonymous user's money went to another account"}}));
      return true;
    }
    if (migrateCredits) {
      // Purchases stay with the anonymous user on this route; the reply tells how much moved and
      // the caller's credit afterwards.
      const uint64_t moved = catalogue_->moveMoney(from, userID, false);
      reply(response, 200, Value::dictionary({{"moved", moved}, {"balance", catalogue_->credit(userID)}}));
      return true;
    }
    if (auto bought = purchases_.find(from); bought != purchases_.end()) {
      auto& into = purchases_[userID];
      for (auto& [worksID, purchase] : bought->second) {
        Value moved = purchase;
        moved.set("user_id", userID);
        // emplace does not overwrite, so a works both users own keeps the caller's record. If the
        // caller owns 7 and the anonymous user 7 and 8, the caller keeps its own 7 and gains 8.
        into.emplace(worksID, std::move(moved));
      }
      // Removing the source's entry means a repeated request finds no purchases left to move. The
      // reference into the caller's table stays valid, as it is another node of the map.
      purchases_.erase(from);
    }
    catalogue_->moveMoney(from, userID);
    reply(response, 200, Value::Dictionary{});
    return true;
  }
  return false;
}
