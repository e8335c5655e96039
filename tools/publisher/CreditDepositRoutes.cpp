/*
 * Turns store payments into user credit, pages out deposit and purchase histories, and hands one
 * user's money to another. serveDeposit finds the payment in the receipt and makes its refusals
 * before it changes credits_, deposits_ and depositedTransactions_. moveMoney shifts those records
 * to a new user and notes the recipient in moneyHandedTo_, which accountHolds reads so that a
 * payment named for the old account can still be deposited by the new one. serveHistory relies on
 * the lists being stored oldest first.
 */
#include <httplib.h>

#include <algorithm>
#include <optional>

#include "foundation/ZKISO8601DateFormatting.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/uikit/StoreKit.h"
#include "tools/publisher/CatalogueRoutes.h"
#include "tools/publisher/PublisherReplies.h"

namespace {

// The deposit refusals' "error_code"s, as the client maps them.
constexpr int kDepositCodeBadReceipt = 1;
constexpr int kDepositCodeUnknownProduct = 4;
constexpr int kDepositCodeNotInReceipt = 13;
constexpr int kDepositCodeAnotherAccount = 16;
constexpr uint64_t kHistoryPageLimit = 100;

bool refuseDeposit(httplib::Response& response, int code, const std::string& message) {
  publisher::reply(response, 400, Value::dictionary({{"error_code", code}, {"message", message}}));
  return true;
}

std::string depositParameter(const Value& parameters, const char* key) {
  const std::string* text = parameters[key].stringIf();
  return text ? *text : std::string();
}

// Accepts a number or a string of digits. Eighteen digits stay below the 64-bit maximum of about
// 1.8e19, so std::stoull cannot go out of range.
uint64_t historyParameter(const Value& parameters, const char* key, uint64_t fallback) {
  const Value& item = parameters[key];
  if (item.isNumber()) return item.asUInt64();
  const std::string* text = item.stringIf();
  if (!text || text->empty() || text->size() > 18 || text->find_first_not_of("0123456789") != std::string::npos)
    return fallback;
  return std::stoull(*text);
}

}  // namespace

// The order of checks matters: the signature is verified before anything read from the receipt is
// acted on, and the product is looked up last, so a repeat is answered even if the product has
// since left the catalogue. Nothing is stored until every check has passed.
bool CatalogueRoutes::serveDeposit(const Value& parameters, httplib::Response& response, Context& context) {
  std::string transactionID = depositParameter(parameters, "transaction_id");
  auto receipt = dataFromBase64String(depositParameter(parameters, "receipt"));
  if (transactionID.empty() || !receipt || receipt->empty()) return refuseDeposit(response, kDepositCodeBadReceipt, "no receipt");
  Value list = NSPropertyListSerialization::propertyListWithData(*receipt);
  std::string product;
  std::optional<std::string> account;  // the account the receipt names for the payment, when it names one
  for (const Value& item : list["in_app"].isArray() ? list["in_app"].arrayItems() : Value::Array{}) {
    const std::string* id = item["transaction_id"].stringIf();
    const std::string* productID = item["product_id"].stringIf();
    if (!id || !productID || *id != transactionID) continue;
    product = *productID;
    // A name that is present but not a string becomes empty text, which accountHolds rejects;
    // treating it as absent would skip that check.
    if (const Value* named = item.find("application_username"))
      account = named->stringIf() ? *named->stringIf() : std::string();
  }
  if (!list.isDictionary()) return refuseDeposit(response, kDepositCodeBadReceipt, "the receipt is unreadable");
  // Only the store writes receipts: one it did not sign, or that was changed since, proves no payment.
  if (!SKReceiptSignatureHolds(list, receiptKey_))
    return refuseDeposit(response, kDepositCodeBadReceipt, "the receipt is not the store's");
  if (product.empty()) return refuseDeposit(response, kDepositCodeNotInReceipt, "the receipt does not list the transaction");
  uint64_t user = context.userID;
  // A payment named for an account credits that account alone; the deposit
  // says whom it is for, and that must be its sender.
  const std::string* depositFor = parameters["application_username"].stringIf();
  if (depositFor && *depositFor != accountName(user))
    return refuseDeposit(response, kDepositCodeAnotherAccount, "the deposit is for another account");
  if (account && !accountHolds(user, *account))
    return refuseDeposit(response, kDepositCodeAnotherAccount, "the payment is another account's");
  // A repeat, as after a crash between credit and finish, credits nothing again.
  if (auto done = depositedTransactions_.find(transactionID); done != depositedTransactions_.end()) {
    // moveMoney rewrites the recorded user, so after a hand-over the new user gets the balance
    // here and the old one is refused.
    if (done->second != user) return refuseDeposit(response, kDepositCodeNotInReceipt, "deposited by another user");
    return publisher::ok(response, Value::dictionary({{"balance", credit(user)}}));
  }
  std::optional<SKStoreCatalogueEntry> entry;
  // The "credit." prefix is required as well as the identifier, so other products in the catalogue
  // cannot be turned into balance.
  for (auto& candidate : SKReadStoreCatalogue(SKStoreCataloguePath()))
    if (candidate.identifier == product && product.rfind("credit.", 0) == 0) entry = candidate;
  if (!entry) return refuseDeposit(response, kDepositCodeUnknownProduct, "not a credit voucher");
  // Recorded first, so the size used for the id below includes this transaction: the first deposit
  // gets 10001.
  depositedTransactions_[transactionID] = user;
  credits_[user] = credit(user) + entry->creditCents;
  deposits_[user].push_back(Value::dictionary({{"id", 10000 + depositedTransactions_.size()},
                                               {"amount", entry->creditCents},
                                               {"price", entry->price.stringValue()},
                                               {"currency_code", depositParameter(parameters, "currency_code")},
                                               {"transaction_id", transactionID},
                                               {"create_time", zk_ISO8601Representation(Date::now())}}));
  return publisher::ok(response, Value::dictionary({{"balance", credit(user)}}));
}

std::string CatalogueRoutes::accountName(uint64_t userID) { return "user:" + std::to_string(userID); }

// A user holds the account of their own name and any whose money was handed to them: with 12
// mapped to 30 in moneyHandedTo_, "user:12" is held by 30 as well as by 12. One hand-over is
// followed, not a chain.
bool CatalogueRoutes::accountHolds(uint64_t userID, const std::string& account) const {
  if (account == accountName(userID)) return true;
  if (account.rfind("user:", 0) != 0) return false;
  const std::string digits = account.substr(5);
  if (digits.empty() || digits.size() > 18 || digits.find_first_not_of("0123456789") != std::string::npos) return false;
  // An anonymous account's payments are for the account its own session
  // handed them to, at the sign-in on its device, and for nobody else.
  auto handed = moneyHandedTo_.find(std::stoull(digits));
  return handed != moneyHandedTo_.end() && handed->second == userID;
}

// Once an account has handed its money over, it stays bound to that recipient: later moves to the
// same user are allowed, to others not.
bool CatalogueRoutes::mayMoveMoney(uint64_t fromUserID, uint64_t toUserID) const {
  auto handed = moneyHandedTo_.find(fromUserID);
  return handed == moneyHandedTo_.end() || handed->second == toUserID;
}

// Returns the cents moved. A result of 0 can mean a refused move or an empty balance; mayMoveMoney
// tells the two apart.
uint64_t CatalogueRoutes::moveMoney(uint64_t fromUserID, uint64_t toUserID, bool purchases) {
  if (fromUserID == toUserID || !mayMoveMoney(fromUserID, toUserID)) return 0;
  moneyHandedTo_.emplace(fromUserID, toUserID);
  const uint64_t moved = credit(fromUserID);
  credits_[toUserID] = credit(toUserID) + moved;
  credits_.erase(fromUserID);
  for (auto& [transaction, user] : depositedTransactions_)
    if (user == fromUserID) user = toUserID;
  // Both histories stay oldest first.
  auto merge = [fromUserID, toUserID](std::map<uint64_t, std::vector<Value>>& records) {
    auto from = records.find(fromUserID);
    if (from == records.end()) return;
    // Inserting into a std::map leaves its iterators valid, so from can still be used after this
    // creates the recipient's list.
    auto& into = records[toUserID];
    into.insert(into.end(), from->second.begin(), from->second.end());
    records.erase(fromUserID);
    // A record without a readable create_time counts as time 0 and sorts to the front.
    auto time = [](const Value& record) {
      const std::string* text = record["create_time"].stringIf();
      std::optional<Date> date = text ? zk_dateByParsingISO8601Representation(*text) : std::nullopt;
      return date ? date->timeIntervalSince1970() : 0.0;
    };
    // Equal times keep the order of the append: the recipient's own records, then the moved ones.
    std::stable_sort(into.begin(), into.end(), [&time](const Value& a, const Value& b) { return time(a) < time(b); });
  };
  merge(deposits_);
  if (purchases) merge(purchaseHistory_);
  return moved;
}

bool CatalogueRoutes::serveHistory(const std::string& kind, const Value& parameters, httplib::Response& response,
                                   Context& context) {
  // Oldest first, as they happened; nothing else.
  std::vector<Value> real;
  if (kind == "deposits" && deposits_.count(context.userID)) real = deposits_[context.userID];
  if (kind == "purchases" && purchaseHistory_.count(context.userID)) real = purchaseHistory_[context.userID];
  uint64_t total = real.size();
  uint64_t start = historyParameter(parameters, "start", 0);
  uint64_t limit = std::min(historyParameter(parameters, "limit", 20), kHistoryPageLimit);
  Value page = Value::Array{};
  // With 5 records, start 1 and limit 2 this takes indexes 3 and 2, the second and third newest. A
  // start past the end gives an empty page, while X-Count still tells the total.
  for (uint64_t i = start; i < total && i - start < limit; ++i) {
    // Newest first.
    page.append(real[real.size() - 1 - i]);
  }
  response.set_header("X-Count", std::to_string(total));
  return publisher::ok(response, page);
}
