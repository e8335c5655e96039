#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/dispatch/Ref.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSError.h"
#include "platform/foundation/NSLocale.h"
#include "platform/foundation/NSObject.h"
#include "platform/foundation/Value.h"

// The in-app purchase service, played locally: products come from a catalogue
// file, payments go through a queue that keeps every unfinished transaction
// under APP_HOME (so it returns at the next start) and a purchase is written
// into the receipt file. What the next payment does is a control of the tests
// and of `qor app` ("store OUTCOME [CODE]").

inline constexpr const char* SKErrorDomain = "SKErrorDomain";
inline constexpr int64_t SKErrorUnknown = 0;
inline constexpr int64_t SKErrorPaymentCancelled = 2;

// One product of the catalogue: "identifier", "price" (a decimal, kept as
// written), "locale", "title" and "credit" (the cents a deposit of it credits).
struct SKStoreCatalogueEntry {
  std::string identifier;
  NSDecimalNumber price;
  std::string locale;
  std::string title;
  uint64_t creditCents = 0;
};

// The catalogue file: QOR_STORE_CATALOGUE, else resources/store/catalogue.json.
std::string SKStoreCataloguePath();
// Reads a catalogue (a JSON array of entries); empty with *error set when the
// file is missing or an entry lacks a field or has a bad price.
std::vector<SKStoreCatalogueEntry> SKReadStoreCatalogue(const std::string& path, std::string* error = nullptr);

// The App Store receipt: an XML property list {"bundle_id", "in_app": [{"transaction_id",
// "product_id", "purchase_date", "application_username" when the payment named
// its account}], "signature"}, at APP_HOME/Library/StoreKit/receipt, rewritten
// atomically on every purchase, after the transaction itself was saved (marked
// as awaiting its receipt until then); a purchase still so marked when the
// queue is read back (a run killed between the two writes) is added to it then.
std::string appStoreReceiptPath();

// The key the store signs its receipts with, which a server that credits them
// checks them by: QOR_STORE_RECEIPT_KEY, else a default both sides share.
std::string SKStoreReceiptKey();
// Sets the receipt's "signature": HMAC-SHA256 by the key, in hex, over its
// bundle id and each purchase's transaction and product ids and account, in order.
void SKSignReceipt(Value& receipt, const std::string& key);
// Whether the receipt's "signature" is the one the key gives what it lists.
bool SKReceiptSignatureHolds(const Value& receipt, const std::string& key);

class SKProduct : public NSObject {
 public:
  explicit SKProduct(SKStoreCatalogueEntry entry);
  const std::string& productIdentifier() const { return entry_.identifier; }
  const NSDecimalNumber& price() const { return entry_.price; }
  Ref<NSLocale> priceLocale() const { return NSLocale::localeWithLocaleIdentifier(entry_.locale); }
  const std::string& localizedTitle() const { return entry_.title; }

 private:
  SKStoreCatalogueEntry entry_;
};

class SKProductsResponse : public NSObject {
 public:
  SKProductsResponse(std::vector<Ref<SKProduct>> products, std::vector<std::string> invalid)
      : products_(std::move(products)), invalid_(std::move(invalid)) {}
  // In the catalogue's order.
  const std::vector<Ref<SKProduct>>& products() const { return products_; }
  const std::vector<std::string>& invalidProductIdentifiers() const { return invalid_; }

 private:
  std::vector<Ref<SKProduct>> products_;
  std::vector<std::string> invalid_;
};

class SKRequest;
class SKProductsRequest;

// Told on main; a request answers once, with a response then finish, or a failure.
class SKProductsRequestDelegate {
 public:
  virtual ~SKProductsRequestDelegate() = default;
  virtual void productsRequestDidReceiveResponse(const Ref<SKProductsRequest>& request,
                                                 const Ref<SKProductsResponse>& response) = 0;
  virtual void requestDidFinish(const Ref<SKRequest>& /*request*/) {}
  virtual void requestDidFailWithError(const Ref<SKRequest>& /*request*/, const Ref<NSError>& /*error*/) {}
};

class SKRequest : public NSObject {};

class SKProductsRequest : public SKRequest {
 public:
  static Ref<SKProductsRequest> create(std::set<std::string> productIdentifiers);
  explicit SKProductsRequest(std::set<std::string> productIdentifiers) : identifiers_(std::move(productIdentifiers)) {}
  void setDelegate(std::weak_ptr<SKProductsRequestDelegate> delegate) { delegate_ = std::move(delegate); }
  // Answers later on main; the platform keeps the request alive until then.
  void start();
  // No answer reaches the delegate after this.
  void cancel();

 private:
  void answer();
  std::set<std::string> identifiers_;
  std::weak_ptr<SKProductsRequestDelegate> delegate_;
  bool cancelled_ = false;
};

class SKPayment : public NSObject {
 public:
  explicit SKPayment(std::string productIdentifier, std::string applicationUsername = "")
      : productIdentifier_(std::move(productIdentifier)), applicationUsername_(std::move(applicationUsername)) {}
  static Ref<SKPayment> paymentWithProduct(const Ref<SKProduct>& product);
  const std::string& productIdentifier() const { return productIdentifier_; }
  int64_t quantity() const { return 1; }
  // The app's own name for the account that pays, kept with the transaction
  // until it is finished; empty when the app gave none.
  const std::string& applicationUsername() const { return applicationUsername_; }
  void setApplicationUsername(std::string name) { applicationUsername_ = std::move(name); }

 private:
  std::string productIdentifier_;
  std::string applicationUsername_;
};

enum SKPaymentTransactionState : int64_t {
  SKPaymentTransactionStatePurchasing = 0,
  SKPaymentTransactionStatePurchased = 1,
  SKPaymentTransactionStateFailed = 2,
  SKPaymentTransactionStateRestored = 3,
  SKPaymentTransactionStateDeferred = 4,
};

class SKPaymentTransaction : public NSObject {
 public:
  SKPaymentTransaction(Ref<SKPayment> payment, std::string identifier, SKPaymentTransactionState state,
                       Ref<NSError> error)
      : payment_(std::move(payment)), identifier_(std::move(identifier)), state_(state), error_(std::move(error)) {}
  const Ref<SKPayment>& payment() const { return payment_; }
  SKPaymentTransactionState transactionState() const { return state_; }
  const Ref<NSError>& error() const { return error_; }
  const std::string& transactionIdentifier() const { return identifier_; }

 private:
  friend class SKPaymentQueue;
  Ref<SKPayment> payment_;
  std::string identifier_;
  SKPaymentTransactionState state_;
  Ref<NSError> error_;
  // A purchase not yet written into the receipt (a run killed in between).
  bool awaitsReceipt_ = false;
};

class SKPaymentQueue;

class SKPaymentTransactionObserver {
 public:
  virtual ~SKPaymentTransactionObserver() = default;
  virtual void paymentQueueUpdatedTransactions(const Ref<SKPaymentQueue>& queue,
                                               const std::vector<Ref<SKPaymentTransaction>>& transactions) = 0;
};

class SKPaymentQueue : public NSObject {
 public:
  // The shared queue; made on first use from what an earlier run left unfinished.
  static Ref<SKPaymentQueue> defaultQueue();
  // Forgets the shared queue, as a new start would: the next defaultQueue()
  // reads the unfinished transactions from disk again.
  static void resetDefaultQueue();

  // The first observer of a run is handed every unfinished transaction, on main.
  void addTransactionObserver(std::weak_ptr<SKPaymentTransactionObserver> observer);
  void removeTransactionObserver(const SKPaymentTransactionObserver* observer);
  // "Purchasing" at once, then the next outcome (see SKStoreControls), on main.
  void addPayment(const Ref<SKPayment>& payment);
  // Removes the transaction from the queue and from disk; purchasing ones stay.
  void finishTransaction(const Ref<SKPaymentTransaction>& transaction);
  // The unfinished transactions, oldest first.
  std::vector<Ref<SKPaymentTransaction>> transactions() const;

  SKPaymentQueue();

 private:
  void deliver(std::vector<Ref<SKPaymentTransaction>> transactions);
  void settle(const Ref<SKPaymentTransaction>& transaction);
  void save() const;
  mutable std::mutex mutex_;
  std::vector<std::weak_ptr<SKPaymentTransactionObserver>> observers_;
  std::vector<Ref<SKPaymentTransaction>> transactions_;
  bool restoredDelivered_ = false;
};

// How the local service answers from now on.
namespace SKStoreControls {
enum class Outcome { Purchased, Cancelled, Failed, Deferred, Restored };
// The outcome of the next payment only; later ones are purchased. `code` is the
// failure's error code (Cancelled always gives SKErrorPaymentCancelled).
void setNextOutcome(Outcome outcome, int64_t code = SKErrorUnknown);
// Product requests fail with an SKErrorDomain error while set.
void setFailsProductRequests(bool fails);
// While set, product answers and payment outcomes wait for releaseHeldAnswers().
void setHoldsAnswers(bool holds);
void releaseHeldAnswers();
size_t heldAnswerCount();
// Every control back to its default.
void reset();
// "purchased", "cancelled", "failed", "deferred", "restored"; false for other words.
bool outcomeFromName(const std::string& name, Outcome* outcome);
}  // namespace SKStoreControls
