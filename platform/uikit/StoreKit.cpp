/*
 * Plays the store locally: it reads products from a catalogue, runs payments through a queue and
 * records purchases in a signed receipt. A product request or payment posts its answer through
 * answerOnMain(), which the test controls can hold back, and then reaches its delegate or
 * observers on main. A payment starts as purchasing, settle() gives it an outcome and writes it to
 * disk, and deliver() announces it. It stays in the queue, and in the file, until
 * finishTransaction(). The queue and the controls each have their own mutex, and neither is held
 * while a delegate or observer is called.
 */
#include "platform/uikit/StoreKit.h"

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/Date.h"
#include "platform/foundation/NSBundle.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/SecureRandom.h"

namespace {

// What the test controls have set, shared by product requests and payments. The mutex guards every
// other field. nextOutcome and nextCode mean something only while hasNextOutcome is true.
struct StoreControlState {
  std::mutex mutex;
  bool hasNextOutcome = false;
  SKStoreControls::Outcome nextOutcome = SKStoreControls::Outcome::Purchased;
  int64_t nextCode = SKErrorUnknown;
  bool failsProductRequests = false;
  bool holdsAnswers = false;
  std::vector<std::function<void()>> held;
};

// Allocated once and never freed, so work still running while the process exits does not meet a
// destroyed mutex.
StoreControlState& storeControls() {
  static StoreControlState* state = new StoreControlState();
  return *state;
}

// Runs the answer on main, or keeps it while answers are held.
void answerOnMain(std::function<void()> answer) {
  // The flag is tested and the answer stored under one lock, so an answer cannot slip into the
  // held list after a release has emptied it on the strength of an old flag. Posting to main
  // happens outside the lock.
  auto& state = storeControls();
  {
    std::lock_guard lock(state.mutex);
    if (state.holdsAnswers) {
      state.held.push_back(std::move(answer));
      return;
    }
  }
  DispatchQueue::main()->async(std::move(answer));
}

std::string storeKitDirectory() { return libraryDirectory() + "/StoreKit"; }

// Made only when something is written, so a run that pays nothing leaves no trace.
void makeStoreKitDirectory() { NSFileManager::defaultManager()->createDirectoryAtPath(storeKitDirectory(), true); }

std::string unfinishedTransactionsPath() { return storeKitDirectory() + "/transactions.plist"; }

// Fifteen random digits, so ids of separate homes against one server never meet.
std::string newTransactionIdentifier() {
  // The remainder has at most 15 digits, so the padding count below cannot go under zero. A
  // remainder of 42 gives "2", thirteen zeros and "42": 16 characters in all, whatever the number.
  uint64_t random = 0;
  secureRandomBytes(&random, sizeof random);
  std::string digits = std::to_string(random % 1000000000000000ULL);
  return "2" + std::string(15 - digits.size(), '0') + digits;
}

// What a receipt's signature covers, each text told with its length so that no
// two receipts read the same; a missing or odd field counts as absent. A
// purchase's account, when it has one, is marked apart, so that it can be
// neither dropped nor read as the next purchase's transaction.
std::string signedReceiptText(const Value& receipt) {
  // A field "abc" adds "3:abc;" and an absent one "-;". Signer and checker both build this text,
  // so a change to its format makes receipts signed earlier fail the check.
  std::string text;
  auto add = [&text](const Value& field) {
    const std::string* value = field.stringIf();
    text += value ? std::to_string(value->size()) + ":" + *value : std::string("-");
    text += ';';
  };
  add(receipt["bundle_id"]);
  for (const Value& item : receipt["in_app"].isArray() ? receipt["in_app"].arrayItems() : Value::Array{}) {
    add(item["transaction_id"]);
    add(item["product_id"]);
    // Only a purchase that has the key adds the '@' part, so the text of one without an account is
    // the same as if accounts did not exist.
    if (item.find("application_username")) {
      text += '@';
      add(item["application_username"]);
    }
  }
  return text;
}

// HMAC-SHA256 over the text above, as hex. The buffer has room for the largest digest the library
// makes; length says how much of it was filled, 32 bytes here, hence 64 hex characters.
std::string receiptSignature(const Value& receipt, const std::string& key) {
  const std::string text = signedReceiptText(receipt);
  uint8_t digest[EVP_MAX_MD_SIZE];
  unsigned length = 0;
  HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), reinterpret_cast<const uint8_t*>(text.data()),
       text.size(), digest, &length);
  return Data(digest, length).hexString();
}

// Adds the purchases the receipt does not list yet, in one atomic rewrite.
void appendToReceipt(const std::vector<Ref<SKPaymentTransaction>>& transactions) {
  // A missing or unreadable receipt starts as a fresh one, while an existing one keeps its earlier
  // purchases and any other keys.
  Value receipt = NSPropertyListSerialization::propertyListWithContentsOfFile(appStoreReceiptPath());
  if (!receipt.isDictionary()) receipt = Value::dictionary({{"bundle_id", "qor"}, {"in_app", Value::Array{}}});
  Value purchases = receipt["in_app"].isArray() ? receipt["in_app"] : Value(Value::Array{});
  // Ids already in the receipt are skipped, which makes the call repeatable. If a run ended after
  // the receipt was written but before the awaiting mark was cleared on disk, the next start
  // passes the same transaction again and it is not listed twice.
  std::set<std::string> listed;
  for (const Value& item : purchases.arrayItems())
    if (const std::string* id = item["transaction_id"].stringIf()) listed.insert(*id);
  bool added = false;
  for (const auto& transaction : transactions) {
    if (listed.count(transaction->transactionIdentifier())) continue;
    Value purchase = Value::dictionary({{"transaction_id", transaction->transactionIdentifier()},
                                        {"product_id", transaction->payment()->productIdentifier()},
                                        {"purchase_date", Date::now()}});
    // The account the app paid for is the store's word too: a server credits no other with it.
    const std::string& account = transaction->payment()->applicationUsername();
    if (!account.empty()) purchase.set("application_username", account);
    purchases.append(std::move(purchase));
    added = true;
  }
  // Nothing new means no write, so the file keeps its bytes and signature.
  if (!added) return;
  receipt.set("in_app", std::move(purchases));
  // Signing has to follow the update of "in_app", because the signature covers that list; one made
  // earlier would not match what is written.
  SKSignReceipt(receipt, SKStoreReceiptKey());
  makeStoreKitDirectory();
  NSPropertyListSerialization::writePropertyListToFile(receipt, appStoreReceiptPath(), NSPropertyListXMLFormat_v1_0);
}

// Holds the one shared queue, null until defaultQueue() fills it and again after a reset. Read or
// change it only under sharedPaymentQueueMutex().
Ref<SKPaymentQueue>& sharedPaymentQueue() {
  static Ref<SKPaymentQueue>* queue = new Ref<SKPaymentQueue>();
  return *queue;
}

std::mutex& sharedPaymentQueueMutex() {
  static std::mutex* mutex = new std::mutex();
  return *mutex;
}

}  // namespace

std::string SKStoreCataloguePath() {
  // A variable that is set but empty counts as unset.
  if (const char* path = std::getenv("QOR_STORE_CATALOGUE"); path && *path) return path;
  return nearestResourcePath("store/catalogue.json");
}

std::vector<SKStoreCatalogueEntry> SKReadStoreCatalogue(const std::string& path, std::string* error) {
  // Each failure returns through here with an empty list, so one bad entry rejects the whole
  // catalogue and a caller never gets part of it. An empty list alone is no sign of failure, as
  // "[]" is valid; the error text tells them apart.
  auto fail = [&](std::string message) {
    if (error) *error = path + ": " + std::move(message);
    return std::vector<SKStoreCatalogueEntry>{};
  };
  bool ok = false;
  Data bytes = Data::contentsOfFile(path, &ok);
  if (!ok) return fail("cannot be read");
  // Numbers are read as their text, so a price stays the decimal it was written as.
  rapidjson::Document document;
  // With this flag a number arrives as a string value, so the string check below accepts both 0.99
  // and "0.99".
  document.Parse<rapidjson::kParseNumbersAsStringsFlag>(reinterpret_cast<const char*>(bytes.bytes()), bytes.size());
  if (document.HasParseError() || !document.IsArray()) return fail("not a JSON array");
  std::vector<SKStoreCatalogueEntry> entries;
  for (const auto& item : document.GetArray()) {
    auto text = [&](const char* key) -> std::optional<std::string> {
      // The object check has to come first, since looking up a member of anything else is not
      // allowed. The stored length is used so that text with a null character inside is not cut
      // short.
      if (!item.IsObject() || !item.HasMember(key) || !item[key].IsString()) return std::nullopt;
      return std::string(item[key].GetString(), item[key].GetStringLength());
    };
    auto identifier = text("identifier"), price = text("price"), locale = text("locale"), title = text("title"),
         credit = text("credit");
    if (!identifier || !price || !locale || !title || !credit) return fail("an entry lacks a field");
    auto decimal = NSDecimalNumber::fromString(*price);
    // Zero is accepted, so a product may be free; only unparsable and negative prices are refused.
    if (!decimal || decimal->compare(NSDecimalNumber()) < 0) return fail("bad price of " + *identifier);
    // Digits alone, at most 15 of them, always fit in 64 bits, so std::stoull below can neither
    // throw nor overflow. "500" passes; "-5", "5.0" and an empty text do not.
    if (credit->empty() || credit->find_first_not_of("0123456789") != std::string::npos || credit->size() > 15)
      return fail("bad credit of " + *identifier);
    entries.push_back({*identifier, *decimal, *locale, *title, std::stoull(*credit)});
  }
  return entries;
}

std::string appStoreReceiptPath() { return storeKitDirectory() + "/receipt"; }

std::string SKStoreReceiptKey() {
  if (const char* key = std::getenv("QOR_STORE_RECEIPT_KEY"); key && *key) return key;
  return "qor-store-receipts";
}

// The signed text does not include "signature" itself, so a receipt that already has one can be
// signed again after a change.
void SKSignReceipt(Value& receipt, const std::string& key) { receipt.set("signature", receiptSignature(receipt, key)); }

// A receipt without a text signature is refused. The lengths are compared first because
// CRYPTO_memcmp reads the same number of bytes from both sides.
bool SKReceiptSignatureHolds(const Value& receipt, const std::string& key) {
  const std::string* signature = receipt["signature"].stringIf();
  const std::string expected = receiptSignature(receipt, key);
  // Compared in constant time, so a forger learns nothing from how long a refusal takes.
  return signature && signature->size() == expected.size() &&
         CRYPTO_memcmp(signature->data(), expected.data(), expected.size()) == 0;
}

SKProduct::SKProduct(SKStoreCatalogueEntry entry) : entry_(std::move(entry)) {}

Ref<SKProductsRequest> SKProductsRequest::create(std::set<std::string> productIdentifiers) {
  return std::make_shared<SKProductsRequest>(std::move(productIdentifiers));
}

// The closure's strong reference keeps the request alive until it has answered, even if the caller
// drops it at once. While answers are held, the held list keeps it.
void SKProductsRequest::start() {
  auto self = std::static_pointer_cast<SKProductsRequest>(shared_from_this());
  answerOnMain([self] { self->answer(); });
}

void SKProductsRequest::cancel() { cancelled_ = true; }

// Runs on main. The delegate is locked for the whole call, so it cannot be destroyed between its
// two callbacks; if it is already gone, the request ends silently.
void SKProductsRequest::answer() {
  auto delegate = delegate_.lock();
  if (cancelled_ || !delegate) return;
  auto self = std::static_pointer_cast<SKProductsRequest>(shared_from_this());
  bool fails = false;
  {
    // The flag is copied out so that the controls' mutex is free again before the file is read and
    // the delegate called.
    std::lock_guard lock(storeControls().mutex);
    fails = storeControls().failsProductRequests;
  }
  std::string error;
  std::vector<SKStoreCatalogueEntry> catalogue;
  if (!fails) catalogue = SKReadStoreCatalogue(SKStoreCataloguePath(), &error);
  if (fails || !error.empty()) {
    delegate->requestDidFailWithError(
        self, NSError::withDescription(SKErrorDomain, SKErrorUnknown,
                                       fails ? "Cannot connect to the store" : "The store's catalogue is unreadable"));
    return;
  }
  std::vector<Ref<SKProduct>> products;
  std::set<std::string> found;
  for (const auto& entry : catalogue) {
    // Products the request did not ask for are passed over, and of a repeated identifier the first
    // entry counts. Asking for a, b and c from a catalogue listing b, a, b gives the products b, a
    // and the invalid identifier c.
    if (!identifiers_.count(entry.identifier) || found.count(entry.identifier)) continue;
    found.insert(entry.identifier);
    products.push_back(std::make_shared<SKProduct>(entry));
  }
  std::vector<std::string> invalid;
  for (const auto& identifier : identifiers_)
    if (!found.count(identifier)) invalid.push_back(identifier);
  delegate->productsRequestDidReceiveResponse(self, std::make_shared<SKProductsResponse>(products, invalid));
  // Tested again because the delegate may have cancelled the request while handling the response.
  if (!cancelled_) delegate->requestDidFinish(self);
}

// The product must not be null. Only its identifier goes into the payment; the account name starts
// empty and is set separately.
Ref<SKPayment> SKPayment::paymentWithProduct(const Ref<SKProduct>& product) {
  return std::make_shared<SKPayment>(product->productIdentifier());
}

// The queue is built while the lock is held, so two threads asking at once get the same one and
// the saved file is read once. The constructor must therefore not call defaultQueue(), as this
// mutex cannot be locked twice by one thread.
Ref<SKPaymentQueue> SKPaymentQueue::defaultQueue() {
  std::lock_guard lock(sharedPaymentQueueMutex());
  auto& queue = sharedPaymentQueue();
  if (!queue) queue = std::make_shared<SKPaymentQueue>();
  return queue;
}

// Drops only the shared reference. A queue that callers or pending blocks still hold lives on
// beside the new one.
void SKPaymentQueue::resetDefaultQueue() {
  std::lock_guard lock(sharedPaymentQueueMutex());
  sharedPaymentQueue().reset();
}

// Reads back what save() wrote, then completes receipts that were interrupted. No lock is taken
// around the fields, as no other thread can know the object yet; shared_from_this() is not usable
// here either, so nothing is delivered until an observer is added.
SKPaymentQueue::SKPaymentQueue() {
  Value saved = NSPropertyListSerialization::propertyListWithContentsOfFile(unfinishedTransactionsPath());
  for (const Value& item : saved["transactions"].isArray() ? saved["transactions"].arrayItems() : Value::Array{}) {
    const std::string* identifier = item["id"].stringIf();
    const std::string* product = item["product"].stringIf();
    int64_t state = item["state"].asInt64();
    // The accepted states are 1 to 4. Purchasing, 0, is never saved, so an entry with it is
    // skipped like one that lacks its id or product.
    if (!identifier || !product || state < SKPaymentTransactionStatePurchased || state > SKPaymentTransactionStateDeferred)
      continue;
    Ref<NSError> error;
    // Only the error's code was saved, so a restored failure has the same domain and code but not
    // its former description.
    if (state == SKPaymentTransactionStateFailed)
      error = NSError::create(SKErrorDomain, item["error_code"].asInt64());
    const std::string* username = item["username"].stringIf();
    auto transaction = std::make_shared<SKPaymentTransaction>(
        std::make_shared<SKPayment>(*product, username ? *username : std::string()), *identifier,
        static_cast<SKPaymentTransactionState>(state), error);
    // Files of older runs lack the mark: their receipt was written first.
    transaction->awaitsReceipt_ = item["awaits_receipt"].isBool() && item["awaits_receipt"].asBool();
    transactions_.push_back(std::move(transaction));
  }
  // A run killed between keeping a purchase and writing its receipt: the
  // receipt gets it now, so its deposit can prove it.
  std::vector<Ref<SKPaymentTransaction>> unreceipted;
  for (const auto& transaction : transactions_)
    if (transaction->awaitsReceipt_) unreceipted.push_back(transaction);
  if (unreceipted.empty()) return;
  appendToReceipt(unreceipted);
  // The marks are cleared after the receipt is written, and save() then puts that on disk. A run
  // that ends in between merely repeats the step, which adds no duplicates.
  for (const auto& transaction : unreceipted) transaction->awaitsReceipt_ = false;
  save();
}

void SKPaymentQueue::addTransactionObserver(std::weak_ptr<SKPaymentTransactionObserver> observer) {
  std::vector<Ref<SKPaymentTransaction>> unfinished;
  {
    std::lock_guard lock(mutex_);
    observers_.push_back(std::move(observer));
    // Only the first observer gets here past the check, and the flag is set even when nothing is
    // unfinished. Later observers hear of new updates alone and can read the rest from
    // transactions().
    if (restoredDelivered_) return;
    restoredDelivered_ = true;
    // Payments still purchasing are left out because addPayment() has already arranged their
    // updates.
    for (const auto& transaction : transactions_)
      if (transaction->transactionState() != SKPaymentTransactionStatePurchasing) unfinished.push_back(transaction);
  }
  if (unfinished.empty()) return;
  auto self = std::static_pointer_cast<SKPaymentQueue>(shared_from_this());
  DispatchQueue::main()->async([self, unfinished] { self->deliver(unfinished); });
}

// Expired observers are swept out in the same pass.
void SKPaymentQueue::removeTransactionObserver(const SKPaymentTransactionObserver* observer) {
  std::lock_guard lock(mutex_);
  std::erase_if(observers_, [observer](const auto& weak) {
    auto strong = weak.lock();
    return !strong || strong.get() == observer;
  });
}

// The transaction joins the queue before anything is posted, since deliver() drops those it cannot
// find there. The purchasing update is posted to main ahead of the outcome, so observers see them
// in that order. Held answers delay only the outcome.
void SKPaymentQueue::addPayment(const Ref<SKPayment>& payment) {
  auto transaction = std::make_shared<SKPaymentTransaction>(payment, newTransactionIdentifier(),
                                                            SKPaymentTransactionStatePurchasing, nullptr);
  {
    std::lock_guard lock(mutex_);
    transactions_.push_back(transaction);
  }
  auto self = std::static_pointer_cast<SKPaymentQueue>(shared_from_this());
  DispatchQueue::main()->async([self, transaction] { self->deliver({transaction}); });
  answerOnMain([self, transaction] { self->settle(transaction); });
}

void SKPaymentQueue::settle(const Ref<SKPaymentTransaction>& transaction) {
  auto& controls = storeControls();
  SKStoreControls::Outcome outcome = SKStoreControls::Outcome::Purchased;
  int64_t code = SKErrorUnknown;
  {
    // Taking the outcome and clearing the flag under one lock lets a single payment use it. After
    // setNextOutcome(Failed, 7) the next payment fails with code 7 and the one after it is
    // purchased.
    std::lock_guard lock(controls.mutex);
    if (controls.hasNextOutcome) {
      outcome = controls.nextOutcome;
      code = controls.nextCode;
      controls.hasNextOutcome = false;
    }
  }
  {
    // State, error and mark change together under the queue's lock, so save() on another thread
    // cannot write a half-settled transaction.
    std::lock_guard lock(mutex_);
    switch (outcome) {
      case SKStoreControls::Outcome::Purchased:
        transaction->state_ = SKPaymentTransactionStatePurchased;
        transaction->awaitsReceipt_ = true;
        break;
      case SKStoreControls::Outcome::Cancelled:
        transaction->state_ = SKPaymentTransactionStateFailed;
        transaction->error_ = NSError::withDescription(SKErrorDomain, SKErrorPaymentCancelled, "Cannot connect to iTunes Store");
        break;
      case SKStoreControls::Outcome::Failed:
        transaction->state_ = SKPaymentTransactionStateFailed;
        transaction->error_ = NSError::withDescription(SKErrorDomain, code, "The payment failed");
        break;
      case SKStoreControls::Outcome::Deferred: transaction->state_ = SKPaymentTransactionStateDeferred; break;
      case SKStoreControls::Outcome::Restored: transaction->state_ = SKPaymentTransactionStateRestored; break;
    }
  }
  // The transaction is kept before the receipt lists it: a kill between the two
  // leaves a payment that the next start still knows of (and adds to the
  // receipt), never a receipt whose payment no one will deposit. Both come
  // before anyone hears of it, so a deposit can prove it.
  save();
  if (outcome == SKStoreControls::Outcome::Purchased) {
    appendToReceipt({transaction});
    {
      std::lock_guard lock(mutex_);
      transaction->awaitsReceipt_ = false;
    }
    // The second save clears the mark on disk; without it the next start would check the receipt
    // again for this purchase.
    save();
  }
  deliver({transaction});
}

// Takes the list by value because it removes entries from it. Observers are copied as strong
// references and called after the lock is released, so they stay alive for the call and may
// themselves call finishTransaction(), addPayment() or removeTransactionObserver(), which lock the
// same mutex.
void SKPaymentQueue::deliver(std::vector<Ref<SKPaymentTransaction>> transactions) {
  std::vector<std::shared_ptr<SKPaymentTransactionObserver>> observers;
  {
    std::lock_guard lock(mutex_);
    // A transaction finished before its update came out is not told again.
    std::erase_if(transactions, [this](const auto& transaction) {
      // Compared by object, not by identifier: a transaction read back by another queue is a
      // different one.
      return std::find(transactions_.begin(), transactions_.end(), transaction) == transactions_.end();
    });
    for (const auto& weak : observers_)
      if (auto strong = weak.lock()) observers.push_back(std::move(strong));
  }
  if (transactions.empty()) return;
  auto self = std::static_pointer_cast<SKPaymentQueue>(shared_from_this());
  for (const auto& observer : observers) observer->paymentQueueUpdatedTransactions(self, transactions);
}

void SKPaymentQueue::finishTransaction(const Ref<SKPaymentTransaction>& transaction) {
  {
    std::lock_guard lock(mutex_);
    // A null transaction is ignored. One still purchasing has to stay, or its outcome would later
    // find it gone from the queue and tell no one.
    if (!transaction || transaction->transactionState() == SKPaymentTransactionStatePurchasing) return;
    std::erase(transactions_, transaction);
  }
  // Called after the block has ended, because save() takes the mutex itself.
  save();
}

// Returns a copy of the list, so the caller can finish transactions while walking it. The
// transactions themselves are shared.
std::vector<Ref<SKPaymentTransaction>> SKPaymentQueue::transactions() const {
  std::lock_guard lock(mutex_);
  return transactions_;
}

// Rewrites the whole file from the current list. Callers must not hold mutex_, which is locked
// here only while the list is gathered and is free again during the write. When the last
// transaction is finished, the file remains with an empty list.
void SKPaymentQueue::save() const {
  Value list = Value::Array{};
  {
    std::lock_guard lock(mutex_);
    for (const auto& transaction : transactions_) {
      // A payment without an outcome leaves nothing on disk, so a run that ends at this stage
      // forgets it.
      if (transaction->transactionState() == SKPaymentTransactionStatePurchasing) continue;
      Value item = Value::dictionary({{"id", transaction->transactionIdentifier()},
                                      {"product", transaction->payment()->productIdentifier()},
                                      {"state", static_cast<int64_t>(transaction->transactionState())}});
      // The optional keys are written only when they apply; the constructor reads a missing one as
      // no account, no mark or error code 0.
      if (transaction->error()) item.set("error_code", transaction->error()->code());
      if (transaction->awaitsReceipt_) item.set("awaits_receipt", true);
      if (!transaction->payment()->applicationUsername().empty())
        item.set("username", transaction->payment()->applicationUsername());
      list.append(std::move(item));
    }
  }
  makeStoreKitDirectory();
  NSPropertyListSerialization::writePropertyListToFile(Value::dictionary({{"transactions", std::move(list)}}),
                                                       unfinishedTransactionsPath(), NSPropertyListXMLFormat_v1_0);
}

namespace SKStoreControls {

// Replaces an outcome that was set but not yet used; outcomes do not queue up.
void setNextOutcome(Outcome outcome, int64_t code) {
  std::lock_guard lock(storeControls().mutex);
  storeControls().hasNextOutcome = true;
  storeControls().nextOutcome = outcome;
  storeControls().nextCode = outcome == Outcome::Cancelled ? SKErrorPaymentCancelled : code;
}

void setFailsProductRequests(bool fails) {
  std::lock_guard lock(storeControls().mutex);
  storeControls().failsProductRequests = fails;
}

// Turning this off lets new answers through but leaves those already held where they are, until
// releaseHeldAnswers().
void setHoldsAnswers(bool holds) {
  std::lock_guard lock(storeControls().mutex);
  storeControls().holdsAnswers = holds;
}

void releaseHeldAnswers() {
  std::vector<std::function<void()>> held;
  {
    std::lock_guard lock(storeControls().mutex);
    // Swapping empties the shared list in one step, so each answer is released once. The holding
    // flag is untouched: answers that come later still wait if it is set.
    held.swap(storeControls().held);
  }
  // Posted straight to main in the order they were held; going through answerOnMain() would put
  // them back while holding is on.
  for (auto& answer : held) DispatchQueue::main()->async(std::move(answer));
}

size_t heldAnswerCount() {
  std::lock_guard lock(storeControls().mutex);
  return storeControls().held.size();
}

void reset() {
  std::lock_guard lock(storeControls().mutex);
  auto& state = storeControls();
  state.hasNextOutcome = false;
  state.failsProductRequests = false;
  state.holdsAnswers = false;
  // Held answers are dropped without running, so their requests stay unanswered and their payments
  // remain purchasing.
  state.held.clear();
}

// The match is exact and minds case: "failed" is found, "Failed" is not. On false, *outcome keeps
// its former value.
bool outcomeFromName(const std::string& name, Outcome* outcome) {
  static const std::pair<const char*, Outcome> kNames[] = {{"purchased", Outcome::Purchased},
                                                           {"cancelled", Outcome::Cancelled},
                                                           {"failed", Outcome::Failed},
                                                           {"deferred", Outcome::Deferred},
                                                           {"restored", Outcome::Restored}};
  for (const auto& [word, value] : kNames) {
    if (name != word) continue;
    *outcome = value;
    return true;
  }
  return false;
}

}  // namespace SKStoreControls
