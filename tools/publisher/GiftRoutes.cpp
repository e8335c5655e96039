#include <httplib.h>

#include <cstdio>

#include "foundation/ZKISO8601DateFormatting.h"
#include "tools/publisher/CatalogueRoutes.h"
#include "tools/publisher/PublisherReplies.h"
#include "tools/publisher/PublisherServer.h"

// Gifts: events 1 to 99 offer ten copies each. A real pack is taken a copy at
// a time by readers who open its web address "/gift/HASH" (the received gift
// page): one copy each, never by its giver, never beyond its quantity; the
// server's lock makes concurrent takers queue. The fixture's accounts also
// have made-up older gifts and packs, which nobody takes; a new account has none.

namespace {

using publisher::decimalID;
using publisher::notFound;
using publisher::ok;
using publisher::reply;
using publisher::textParameter;
using publisher::unsignedParameter;

// Gifts a fixture user has received before: "0f3e99aa-0001" to "0f3e99aa-0030".
constexpr uint64_t kReceivedGifts = 30;
// Packs a fixture user has sent before the server started, listed below the real ones.
constexpr uint64_t kMadeUpGiftPacks = 5;
constexpr uint64_t kFirstMadeUpGiftPack = 4001;
constexpr uint64_t kGiftPageLimit = 100;
// Copies each gift event offers in all; every purchase under it takes from them.
constexpr uint64_t kGiftEventCopies = 10;
constexpr uint64_t kGiftPageSize = 20;
constexpr const char* kGiftWorksFields[] = {"id", "title", "author", "translator", "cover_url"};

Value giftNumber(uint64_t n) { return Value(static_cast<unsigned long long>(n)); }

Value giftWorks(const Value& works) {
  Value out = Value::Dictionary();
  for (const char* key : kGiftWorksFields)
    if (const Value* item = works.find(key)) out.set(key, *item);
  return out;
}

// Hexadecimal digits only: the same code stands in the pack's link
// "/gift/pack/HASH" (letters and digits) and its recipients' "/gift/HASH" (a uuid's digits).
// Led by a letter, so that a code is never read as an id.
// Random, because whoever holds a real pack's code takes a copy with it.
std::string newPackHashCode() { return "a" + randomToken(); }

// The made-up packs are only ever shown to their giver and cannot be taken,
// so their codes stay fixed and short, never the length of a real one.
std::string madeUpPackHashCode(uint64_t id) {
  char hash[24];
  std::snprintf(hash, sizeof hash, "a%llx", static_cast<unsigned long long>(id * 7919));
  return hash;
}

std::string receivedGiftUUID(uint64_t n) {
  char uuid[32];
  std::snprintf(uuid, sizeof uuid, "0f3e99aa-%04llu", static_cast<unsigned long long>(n));
  return uuid;
}

// The number of a made-up received gift's uuid, 0 for none.
uint64_t receivedGiftNumber(const std::string& uuid) {
  for (uint64_t n = 1; n <= kReceivedGifts; ++n)
    if (receivedGiftUUID(n) == uuid) return n;
  return 0;
}

bool refuseGift(httplib::Response& response, int status, const std::string& message) {
  reply(response, status, Value::dictionary({{"type", "qor_biz_error"}, {"message", message}}));
  return true;
}

}  // namespace

Value CatalogueRoutes::giftEvent(uint64_t id) const {
  auto given = giftEventCopiesGiven_.find(id);
  const uint64_t left = kGiftEventCopies - (given == giftEventCopiesGiven_.end() ? 0 : given->second);
  return Value::dictionary({{"id", giftNumber(id)},
                            {"available_amount", giftNumber(left)},
                            {"default_message", "A spring gift from the reading club"},
                            {"gift_alias", "a spring gift"}});
}

Value CatalogueRoutes::makeGiftPack(uint64_t worksID, uint64_t quantity, const Value& parameters, Context& context) {
  const uint64_t id = nextID_++;
  const Value& works = context.works[worksID];
  Value pack = Value::dictionary({{"id", giftNumber(id)},
                                  {"hash_code", newPackHashCode()},
                                  {"quantity", giftNumber(quantity)},
                                  {"taken_count", giftNumber(0)},
                                  {"message", textParameter(parameters, "message")},
                                  {"create_time", zk_ISO8601Representation(Date::now())},
                                  {"giver", context.userSummary ? context.userSummary(context.userID) : Value()},
                                  {"works", giftWorks(works)}});
  if (uint64_t event = unsignedParameter(parameters, "event_id"); event >= 1 && event <= 99)
    pack.set("event", giftEvent(event));
  giftPacks_[id] = pack;
  giftPackGivers_[id] = context.userID;
  return pack;
}

std::vector<Value> CatalogueRoutes::sentGiftPacks(const Context& context) const {
  std::vector<Value> packs;
  for (auto pack = giftPacks_.rbegin(); pack != giftPacks_.rend(); ++pack) {
    auto giver = giftPackGivers_.find(pack->first);
    if (giver != giftPackGivers_.end() && giver->second == context.userID) packs.push_back(pack->second);
  }
  const Value works = context.works.empty() ? Value() : giftWorks(context.works.begin()->second);
  const uint64_t madeUp = withGiftHistory_.count(context.userID) ? kMadeUpGiftPacks : 0;
  for (uint64_t n = 1; n <= madeUp; ++n) {
    const uint64_t id = kFirstMadeUpGiftPack + n - 1;
    // Nobody took these: a count above its list of takers would contradict it.
    packs.push_back(Value::dictionary({{"id", giftNumber(id)},
                                       {"hash_code", madeUpPackHashCode(id)},
                                       {"quantity", giftNumber(n + 1)},
                                       {"taken_count", giftNumber(0)},
                                       {"message", "An older gift, number " + std::to_string(n)},
                                       {"create_time", "2016-04-0" + std::to_string(n) + "T10:00:00+0800"},
                                       {"giver", context.userSummary ? context.userSummary(context.userID) : Value()},
                                       {"works", works}}));
  }
  return packs;
}

Value* CatalogueRoutes::realGiftPack(const std::string& idOrHash) {
  if (auto id = decimalID(idOrHash))
    if (auto found = giftPacks_.find(*id); found != giftPacks_.end()) return &found->second;
  for (auto& [packID, pack] : giftPacks_)
    if (textParameter(pack, "hash_code") == idOrHash) return &pack;
  return nullptr;
}

std::optional<Value> CatalogueRoutes::findGiftPack(const std::string& idOrHash, const Context& context) const {
  if (const Value* pack = const_cast<CatalogueRoutes*>(this)->realGiftPack(idOrHash)) return *pack;
  const auto id = decimalID(idOrHash);
  for (const Value& pack : sentGiftPacks(context))
    if ((id && pack["id"].asUInt64() == *id) || textParameter(pack, "hash_code") == idOrHash) return pack;
  return std::nullopt;
}

uint64_t CatalogueRoutes::sentGiftPackCount(uint64_t userID) const {
  uint64_t count = withGiftHistory_.count(userID) ? kMadeUpGiftPacks : 0;
  for (const auto& [id, giver] : giftPackGivers_) count += giver == userID ? 1 : 0;
  return count;
}

uint64_t CatalogueRoutes::receivedGiftCount(uint64_t userID) const {
  uint64_t count = withGiftHistory_.count(userID) ? kReceivedGifts : 0;
  for (const auto& [pack, takers] : giftTakers_)
    for (const GiftTaker& taker : takers) count += taker.userID == userID ? 1 : 0;
  return count;
}

Value CatalogueRoutes::giftOfPack(uint64_t packID, const Context& context) const {
  const Value& pack = giftPacks_.at(packID);
  const auto takers = giftTakers_.find(packID);
  const std::vector<GiftTaker> none;
  const std::vector<GiftTaker>& taken = takers == giftTakers_.end() ? none : takers->second;
  const GiftTaker* mine = nullptr;
  for (const GiftTaker& taker : taken)
    if (taker.userID == context.userID) mine = &taker;
  const auto giver = giftPackGivers_.find(packID);
  const bool ownPack = giver != giftPackGivers_.end() && giver->second == context.userID;
  const bool left = taken.size() < pack["quantity"].asUInt64();
  // An owner is refused the take: the page says so at once instead of offering it.
  const bool owned = context.purchases[context.userID].count(pack["works"]["id"].asUInt64()) != 0;
  Value gift = Value::dictionary({{"uuid", pack["hash_code"]},
                                  {"pack_id", giftNumber(packID)},
                                  {"message", pack["message"]},
                                  {"giver", pack["giver"]},
                                  {"works", pack["works"]},
                                  {"quantity", pack["quantity"]},
                                  {"taken_count", giftNumber(taken.size())},
                                  {"taken", mine != nullptr},
                                  {"has_owned", owned},
                                  {"can_take", !mine && !ownPack && left && !owned}});
  if (mine) gift.set("receive_time", mine->time);
  return gift;
}

bool CatalogueRoutes::takeGift(uint64_t packID, httplib::Response& response, Context& context) {
  Value& pack = giftPacks_.at(packID);
  auto& takers = giftTakers_[packID];
  const auto giver = giftPackGivers_.find(packID);
  if (giver != giftPackGivers_.end() && giver->second == context.userID)
    return refuseGift(response, 400, "You gave this gift: send its link to a friend");
  for (const GiftTaker& taker : takers)
    if (taker.userID == context.userID) return refuseGift(response, 400, "You have taken this gift already");
  if (takers.size() >= pack["quantity"].asUInt64()) return refuseGift(response, 400, "Every copy of this gift has been taken");
  const uint64_t worksID = pack["works"]["id"].asUInt64();
  if (context.purchases[context.userID].count(worksID))
    return refuseGift(response, 400, "This book is in your library already: leave the copy to a friend");
  // The message as it was when the copy was taken goes with the copy.
  const Value origin =
      Value::dictionary({{"pack_id", giftNumber(packID)}, {"giver", pack["giver"]}, {"message", pack["message"]}});
  if (!grantWorks(worksID, 0, context, origin)) return notFound(response);
  takers.push_back({context.userID, zk_ISO8601Representation(Date::now())});
  pack.set("taken_count", giftNumber(takers.size()));
  return ok(response, giftOfPack(packID, context));
}

bool CatalogueRoutes::serveGifts(const std::vector<std::string>& s, const std::string& method, const Value& parameters,
                                 httplib::Response& response, Context& context) {
  if (s.size() == 3 && s[1] == "events" && method == "GET") {
    auto id = decimalID(s[2]);
    return id && *id >= 1 && *id <= 99 ? ok(response, giftEvent(*id)) : notFound(response);
  }
  const bool madeUpHistory = withGiftHistory_.count(context.userID) != 0;
  auto madeUpReceived = [&](const std::string& uuid) { return madeUpHistory ? receivedGiftNumber(uuid) : 0; };
  // A post of a pack ("gifts/packs/ID-or-hash/rec") or of a received gift ("gifts/UUID/rec").
  if (method == "POST" && s.back() == "rec" && (s.size() == 3 || (s.size() == 4 && s[1] == "packs"))) {
    const bool known = s.size() == 3 ? madeUpReceived(s[1]) != 0 || realGiftPack(s[1]) != nullptr
                                     : findGiftPack(s[2], context).has_value();
    if (!known) return notFound(response);
    record(method, s, parameters);
    return ok(response, Value::Dictionary{});
  }
  if (method == "POST" && s.size() == 3 && s[2] == "take") {
    Value* pack = realGiftPack(s[1]);
    if (!pack || decimalID(s[1])) return notFound(response);
    return takeGift((*pack)["id"].asUInt64(), response, context);
  }
  if (s.size() == 3 && s[1] == "packs" && (method == "GET" || method == "PUT")) {
    Value* pack = realGiftPack(s[2]);
    if (!pack) {
      // The made-up packs can be read, not changed.
      auto madeUp = method == "GET" ? findGiftPack(s[2], context) : std::nullopt;
      return madeUp ? ok(response, *madeUp) : notFound(response);
    }
    if (method == "PUT") {
      const auto giver = giftPackGivers_.find((*pack)["id"].asUInt64());
      if (giver == giftPackGivers_.end() || giver->second != context.userID)
        return refuseGift(response, 403, "Only the giver changes a gift's message");
      const std::string* message = parameters["message"].stringIf();
      if (!message) return refuseGift(response, 400, "a message is required");
      pack->set("message", *message);
      record(method, s, parameters);
    }
    // The giver reads the whole pack, by number or code. Anybody else comes by
    // the link's code alone, and reads what the gift page shows of it with
    // the code it gave; a number is no key to another's pack.
    const uint64_t packID = (*pack)["id"].asUInt64();
    const auto giver = giftPackGivers_.find(packID);
    const bool ownPack = giver != giftPackGivers_.end() && giver->second == context.userID;
    if (ownPack) return ok(response, *pack);
    if (decimalID(s[2])) return notFound(response);
    Value shown = giftOfPack(packID, context);
    shown.set("hash_code", (*pack)["hash_code"]);
    return ok(response, shown);
  }
  auto madeUpGift = [&](uint64_t n) {
    const Value works = context.works.empty() ? Value() : giftWorks(context.works.begin()->second);
    return Value::dictionary({{"uuid", receivedGiftUUID(n)},
                              {"message", "Happy reading, friend number " + std::to_string(n)},
                              {"receive_time", "2016-05-01T12:34:56+0800"},
                              {"giver", Value::dictionary({{"id", giftNumber(3000 + n)}, {"name", "Giver " + std::to_string(n)}})},
                              {"works", works}});
  };
  // The lists, newest first, paged by "start" and "limit" with the total in "X-Count".
  if (s.size() == 2 && method == "GET" && (s[1] == "received" || s[1] == "packs")) {
    std::vector<Value> list;
    if (s[1] == "packs") {
      list = sentGiftPacks(context);
    } else {
      for (auto pack = giftPacks_.rbegin(); pack != giftPacks_.rend(); ++pack) {
        auto takers = giftTakers_.find(pack->first);
        if (takers == giftTakers_.end()) continue;
        for (const GiftTaker& taker : takers->second)
          if (taker.userID == context.userID) list.push_back(giftOfPack(pack->first, context));
      }
      for (uint64_t n = 1; madeUpHistory && n <= kReceivedGifts; ++n) list.push_back(madeUpGift(n));
    }
    const uint64_t total = list.size();
    const uint64_t start = std::min(unsignedParameter(parameters, "start"), total);
    const uint64_t limit = std::min<uint64_t>(unsignedParameter(parameters, "limit", kGiftPageSize), kGiftPageLimit);
    Value page = Value::Array();
    for (uint64_t i = start; i < std::min(start + limit, total); ++i) page.append(list[i]);
    response.set_header("X-Count", std::to_string(total));
    return ok(response, page);
  }
  if (s.size() == 2 && method == "GET") {
    if (const uint64_t n = madeUpReceived(s[1])) return ok(response, madeUpGift(n));
    // A pack's recipients' address: by hash code only, as the link gives it.
    Value* pack = decimalID(s[1]) ? nullptr : realGiftPack(s[1]);
    return pack ? ok(response, giftOfPack((*pack)["id"].asUInt64(), context)) : notFound(response);
  }
  if (s.size() == 1 && method == "GET") {
    // A pack's takers, shown to its giver.
    auto pack = giftPacks_.find(unsignedParameter(parameters, "pack_id"));
    if (pack == giftPacks_.end()) return notFound(response);
    const auto giver = giftPackGivers_.find(pack->first);
    if (giver == giftPackGivers_.end() || giver->second != context.userID) return notFound(response);
    const auto found = giftTakers_.find(pack->first);
    const std::vector<GiftTaker> none;
    const std::vector<GiftTaker>& takers = found == giftTakers_.end() ? none : found->second;
    const uint64_t total = takers.size();
    const uint64_t start = std::min(unsignedParameter(parameters, "start"), total);
    const uint64_t limit = std::min<uint64_t>(unsignedParameter(parameters, "limit", kGiftPageSize), kGiftPageLimit);
    Value list = Value::Array();
    for (uint64_t i = start; i < std::min(start + limit, total); ++i)
      list.append(Value::dictionary({{"id", giftNumber(pack->first * 1000 + i + 1)},
                                     {"receiver", context.userSummary ? context.userSummary(takers[i].userID) : Value()},
                                     {"receive_time", takers[i].time}}));
    response.set_header("X-Count", std::to_string(total));
    return ok(response, list);
  }
  return false;
}
