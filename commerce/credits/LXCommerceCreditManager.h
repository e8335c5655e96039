#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/LXCreditManager.h"
#include "platform/foundation/NSDecimalNumber.h"
#include "platform/foundation/NSError.h"
#include "platform/uikit/StoreKit.h"

inline constexpr const char* LXCreditManagerErrorDomain = "com.halvik.read.credit-manager.error-domain";
// The deposit errors; a reply without a valid "balance" gives
// LXCreditManagerErrorInvalidReply, which is not retried.
enum : int64_t {
  LXCreditManagerErrorPurchaseNot203 = 0,
  LXCreditManagerErrorNoCachedPrice = 1,
  LXCreditManagerErrorRefused4 = 2,
  LXCreditManagerErrorNoReceipt = 3,
  LXCreditManagerErrorRefused13 = 4,
  LXCreditManagerErrorRefused14 = 5,
  LXCreditManagerErrorRefused15 = 6,
  LXCreditManagerErrorServiceUnavailable = 7,
  LXCreditManagerErrorInvalidReply = 8,
  // The server credits the payment to the account the store's receipt names, and that is not this one.
  LXCreditManagerErrorRefusedForAnotherAccount = 9,
};

// Whether a deposit error is a refusal that no later attempt can turn: the
// payment then ends, uncredited, with the message below.
bool LXCreditManagerDepositRefusalIsFinal(const Ref<NSError>& error);
// What a payer is told of a payment ended so: localised.
std::string LXCreditManagerFinalRefusalText();

// Posted on main; the user info holds "productIdentifier" (the voucher's),
// "transactionIdentifier" (the payment's) and, for the failures, the error under the keys below as {"domain", "code",
// "description"}.
inline constexpr const char* CreditManagerPurchaseDidCompleteNotification = "CreditManagerPurchaseDidCompleteNotification";
inline constexpr const char* CreditManagerPurchaseDidFailNotification = "CreditManagerPurchaseDidFailNotification";
inline constexpr const char* CreditManagerPurchaseDidFailErrorKey = "CreditManagerPurchaseDidFailErrorKey";
inline constexpr const char* CreditManagerPurchaseDidCompleteButFailedToDepositNotification =
    "CreditManagerPurchaseDidCompleteButFailedToDepositNotification";
inline constexpr const char* CreditManagerPurchaseDidCompleteButFailedToDepositErrorKey =
    "CreditManagerPurchaseDidCompleteButFailedToDepositNotification-Error";
// A payment the platform holds for approval (deferred): nothing is paid yet, and
// a later "purchased" update deposits it as any other.
inline constexpr const char* CreditManagerPurchaseDidDeferNotification = "CreditManagerPurchaseDidDeferNotification";
inline constexpr const char* kCreditTopupVoucherProductPriceCacheKey = "CreditTopupVoucherProductPriceCache";
inline constexpr const char* kCreditTopupPaymentPayersKey = "CreditTopupPaymentPayers";

class LXCreditManagerDelegate {
 public:
  virtual ~LXCreditManagerDelegate() = default;
  virtual void creditManagerDidFinishRefreshingBalance(uint64_t /*balance*/) {}
  virtual void creditManagerDidFailToRefreshBalance(const Ref<NSError>& /*error*/) {}
};

// The credit manager of the store: the balance, the top-up vouchers and their
// payments, each paid voucher deposited on the server with the receipt and its
// transaction finished only once the server credited it. Observable keys
// "balance" (all-ones until loaded) and "topupVoucherProducts" (the product
// identifiers in price order, or null). Main thread only, but for the list read.
class LXCommerceCreditManager : public LXCreditManager,
                                public SKProductsRequestDelegate,
                                public SKPaymentTransactionObserver {
 public:
  static constexpr uint64_t kBalanceNotLoaded = ~uint64_t{0};

  // Observes the session changes and the default payment queue from now on.
  static Ref<LXCommerceCreditManager> create();
  // The registered manager when it is this class, else nullptr.
  static Ref<LXCommerceCreditManager> shared();
  ~LXCommerceCreditManager() override;

  std::optional<uint64_t> balance() const override;
  uint64_t rawBalance() const { return balanceCents_; }
  void refreshBalance() override;

  // Reads "LXCreditTopupVoucherIDs" off main, then asks for its products.
  void refreshTopupVouchers();
  // Every setting, even the same list, asks for the products anew.
  void setTopupVoucherIdentifiers(std::optional<std::vector<std::string>> identifiers);
  const std::optional<std::vector<std::string>>& topupVoucherIdentifiers() const { return identifiers_; }
  // Ascending by price; nullopt until the first answer and after a failed request.
  const std::optional<std::vector<Ref<SKProduct>>>& topupVoucherProducts() const { return products_; }

  // Pays under the signed-in account: the voucher is deposited only while that
  // account is signed in again (see waitsForItsPayer).
  void purchaseProduct(const Ref<SKProduct>& product);
  // Whether a paid voucher belongs to another account than the signed-in one;
  // it then stays unfinished until its payer signs in.
  bool waitsForItsPayer(const Ref<SKPaymentTransaction>& transaction) const;
  // Kept under "CreditTopupPaymentPayers" (transaction id to payer), since the
  // platform keeps a payment's payer as it was paid; the vouchers handed to the
  // signed-in account are deposited at once.
  size_t handOverPaymentsOfUser(uint64_t fromUserID, uint64_t toUserID) override;
  // Whether a deposit waits for the server's answer.
  bool hasDepositsUnderWay() const { return !depositing_.empty(); }
  void purchaseWorkWithID(uint64_t worksID, std::function<void(Ref<NSError>)> completion);
  void purchaseWorkWithID(uint64_t worksID, bool secretly, std::function<void(Ref<NSError>)> completion);

  void setDelegate(std::weak_ptr<LXCreditManagerDelegate> delegate) { delegate_ = std::move(delegate); }

  // The cached locale and price of a product; false when none is cached.
  bool lookupProductPriceInCache(const std::string& identifier, std::string* priceLocale, NSDecimalNumber* price) const;

  Value valueForKey(const std::string& key) const override;

  void productsRequestDidReceiveResponse(const Ref<SKProductsRequest>& request,
                                         const Ref<SKProductsResponse>& response) override;
  void requestDidFinish(const Ref<SKRequest>& request) override;
  void requestDidFailWithError(const Ref<SKRequest>& request, const Ref<NSError>& error) override;
  void paymentQueueUpdatedTransactions(const Ref<SKPaymentQueue>& queue,
                                       const std::vector<Ref<SKPaymentTransaction>>& transactions) override;

  LXCommerceCreditManager() = default;

 private:
  using DepositCompletion = std::function<void(Ref<NSError>)>;
  void start();
  void setBalance(uint64_t balance);
  void refreshTopupVoucherProducts();
  void proceedToDepositProcedures(const Ref<SKPaymentTransaction>& transaction, const Ref<SKPaymentQueue>& queue);
  void depositWithTransaction(const Ref<SKPaymentTransaction>& transaction, DepositCompletion completion);
  void saveProductPriceCache();
  void purchaseWork(uint64_t worksID, std::optional<bool> secretly, std::function<void(Ref<NSError>)> completion);
  void appContextDidChangeAPISession();
  // Deposits the paid vouchers still in the queue, those of the signed-in account.
  void depositWaitingPayments();
  // Whom a payment belongs to: the account it was handed over to, else its payer.
  std::string payerOf(const Ref<SKPaymentTransaction>& transaction) const;

  uint64_t balanceCents_ = kBalanceNotLoaded;
  std::optional<std::vector<std::string>> identifiers_;
  std::optional<std::vector<Ref<SKProduct>>> products_;
  std::weak_ptr<LXCreditManagerDelegate> delegate_;
  // Transactions whose deposit is under way, so a redelivery does not send a second one.
  std::set<std::string> depositing_;
  // Transactions whose deposit found no cached price: the store is asked once a
  // run for each, and the deposits tried again when it answers.
  std::set<std::string> pricesAwaited_;
  bool depositsAwaitPrices_ = false;
};

// Registers the manager under the face's class name; the program entry calls it.
void LXCommerceRegisterCreditManager();
