/*
 * Keeps the signed-in account's credit balance, loads the top-up vouchers from the store and turns
 * paid ones into credit on the server. Voucher ids from a bundled list become a products request,
 * whose prices go into a cache that deposits read. A paid voucher goes through
 * paymentQueueUpdatedTransactions, proceedToDepositProcedures and depositWithTransaction, and
 * stays in the store's queue until the server has credited it or refused it for good. The queue is
 * thus the record of what is still owed, and it is walked again when the session, the network or
 * the app's state changes. Balance replies are matched against the account that asked.
 */
#include "commerce/credits/LXCommerceCreditManager.h"

#include <algorithm>

#include "app/LXAPISession.h"
#include "app/LXAppContext.h"
#include "app/LXNeighbours.h"
#include "app/LXUser.h"
#include "foundation/HVKLogger.h"
#include "net/kit/ZKNetworkReachability.h"
#include "net/shared/HVKDigest.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/AppNotifications.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/net/NSURLResponse.h"
#include "ui/alerts/LXSimpleProgressHUD.h"

namespace {

constexpr const char* kCreditVoucherPrefix = "credit.";
constexpr const char* kCreditDiagnosisEvent = "diagnoseCreditManager";
constexpr const char* kAPIErrorDomain = "com.halvik.read.api";

void creditLog(unsigned level, const std::string& line) {
  HVKLogger::sharedLogger()->logWithLevel(level, "%s", line.c_str());
}

// The action and message are set after the extra values, so they win over equal keys in it.
// Without a message the key is left out altogether.
void creditDiagnose(const std::string& action, std::optional<std::string> message = std::nullopt,
                    Value extra = Value::Dictionary{}) {
  Value info = std::move(extra);
  info.set("action", action);
  if (message) info.set("message", *message);
  LXAnalytics::logWithEventName(kCreditDiagnosisEvent, info);
}

std::string jsonText(const Value& value) { return NSJSONSerialization::dataWithJSONObject(value).value_or("null"); }

// The receipt is a secret: reports name it by length and a digest prefix only.
Value receiptSummary(const std::string& base64Receipt) {
  // The length is that of the base64 text, not of the receipt's bytes: 3000 bytes are reported as
  // 4000. Equal receipts give equal summaries, so reports about one receipt can still be matched.
  return Value::dictionary({{"length", static_cast<uint64_t>(base64Receipt.size())},
                            {"sha256", hvk_sha256(base64Receipt).substr(0, 8)}});
}

// No error becomes a null value, so a report can carry its error key either way.
Value errorValue(const Ref<NSError>& error) {
  if (!error) return Value();
  return Value::dictionary(
      {{"domain", error->domain()}, {"code", error->code()}, {"description", error->localizedDescription()}});
}

Ref<NSError> creditError(int64_t code) { return NSError::create(LXCreditManagerErrorDomain, code); }

// A balance the server may set: a whole, non-negative number of cents in 64
// bits, short of the all-ones that means "not loaded".
std::optional<uint64_t> validBalance(const Value& reply) {
  // A balance of 250 or 0 is taken; -5, the text "250" and a missing key give nothing. The signed
  // branch is for numbers that are held as signed integers.
  const Value* left = reply.find("balance");
  if (!left) return std::nullopt;
  if (left->isUInt() && left->asUInt64() != LXCommerceCreditManager::kBalanceNotLoaded) return left->asUInt64();
  if (left->isInt() && left->asInt64() >= 0) return static_cast<uint64_t>(left->asInt64());
  return std::nullopt;
}

// Used for the log line about a reply of the wrong type. Numbers and whatever else has no case of
// its own are told as NSNumber.
std::string typeName(const Value& value) {
  switch (value.type()) {
    case Value::Type::Array: return "NSArray";
    case Value::Type::String: return "NSString";
    case Value::Type::Null: return "NSNull";
    case Value::Type::Dictionary: return "NSDictionary";
    default: return "NSNumber";
  }
}

// The first reason a reply is no balance reply, or "" for a good one.
std::string invalidReplyReason(const Value& reply, const char* what) {
  // The deposit's failure handling cuts "*** CreditManager: " off by its length before it reports
  // the reason, so a reason has to begin with exactly that text.
  std::string prefix = std::string("*** CreditManager: Failed to ") + what;
  if (reply.isNull()) return prefix + ", response is nil";
  if (!reply.isDictionary())
    return prefix + ", response is not an instance of NSDictionary; actualType: " + typeName(reply) +
           ", actualDescription: " + reply.description();
  // The balance is checked here as well, so callers may dereference validBalance(reply) without a
  // test once this function has returned "".
  if (!validBalance(reply)) return "*** CreditManager: Failed to validate response \"" + reply.description() + "\".";
  return "";
}

// What every outcome notification tells: the voucher and the payment.
Value outcomeInfo(const Ref<SKPaymentTransaction>& transaction) {
  return Value::dictionary({{"productIdentifier", transaction->payment()->productIdentifier()},
                            {"transactionIdentifier", transaction->transactionIdentifier()}});
}

// True only when the prefix stands at the very start: "credit.100" is a voucher, "book.credit.100"
// is not. Payments for other products are left alone by this manager.
bool isCreditVoucher(const std::string& identifier) { return identifier.rfind(kCreditVoucherPrefix, 0) == 0; }

// The account a payment belongs to, as the payment keeps it: the user id of the
// session, or "" with nobody signed in.
std::string payerName(uint64_t userID) { return userID == 0 ? "" : "user:" + std::to_string(userID); }

std::string payerName(const Ref<LXAPISession>& session) { return payerName(session ? session->userID() : 0); }

// No session and a session without a user both give 0, so two moments with nobody signed in
// compare as the same asker.
uint64_t userOf(const Ref<LXAPISession>& session) { return session ? session->userID() : 0; }

// Accounts a top-up was credited to after they signed out, told at their next
// sign-in: payer name to the number of such top-ups.
constexpr const char* kCreditTopupsToTellKey = "CreditTopupsCreditedWhileAway";

// Counts rather than flags: two top-ups of user 42 credited while away are kept as "user:42" with
// 2. It is synchronized at once, because the sign-in that reads it may come in a later run of the
// app.
void rememberCreditToTell(uint64_t userID) {
  auto defaults = NSUserDefaults::standardUserDefaults();
  Value toTell = defaults->objectForKey(kCreditTopupsToTellKey);
  if (!toTell.isDictionary()) toTell = Value::Dictionary{};
  toTell.set(payerName(userID), toTell[payerName(userID)].asUInt64() + 1);
  defaults->setObject(toTell, kCreditTopupsToTellKey);
  defaults->synchronize();
}

// How many top-ups were credited to the account while it was away; forgets them.
uint64_t takeCreditsToTell(uint64_t userID) {
  auto defaults = NSUserDefaults::standardUserDefaults();
  Value toTell = defaults->objectForKey(kCreditTopupsToTellKey);
  // Anything stored that is not a dictionary is taken as nothing to tell.
  const Value* count = toTell.isDictionary() ? toTell.find(payerName(userID)) : nullptr;
  if (!count) return 0;
  const uint64_t told = count->asUInt64();
  // The entry goes before the caller shows its message, so the account is told once and not at
  // each later sign-in. Entries of other accounts stay.
  toTell.dictionaryItems().erase(payerName(userID));
  if (toTell.count() == 0) defaults->removeObjectForKey(kCreditTopupsToTellKey);
  else defaults->setObject(toTell, kCreditTopupsToTellKey);
  defaults->synchronize();
  return told;
}

}  // namespace

// Decides whether a failed deposit ends its payment. Errors from outside this manager's domain,
// such as a lost network, and the remaining codes, such as a missing price or refusals 14 and 15,
// are not final; their transaction stays in the queue for another try.
bool LXCreditManagerDepositRefusalIsFinal(const Ref<NSError>& error) {
  if (!error || error->domain() != LXCreditManagerErrorDomain) return false;
  // Not a credit voucher, not in the store's receipt (or credited already to
  // someone), another account's payment: the receipt will never say otherwise.
  return error->code() == LXCreditManagerErrorRefused4 || error->code() == LXCreditManagerErrorRefused13 ||
         error->code() == LXCreditManagerErrorRefusedForAnotherAccount;
}

std::string LXCreditManagerFinalRefusalText() {
  return lx_localizedString("The payment cannot be credited to this account; the store keeps its receipt");
}

// start() needs a shared pointer to the manager for its weak references and for the store's
// observer. None exists inside the constructor, so an instance has to be made through here to take
// part in payments.
Ref<LXCommerceCreditManager> LXCommerceCreditManager::create() {
  auto manager = std::make_shared<LXCommerceCreditManager>();
  manager->start();
  return manager;
}

// Gives null when the default manager is of another class.
Ref<LXCommerceCreditManager> LXCommerceCreditManager::shared() {
  return std::dynamic_pointer_cast<LXCommerceCreditManager>(LXCreditManager::defaultManager());
}

// The handlers hold the manager weakly, so being registered does not keep it alive. They are
// registered under this, which is the key the destructor removes them by.
void LXCommerceCreditManager::start() {
  Weak<LXCommerceCreditManager> weakSelf = selfAs<LXCommerceCreditManager>();
  auto center = NSNotificationCenter::defaultCenter();
  center->addObserver(
      this,
      [weakSelf](const Ref<NSNotification>&) {
        if (auto self = weakSelf.lock()) self->appContextDidChangeAPISession();
      },
      LXAppContextDidChangeAPISessionNotification);
  // A top-up paid but not deposited is deposited at the next chance: the app
  // back in front, or the network back.
  center->addObserver(
      this,
      [weakSelf](const Ref<NSNotification>&) {
        if (auto self = weakSelf.lock()) self->depositWaitingPayments();
      },
      UIApplicationDidBecomeActiveNotification);
  center->addObserver(
      this,
      [weakSelf](const Ref<NSNotification>& note) {
        // Only the two statuses that mean a connection start a deposit; losing the network changes
        // nothing here.
        const uint64_t status = note->userInfo()[ZKNetworkReachabilityStatusUserInfoKey].asUInt64();
        if (status != ZKNetworkReachabilityStatusReachableViaWiFi && status != ZKNetworkReachabilityStatusReachableViaWWAN)
          return;
        if (auto self = weakSelf.lock()) self->depositWaitingPayments();
      },
      ZKNetworkReachabilityStatusDidChangeNotification);
  // Transactions left unfinished by an earlier run are delivered to this observer, which is how a
  // payment survives a restart before its deposit.
  SKPaymentQueue::defaultQueue()->addTransactionObserver(
      std::static_pointer_cast<SKPaymentTransactionObserver>(selfAs<LXCommerceCreditManager>()));
}

LXCommerceCreditManager::~LXCommerceCreditManager() {
  NSNotificationCenter::defaultCenter()->removeObserver(this);
  SKPaymentQueue::defaultQueue()->removeTransactionObserver(this);
}

// Turns the "not loaded" marker into an empty optional, so that a caller cannot take it for an
// enormous balance. valueForKey("balance") hands out the raw number, marker included.
std::optional<uint64_t> LXCommerceCreditManager::balance() const {
  if (balanceCents_ == kBalanceNotLoaded) return std::nullopt;
  return balanceCents_;
}

// The reset to "not loaded" goes through changeValueForKey like any other change but posts no
// notification, so listeners to the notification are handed real balances only.
void LXCommerceCreditManager::setBalance(uint64_t balance) {
  changeValueForKey("balance", [&] { balanceCents_ = balance; });
  if (balance == kBalanceNotLoaded) return;
  NSNotificationCenter::defaultCenter()->postNotificationName(LXCreditManagerBalanceDidUpdateNotification, nullptr,
                                                              Value::dictionary({{"balance", balance}}));
}

Value LXCommerceCreditManager::valueForKey(const std::string& key) const {
  if (key == "balance") return Value(balanceCents_);
  if (key == "topupVoucherProducts") {
    // Null means that there is no product list, before the first answer or after a failed request.
    // An answer without products gives an empty array instead.
    if (!products_) return Value();
    Value identifiers = Value::Array{};
    for (const auto& product : *products_) identifiers.append(product->productIdentifier());
    return identifiers;
  }
  return LXCreditManager::valueForKey(key);
}

void LXCommerceCreditManager::appContextDidChangeAPISession() {
  // The old account's balance is cleared before anything else, so it cannot be shown under the new
  // session while deposits or a refresh are still on their way.
  setBalance(kBalanceNotLoaded);
  // A voucher paid while no one was signed in is deposited by the next session.
  depositWaitingPayments();
  // The user is tested first, so with nobody signed in no entry is read or forgotten.
  if (const uint64_t user = userOf(currentSession()); user != 0 && takeCreditsToTell(user) > 0)
    LXSimpleProgressHUD::showSuccessWithStatus(
        lx_localizedString("A top-up paid on this device was credited to this account after it signed out"), 0);
}

// Gathers the paid transactions still in the queue and sends them through the same entry the store
// uses, so the voucher, payer and already-running checks apply to them as well. Without a session
// nothing is tried, since each deposit would fail and be reported as failed.
void LXCommerceCreditManager::depositWaitingPayments() {
  auto queue = SKPaymentQueue::defaultQueue();
  std::vector<Ref<SKPaymentTransaction>> waiting;
  for (const auto& transaction : queue->transactions())
    if (transaction->transactionState() == SKPaymentTransactionStatePurchased) waiting.push_back(transaction);
  if (!waiting.empty() && currentSession()) paymentQueueUpdatedTransactions(queue, waiting);
}

void LXCommerceCreditManager::refreshBalance() {
  Ref<LXAPISession> session = currentSession();
  if (!session) return;
  Weak<LXCommerceCreditManager> weakSelf = selfAs<LXCommerceCreditManager>();
  // The user id is kept as a number, so the comparison in the reply is with the account that asked
  // even if the session has changed by then.
  const uint64_t asker = session->userID();
  session->GET(
      "credit", Value(),
      [weakSelf, asker](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        auto self = weakSelf.lock();
        // Another account's balance is no one's to show now.
        if (!self || userOf(self->currentSession()) != asker) return;
        std::string reason = invalidReplyReason(reply, "refresh balance");
        // A reply that holds no valid balance is only logged, and the balance shown so far stays.
        if (!reason.empty()) {
          creditLog(3, reason);
          return;
        }
        uint64_t balance = *validBalance(reply);
        creditLog(6, "--- CreditManager: balance is " + std::to_string(balance));
        self->setBalance(balance);
        if (auto delegate = self->delegate_.lock()) delegate->creditManagerDidFinishRefreshingBalance(balance);
      },
      [weakSelf](const Ref<LXAPITask>&, const Ref<NSError>& error, const Ref<NSHTTPURLResponse>&, const Value&) {
        auto self = weakSelf.lock();
        if (!self) return;
        if (auto delegate = self->delegate_.lock()) delegate->creditManagerDidFailToRefreshBalance(error);
        creditLog(3, "*** CreditManager: Failed to refresh balance");
      });
}

void LXCommerceCreditManager::refreshTopupVouchers() {
  Weak<LXCommerceCreditManager> weakSelf = selfAs<LXCommerceCreditManager>();
  // The file is read away from the main queue, and the result goes back to it before members are
  // touched. The manager may be gone by then, which the weak reference catches.
  DispatchQueue::global()->async([weakSelf] {
    std::string path = NSBundle::mainBundle()->pathForResource("LXCreditTopupVoucherIDs", "plist");
    Value list = path.empty() ? Value() : NSPropertyListSerialization::propertyListWithContentsOfFile(path);
    // Empty means that there is no readable list, which differs from a list without entries. Items
    // of the list that are not text are skipped.
    std::optional<std::vector<std::string>> identifiers;
    if (list.isArray()) {
      identifiers.emplace();
      for (const Value& item : list.arrayItems())
        if (const std::string* identifier = item.stringIf()) identifiers->push_back(*identifier);
    }
    DispatchQueue::main()->async([weakSelf, identifiers] {
      if (auto self = weakSelf.lock()) self->setTopupVoucherIdentifiers(identifiers);
    });
  });
}

void LXCommerceCreditManager::setTopupVoucherIdentifiers(std::optional<std::vector<std::string>> identifiers) {
  identifiers_ = std::move(identifiers);
  refreshTopupVoucherProducts();
}

// The set drops ids that are listed twice. The answer comes back through the delegate methods
// below, which set products_ and rewrite the price cache.
void LXCommerceCreditManager::refreshTopupVoucherProducts() {
  creditDiagnose("initiate_refreshing_topup_voucher_products");
  std::set<std::string> identifiers;
  if (identifiers_) identifiers.insert(identifiers_->begin(), identifiers_->end());
  auto request = SKProductsRequest::create(std::move(identifiers));
  request->setDelegate(std::static_pointer_cast<SKProductsRequestDelegate>(selfAs<LXCommerceCreditManager>()));
  request->start();
}

void LXCommerceCreditManager::productsRequestDidReceiveResponse(const Ref<SKProductsRequest>&,
                                                                const Ref<SKProductsResponse>& response) {
  creditLog(6, "--- CreditManager: SKProductsRequest receives response.");
  creditDiagnose("products_request_did_receive_response");
  std::vector<Ref<SKProduct>> products = response->products();
  // The vouchers are kept from cheapest to dearest: 4.99, 0.99, 1.99 becomes 0.99, 1.99, 4.99.
  // Equal prices stay in the order of the response.
  std::stable_sort(products.begin(), products.end(),
                   [](const Ref<SKProduct>& a, const Ref<SKProduct>& b) { return a->price() < b->price(); });
  changeValueForKey("topupVoucherProducts", [&] { products_ = std::move(products); });
  const auto& invalid = response->invalidProductIdentifiers();
  if (!invalid.empty()) {
    creditLog(4, "--- CreditManager: Received " + std::to_string(invalid.size()) + " invalid product identifiers.");
    std::string joined;
    for (const auto& identifier : invalid) joined += (joined.empty() ? "" : ",") + identifier;
    creditDiagnose("products_request_did_receive_invalid_product_identifiers", joined);
    for (const auto& identifier : invalid) creditLog(4, "--- CreditManager: Product \"" + identifier + "\" is invalid");
  }
  // This has to come before the waiting deposits are tried, as they read their price from the
  // cache and not from products_.
  saveProductPriceCache();
  // The prices a deposit waited for are known now.
  if (depositsAwaitPrices_) {
    // Cleared before the deposits start, because a deposit without a price fails at once, within
    // this call, and may set the flag again. Cleared afterwards, that new wish would be lost.
    depositsAwaitPrices_ = false;
    depositWaitingPayments();
  }
}

void LXCommerceCreditManager::requestDidFinish(const Ref<SKRequest>& request) {
  // Requests of other kinds are not this manager's concern and are passed over.
  if (!std::dynamic_pointer_cast<SKProductsRequest>(request)) return;
  creditLog(6, "--- CreditManager: SKProductsRequest successfully finished.");
  creditDiagnose("products_request_did_finish");
}

void LXCommerceCreditManager::requestDidFailWithError(const Ref<SKRequest>& request, const Ref<NSError>& error) {
  if (!std::dynamic_pointer_cast<SKProductsRequest>(request)) return;
  std::string description = error ? error->localizedDescription() : "";
  creditLog(3, "*** CreditManager: SKProductsRequest failed with error '" + description + "'.");
  creditDiagnose("products_request_did_fail", description);
  // After a failure no vouchers are on offer. The cache is rewritten too, which leaves only the
  // prices of payments still in the queue. Deposits waiting for a price keep waiting, and the next
  // successful answer starts them.
  changeValueForKey("topupVoucherProducts", [&] { products_.reset(); });
  saveProductPriceCache();
}

// Builds the cache anew from the current products and then adds kept prices. If the store now
// offers credit.100 and credit.500 while a payment for credit.200 is still queued, the result
// holds all three; once that payment is finished, the next save drops credit.200.
void LXCommerceCreditManager::saveProductPriceCache() {
  auto defaults = NSUserDefaults::standardUserDefaults();
  // Read before the cache is replaced, since it is the only source for the price of a voucher the
  // store no longer lists.
  Value previous = defaults->objectForKey(kCreditTopupVoucherProductPriceCacheKey);
  Value cache = Value::Dictionary{};
  if (products_) {
    for (const auto& product : *products_)
      cache.set(product->productIdentifier(),
                Value::dictionary({{"price_locale", product->priceLocale()->localeIdentifier()},
                                   {"price", product->price().stringValue()}}));
  }
  // A voucher paid but not yet deposited keeps its price, or its deposit could
  // never state one.
  for (const auto& transaction : SKPaymentQueue::defaultQueue()->transactions()) {
    const std::string& identifier = transaction->payment()->productIdentifier();
    const Value* kept = previous.find(identifier);
    // A price the store has just given wins over the kept one.
    if (kept && !cache.find(identifier)) cache.set(identifier, *kept);
  }
  if (cache.count() == 0) {
    defaults->removeObjectForKey(kCreditTopupVoucherProductPriceCacheKey);
  } else {
    creditLog(6, "--- CreditManager: Saving product price cache:\n" + cache.description());
    defaults->setObject(cache, kCreditTopupVoucherProductPriceCacheKey);
  }
  defaults->synchronize();
}

// False when the voucher has no entry, when the locale or the price is missing, or when the price
// text is no decimal number. The two outputs are written only on success.
bool LXCommerceCreditManager::lookupProductPriceInCache(const std::string& identifier, std::string* priceLocale,
                                                        NSDecimalNumber* price) const {
  Value cache = NSUserDefaults::standardUserDefaults()->objectForKey(kCreditTopupVoucherProductPriceCacheKey);
  const Value& entry = cache[identifier];
  const std::string* locale = entry["price_locale"].stringIf();
  const std::string* text = entry["price"].stringIf();
  if (!locale || !text) return false;
  auto decimal = NSDecimalNumber::fromString(*text);
  if (!decimal) return false;
  *priceLocale = *locale;
  *price = *decimal;
  return true;
}

// Only puts the payment into the queue; whatever becomes of it arrives in
// paymentQueueUpdatedTransactions. With nobody signed in the payer is "", and such a payment is
// later deposited for whichever session is at hand.
void LXCommerceCreditManager::purchaseProduct(const Ref<SKProduct>& product) {
  std::string message = "Payment procedure of product '" + product->productIdentifier() + "' has been initiated";
  creditLog(6, "--- CreditManager: " + message);
  creditDiagnose("payment_did_add", message);
  auto payment = SKPayment::paymentWithProduct(product);
  // The payer goes with the payment, so that whoever is signed in when it is
  // deposited cannot be credited with it.
  payment->setApplicationUsername(payerName(currentSession()));
  SKPaymentQueue::defaultQueue()->addPayment(payment);
}

// A hand-over recorded in the defaults comes before the name in the payment, because the payment
// keeps the name it was made with. An empty result means that the payer is unknown.
std::string LXCommerceCreditManager::payerOf(const Ref<SKPaymentTransaction>& transaction) const {
  Value payers = NSUserDefaults::standardUserDefaults()->objectForKey(kCreditTopupPaymentPayersKey);
  if (const std::string* handedTo = payers[transaction->transactionIdentifier()].stringIf()) return *handedTo;
  return transaction->payment()->applicationUsername();
}

// Moves the credit payments of one account that are still in the queue to another, and returns how
// many were moved, unpaid ones included. A payment can move again: made by user 7 and handed to 9,
// it is found under "user:9" when 9 hands over to 12.
size_t LXCommerceCreditManager::handOverPaymentsOfUser(uint64_t fromUserID, uint64_t toUserID) {
  const std::string from = payerName(fromUserID), to = payerName(toUserID);
  // User 0 has no payer name, so payments of unknown payer cannot be moved, and a move to the same
  // account does nothing.
  if (from.empty() || to.empty() || from == to) return 0;
  auto queue = SKPaymentQueue::defaultQueue();
  auto defaults = NSUserDefaults::standardUserDefaults();
  Value previous = defaults->objectForKey(kCreditTopupPaymentPayersKey);
  // Rebuilt from the queue, so finished payments drop out.
  Value payers = Value::Dictionary{};
  std::vector<Ref<SKPaymentTransaction>> handed, purchased;
  for (const auto& transaction : queue->transactions()) {
    const std::string& id = transaction->transactionIdentifier();
    // Earlier hand-overs to any account are carried over while their transaction is in the queue;
    // without this, rebuilding the record would give those payments back to their first payer.
    if (const std::string* kept = previous[id].stringIf()) payers.set(id, *kept);
    if (!isCreditVoucher(transaction->payment()->productIdentifier()) || payerOf(transaction) != from) continue;
    payers.set(id, to);
    handed.push_back(transaction);
    // Payments still in progress or awaiting approval get their new payer now and are deposited
    // when the store reports them as paid.
    if (transaction->transactionState() == SKPaymentTransactionStatePurchased) purchased.push_back(transaction);
  }
  if (payers.count() == 0) defaults->removeObjectForKey(kCreditTopupPaymentPayersKey);
  else defaults->setObject(payers, kCreditTopupPaymentPayersKey);
  // The new payers have to be stored before the deposits below start, because the payer check
  // reads them from the defaults and would otherwise still see the old account.
  defaults->synchronize();
  if (handed.empty()) return 0;
  creditLog(4, "--- CreditManager: " + std::to_string(handed.size()) + " payment(s) of " + from + " handed over to " + to);
  if (!purchased.empty() && currentSession()) paymentQueueUpdatedTransactions(queue, purchased);
  return handed.size();
}

bool LXCommerceCreditManager::waitsForItsPayer(const Ref<SKPaymentTransaction>& transaction) const {
  const std::string payer = payerOf(transaction);
  // A payment of unknown payer (made before payers were kept) goes to the session at hand.
  if (payer.empty()) return false;
  // A payment of "user:7" waits while user 9 is signed in, and also while nobody is, as "" differs
  // from "user:7" too.
  return payer != payerName(currentSession());
}

// The one place where transactions are handled, whether they come from the store, from a walk
// through the waiting payments or from a hand-over. A transaction may therefore arrive here many
// times in the same state. Failed and restored ones are finished here; a paid one is left open
// until its deposit is settled.
void LXCommerceCreditManager::paymentQueueUpdatedTransactions(
    const Ref<SKPaymentQueue>& queue, const std::vector<Ref<SKPaymentTransaction>>& transactions) {
  for (const auto& transaction : transactions) {
    const std::string& identifier = transaction->payment()->productIdentifier();
    if (!isCreditVoucher(identifier)) continue;
    Value update = Value::dictionary({{"productIdentifier", identifier},
                                      {"transactionState", static_cast<int64_t>(transaction->transactionState())},
                                      {"localizedErrorDescription", transaction->error()
                                                                        ? Value(transaction->error()->localizedDescription())
                                                                        : Value()}});
    creditDiagnose("transaction_did_update", jsonText(update));
    switch (transaction->transactionState()) {
      case SKPaymentTransactionStatePurchasing: break;
      case SKPaymentTransactionStateDeferred:
        // Whoever waits on the payment hears that it waits for approval.
        NSNotificationCenter::defaultCenter()->postNotificationName(CreditManagerPurchaseDidDeferNotification, nullptr,
                                                                    outcomeInfo(transaction));
        break;
      case SKPaymentTransactionStatePurchased:
        // The transaction is not finished, so it stays in the queue and is looked at again when
        // the session changes.
        if (waitsForItsPayer(transaction)) {
          creditLog(4, "--- CreditManager: Transaction '" + transaction->transactionIdentifier() +
                           "' waits for the account that paid it to sign in");
          break;
        }
        proceedToDepositProcedures(transaction, queue);
        break;
      case SKPaymentTransactionStateFailed: {
        std::string description = transaction->error() ? transaction->error()->localizedDescription() : "";
        creditLog(3, "--- CreditManager: Failed to purchase product '" + identifier + "', error '" + description + "'");
        // A failed payment has nothing to deposit, so it is taken out of the queue before
        // listeners are told.
        queue->finishTransaction(transaction);
        Value info = outcomeInfo(transaction);
        if (transaction->error()) info.set(CreditManagerPurchaseDidFailErrorKey, errorValue(transaction->error()));
        NSNotificationCenter::defaultCenter()->postNotificationName(CreditManagerPurchaseDidFailNotification, nullptr,
                                                                    info);
        break;
      }
      case SKPaymentTransactionStateRestored:
        // Credits are consumed, so a restored one credits nothing; left open it
        // would come back at every start.
        creditLog(3, "*** CreditManager: Unexpected transaction state");
        queue->finishTransaction(transaction);
        creditLog(4, "--- CreditManager: Finished restored transaction '" + transaction->transactionIdentifier() + "'");
        // It ends the payment without a credit: whoever waits on it hears so.
        NSNotificationCenter::defaultCenter()->postNotificationName(
            CreditManagerPurchaseDidFailNotification, nullptr, outcomeInfo(transaction));
        break;
      default: creditLog(3, "*** CreditManager: Unexpected transaction state"); break;
    }
  }
}

void LXCommerceCreditManager::proceedToDepositProcedures(const Ref<SKPaymentTransaction>& transaction,
                                                         const Ref<SKPaymentQueue>& queue) {
  const std::string identifier = transaction->payment()->productIdentifier();
  const std::string transactionID = transaction->transactionIdentifier();
  // App activation, a returning network and a session change can each bring the same transaction
  // while its deposit is still running. The id in this set keeps it from being posted a second
  // time.
  if (depositing_.count(transactionID)) return;
  std::string message = "Product '" + identifier + "' has successfully been purchased, now proceed to deposit procedures";
  creditLog(6, "--- CreditManager: " + message);
  creditDiagnose("deposit_will_start", message);
  depositing_.insert(transactionID);
  Weak<LXCommerceCreditManager> weakSelf = selfAs<LXCommerceCreditManager>();
  // The outcome is the asking account's: one that signed out meanwhile hears
  // of a credit at its next sign-in, and whoever is signed in now hears nothing.
  const uint64_t asker = userOf(currentSession());
  // Asked again at each outcome rather than once, since the session may change while the request
  // is out. A manager that is gone counts as away, so nothing is announced.
  auto askerIsAway = [weakSelf, asker] {
    auto self = weakSelf.lock();
    return !self || userOf(self->currentSession()) != asker;
  };
  auto completed = [weakSelf, identifier, transactionID, queue, transaction, asker, askerIsAway] {
    if (auto self = weakSelf.lock()) self->depositing_.erase(transactionID);
    // Finished only after the server has credited it. Finished earlier, a deposit that then failed
    // would have nothing left to retry from.
    queue->finishTransaction(transaction);
    if (askerIsAway()) {
      creditLog(4, "--- CreditManager: Transaction '" + transactionID + "' was credited after its account signed out");
      rememberCreditToTell(asker);
      return;
    }
    NSNotificationCenter::defaultCenter()->postNotificationName(CreditManagerPurchaseDidCompleteNotification, nullptr,
                                                                outcomeInfo(transaction));
  };
  // Unless the refusal is final, the transaction is not finished here, and the next trigger tries
  // it again. The id is released first, since the guard above would turn that later attempt away.
  auto failed = [weakSelf, identifier, transactionID, queue, transaction, askerIsAway](const Ref<NSError>& error) {
    auto self = weakSelf.lock();
    if (self) self->depositing_.erase(transactionID);
    creditLog(3, "*** CreditManager: Failed to deposit product '" + identifier + "', error '" +
                     (error ? error->localizedDescription() : "") + "'");
    // The price is asked of the store again (a reset forgets it), and the
    // deposit tried again once it answers.
    if (self && error && error->domain() == LXCreditManagerErrorDomain &&
        error->code() == LXCreditManagerErrorNoCachedPrice && !self->pricesAwaited_.count(transactionID)) {
      // Each transaction asks for prices once. Were the voucher unknown to the store, the answer
      // would bring no price, the deposit would fail again, and without this set the two would go
      // round without end.
      self->pricesAwaited_.insert(transactionID);
      self->depositsAwaitPrices_ = true;
      self->refreshTopupVouchers();
    }
    const bool away = askerIsAway();
    if (LXCreditManagerDepositRefusalIsFinal(error)) {
      // Retried, it would be refused at every start for ever: the payment ends
      // here, and its payer hears that it was not credited.
      creditLog(3, "*** CreditManager: Transaction '" + transactionID + "' is refused for good; finishing it");
      // Done even when the payer has signed out: the refusal does not depend on who is signed in,
      // only the messages do.
      queue->finishTransaction(transaction);
      if (away) return;
      Value info = outcomeInfo(transaction);
      Value reported = errorValue(error);
      // The domain and code stay those of the refusal, while the description becomes the text that
      // is also shown to the user.
      reported.set("description", LXCreditManagerFinalRefusalText());
      info.set(CreditManagerPurchaseDidFailErrorKey, reported);
      NSNotificationCenter::defaultCenter()->postNotificationName(CreditManagerPurchaseDidFailNotification, nullptr,
                                                                  info);
      LXSimpleProgressHUD::showErrorWithStatus(LXCreditManagerFinalRefusalText(), 0);
      return;
    }
    if (away) return;
    Value info = outcomeInfo(transaction);
    // This notification tells that the money was paid but the credit is still missing, which
    // differs from a failed purchase; the payment remains in the queue.
    info.set(CreditManagerPurchaseDidCompleteButFailedToDepositErrorKey, errorValue(error));
    NSNotificationCenter::defaultCenter()->postNotificationName(
        CreditManagerPurchaseDidCompleteButFailedToDepositNotification, nullptr, info);
  };
  depositWithTransaction(transaction, [weakSelf, transaction, identifier, completed, failed, askerIsAway](Ref<NSError> error) {
    if (!error) {
      creditLog(6, "--- CreditManager: Product '" + identifier + "' has successfully been deposited");
      completed();
      return;
    }
    auto self = weakSelf.lock();
    // Retried for the account that asked only: another would send it under its own name.
    if (self && !askerIsAway() && error->domain() == LXCreditManagerErrorDomain &&
        error->code() == LXCreditManagerErrorServiceUnavailable) {
      creditLog(4, "--- CreditManager: retry for Apple Service Error");
      // The second attempt reports straight to completed or failed, so a service that stays
      // unavailable is asked twice in all and not in a loop. The id stays in depositing_
      // throughout, which keeps other triggers out between the attempts.
      self->depositWithTransaction(transaction, [completed, failed](Ref<NSError> again) {
        if (again) failed(again);
        else completed();
      });
      return;
    }
    failed(error);
  });
}

// Checks the receipt, the price and the session in that order, and then posts the deposit. When
// one of them is missing, the completion is called before this method returns, so callers must be
// ready for an answer within the call. The transaction itself is never finished here; that is left
// to the completion.
void LXCommerceCreditManager::depositWithTransaction(const Ref<SKPaymentTransaction>& transaction,
                                                     DepositCompletion completion) {
  const std::string identifier = transaction->payment()->productIdentifier();
  std::string receiptPath = appStoreReceiptPath();
  bool readable = false;
  Data receipt = Data::contentsOfFile(receiptPath, &readable);
  // An empty file is treated like an unreadable one, as there is nothing in it to send.
  if (!readable || receipt.empty()) {
    std::string message = "Failed to deposit, cannot read receipt from URL '" + receiptPath + "'";
    creditLog(3, "*** CreditManager: " + message);
    creditDiagnose("deposit_did_fail_to_start", message);
    if (completion) completion(creditError(LXCreditManagerErrorNoReceipt));
    return;
  }
  std::string base64Receipt = base64EncodedString(receipt);
  std::string priceLocale;
  NSDecimalNumber price;
  if (!lookupProductPriceInCache(identifier, &priceLocale, &price)) {
    std::string message = "Failed to deposit, cannot find product price in cache for '" + identifier + "'";
    creditLog(3, "*** CreditManager: " + message);
    creditDiagnose("deposit_did_fail_to_start", message,
                   Value::dictionary({{"receipt", receiptSummary(base64Receipt)},
                                      {"transaction_id", transaction->transactionIdentifier()}}));
    if (completion) completion(creditError(LXCreditManagerErrorNoCachedPrice));
    return;
  }
  Ref<LXAPISession> session = currentSession();
  if (!session) {
    // The transaction stays in the queue: the next session or start deposits it.
    creditLog(3, "*** CreditManager: Failed to deposit, no session to deposit with");
    // The error is of the API's domain and not of this manager's, so it counts neither as final
    // nor as a reason to ask again at once.
    if (completion) completion(NSError::withDescription(kAPIErrorDomain, 1, "No session to deposit with"));
    return;
  }
  // The currency comes from the locale cached with the price: "en_US" with the price "4.99" is
  // sent as "USD" and "4.99". A locale without a currency sends an empty code.
  Value body = Value::dictionary(
      {{"currency_code", NSLocale::localeWithLocaleIdentifier(priceLocale)->currencyCode().value_or("")},
       {"price", price.stringValue()},
       {"receipt", base64Receipt},
       {"transaction_id", transaction->transactionIdentifier()}});
  // The account the payment was made for: the server credits no other with it.
  if (const std::string payer = payerOf(transaction); !payer.empty()) body.set("application_username", payer);
  Value reported = body;
  // The report gets the summary in place of the receipt, while the request carries the receipt
  // itself.
  reported.set("receipt", receiptSummary(base64Receipt));
  creditDiagnose("deposit_did_start", jsonText(reported));
  Weak<LXCommerceCreditManager> weakSelf = selfAs<LXCommerceCreditManager>();
  const uint64_t asker = session->userID();
  session->POST(
      "credit/deposit", body,
      [weakSelf, completion, asker](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value& reply) {
        auto self = weakSelf.lock();
        if (!self) return;
        std::string reason = invalidReplyReason(reply, "deposit");
        if (!reason.empty()) {
          creditLog(3, reason);
          // Only the fixed start of the reason is cut off, as the diagnosis event needs no log
          // marker.
          creditDiagnose("deposit_did_fail", reason.substr(std::string("*** CreditManager: ").size()));
          if (completion) completion(NSError::withDescription(LXCreditManagerErrorDomain, LXCreditManagerErrorInvalidReply,
                                                              "The deposit's reply holds no balance"));
          return;
        }
        uint64_t balance = *validBalance(reply);
        // The balance is the asking account's: after a sign-out it is no one's to show.
        if (userOf(self->currentSession()) == asker) {
          creditLog(6, "--- CreditManager: balance is " + std::to_string(balance));
          self->setBalance(balance);
          auto context = LXAppContext::sharedContext();
          if (context->user()) context->user()->updateWithContext(context);
        }
        // Called whether or not the asking account is still signed in: the server has credited the
        // payment, so its transaction has to be finished in both cases.
        if (completion) completion(nullptr);
        creditLog(6, "--- CreditManager: Deposit has been successfully proceeded");
        creditDiagnose("deposit_did_finish", "Deposit has been successfully proceeded, balance is " + std::to_string(balance));
      },
      [weakSelf, completion](const Ref<LXAPITask>&, const Ref<NSError>& error, const Ref<NSHTTPURLResponse>& response,
                             const Value& reply) {
        if (!weakSelf.lock()) return;
        // Without a response the status is 0, which matches none of the cases below, so the
        // transport's own error is passed on.
        int64_t status = response ? response->statusCode() : 0;
        creditLog(3, "*** CreditManager: Failed to deposit");
        creditDiagnose("deposit_did_fail", "Failed to deposit, statusCode=\"" + std::to_string(status) +
                                               "\", localizedErrorDescription=\"" +
                                               (error ? error->localizedDescription() : "") + "\"");
        if (!completion) return;
        // Comes before the error codes are looked at, because this code is what makes the caller
        // try once more.
        if (status == 503) return completion(creditError(LXCreditManagerErrorServiceUnavailable));
        const Value* code = reply.find("error_code");
        // A 400 with "error_code" 16 becomes the refusal for another account, which is final and
        // ends the payment. A 400 with 2 is not in the table, so it goes on as a plain error and
        // the payment stays in the queue.
        if (status == 400 && code && (code->isInt() || code->isUInt())) {
          static const std::pair<int64_t, int64_t> kRefusals[] = {{1, LXCreditManagerErrorNoReceipt},
                                                                  {4, LXCreditManagerErrorRefused4},
                                                                  {13, LXCreditManagerErrorRefused13},
                                                                  {14, LXCreditManagerErrorRefused14},
                                                                  {15, LXCreditManagerErrorRefused15},
                                                                  {16, LXCreditManagerErrorRefusedForAnotherAccount}};
          for (const auto& [serverCode, ours] : kRefusals)
            if (code->asInt64() == serverCode) return completion(creditError(ours));
        }
        // A completion called with null means success, so a failure that brings no error gets one
        // made from the status.
        completion(error ? error : NSError::create(kAPIErrorDomain, status));
      });
}

void LXCommerceCreditManager::purchaseWorkWithID(uint64_t worksID, std::function<void(Ref<NSError>)> completion) {
  purchaseWork(worksID, std::nullopt, std::move(completion));
}

// With this overload the choice is sent even when it is false; the one without it leaves
// "secretly" out of the request, so the server is told nothing about it.
void LXCommerceCreditManager::purchaseWorkWithID(uint64_t worksID, bool secretly,
                                                 std::function<void(Ref<NSError>)> completion) {
  purchaseWork(worksID, secretly, std::move(completion));
}

void LXCommerceCreditManager::purchaseWork(uint64_t worksID, std::optional<bool> secretly,
                                           std::function<void(Ref<NSError>)> completion) {
  Ref<LXAPISession> session = currentSession();
  if (!session) {
    if (completion) completion(NSError::withDescription(kAPIErrorDomain, 1, "No session"));
    return;
  }
  Value parameters = secretly ? Value::dictionary({{"secretly", *secretly}}) : Value(Value::Dictionary{});
  session->POST(
      "credit/purchase/" + std::to_string(worksID), parameters,
      [worksID, completion](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>& response, const Value&) {
        int64_t status = response ? response->statusCode() : 0;
        // Only 203 counts as a purchase. Any other status that arrives as a success, such as 200,
        // is reported as an error, since the work cannot be taken as bought.
        if (status == 203) {
          creditLog(6, "--- CreditManager: Work #" + std::to_string(worksID) + " has been successfully purchased");
          if (completion) completion(nullptr);
          return;
        }
        creditLog(3, "*** CreditManager: Failed to purchase work #" + std::to_string(worksID) +
                         ", HTTP response code is not 203; actualCode: " + std::to_string(status));
        if (completion) completion(creditError(LXCreditManagerErrorPurchaseNot203));
      },
      [worksID, completion](const Ref<LXAPITask>&, const Ref<NSError>& error, const Ref<NSHTTPURLResponse>&, const Value&) {
        creditLog(3, "*** CreditManager: Failed to purchase work#" + std::to_string(worksID));
        if (completion) completion(error);
      });
}

// Registers how the manager is made under the credit manager's class name, so that other code can
// get one without depending on this class.
void LXCommerceRegisterCreditManager() {
  LXNeighbours::registerClass(LXCreditManager::kClassName, [] {
    auto manager = LXCommerceCreditManager::create();
    // The provider looks the session up on each call instead of holding one, so the checks of who
    // is signed in follow every change of account.
    manager->setSessionProvider([] { return LXAppContext::sharedContext()->apiSession(); });
    return std::static_pointer_cast<NSObject>(manager);
  });
}
