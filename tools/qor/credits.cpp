#include <cstdio>
#include <set>
#include <string>

#include "commerce/credits/LXCommerceCreditManager.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/Data.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "tools/qor/ApiSession.h"
#include "tools/qor/Command.h"

// `qor credits`: the credit manager as the app starts it, in this APP_HOME: the
// balance (through the remembered session), the voucher products, the payments
// still to finish and the receipt. `--pay ID` pays a voucher first (the store's
// answer set by `--outcome NAME` and `--code N`) and waits for its verdict.

namespace credits_command {
namespace {

constexpr const char* kName = "credits";

const char* transactionStateName(SKPaymentTransactionState state) {
  switch (state) {
    case SKPaymentTransactionStatePurchasing: return "purchasing";
    case SKPaymentTransactionStatePurchased: return "purchased";
    case SKPaymentTransactionStateFailed: return "failed";
    case SKPaymentTransactionStateRestored: return "restored";
    case SKPaymentTransactionStateDeferred: return "deferred";
  }
  return "unknown";
}

// Tells when a balance refresh answered, either way.
struct BalanceAnswer : LXCreditManagerDelegate {
  bool answered = false;
  void creditManagerDidFinishRefreshingBalance(uint64_t) override { answered = true; }
  void creditManagerDidFailToRefreshBalance(const Ref<NSError>&) override { answered = true; }
};

bool paymentIsDeferred(const std::string& transactionIdentifier) {
  for (const auto& transaction : SKPaymentQueue::defaultQueue()->transactions())
    if (transaction->transactionIdentifier() == transactionIdentifier &&
        transaction->transactionState() == SKPaymentTransactionStateDeferred)
      return true;
  return false;
}

std::set<std::string> transactionIdentifiers() {
  std::set<std::string> identifiers;
  for (const auto& transaction : SKPaymentQueue::defaultQueue()->transactions())
    identifiers.insert(transaction->transactionIdentifier());
  return identifiers;
}

// What went wrong with a payment, by the credit manager's verdict; "" when it
// was deposited or waits for approval.
std::string paymentFailure(const std::string& verdict, const std::string& product) {
  auto is = [&](const char* name) { return verdict.rfind(name, 0) == 0; };
  if (is(CreditManagerPurchaseDidCompleteButFailedToDepositNotification))
    return "the payment of " + product + " was not deposited; it is deposited at a later start";
  if (is(CreditManagerPurchaseDidCompleteNotification) || is(CreditManagerPurchaseDidDeferNotification)) return "";
  if (is(CreditManagerPurchaseDidFailNotification)) {
    const bool cancelled = verdict.find(" \"" + std::string(SKErrorDomain) + "\" " + std::to_string(SKErrorPaymentCancelled)) !=
                           std::string::npos;
    return "the payment of " + product + (cancelled ? " was cancelled" : " failed");
  }
  return "the payment of " + product + " had no outcome";
}

int run(const QorArguments& args) {
  auto manager = LXCommerceCreditManager::shared();
  if (!manager) return qorFailure(kName, "no credit manager is registered");
  Ref<LXAPISession> session;
  if (auto identifier = sessionIdentifier(args)) session = openSession(*identifier);
  Weak<LXAPISession> weak = session;
  manager->setSessionProvider([weak] { return weak.lock(); });

  std::string verdict;
  std::string failure;
  // The payment this run makes; while none, any payment's verdict is taken.
  std::string paying;
  NSNotificationCenter::defaultCenter()->addObserver(&verdict, [&verdict, &paying](const Ref<NSNotification>& note) {
    if (note->name().rfind("CreditManagerPurchase", 0) != 0) return;
    // An earlier payment of the same voucher (one still deferred) speaks for itself only.
    if (!paying.empty() && note->userInfo()["transactionIdentifier"] != Value(paying)) return;
    verdict = note->name();
    const Value& userInfo = note->userInfo();
    for (const char* key : {CreditManagerPurchaseDidFailErrorKey, CreditManagerPurchaseDidCompleteButFailedToDepositErrorKey})
      if (const Value* error = userInfo.find(key))
        verdict += " " + (*error)["domain"].description() + " " + std::to_string((*error)["code"].asInt64());
  });

  manager->refreshTopupVouchers();
  if (!pumpMainUntil([&] { return manager->topupVoucherProducts().has_value() || manager->topupVoucherIdentifiers(); },
                     kRequestWallSeconds))
    return qorFailure(kName, "the vouchers did not load");
  pumpMainUntil([&] { return manager->topupVoucherProducts().has_value(); }, 5);
  // Payments an earlier run left unfinished are deposited first.
  pumpMainUntilIdle();
  pumpMainUntil([&] { return !manager->hasDepositsUnderWay(); }, kRequestWallSeconds);
  auto answer = std::make_shared<BalanceAnswer>();
  if (session) {
    manager->setDelegate(answer);
    manager->refreshBalance();
    pumpMainUntil([&] { return answer->answered; }, kRequestWallSeconds);
  }

  if (auto pay = args.options.find("--pay"); pay != args.options.end()) {
    Ref<SKProduct> product;
    for (const auto& candidate : manager->topupVoucherProducts().value_or(std::vector<Ref<SKProduct>>{}))
      if (candidate->productIdentifier() == pay->second) product = candidate;
    if (!product) return qorFailure(kName, "no voucher product " + pay->second);
    if (auto outcome = args.options.find("--outcome"); outcome != args.options.end()) {
      SKStoreControls::Outcome chosen;
      if (!SKStoreControls::outcomeFromName(outcome->second, &chosen))
        return qorMisuse(kName, "--outcome is purchased, cancelled, failed, deferred or restored");
      auto code = args.options.count("--code") ? unsignedArgument(args.options.at("--code")) : std::optional<uint64_t>(0);
      if (!code) return qorMisuse(kName, "--code is a number");
      SKStoreControls::setNextOutcome(chosen, static_cast<int64_t>(*code));
    }
    // Only this payment's verdict counts, not one of an earlier run's deposits.
    verdict.clear();
    const std::set<std::string> earlier = transactionIdentifiers();
    manager->purchaseProduct(product);
    for (const std::string& identifier : transactionIdentifiers())
      if (!earlier.count(identifier)) paying = identifier;
    // A deferred payment's verdict says it waits; the queue shows it waiting too.
    pumpMainUntil([&] { return !verdict.empty() || paymentIsDeferred(paying); }, kRequestWallSeconds);
    pumpMainUntilIdle();
    std::printf("paid %s: %s\n", product->productIdentifier().c_str(), verdict.empty() ? "no verdict" : verdict.c_str());
    failure = paymentFailure(verdict, product->productIdentifier());
  }
  NSNotificationCenter::defaultCenter()->removeObserver(&verdict);

  auto balance = manager->balance();
  std::printf("balance: %s\n", balance ? NSDecimalNumber::cents(*balance).stringWithFractionDigits(2).c_str()
                                       : (session ? "not loaded" : "not loaded (no session)"));
  if (!manager->topupVoucherProducts()) std::printf("products: none loaded\n");
  for (const auto& product : manager->topupVoucherProducts().value_or(std::vector<Ref<SKProduct>>{}))
    std::printf("product %s %s %s %s\n", product->productIdentifier().c_str(), product->price().stringValue().c_str(),
                product->priceLocale()->localeIdentifier().c_str(), quotedString(product->localizedTitle()).c_str());
  for (const auto& transaction : SKPaymentQueue::defaultQueue()->transactions())
    std::printf("pending %s %s %s\n", transaction->transactionIdentifier().c_str(),
                transaction->payment()->productIdentifier().c_str(), transactionStateName(transaction->transactionState()));
  bool readable = false;
  Data receipt = Data::contentsOfFile(appStoreReceiptPath(), &readable);
  std::printf("receipt: %s (%s)\n", appStoreReceiptPath().c_str(),
              readable ? (std::to_string(receipt.size()) + " bytes").c_str() : "none");
  manager->setSessionProvider(nullptr);
  // A payment that did not end in credits is a failure of the command, after
  // the state above was printed.
  if (!failure.empty()) return qorFailure(kName, failure);
  return 0;
}

const QorCommand kCommand{kName, "[--session ID] [--pay PRODUCT [--outcome NAME [--code N]]]",
                          "Print the credit balance, the voucher products, the payments still to finish and the receipt",
                          run, "--session --pay --outcome --code"};
QorCommandRegistration registration(kCommand);

}  // namespace
}  // namespace credits_command
