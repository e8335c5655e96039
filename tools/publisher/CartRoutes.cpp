#include <httplib.h>

#include <algorithm>
#include <optional>

#include "foundation/ZKISO8601DateFormatting.h"
#include "foundation/ZKStringUtilities.h"
#include "tools/publisher/CatalogueRoutes.h"
#include "tools/publisher/PublisherReplies.h"

namespace {

using publisher::notFound;
using publisher::ok;
using publisher::reply;

Value cartNumber(uint64_t n) { return Value(static_cast<unsigned long long>(n)); }

// An id sent as a number or as decimal text; 0 for anything else.
uint64_t cartID(const Value& item) {
  uint64_t value = 0;
  if (item.isNumber()) return item.asUInt64();
  if (const std::string* text = item.stringIf()) zk_scanUnsignedIntegerValue(*text, &value);
  return value;
}

std::vector<uint64_t> cartIDList(const Value& items) {
  std::vector<uint64_t> ids;
  for (const Value& item : items.isArray() ? items.arrayItems() : Value::Array{}) ids.push_back(cartID(item));
  return ids;
}

}  // namespace

void CatalogueRoutes::fillSampleCart(uint64_t userID) {
  struct Sample {
    uint64_t id;
    const char* title;
    const char* author;
    uint64_t price;
    std::optional<uint64_t> promotion;
    std::optional<bool> salable;
  };
  const Sample samples[] = {
      {9701, "The Lighthouse Keeper's Almanac", "Ada Brook", 1990, 990, true},
      {9702, "Tide Tables & Other Stories", "Lin Wei", 500, std::nullopt, true},
      {9703, "A Withdrawn Edition", "Ada Brook", 1200, std::nullopt, false},
      {9704, "A Line Without Its Sale Flag", "Lin Wei", 800, std::nullopt, std::nullopt},
  };
  std::vector<uint64_t> cart;
  for (const Sample& sample : samples) {
    Value works = Value::dictionary({{"id", cartNumber(sample.id)},
                                     {"title", sample.title},
                                     {"author", sample.author},
                                     {"price", cartNumber(sample.price)}});
    if (sample.promotion) works.set("promotion", Value::dictionary({{"price", cartNumber(*sample.promotion)}}));
    if (sample.salable) works.set("is_salable", *sample.salable);
    cartSamples_[sample.id] = std::move(works);
    cart.push_back(sample.id);
  }
  carts_[userID] = std::move(cart);
}

std::vector<uint64_t> CatalogueRoutes::cart(uint64_t userID) const {
  auto found = carts_.find(userID);
  return found == carts_.end() ? std::vector<uint64_t>{} : found->second;
}

const Value* CatalogueRoutes::saleable(uint64_t id, const Context& context) const {
  if (auto found = cartSamples_.find(id); found != cartSamples_.end()) return &found->second;
  if (auto found = context.works.find(id); found != context.works.end()) return &found->second;
  if (auto found = chapters_.find(id); found != chapters_.end()) return &found->second;
  if (auto found = storeWorks_.find(id); found != storeWorks_.end()) return &found->second;
  return nullptr;
}

bool CatalogueRoutes::serveCart(const std::string& method, const Value& parameters, httplib::Response& response,
                                Context& context) {
  auto& cart = carts_[context.userID];
  if (method == "GET") {
    Value list = Value::Array();
    for (uint64_t id : cart) {
      const Value* works = saleable(id, context);
      if (!works) continue;
      Value line = Value::dictionary({{"id", cartNumber(id)},
                                      {"title", (*works)["title"]},
                                      {"author", (*works)["author"]},
                                      {"price", cartNumber((*works)["price"].asUInt64())},
                                      {"cover_url", (*works)["cover_url"].isString() ? (*works)["cover_url"]
                                                                                      : Value(context.baseURL + "/cover/" + std::to_string(id) + ".jpg")},
                                      {"is_salable", true}});
      if (cartSamples_.count(id)) {
        line.dictionaryItems().erase("is_salable");
        if ((*works)["is_salable"].isBool()) line.set("is_salable", (*works)["is_salable"]);
      }
      if ((*works)["promotion"].isDictionary()) line.set("promotion", (*works)["promotion"]);
      list.append(line);
    }
    return ok(response, list);
  }
  uint64_t id = cartID(parameters["works_id"]);
  if (!saleable(id, context)) return notFound(response);
  if (method == "POST") {
    if (std::find(cart.begin(), cart.end(), id) != cart.end()) {
      reply(response, 400, Value::dictionary({{"type", "qor_biz_error"}, {"message", "This works is in your cart already."}}));
      return true;
    }
    cart.push_back(id);
    return ok(response, Value::Dictionary());
  }
  if (method == "DELETE") {
    cart.erase(std::remove(cart.begin(), cart.end(), id), cart.end());
    return ok(response, Value::Dictionary());
  }
  return notFound(response);
}

bool CatalogueRoutes::serveBill(const Value& parameters, httplib::Response& response, Context& context) {
  std::vector<uint64_t> ids = parameters.find("works_ids") ? cartIDList(parameters["works_ids"])
                                                           : std::vector<uint64_t>{cartID(parameters["works_id"])};
  uint64_t quantity = parameters["quantity"].isNumber() ? parameters["quantity"].asUInt64() : 1;
  if (ids.empty() || quantity == 0 || quantity > 1000) return notFound(response);
  Value list = Value::Array();
  Value excluded = Value::Array();
  uint64_t total = 0;
  for (uint64_t id : ids) {
    const Value* works = saleable(id, context);
    if (!works) return notFound(response);
    // A cart bill charges nothing for what the user owns already, and says why.
    if (parameters.find("works_ids") && context.purchases[context.userID].count(id)) {
      excluded.append(Value::dictionary({{"id", cartNumber(id)}, {"title", (*works)["title"]}, {"reason", "owned"}}));
      continue;
    }
    // Charged at the list price, as "credit/purchase/N" charges.
    uint64_t price = (*works)["price"].asUInt64();
    total += price * quantity;
    list.append(Value::dictionary({{"id", cartNumber(id)},
                                   {"title", (*works)["title"]},
                                   {"author", (*works)["author"]},
                                   {"price", cartNumber(price)}}));
  }
  uint64_t credit = this->credit(context.userID);
  uint64_t fromBalance = std::min(credit, total);
  record("POST", {"purchases", "bill"}, parameters);
  Value bill = Value::dictionary({{"works_list", list},
                                  {"balance_to_use", cartNumber(fromBalance)},
                                  {"amount_to_pay", cartNumber(total - fromBalance)},
                                  {"discount_to_use", cartNumber(0)},
                                  {"credit_left", cartNumber(credit)}});
  if (excluded.count() > 0) bill.set("excluded_works_list", excluded);
  return ok(response, bill);
}

bool CatalogueRoutes::serveBatchPurchase(const Value& parameters, httplib::Response& response, Context& context) {
  uint64_t user = context.userID;
  Value results = Value::Array();
  for (uint64_t id : cartIDList(parameters["works_ids"])) {
    const Value* works = saleable(id, context);
    bool owned = context.purchases[user].count(id) > 0;
    uint64_t cost = works ? (*works)["price"].asUInt64() : 0;
    // A line the store withdrew from sale is not sold, whatever the cart holds.
    const bool salable = works && (!(*works)["is_salable"].isBool() || (*works)["is_salable"].asBool());
    bool bought = salable && !owned && credit(user) >= cost;
    if (bought) {
      credits_[user] = credit(user) - cost;
      context.purchases[user][id] = Value::dictionary({{"user_id", cartNumber(user)}, {"works_id", cartNumber(id)},
                                                       {"purchase_time", zk_ISO8601Representation(Date::now())}});
      auto& cart = carts_[user];
      cart.erase(std::remove(cart.begin(), cart.end(), id), cart.end());
    }
    Value result = Value::dictionary({{"works_id", cartNumber(id)}, {"purchased", bought}});
    // Why a works was not sold, so the buyer can be told.
    if (!bought) result.set("reason", owned ? "owned" : !salable ? "not_salable" : "not_enough_credit");
    results.append(result);
  }
  record("POST", {"credit", "batch_purchase"}, parameters);
  return ok(response, Value::dictionary({{"results", results}, {"credit_left", cartNumber(credit(user))}}));
}
