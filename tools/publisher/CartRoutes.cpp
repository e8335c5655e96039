/*
 * Serves the shopping cart, the bill shown before a purchase and the purchase of a whole cart, and
 * keeps each user's purchase history. A cart is a list of works ids; titles and prices are looked
 * up again on each request, so changes in the catalogue show at once. The bill changes no credit
 * and no cart, while the batch purchase checks the total the buyer was shown and then charges
 * works by works. Each works it sells goes through grantWorks, which stores the purchase, adds to
 * the history and takes the works out of the cart.
 */
#include <httplib.h>

#include <algorithm>
#include <optional>

#include "foundation/ZKISO8601DateFormatting.h"
#include "foundation/ZKStringUtilities.h"
#include "tools/publisher/CatalogueRoutes.h"
#include "tools/publisher/PublisherReplies.h"
#include "tools/publisher/WorksPrice.h"

namespace {

using publisher::notFound;
using publisher::ok;
using publisher::reply;

// uint64_t is a different built-in type on different platforms; the cast hands Value the same one
// on each.
Value cartNumber(uint64_t n) { return Value(static_cast<unsigned long long>(n)); }

// An id sent as a number or as decimal text; 0 for anything else.
uint64_t cartID(const Value& item) {
  uint64_t value = 0;
  if (item.isNumber()) return item.asUInt64();
  if (const std::string* text = item.stringIf()) zk_scanUnsignedIntegerValue(*text, &value);
  return value;
}

// An entry that is no id becomes 0 and is not dropped, so the list keeps its length and order, and
// duplicates stay. Anything but an array gives an empty list.
std::vector<uint64_t> cartIDList(const Value& items) {
  std::vector<uint64_t> ids;
  for (const Value& item : items.isArray() ? items.arrayItems() : Value::Array{}) ids.push_back(cartID(item));
  return ids;
}

}  // namespace

// Replaces whatever the user had in the cart.
void CatalogueRoutes::fillSampleCart(uint64_t userID) {
  carts_[userID] = {9701, 9702, 9703, 9704};
}

std::vector<uint64_t> CatalogueRoutes::cart(uint64_t userID) const {
  auto found = carts_.find(userID);
  return found == carts_.end() ? std::vector<uint64_t>{} : found->second;
}

// A result other than null means the works was found, not that it may be sold; forSale tests that
// separately.
const Value* CatalogueRoutes::saleable(uint64_t id, const Context& context) const {
  return catalogueWorks(id, context, true);
}

// A gift is looked up directly among the fixture's works, so that the bill finds the same works
// the pack is built from.
const Value* CatalogueRoutes::purchasable(uint64_t id, const Context& context, bool gift) const {
  if (!gift) return saleable(id, context);
  // makeGiftPack builds the pack from the fixture's works.
  auto found = context.works.find(id);
  return found == context.works.end() ? nullptr : &found->second;
}

// A works without its flag is none.
bool CatalogueRoutes::forSale(const Value& works) { return works["is_salable"].isBool() && works["is_salable"].asBool(); }

bool CatalogueRoutes::serveCart(const std::string& method, const Value& parameters, httplib::Response& response,
                                Context& context) {
  auto& cart = carts_[context.userID];
  if (method == "GET") {
    Value list = Value::Array();
    for (uint64_t id : cart) {
      const Value* works = saleable(id, context);
      // A works that can no longer be found is left out of the reply, but its id stays in the
      // cart.
      if (!works) continue;
      // The line carries the works' own price with the promotion beside it, whereas a bill shows
      // the current price alone.
      const Value promotion = currentPromotion(*works);
      Value line = Value::dictionary({{"id", cartNumber(id)},
                                      {"title", (*works)["title"]},
                                      {"author", (*works)["author"]},
                                      {"price", cartNumber((*works)["price"].asUInt64())},
                                      {"cover_url", (*works)["cover_url"].isString() ? (*works)["cover_url"]
                                                                                      : Value(context.baseURL + "/cover/" + std::to_string(id) + ".jpg")},
                                      {"is_salable", true}});
      // A line is as salable as its works says, a missing flag left out.
      line.dictionaryItems().erase("is_salable");
      if ((*works)["is_salable"].isBool()) line.set("is_salable", (*works)["is_salable"]);
      if (!promotion.isNull()) line.set("promotion", promotion);
      list.append(line);
    }
    return ok(response, list);
  }
  uint64_t id = cartID(parameters["works_id"]);
  // Adding and removing both need a works that can be found; id 0, which stands for an unreadable
  // one, takes the same path.
  if (!saleable(id, context)) return notFound(response);
  if (method == "POST") {
    // Refusing a second copy keeps an id from appearing twice through this route.
    if (std::find(cart.begin(), cart.end(), id) != cart.end()) {
      reply(response, 400, Value::dictionary({{"type", "qor_biz_error"}, {"message", "This works is in your cart already."}}));
      return true;
    }
    cart.push_back(id);
    return ok(response, Value::Dictionary());
  }
  if (method == "DELETE") {
    // Removing a works that is not in the cart changes nothing and still succeeds.
    cart.erase(std::remove(cart.begin(), cart.end(), id), cart.end());
    return ok(response, Value::Dictionary());
  }
  return notFound(response);
}

// The parameters present choose the kind of bill: works_ids means a cart, quantity without it a
// gift, and neither a single works. An unknown id refuses the whole bill in each case, but a works
// not for sale does so only outside a cart.
bool CatalogueRoutes::serveBill(const Value& parameters, httplib::Response& response, Context& context) {
  const bool cart = parameters.find("works_ids") != nullptr;
  // Only a gift's bill names a quantity.
  const bool gift = !cart && parameters.find("quantity") != nullptr;
  std::vector<uint64_t> ids = cart ? cartIDList(parameters["works_ids"]) : std::vector<uint64_t>{cartID(parameters["works_id"])};
  uint64_t quantity = parameters["quantity"].isNumber() ? parameters["quantity"].asUInt64() : 1;
  // Keeps the quantity from 1 to 1000; one that is missing or no number has become 1 already.
  if (ids.empty() || quantity == 0 || quantity > 1000) return notFound(response);
  Value list = Value::Array();
  Value excluded = Value::Array();
  uint64_t total = 0;
  for (uint64_t id : ids) {
    const Value* works = purchasable(id, context, gift);
    if (!works || (!cart && !forSale(*works))) return notFound(response);
    // A cart bill charges nothing for what the batch purchase would not sell,
    // and says why, with the batch purchase's reasons; a single bill says so
    // of a works the purchase would refuse as owned. A gift may be of one's own.
    const bool owned = !gift && context.purchases[context.userID].count(id) > 0;
    // An owned works that is also not for sale is reported as "owned", the order the batch
    // purchase uses too.
    if (owned || (cart && !forSale(*works))) {
      excluded.append(Value::dictionary(
          {{"id", cartNumber(id)}, {"title", (*works)["title"]}, {"reason", owned ? "owned" : "not_salable"}}));
      continue;
    }
    // Charged at the current price, as every purchase charges.
    uint64_t price = currentWorksPrice(*works);
    // The total counts each copy while the line shows the price of one: a gift of 3 at 300 adds
    // 900.
    total += price * quantity;
    list.append(Value::dictionary({{"id", cartNumber(id)},
                                   {"title", (*works)["title"]},
                                   {"author", (*works)["author"]},
                                   {"price", cartNumber(price)}}));
  }
  uint64_t credit = this->credit(context.userID);
  // Credit is used first and the rest is to be paid. With 500 in credit and a total of 900 the
  // bill says 500 and 400. Taking the smaller value also keeps the unsigned subtraction below from
  // wrapping.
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

// Goes through the list twice: first to add up what would be sold, then to sell it. Unlike the
// bill, an unknown id does not end the request but is reported as "not_salable".
bool CatalogueRoutes::serveBatchPurchase(const Value& parameters, httplib::Response& response, Context& context) {
  uint64_t user = context.userID;
  const std::vector<uint64_t> ids = cartIDList(parameters["works_ids"]);
  // The cart is charged the total its bill showed for what would be sold, or
  // nothing: a price that changed since asks for a new bill.
  uint64_t total = 0;
  for (uint64_t id : ids)
    if (const Value* works = purchasable(id, context, false);
        works && forSale(*works) && !context.purchases[user].count(id))
      total += currentWorksPrice(*works);
  // Nothing has been charged or granted up to here, so a changed price leaves the buyer's credit
  // and cart alone.
  if (!publisher::amountIsShown(parameters, total)) {
    publisher::fail(response, publisher::kCodePriceChanged, "the price is not the amount shown");
    return true;
  }
  Value results = Value::Array();
  for (uint64_t id : ids) {
    const Value* works = purchasable(id, context, false);
    bool owned = context.purchases[user].count(id) > 0;
    const bool salable = works && forSale(*works);
    uint64_t cost = works ? currentWorksPrice(*works) : 0;
    // Credit is read afresh for each works, so the order of the list matters. With 500 in credit
    // and prices 300, 300 and 200, the first is bought, the second fails with "not_enough_credit"
    // and the third takes the remaining 200.
    bool bought = salable && !owned && credit(user) >= cost;
    if (bought) {
      credits_[user] = credit(user) - cost;
      grantWorks(id, cost, context);
    } else if (owned) {
      // One owned before it was put in the cart: nothing is left to buy.
      dropFromCart(user, id);
    }
    Value result = Value::dictionary({{"works_id", cartNumber(id)}, {"purchased", bought}});
    // Why a works was not sold, so the buyer can be told.
    if (!bought) result.set("reason", owned ? "owned" : !salable ? "not_salable" : "not_enough_credit");
    results.append(result);
  }
  record("POST", {"credit", "batch_purchase"}, parameters);
  return ok(response, Value::dictionary({{"results", results}, {"credit_left", cartNumber(credit(user))}}));
}

// Stores the works as owned but takes no credit: price only goes into the history, and a caller
// that charges must do so itself, as the batch purchase does just before. It returns false and
// changes nothing when the works cannot be found.
bool CatalogueRoutes::grantWorks(uint64_t worksID, uint64_t price, Context& context, const Value& gift) {
  const Value* works = catalogueWorks(worksID, context, true);
  if (!works) return false;
  const uint64_t user = context.userID;
  Value purchase = Value::dictionary({{"user_id", cartNumber(user)}, {"works_id", cartNumber(worksID)},
                                      {"purchase_time", zk_ISO8601Representation(Date::now())}});
  if (!gift.isNull()) purchase.set("gift", gift);
  // A works already owned gets a new record in place of the old one.
  context.purchases[user][worksID] = purchase;
  recordPurchase(user, *works, price);
  // However it was granted (bought, a coupon, a gift taken), an owned works
  // is nothing to check out.
  dropFromCart(user, worksID);
  return true;
}

// Does nothing for a user without a cart or a works that is not in it, so callers need not check
// first.
void CatalogueRoutes::dropFromCart(uint64_t userID, uint64_t worksID) {
  auto found = carts_.find(userID);
  if (found == carts_.end()) return;
  auto& cart = found->second;
  cart.erase(std::remove(cart.begin(), cart.end(), worksID), cart.end());
}

void CatalogueRoutes::recordPurchase(uint64_t userID, const Value& works, uint64_t price, uint64_t quantity, Value gift) {
  // Record ids come from one counter shared by all users.
  Value entry = Value::dictionary({{"id", cartNumber(nextPurchaseRecordID_++)},
                                   {"works_id", works["id"]},
                                   {"title", works["title"]},
                                   {"price", cartNumber(price)},
                                   {"create_time", zk_ISO8601Representation(Date::now())}});
  // The quantity is written only when it is not 1, so a reader takes a missing one as a single
  // copy.
  if (quantity != 1) entry.set("quantity", cartNumber(quantity));
  if (gift.isDictionary()) entry.set("gift", std::move(gift));
  purchaseHistory_[userID].push_back(std::move(entry));
}

std::vector<Value> CatalogueRoutes::purchaseHistory(uint64_t userID) const {
  auto found = purchaseHistory_.find(userID);
  if (found == purchaseHistory_.end()) return {};
  // Entries are appended as they happen, so copying from the back gives the newest first.
  return std::vector<Value>(found->second.rbegin(), found->second.rend());
}
