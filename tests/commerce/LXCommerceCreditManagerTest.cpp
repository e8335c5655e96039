/*
 * Tests the way of a credit top-up from a payment in the store's queue to a deposit on the
 * publisher server, and which failures leave the payment in the queue for a later try. A test
 * loads the products, pays a voucher through the manager, and then compares four views: the
 * notifications posted, the transactions still unfinished, the requests the server saw, and the
 * credit on the server against the manager's balance. The rule behind most cases is that a
 * transaction is finished only once it is credited or can never be. restart() plays the next
 * launch of the app by replacing the queue and the manager while files and defaults stay.
 */
#include "commerce/credits/LXCommerceCreditManager.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "app/LXAPISession.h"
#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXMemoryAPISessionStorage.h"
#include "app/LXNeighbours.h"
#include "foundation/HVKLogger.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/AppHome.h"
#include "platform/foundation/Base64.h"
#include "platform/foundation/NSFileManager.h"
#include "platform/foundation/NSPropertyListSerialization.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/net/NSJSONSerialization.h"
#include "tests/commerce/CommerceTestSession.h"
#include "tests/support/TempDir.h"
#include "tests/tools/publisher/PublisherHistory.h"
#include "tools/publisher/CatalogueRoutes.h"
#include "tools/publisher/PublisherServer.h"
#include "platform/uikit/UIWindow.h"
#include "tools/publisher/ServerFaults.h"
#include "ui/alerts/LXReaderOneShotAlertController.h"
#include "ui/alerts/LXSimpleProgressHUD.h"

namespace {

// In cents, so 5.00 credits; a 6 yuan voucher adds 600 to it.
constexpr uint64_t kStartingCredit = 500;

struct PostedCreditNote {
  std::string name;
  Value userInfo;
  // Read inside the observer, so it shows whether the balance had already changed when the
  // notification went out.
  uint64_t balanceWhenPosted;
};

// Observes "balance" and keeps each value it changes to.
class BalanceWatcher : public NSObject {
 public:
  // Reads the value back from the observed object rather than from the change record, so it sees
  // what any other reader would see at that moment.
  void observeValueForKeyPath(const std::string&, NSObject* object, const NSKeyValueChangeRecord&, void*) override {
    seen.push_back(object->valueForKey("balance").asUInt64());
  }
  std::vector<uint64_t> seen;
};

// The manager against the publisher server, signed in as "reader" with 5.00
// credits, in a home of its own with the local store's catalogue.
class LXCommerceCreditManagerTest : public ::testing::Test {
 protected:
  // The order matters: start() resets the payment queue, so the manager is launched after it, and
  // the observer is in place before the launch so that nothing the manager posts is missed.
  // Requests are cleared last, so the sign-in is not counted among those of a test.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(shop.start(kStartingCredit));
    server = shop.server.get();
    session = shop.session;
    analytics()->clear();
    logPath = home.path() + "/credit-test.log";
    HVKLogger::sharedLogger()->addFileWithPath(logPath);
    NSNotificationCenter::defaultCenter()->addObserver(this, [this](const Ref<NSNotification>& note) {
      // Keeps every notification whose name begins with "CreditManagerPurchase", whatever its
      // outcome. The manager is null while restart() replaces it, and 0 is recorded then.
      if (note->name().rfind("CreditManagerPurchase", 0) == 0)
        posted.push_back({note->name(), note->userInfo(), manager ? manager->rawBalance() : 0});
    });
    manager = launch();
    server->clearRequests();
  }

  void TearDown() override {
    HVKLogger::sharedLogger()->removeFileWithPath(logPath);
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    // The manager goes before the queue and the server it works with are torn down.
    manager.reset();
    shop.stop();
  }

  // A manager as a new start makes it, on the session under test.
  Ref<LXCommerceCreditManager> launch() {
    auto made = LXCommerceCreditManager::create();
    // The provider holds the session weakly, so the manager does not keep a signed-out session
    // alive. If session is null here, the new manager starts signed out.
    Weak<LXAPISession> weak = session;
    made->setSessionProvider([weak] { return weak.lock(); });
    return made;
  }

  // Another session against the server, signed in with the password.
  Ref<LXAPISession> signedInAs(const char* name, const char* password) {
    // Uses its own in-memory storage, so signing in a second user leaves the session under test as
    // it was, although both name the same device.
    auto made = LXAPISession::initWithUDID(
        "udid", std::make_shared<LXEnvProduction>(Value::Dictionary{}, server->baseURL()), LXMemoryAPISessionStorage::init());
    bool signedIn = false;
    made->authenticateWithUsername(name, password, [&](const Value&) { signedIn = true; }, nullptr);
    EXPECT_TRUE(pumpMainUntil([&] { return signedIn; })) << name;
    return made;
  }

  // A new run: the queue read back from disk, a new manager observing it.
  void restart() {
    // The old manager must be gone before the queue is replaced, and the new one made after it, or
    // it would watch the queue of the last run. User defaults are not reset, so cached voucher
    // prices carry over as they would on a device.
    manager.reset();
    SKPaymentQueue::resetDefaultQueue();
    manager = launch();
  }

  static Ref<LXRecordingAnalytics> analytics() {
    return std::dynamic_pointer_cast<LXRecordingAnalytics>(LXNeighbours::shared<LXAnalytics>(LXAnalytics::kClassName));
  }

  void loadProducts() {
    // Asks for four identifiers of which the store knows three; "credit.98" is there to show that
    // an unknown one is left out.
    manager->setTopupVoucherIdentifiers(std::vector<std::string>{"credit.6", "credit.12", "credit.30", "credit.98"});
    ASSERT_TRUE(pumpMainUntil([&] { return manager->topupVoucherProducts().has_value(); }));
  }

  Ref<SKProduct> product(const std::string& identifier) {
    for (const auto& candidate : manager->topupVoucherProducts().value_or(std::vector<Ref<SKProduct>>{}))
      if (candidate->productIdentifier() == identifier) return candidate;
    // An unknown identifier, or products not loaded yet, gives null.
    return nullptr;
  }

  // Pays a voucher and waits for the manager's verdict on it.
  void payAndSettle(const std::string& identifier) {
    // Waits for one more notification than before, whether it tells of success or failure. The
    // pump until idle afterwards lets the work that follows the notification finish before the
    // queue is inspected.
    size_t before = posted.size();
    manager->purchaseProduct(product(identifier));
    ASSERT_TRUE(pumpMainUntil([&] { return posted.size() > before; }));
    pumpMainUntilIdle();
  }

  // Counts since the last clearRequests(), retries included; whether the server accepted a deposit
  // plays no part.
  size_t depositRequests() const {
    auto requests = server->requests();
    return std::count_if(requests.begin(), requests.end(),
                         [](const auto& request) { return request.path == "/api/v2/credit/deposit"; });
  }

  uint64_t serverCredit() const { return shop.credit(); }

  // The transactions the queue still holds. Finishing one removes it, so 0 means that nothing is
  // left for the next start to deposit.
  size_t unfinished() const { return SKPaymentQueue::defaultQueue()->transactions().size(); }

  void scriptDeposit(int status, const std::string& body, int count = 1, bool drop = false) {
    shop.scriptDeposit(status, body, count, drop);
  }

  // Declared first so that the files outlive the manager, the session and the server, which are
  // destroyed before it.
  ScopedAppHome home;
  ScopedManualClock clock;
  CommerceTestSession shop;
  PublisherServer* server = nullptr;
  Ref<LXAPISession> session;
  Ref<LXCommerceCreditManager> manager;
  std::vector<PostedCreditNote> posted;
  std::string logPath;
};

// rawBalance() gives the sentinel and balance() no value until a refresh has been answered.
// Posting the session change throws the loaded balance away even though the session is the same
// one, because it may belong to another account.
TEST_F(LXCommerceCreditManagerTest, TheBalanceIsNotLoadedUntilReadAndAgainAfterASessionChange) {
  EXPECT_EQ(manager->rawBalance(), LXCommerceCreditManager::kBalanceNotLoaded);
  EXPECT_FALSE(manager->balance());
  manager->refreshBalance();
  ASSERT_TRUE(pumpMainUntil([&] { return manager->balance().has_value(); }));
  EXPECT_EQ(*manager->balance(), kStartingCredit);
  NSNotificationCenter::defaultCenter()->postNotificationName(LXAppContextDidChangeAPISessionNotification);
  EXPECT_EQ(manager->rawBalance(), LXCommerceCreditManager::kBalanceNotLoaded);
}

// Loading also writes a price cache into the user defaults, with the price as text and its locale
// beside it. A later run can look up a voucher's price there before any product request is
// answered.
TEST_F(LXCommerceCreditManagerTest, ProductsComeInPriceOrderAndTheirPricesAreCached) {
  loadProducts();
  std::vector<std::string> order;
  for (const auto& each : *manager->topupVoucherProducts()) order.push_back(each->productIdentifier());
  // The catalogue lists 30, 6, 12; the unknown identifier is no product.
  EXPECT_EQ(order, (std::vector<std::string>{"credit.6", "credit.12", "credit.30"}));
  Value cache = NSUserDefaults::standardUserDefaults()->objectForKey(kCreditTopupVoucherProductPriceCacheKey);
  ASSERT_EQ(cache.count(), 3u) << cache.description();
  EXPECT_EQ(cache["credit.12"]["price"], Value("12"));
  EXPECT_EQ(cache["credit.12"]["price_locale"], Value("zh_CN"));
  std::string locale;
  NSDecimalNumber price;
  ASSERT_TRUE(manager->lookupProductPriceInCache("credit.30", &locale, &price));
  EXPECT_EQ(price, NSDecimalNumber(30, 0));
  // An identifier the store does not know never gets into the cache, and the lookup answers false.
  EXPECT_FALSE(manager->lookupProductPriceInCache("credit.98", &locale, &price));
}

TEST_F(LXCommerceCreditManagerTest, AFailedProductRequestLeavesNoProductsAndNoCache) {
  loadProducts();
  SKStoreControls::setFailsProductRequests(true);
  // Setting the identifiers again, even the same ones, starts a new request. It fails this time,
  // so the products loaded before are withdrawn and the cache with them.
  manager->setTopupVoucherIdentifiers(manager->topupVoucherIdentifiers());
  ASSERT_TRUE(pumpMainUntil([&] { return !manager->topupVoucherProducts().has_value(); }));
  EXPECT_TRUE(NSUserDefaults::standardUserDefaults()->objectForKey(kCreditTopupVoucherProductPriceCacheKey).isNull());
}

TEST_F(LXCommerceCreditManagerTest, AFailedProductRequestKeepsThePriceOfAVoucherStillToDeposit) {
  loadProducts();
  // Two replies are needed, because one 503 is retried within the same run: the first attempt and
  // its retry both fail, and the payment stays in the queue.
  scriptDeposit(503, "{}", 2);
  payAndSettle("credit.12");
  ASSERT_EQ(unfinished(), 1u);
  SKStoreControls::setFailsProductRequests(true);
  manager->setTopupVoucherIdentifiers(manager->topupVoucherIdentifiers());
  ASSERT_TRUE(pumpMainUntil([&] { return !manager->topupVoucherProducts().has_value(); }));
  Value cache = NSUserDefaults::standardUserDefaults()->objectForKey(kCreditTopupVoucherProductPriceCacheKey);
  // Of the three cached prices just the one of the unfinished voucher survives the failed request,
  // since its deposit has to state a price.
  EXPECT_EQ(cache.count(), 1u) << cache.description();
  EXPECT_TRUE(cache.find("credit.12"));
  // So the next start still deposits it.
  restart();
  ASSERT_TRUE(pumpMainUntil([&] { return unfinished() == 0; }));
  // 500 cents from the start plus 1200 for the 12 yuan voucher make 1700.
  EXPECT_EQ(serverCredit(), kStartingCredit + 1200);
}

// The whole path without a fault: one request, one notification, an empty queue, and 500 + 600 =
// 1100 cents both on the server and in the manager.
TEST_F(LXCommerceCreditManagerTest, ADepositCreditsTheVoucherAndFinishesItsTransaction) {
  loadProducts();
  payAndSettle("credit.6");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, CreditManagerPurchaseDidCompleteNotification);
  EXPECT_EQ(posted[0].userInfo["productIdentifier"], Value("credit.6"));
  EXPECT_EQ(depositRequests(), 1u);
  EXPECT_EQ(unfinished(), 0u);
  EXPECT_EQ(serverCredit(), kStartingCredit + 600);
  EXPECT_EQ(manager->rawBalance(), kStartingCredit + 600);
  auto requests = server->requests();
  auto deposit = std::find_if(requests.begin(), requests.end(), [](const auto& r) { return r.path == "/api/v2/credit/deposit"; });
  ASSERT_NE(deposit, requests.end());
  auto body = NSJSONSerialization::JSONObjectWithData(Data(deposit->body));
  ASSERT_TRUE(body);
  // The price is sent as text in whole yuan, "6", while credits are counted in cents.
  EXPECT_EQ((*body)["currency_code"], Value("CNY"));
  EXPECT_EQ((*body)["price"], Value("6"));
  // The deposit names the account the payment was made for, as the store's receipt does.
  EXPECT_EQ((*body)["application_username"], Value("user:" + std::to_string(session->userID())));
  Value receipt = NSPropertyListSerialization::propertyListWithContentsOfFile(appStoreReceiptPath());
  ASSERT_EQ(receipt["in_app"].count(), 1u) << receipt.description();
  EXPECT_EQ(receipt["in_app"].at(0)["application_username"], (*body)["application_username"]);
}

// One scripted reply and what must follow from it. The empty domain marks an error that comes from
// the request itself, whose code is not checked.
struct DepositReplyCase {
  const char* what;
  int status;
  const char* body;
  int count;
  bool drop;
  size_t posts;               // deposit requests sent in all
  const char* notification;   // the one notification posted
  const char* errorDomain;    // of the failed-to-deposit error ("" for none)
  int64_t errorCode;          // -1: any
};

// Replies fall into three groups. A readable balance completes the payment; refusals 4, 13 and 16
// end it without credit; everything else leaves it in the queue for a later try. Of the replies
// listed, 503 is the one sent again at once, and just one time. A 200 reply counts as a deposit
// only if it is an object whose balance is a whole number that fits in 64 bits.
TEST_F(LXCommerceCreditManagerTest, DepositRepliesDecideBetweenCompletionRetryAndWaiting) {
  const char* failed = CreditManagerPurchaseDidCompleteButFailedToDepositNotification;
  const DepositReplyCase cases[] = {
      {"one 503 is retried once and then credits", 503, "{}", 1, false, 2, CreditManagerPurchaseDidCompleteNotification, "", 0},
      {"a second 503 gives up with code 7", 503, "{}", 2, false, 2, failed, LXCreditManagerErrorDomain, 7},
      {"a refusal with error code 13 is code 4 and ends the payment", 400, R"({"error_code":13})", 1, false, 1,
       CreditManagerPurchaseDidFailNotification, LXCreditManagerErrorDomain, 4},
      {"a refusal with error code 4 is code 2 and ends the payment", 400, R"({"error_code":4})", 1, false, 1,
       CreditManagerPurchaseDidFailNotification, LXCreditManagerErrorDomain, 2},
      {"a refusal with error code 16 is code 9 and ends the payment", 400, R"({"error_code":16})", 1, false, 1,
       CreditManagerPurchaseDidFailNotification, LXCreditManagerErrorDomain, 9},
      {"a refusal with error code 1 is code 3", 400, R"({"error_code":1})", 1, false, 1, failed, LXCreditManagerErrorDomain, 3},
      {"a refusal with error code 15 is code 6", 400, R"({"error_code":15})", 1, false, 1, failed, LXCreditManagerErrorDomain, 6},
      {"a refusal with error code 99 is the request's own error", 400, R"({"error_code":99})", 1, false, 1, failed, "", -1},
      {"a lost connection is the request's own error", 200, "{}", 1, true, 1, failed, "", -1},
      {"a success without balance is no deposit", 200, R"({"ok":true})", 1, false, 1, failed, LXCreditManagerErrorDomain, 8},
      {"a negative balance is no deposit", 200, R"({"balance":-5})", 1, false, 1, failed, LXCreditManagerErrorDomain, 8},
      {"a fractional balance is no deposit", 200, R"({"balance":9.5})", 1, false, 1, failed, LXCreditManagerErrorDomain, 8},
      {"a balance in a string is no deposit", 200, R"({"balance":"980"})", 1, false, 1, failed, LXCreditManagerErrorDomain, 8},
      {"a balance past 64 bits is no deposit", 200, R"({"balance":123456789012345678901234})", 1, false, 1, failed, LXCreditManagerErrorDomain, 8},
      {"a reply that is no object is no deposit", 200, "[980]", 1, false, 1, failed, LXCreditManagerErrorDomain, 8},
  };
  loadProducts();
  for (const auto& row : cases) {
    SCOPED_TRACE(row.what);
    posted.clear();
    server->clearRequests();
    server->clearScripts();
    // Each row starts from a known balance and an empty queue.
    manager->refreshBalance();
    ASSERT_TRUE(pumpMainUntil([&] { return manager->balance().has_value(); }));
    uint64_t balanceBefore = manager->rawBalance();
    scriptDeposit(row.status, row.body, row.count, row.drop);
    payAndSettle("credit.6");
    EXPECT_EQ(depositRequests(), row.posts);
    ASSERT_EQ(posted.size(), 1u);
    EXPECT_EQ(posted[0].name, row.notification);
    // Completion and final refusal both finish the transaction, so the queue is empty after
    // either; after a failure to deposit it still holds the payment.
    bool completed = std::string(row.notification) == CreditManagerPurchaseDidCompleteNotification;
    bool ended = std::string(row.notification) == CreditManagerPurchaseDidFailNotification;
    EXPECT_EQ(unfinished(), completed || ended ? 0u : 1u);
    if (!completed) {
      // The two kinds of failure carry their error under different keys.
      const Value& error = posted[0].userInfo[ended ? CreditManagerPurchaseDidFailErrorKey
                                                    : CreditManagerPurchaseDidCompleteButFailedToDepositErrorKey];
      if (*row.errorDomain) {
        EXPECT_EQ(error["domain"], Value(row.errorDomain));
        EXPECT_EQ(error["code"].asInt64(), row.errorCode);
      } else {
        EXPECT_NE(error["domain"], Value(LXCreditManagerErrorDomain)) << error.description();
      }
      // No failed deposit may change the balance, not even when the reply held a number, such as
      // the fractional 9.5.
      EXPECT_EQ(manager->rawBalance(), balanceBefore);
    }
    // Clears out the payment that a failed row leaves behind; the next row expects to find only
    // its own in the queue.
    for (const auto& transaction : SKPaymentQueue::defaultQueue()->transactions())
      SKPaymentQueue::defaultQueue()->finishTransaction(transaction);
  }
}

// A refusal no later attempt can turn ends the payment, uncredited, with a
// message that says so: the next start sends it no more.
TEST_F(LXCommerceCreditManagerTest, ARefusalThatCanNeverSucceedEndsThePaymentWithAMessage) {
  // Error code 16 is one of the final refusals. The payment leaves the queue although the server
  // credits nothing, so the user has to be told, with a text meant for display.
  loadProducts();
  scriptDeposit(400, R"({"error_code":16})", 1);
  payAndSettle("credit.6");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, CreditManagerPurchaseDidFailNotification);
  const Value& error = posted[0].userInfo[CreditManagerPurchaseDidFailErrorKey];
  EXPECT_EQ(error["description"], Value(LXCreditManagerFinalRefusalText()));
  EXPECT_NE(LXCreditManagerFinalRefusalText().find("cannot be credited"), std::string::npos);
  EXPECT_EQ(unfinished(), 0u);
  EXPECT_EQ(serverCredit(), kStartingCredit);
  restart();
  pumpMainUntilIdle();
  // Waits for any deposit a restart might have begun, so that the count below would include it. It
  // stays at the 1 request of the first run.
  pumpMainUntil([&] { return !manager->hasDepositsUnderWay(); });
  EXPECT_EQ(depositRequests(), 1u) << "sent again at the next start";
}

// An observer of the completion may read the balance right away, so the new value must be in place
// first. The scripted 980 differs from the 1100 that adding 600 to 500 would give, which shows
// that the balance is taken from the reply.
TEST_F(LXCommerceCreditManagerTest, TheBalanceChangesBeforeTheCompletionIsPosted) {
  loadProducts();
  BalanceWatcher watcher;
  manager->addObserver(&watcher, "balance", NSKeyValueObservingOptionNew, nullptr);
  scriptDeposit(200, R"({"balance":980})");
  payAndSettle("credit.6");
  // The watcher lives on the stack and is registered by its address, so it is removed before the
  // test ends.
  manager->removeObserver(&watcher, "balance");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, CreditManagerPurchaseDidCompleteNotification);
  EXPECT_EQ(posted[0].balanceWhenPosted, 980u);
  // A single entry: the balance changes once, straight to the value of the reply.
  EXPECT_EQ(watcher.seen, (std::vector<uint64_t>{980}));
}

TEST_F(LXCommerceCreditManagerTest, AProductOutsideTheCreditsIsNeitherDepositedNorFinished) {
  // Put into the queue directly, past the manager's purchaseProduct, as a payment that some other
  // part of the app started. The manager sees it but must leave it alone: finishing it would take
  // it from its owner.
  SKPaymentQueue::defaultQueue()->addPayment(std::make_shared<SKPayment>("other.6"));
  ASSERT_TRUE(pumpMainUntil([&] {
    auto all = SKPaymentQueue::defaultQueue()->transactions();
    return all.size() == 1 && all[0]->transactionState() == SKPaymentTransactionStatePurchased;
  }));
  pumpMainUntilIdle();
  EXPECT_EQ(depositRequests(), 0u);
  EXPECT_EQ(unfinished(), 1u);
  EXPECT_TRUE(posted.empty());
}

TEST_F(LXCommerceCreditManagerTest, PlatformOutcomesOtherThanPurchased) {
  loadProducts();
  // The outcome set here applies to the next payment alone, which is why a purchase made after the
  // restored one below goes through as usual.
  SKStoreControls::setNextOutcome(SKStoreControls::Outcome::Cancelled);
  payAndSettle("credit.6");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, CreditManagerPurchaseDidFailNotification);
  // A cancelled payment is reported with the store's own code, not one of the manager's, and is
  // finished because no money was taken.
  EXPECT_EQ(posted[0].userInfo[CreditManagerPurchaseDidFailErrorKey]["code"].asInt64(), SKErrorPaymentCancelled);
  EXPECT_EQ(unfinished(), 0u);

  // A restored voucher credits nothing and is finished; the purchase after it in
  // the same run still deposits.
  posted.clear();
  SKStoreControls::setNextOutcome(SKStoreControls::Outcome::Restored);
  // Not payAndSettle here: the wait is for the restored transaction to leave the queue without a
  // deposit request.
  manager->purchaseProduct(product("credit.12"));
  ASSERT_TRUE(pumpMainUntil([&] { return unfinished() == 0 && depositRequests() == 0; }));
  payAndSettle("credit.6");
  EXPECT_EQ(depositRequests(), 1u);
  EXPECT_EQ(serverCredit(), kStartingCredit + 600);

  // A deferred one waits, unfinished, and says that it waits, so that no
  // screen waits on it for good.
  posted.clear();
  SKStoreControls::setNextOutcome(SKStoreControls::Outcome::Deferred);
  manager->purchaseProduct(product("credit.30"));
  ASSERT_TRUE(pumpMainUntil([&] {
    auto all = SKPaymentQueue::defaultQueue()->transactions();
    return all.size() == 1 && all[0]->transactionState() == SKPaymentTransactionStateDeferred;
  }));
  pumpMainUntilIdle();
  // The one notification is the deferral. The transaction stays in the queue, as its outcome is
  // still open.
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, CreditManagerPurchaseDidDeferNotification);
  EXPECT_EQ(posted[0].userInfo["productIdentifier"], Value("credit.30"));
  EXPECT_EQ(unfinished(), 1u);
}

// Restoring brings no new money, so nothing is deposited, but the purchase still has to end with a
// notification: a screen that waits for the result would otherwise wait on.
TEST_F(LXCommerceCreditManagerTest, ARestoredVoucherEndsThePaymentWithAFailure) {
  loadProducts();
  SKStoreControls::setNextOutcome(SKStoreControls::Outcome::Restored);
  payAndSettle("credit.12");
  ASSERT_EQ(posted.size(), 1u);
  EXPECT_EQ(posted[0].name, CreditManagerPurchaseDidFailNotification);
  EXPECT_EQ(depositRequests(), 0u);
  EXPECT_EQ(unfinished(), 0u);
}

TEST_F(LXCommerceCreditManagerTest, EachVoucherCreditsACreditForEachYuan) {
  struct Row {
    const char* voucher;
    uint64_t cents;
  };
  const Row rows[] = {{"credit.6", 600}, {"credit.12", 1200}, {"credit.30", 3000}};
  loadProducts();
  for (const Row& row : rows) {
    SCOPED_TRACE(row.voucher);
    // Read anew for each voucher, since the credits add up over the rows: 500, 1100, 2300 and 5300
    // at the end.
    const uint64_t before = serverCredit();
    payAndSettle(row.voucher);
    EXPECT_EQ(serverCredit(), before + row.cents);
    EXPECT_EQ(manager->rawBalance(), before + row.cents);
    // The price a voucher shows is what it credits: ¥6.00 for 6.00 credits.
    NSDecimalNumber price = product(row.voucher)->price();
    // Compares by value: 600 cents and a price of 6 are equal even though they may be written with
    // different digits.
    EXPECT_EQ(NSDecimalNumber::cents(row.cents).compare(price), 0) << price.stringValue();
  }
}

// A voucher is credited to the account that paid it, whoever is signed in
// when its deposit is tried again.
TEST_F(LXCommerceCreditManagerTest, AVoucherWaitsForTheAccountThatPaidIt) {
  constexpr uint64_t kOtherID = 1002;
  // Reads the second account's credit from the server's catalogue; the manager shows just the
  // signed-in user's balance.
  auto otherCredit = [&] {
    return server->withCatalogue([](CatalogueRoutes& catalogue) { return catalogue.credit(kOtherID); });
  };
  Ref<LXAPISession> payer = session;
  Ref<LXAPISession> other;
  ASSERT_NO_FATAL_FAILURE(other = signedInAs("second", "fixture-pass-2"));
  ASSERT_EQ(other->userID(), kOtherID);
  const uint64_t otherBefore = otherCredit();

  loadProducts();
  // A 500, unlike a 503, is not tried again in the same run, so one scripted reply is enough to
  // leave the voucher in the queue.
  scriptDeposit(500, "{}");
  payAndSettle("credit.6");
  ASSERT_EQ(unfinished(), 1u);
  EXPECT_EQ(serverCredit(), kStartingCredit);

  // The payer signs out and another signs in: the voucher waits.
  session = other;
  manager->setSessionProvider([other] { return other; });
  // Posted by hand, as no app context takes part in this test. The manager answers it by looking
  // at the waiting payments again, now with the session from its new provider.
  NSNotificationCenter::defaultCenter()->postNotificationName(LXAppContextDidChangeAPISessionNotification);
  pumpMainUntilIdle();
  // And again at the next start, the other one still signed in.
  restart();
  pumpMainUntilIdle();
  // Still the one request of the first attempt: neither the sign-in of the other account nor the
  // restart has sent the voucher under the wrong name.
  EXPECT_EQ(depositRequests(), 1u);
  EXPECT_EQ(otherCredit(), otherBefore);
  EXPECT_EQ(unfinished(), 1u);

  // The payer signs in again: credited once.
  session = payer;
  manager->setSessionProvider([payer] { return payer; });
  NSNotificationCenter::defaultCenter()->postNotificationName(LXAppContextDidChangeAPISessionNotification);
  ASSERT_TRUE(pumpMainUntil([&] { return unfinished() == 0; }));
  EXPECT_EQ(serverCredit(), kStartingCredit + 600);
  EXPECT_EQ(otherCredit(), otherBefore);
  // A further start must find nothing to send; if the transaction were still kept, the credit
  // could be added a second time.
  restart();
  pumpMainUntilIdle();
  EXPECT_EQ(serverCredit(), kStartingCredit + 600);
}

// A voucher whose payer can never sign in again (an anonymous user an account
// took over from) is handed to that account: deposited to it at once, and,
// when that deposit fails too, at the next start, never to its payer.
TEST_F(LXCommerceCreditManagerTest, AVoucherHandedOverGoesToTheAccountThatTookItOver) {
  constexpr uint64_t kOtherID = 1002;
  auto otherCredit = [&] {
    return server->withCatalogue([](CatalogueRoutes& catalogue) { return catalogue.credit(kOtherID); });
  };
  Ref<LXAPISession> other;
  ASSERT_NO_FATAL_FAILURE(other = signedInAs("second", "fixture-pass-2"));
  const uint64_t otherBefore = otherCredit();
  // The payer is this device's anonymous account.
  Ref<LXAPISession> anonymous = LXAPISession::initWithUDID(
      "udid", std::make_shared<LXEnvProduction>(Value::Dictionary{}, server->baseURL()), LXMemoryAPISessionStorage::init());
  bool signedIn = false;
  // An anonymous account belongs to the device and has no password to come back with, so a payment
  // tied to it would wait for ever unless it is handed over.
  anonymous->authenticateAnonymousWithSucess([&](const Value&) { signedIn = true; }, nullptr);
  ASSERT_TRUE(pumpMainUntil([&] { return signedIn; }));
  const uint64_t anonymousID = anonymous->userID();
  auto anonymousCredit = [&] {
    return server->withCatalogue([anonymousID](CatalogueRoutes& catalogue) { return catalogue.credit(anonymousID); });
  };
  session = anonymous;
  manager->setSessionProvider([anonymous] { return anonymous; });

  loadProducts();
  // One failing reply for two payments: credit.12 meets it and stays in the queue, credit.6 is
  // deposited. The anonymous account has 600 cents on the server and 1200 still to come.
  scriptDeposit(500, "{}");
  payAndSettle("credit.12");
  payAndSettle("credit.6");
  ASSERT_EQ(unfinished(), 1u);
  EXPECT_EQ(anonymousCredit(), 600u);

  session = other;
  manager->setSessionProvider([other] { return other; });
  // Signing in is not enough: the waiting voucher still belongs to the anonymous user and stays in
  // the queue until it is handed over below.
  NSNotificationCenter::defaultCenter()->postNotificationName(LXAppContextDidChangeAPISessionNotification);
  pumpMainUntilIdle();
  ASSERT_EQ(unfinished(), 1u);
  // The anonymous user's own session hands its money to the account, as the
  // sign-in on the device does.
  bool handed = false;
  // Moves what the server has already credited, the 600 cents. The voucher still in the queue is
  // unknown to the server and needs the separate hand-over.
  Teleport::migrateAnonymousCreditsWithAPISession(
      other, anonymous, [&](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value&) { handed = true; },
      nullptr);
  ASSERT_TRUE(pumpMainUntil([&] { return handed; }));
  // Nothing of another user's, and nothing twice.
  EXPECT_EQ(manager->handOverPaymentsOfUser(1003, kOtherID), 0u);
  // Makes the deposit that follows the hand-over fail as well, so that the new owner has to be
  // remembered across the restart below.
  scriptDeposit(500, "{}");
  server->clearRequests();
  // The result is the number of payments handed over: the 12 yuan voucher. The same call gives 0
  // further down, because that payment no longer belongs to the anonymous user.
  EXPECT_EQ(manager->handOverPaymentsOfUser(anonymousID, kOtherID), 1u);
  // Tried at once, for the account.
  ASSERT_TRUE(pumpMainUntil([&] { return depositRequests() == 1u && !manager->hasDepositsUnderWay(); }));
  EXPECT_EQ(manager->handOverPaymentsOfUser(anonymousID, kOtherID), 0u);
  ASSERT_EQ(unfinished(), 1u);
  // Just the migrated 600 so far; the deposit made for the account was answered with an error.
  EXPECT_EQ(otherCredit(), otherBefore + 600);

  restart();
  ASSERT_TRUE(pumpMainUntil([&] { return unfinished() == 0; }));
  // With what the anonymous user had been credited already.
  EXPECT_EQ(otherCredit(), otherBefore + 600 + 1200);
  // The migration emptied the anonymous account, and the late deposit must not have gone to it.
  EXPECT_EQ(anonymousCredit(), 0u);
  EXPECT_EQ(posted.back().name, CreditManagerPurchaseDidCompleteNotification);
}

// The store keeps a payment before writing it into the receipt: a run killed
// between the two writes leaves a payment the next start lists in the receipt
// and deposits.
TEST_F(LXCommerceCreditManagerTest, APaymentKeptButNotYetInTheReceiptIsDepositedAtTheNextStart) {
  // Loaded first so that the price of credit.12 is in the cache for the run that follows.
  loadProducts();
  // The manager and the queue of this run go first; the file written below is what the queue of
  // the next run starts from.
  manager.reset();
  SKPaymentQueue::resetDefaultQueue();
  ::unlink(appStoreReceiptPath().c_str());
  const std::string transactionsPath = libraryDirectory() + "/StoreKit/transactions.plist";
  NSFileManager::defaultManager()->createDirectoryAtPath(libraryDirectory() + "/StoreKit", true);
  Value kept = Value::dictionary({{"transactions", Value::array({Value::dictionary({{"id", "2000000000000042"},
                                                                                    {"product", "credit.12"},
                                                                                    {"state", 1},
                                                                                    {"awaits_receipt", true}})})}});
  ASSERT_TRUE(NSPropertyListSerialization::writePropertyListToFile(kept, transactionsPath, NSPropertyListXMLFormat_v1_0));
  // Launched only after the file is in place, since the new manager brings up the queue that reads
  // it.
  manager = launch();
  ASSERT_TRUE(pumpMainUntil([&] { return unfinished() == 0; }));
  EXPECT_EQ(serverCredit(), kStartingCredit + 1200);
  Value receipt = NSPropertyListSerialization::propertyListWithContentsOfFile(appStoreReceiptPath());
  ASSERT_EQ(receipt["in_app"].count(), 1u) << receipt.description();
  // The receipt was deleted above, so this entry was written by the new run, under the ID that the
  // kept payment already had.
  EXPECT_EQ(receipt["in_app"].at(0)["transaction_id"], Value("2000000000000042"));
}

TEST_F(LXCommerceCreditManagerTest, APaymentMadeWhileTheServerIsDownIsDepositedAtTheNextStart) {
  loadProducts();
  // The connection is dropped without a reply, so the manager cannot know whether it was credited
  // and has to keep the payment. Here it was not: the server's credit is unchanged until the
  // restart.
  scriptDeposit(200, "{}", 1, true);
  payAndSettle("credit.30");
  EXPECT_EQ(unfinished(), 1u);
  EXPECT_EQ(serverCredit(), kStartingCredit);
  restart();
  ASSERT_TRUE(pumpMainUntil([&] { return unfinished() == 0; }));
  EXPECT_EQ(serverCredit(), kStartingCredit + 3000);
  EXPECT_EQ(posted.back().name, CreditManagerPurchaseDidCompleteNotification);
}

TEST_F(LXCommerceCreditManagerTest, ARunKilledBetweenCreditAndFinishIsCreditedOnce) {
  loadProducts();
  // The payment settles while no manager listens, as if the run died there.
  manager.reset();
  SKPaymentQueue::resetDefaultQueue();
  // Added with no manager alive to observe it, so the payment is made and written to the receipt
  // but neither deposited nor finished.
  SKPaymentQueue::defaultQueue()->addPayment(std::make_shared<SKPayment>("credit.12"));
  ASSERT_TRUE(pumpMainUntil([&] {
    auto all = SKPaymentQueue::defaultQueue()->transactions();
    return all.size() == 1 && all[0]->transactionState() == SKPaymentTransactionStatePurchased;
  }));
  auto transaction = SKPaymentQueue::defaultQueue()->transactions()[0];
  // The server had credited it already.
  bool credited = false;
  // Sends the deposit by hand with the real receipt and transaction ID. The server then knows this
  // transaction, while the queue still holds it as unfinished.
  session->POST(
      "credit/deposit",
      Value::dictionary({{"currency_code", "CNY"},
                         {"price", "12"},
                         {"receipt", base64EncodedString(Data::contentsOfFile(appStoreReceiptPath()))},
                         {"transaction_id", transaction->transactionIdentifier()}}),
      [&](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>&, const Value&) { credited = true; }, nullptr);
  ASSERT_TRUE(pumpMainUntil([&] { return credited; }));
  ASSERT_EQ(serverCredit(), kStartingCredit + 1200);
  restart();
  ASSERT_TRUE(pumpMainUntil([&] { return unfinished() == 0; }));
  // The restarted manager sends the same transaction again. The server must recognise it and
  // answer with the balance as it stands, 1700 and not 2900, and the manager then finishes it.
  EXPECT_EQ(serverCredit(), kStartingCredit + 1200);
  EXPECT_EQ(manager->rawBalance(), kStartingCredit + 1200);
}

TEST_F(LXCommerceCreditManagerTest, WithoutAReceiptNothingIsSent) {
  loadProducts();
  // Covers the first attempt and its retry, so the payment is still there when the receipt is
  // removed.
  scriptDeposit(503, "{}", 2);
  payAndSettle("credit.6");
  ASSERT_EQ(unfinished(), 1u);
  ::unlink(appStoreReceiptPath().c_str());
  server->clearRequests();
  posted.clear();
  restart();
  ASSERT_TRUE(pumpMainUntil([&] { return !posted.empty(); }));
  // The failure is found before anything is sent. It is still posted, with its own code, and the
  // payment stays in the queue because a receipt may be there again later.
  EXPECT_EQ(depositRequests(), 0u);
  EXPECT_EQ(posted[0].userInfo[CreditManagerPurchaseDidCompleteButFailedToDepositErrorKey]["code"].asInt64(),
            LXCreditManagerErrorNoReceipt);
  EXPECT_EQ(unfinished(), 1u);
}

TEST_F(LXCommerceCreditManagerTest, WithoutASessionTheVoucherWaitsForTheNextOne) {
  loadProducts();
  Ref<LXAPISession> kept = session;
  manager->setSessionProvider(nullptr);
  // This returns because the manager posts a notification even without a session; it does not
  // leave the purchase unanswered.
  payAndSettle("credit.6");
  EXPECT_EQ(depositRequests(), 0u);
  EXPECT_EQ(unfinished(), 1u);
  Weak<LXAPISession> weak = kept;
  // A new provider alone starts nothing; the notification after it makes the manager look at the
  // queue again.
  manager->setSessionProvider([weak] { return weak.lock(); });
  NSNotificationCenter::defaultCenter()->postNotificationName(LXAppContextDidChangeAPISessionNotification);
  ASSERT_TRUE(pumpMainUntil([&] { return unfinished() == 0; }));
  EXPECT_EQ(serverCredit(), kStartingCredit + 600);
}

// A deposit answers the account that asked: one answered after that account
// signed out and another signed in leaves the other's balance and screens
// alone, and is told to the payer at the next sign-in, once.
TEST_F(LXCommerceCreditManagerTest, ADepositAnsweredAfterSignOutIsNotAppliedToTheNextAccount) {
  constexpr uint64_t kOtherID = 1002;
  Ref<LXAPISession> payer = session;
  Ref<LXAPISession> other;
  ASSERT_NO_FATAL_FAILURE(other = signedInAs("second", "fixture-pass-2"));
  const uint64_t otherCredit =
      server->withCatalogue([](CatalogueRoutes& catalogue) { return catalogue.credit(kOtherID); });
  // Does what a sign-in on the device amounts to for the manager: a new session behind the
  // provider, then the notification. The provider holds it weakly, so payer and other must stay in
  // scope.
  auto signIn = [&](const Ref<LXAPISession>& next) {
    session = next;
    Weak<LXAPISession> weak = next;
    manager->setSessionProvider([weak] { return weak.lock(); });
    NSNotificationCenter::defaultCenter()->postNotificationName(LXAppContextDidChangeAPISessionNotification);
  };
  // The bar shows in a window.
  Ref<UIWindow> window = UIWindow::create();
  window->setRootViewController(std::make_shared<UIViewController>());
  window->makeKeyAndVisible();
  const std::string told = "A top-up paid on this device was credited to this account after it signed out";
  // Counts the bars with that title, so a message shown twice is noticed as well as one not shown.
  auto timesTold = [&] {
    size_t times = 0;
    for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers()) times += bar->title() == told;
    return times;
  };

  loadProducts();
  // The server receives the deposit but keeps it back until the fault is removed, which opens a
  // gap to change accounts while the request is under way.
  ServerFault hold;
  hold.method = "POST";
  hold.path = ServerFault::requestPath("credit/deposit");
  hold.hold = true;
  const uint64_t held = server->addFault(hold);
  // Not payAndSettle, which would wait for a notification that cannot come while the reply is
  // held.
  manager->purchaseProduct(product("credit.6"));
  ASSERT_TRUE(pumpMainUntil([&] { return server->heldRequestCount() == 1; }));
  signIn(other);
  // Loads the second account's balance before the held reply is let go, so that a wrong update
  // would be seen as a change of a known value.
  manager->refreshBalance();
  ASSERT_TRUE(pumpMainUntil([&] { return manager->balance() == otherCredit; }));
  posted.clear();
  server->removeFaults({held});
  // The transaction is finished even though nobody is told: the payer has the credit, and keeping
  // it would send the deposit again.
  ASSERT_TRUE(pumpMainUntil([&] { return unfinished() == 0 && !manager->hasDepositsUnderWay(); }));
  pumpMainUntilIdle();
  // Credited to the payer on the server, shown to nobody here.
  EXPECT_EQ(serverCredit(), kStartingCredit + 600);
  EXPECT_EQ(manager->rawBalance(), otherCredit);
  EXPECT_TRUE(posted.empty());
  EXPECT_EQ(timesTold(), 0u);

  signIn(payer);
  pumpMainUntilIdle();
  EXPECT_EQ(timesTold(), 1u);
  LXSimpleProgressHUD::dismiss();
  // Away and back once more: the message was used up by the first return and must not come again.
  signIn(other);
  signIn(payer);
  pumpMainUntilIdle();
  EXPECT_EQ(timesTold(), 1u);
  LXSimpleProgressHUD::dismiss();
  // The window goes back to having no content, so the controller made here is not left on show for
  // later tests.
  window->setRootViewController(nullptr);
}

// A reset forgets every default, the prices of the vouchers among them, but not
// the store's payment: a top-up paid and not deposited is credited at the
// first sign-in after it.
TEST_F(LXCommerceCreditManagerTest, APaidTopUpIsCreditedAtTheFirstSignInAfterAReset) {
  loadProducts();
  // A dropped connection leaves the 12 yuan voucher paid and not deposited.
  scriptDeposit(200, "{}", 1, true);
  payAndSettle("credit.12");
  ASSERT_EQ(unfinished(), 1u);
  auto defaults = NSUserDefaults::standardUserDefaults();
  // Removes all keys, not just the price cache, as a reset does. The payment survives because the
  // store keeps its transactions in a file of its own.
  for (const auto& [key, value] : defaults->dictionaryRepresentation()) defaults->removeObjectForKey(key);
  defaults->synchronize();
  // The next start, signed out, then the sign-in.
  Ref<LXAPISession> signedIn = session;
  // With no session, the manager made by restart() gets a provider that answers null; the voucher
  // has to wait and still be there afterwards.
  session.reset();
  restart();
  pumpMainUntilIdle();
  ASSERT_EQ(unfinished(), 1u);
  session = signedIn;
  manager->setSessionProvider([signedIn] { return signedIn; });
  NSNotificationCenter::defaultCenter()->postNotificationName(LXAppContextDidChangeAPISessionNotification);
  ASSERT_TRUE(pumpMainUntil([&] { return unfinished() == 0; }));
  EXPECT_EQ(serverCredit(), kStartingCredit + 1200);
  EXPECT_EQ(posted.back().name, CreditManagerPurchaseDidCompleteNotification);
}

// Provokes two kinds of report, a deposit that starts and fails and one that cannot start, then
// searches what was recorded for a piece of the encoded receipt.
TEST_F(LXCommerceCreditManagerTest, NoAnalyticsOrLogLineHoldsTheReceipt) {
  loadProducts();
  scriptDeposit(503, "{}", 2);
  payAndSettle("credit.6");
  // The price is gone too, so the deposit that cannot start reports as well.
  NSUserDefaults::standardUserDefaults()->removeObjectForKey(kCreditTopupVoucherProductPriceCacheKey);
  restart();
  ASSERT_TRUE(pumpMainUntil([&] { return posted.size() >= 2; }));
  std::string receipt = base64EncodedString(Data::contentsOfFile(appStoreReceiptPath()));
  // Guards the search below: an empty or very short piece would make the check mean little.
  ASSERT_GT(receipt.size(), 40u);
  // Any 40 characters of it would give it away.
  std::string piece = receipt.substr(receipt.size() / 2, 40);
  // The search proves nothing unless the deposit events were really recorded, so both kinds have
  // to turn up among them.
  bool started = false, failedToStart = false;
  for (const auto& event : analytics()->events()) {
    EXPECT_EQ(event.trackingInfo.description().find(piece), std::string::npos) << event.trackingInfo.description();
    started |= event.trackingInfo["action"] == Value("deposit_did_start");
    failedToStart |= event.trackingInfo["action"] == Value("deposit_did_fail_to_start");
  }
  EXPECT_TRUE(started);
  EXPECT_TRUE(failedToStart);
  std::string log = readTextFile(logPath);
  // Likewise for the log: it must hold the manager's lines before the absence of the receipt says
  // anything.
  EXPECT_NE(log.find("CreditManager"), std::string::npos);
  EXPECT_EQ(log.find(piece), std::string::npos);
}

// The reader's histories: the fixture's two top-ups and one purchase, 43
// deposits and 44 purchases the test makes, and the voucher paid here.
TEST_F(LXCommerceCreditManagerTest, HistoriesArePagedNewestFirstWithTheirCount) {
  // With the records made here there are 2 + 43 + 1 = 46 deposits, the last being the voucher paid
  // below, and 1 + 44 = 45 purchases.
  ASSERT_NO_FATAL_FAILURE(
      makeHistoryRecords(*server, CommerceTestSession::kReaderID, "reader", "fixture-pass-1", 44, 43));
  loadProducts();
  payAndSettle("credit.30");
  struct Page {
    const char* path;
    int start;
    size_t rows;
    const char* count;
  };
  // With 20 rows to a page, a start at 40 leaves 6 deposits or 5 purchases. A start at 46 lies
  // just past the end and gives an empty page, yet the count still tells the full 46.
  const Page pages[] = {
      {"credit/deposits", 0, 20, "46"}, {"credit/deposits", 40, 6, "46"}, {"credit/deposits", 46, 0, "46"},
      {"purchases", 0, 20, "45"},       {"purchases", 40, 5, "45"},
  };
  for (const auto& page : pages) {
    SCOPED_TRACE(std::string(page.path) + " from " + std::to_string(page.start));
    bool done = false;
    Value list;
    std::string count;
    session->GET(
        page.path, Value::dictionary({{"start", page.start}, {"limit", 20}}),
        [&](const Ref<LXAPITask>&, const Ref<NSHTTPURLResponse>& response, const Value& reply) {
          list = reply;
          // The total travels in a header, as text, because the body is just the rows of the page.
          count = response ? response->valueForHTTPHeaderField("X-Count") : "";
          done = true;
        },
        [&](const Ref<LXAPITask>&, const Ref<NSError>&, const Ref<NSHTTPURLResponse>&, const Value&) { done = true; });
    ASSERT_TRUE(pumpMainUntil([&] { return done; }));
    EXPECT_EQ(list.count(), page.rows);
    EXPECT_EQ(count, page.count);
    // The voucher just deposited leads its history.
    if (std::string(page.path) == "credit/deposits" && page.start == 0) {
      // The 30 yuan voucher is 3000 cents; finding it in the first row shows that the newest entry
      // leads.
      EXPECT_EQ(list.at(0)["amount"].asUInt64(), 3000u);
    }
  }
}

}  // namespace
