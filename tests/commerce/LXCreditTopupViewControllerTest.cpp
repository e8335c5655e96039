#include "commerce/credits/LXCreditTopupViewController.h"

#include <gtest/gtest.h>

#include <fstream>

#include "app/LXAPISession.h"
#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXMemoryAPISessionStorage.h"
#include "commerce/LXCommerceNeighbours.h"
#include "commerce/credits/LXCommerceCreditManager.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSUserDefaults.h"
#include "platform/uikit/UIWindow.h"
#include "tests/commerce/CommerceTestSession.h"
#include "tests/support/ScopedMainBundleLanguage.h"
#include "tests/support/TempDir.h"
#include "tools/publisher/CatalogueRoutes.h"
#include "tools/publisher/PublisherServer.h"
#include "ui/alerts/LXReaderOneShotAlertController.h"
#include "ui/alerts/LXSimpleProgressHUD.h"

namespace {

// The screen presented over a plain root on a 4.7-inch phone, the registered
// credit manager paying against the publisher server as "reader".
class LXCreditTopupViewControllerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(shop.start(0));
    server = shop.server.get();
    session = shop.session;
    LXCommerceRegisterNeighbours();
    manager = LXCommerceCreditManager::shared();
    ASSERT_TRUE(manager);
    Weak<LXAPISession> weak = session;
    manager->setSessionProvider([weak] { return weak.lock(); });
    window->setRootViewController(root);
    window->makeKeyAndVisible();
  }

  void TearDown() override {
    LXSimpleProgressHUD::dismiss();
    window->setRootViewController(nullptr);
    screen.reset();
    manager.reset();
    LXCommerceRegisterNeighbours();
    shop.stop();
  }

  void setServerCredit(uint64_t cents) { shop.setCredit(cents); }

  void settle() {
    for (int i = 0; i < 4; ++i) {
      clock.advance(0.5);
      pumpMainUntilIdle();
    }
  }

  // Presents the screen and waits for its products.
  void present() {
    screen = LXCreditTopupViewController::create();
    root->presentViewController(screen, false);
    ASSERT_TRUE(pumpMainUntil([&] { return screen->products().has_value(); }));
    settle();
  }

  LXCreditTopupVoucherCell& cell(size_t row) {
    screen->tableView()->layoutIfNeeded();
    auto* found = dynamic_cast<LXCreditTopupVoucherCell*>(
        screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(static_cast<int64_t>(row), 0)));
    if (!found) ADD_FAILURE() << "no cell at row " << row;
    return *found;
  }

  // Taps a row's price and waits for the manager's verdict.
  void pay(size_t row) {
    cell(row).purchaseButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_TRUE(pumpMainUntil([&] { return screen->payingProductIdentifier().empty(); }));
    pumpMainUntilIdle();
  }

  // Whether a message bar with the text was put up.
  bool shows(const std::string& text) {
    for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers())
      if (bar->title() == text) return true;
    return false;
  }

  ScopedAppHome home;
  ScopedDeviceProfile device{"iphone-4.7"};
  ScopedManualClock clock;
  CommerceTestSession shop;
  PublisherServer* server = nullptr;
  Ref<LXAPISession> session;
  Ref<LXCommerceCreditManager> manager;
  Ref<UIWindow> window = UIWindow::create();
  Ref<UIViewController> root = std::make_shared<UIViewController>();
  Ref<LXCreditTopupViewController> screen;
};

TEST_F(LXCreditTopupViewControllerTest, VouchersAreRowsWithTheCoinTheTitleAndThePrice) {
  present();
  ASSERT_EQ(screen->tableView()->numberOfRowsInSection(0), 3);
  LXCreditTopupVoucherCell& first = cell(0);
  first.layoutIfNeeded();
  std::string title = first.titleLabel()->attributedText()->string();
  // "6 棠币" loses its currency word behind the coin.
  EXPECT_EQ(title.find("棠币"), std::string::npos) << title;
  EXPECT_NE(title.find(" 6"), std::string::npos) << title;
  EXPECT_EQ(first.purchaseButton()->titleForState(UIControlStateNormal), "¥6.00");
  CGRect button = first.purchaseButton()->frame();
  EXPECT_EQ(button.size.width, 80);
  EXPECT_EQ(button.origin.x, first.bounds().size.width - 80 - 15);
  EXPECT_EQ(screen->tableView()->rowHeight(), 50);
  EXPECT_EQ(cell(2).purchaseButton()->titleForState(UIControlStateNormal), "¥30.00");
}

TEST_F(LXCreditTopupViewControllerTest, ASuccessfulTopUpShowsTheExactBalanceAndCloses) {
  setServerCredit(915);
  present();
  pay(0);
  // The message shows once the screen has gone, so that its going leaves it up.
  settle();
  EXPECT_FALSE(root->presentedViewController());
  EXPECT_TRUE(shows("Succeeded! Current balance 15.15 credits"));
}

TEST_F(LXCreditTopupViewControllerTest, OutcomesBecomeMessages) {
  struct Row {
    const char* what;
    std::function<void(PublisherServer&)> prepare;
    const char* message;  // "" for none
  };
  auto deposit503 = [this](PublisherServer&) { shop.scriptDeposit(503, "{}", 2); };
  const Row rows[] = {
      {"a cancelled payment says nothing", [](PublisherServer&) { SKStoreControls::setNextOutcome(SKStoreControls::Outcome::Cancelled); }, ""},
      {"a failed payment says so", [](PublisherServer&) { SKStoreControls::setNextOutcome(SKStoreControls::Outcome::Failed, 0); }, "The payment failed"},
      {"two 503s say the payment is kept, never to pay again", deposit503,
       "The payment was received: its credits are added the next time the app starts"},
      {"another deposit failure says the payment is kept, to be credited once the server answers",
       [this](PublisherServer&) { shop.scriptDeposit(400, R"({"error_code":1})"); },
       "The payment was received: its credits are added as soon as the server can be reached"},
      {"a refusal that can never succeed says the payment is not credited",
       [this](PublisherServer&) { shop.scriptDeposit(400, R"({"error_code":13})"); },
       "The payment cannot be credited to this account; the store keeps its receipt"},
  };
  present();
  for (const auto& row : rows) {
    SCOPED_TRACE(row.what);
    LXSimpleProgressHUD::dismiss();
    settle();
    row.prepare(*server);
    pay(1);
    for (const char* message : {"The payment failed", "The payment was received: its credits are added the next time the app starts",
                                "The payment was received: its credits are added as soon as the server can be reached", "Network failure",
                                "The payment cannot be credited to this account; the store keeps its receipt"})
      EXPECT_EQ(shows(message), std::string(message) == row.message) << message;
    // A failure leaves the list open.
    EXPECT_EQ(root->presentedViewController(), screen);
    for (const auto& transaction : SKPaymentQueue::defaultQueue()->transactions())
      SKPaymentQueue::defaultQueue()->finishTransaction(transaction);
  }
}

// The store took the money and the payment is kept: the Chinese words, too,
// say it arrives later and never invite paying again.
TEST_F(LXCreditTopupViewControllerTest, TwoDeposit503sSayInChineseThatThePaymentArrivesLater) {
  ScopedMainBundleLanguage chinese("zh_CN.UTF-8");
  present();
  shop.scriptDeposit(503, "{}", 2);
  pay(1);
  EXPECT_TRUE(shows("已收到付款，棠币将在下次启动应用时到账"));
  EXPECT_FALSE(shows("购买失败，请重试"));
  EXPECT_EQ(SKPaymentQueue::defaultQueue()->transactions().size(), 1u);
}

TEST_F(LXCreditTopupViewControllerTest, ASuccessBeforeTheBalanceIsKnownShowsZero) {
  present();
  SKStoreControls::setHoldsAnswers(true);
  cell(0).purchaseButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_EQ(screen->payingProductIdentifier(), "credit.6");
  // A session change forgets the balance just before the deposit's word arrives.
  NSNotificationCenter::defaultCenter()->postNotificationName(LXAppContextDidChangeAPISessionNotification, nullptr);
  ASSERT_FALSE(manager->balance().has_value());
  NSNotificationCenter::defaultCenter()->postNotificationName(CreditManagerPurchaseDidCompleteNotification, nullptr,
                                                              Value::dictionary({{"productIdentifier", "credit.6"}}));
  settle();
  EXPECT_TRUE(shows("Succeeded! Current balance 0.00 credits"));
  SKStoreControls::setHoldsAnswers(false);
  SKStoreControls::releaseHeldAnswers();
  ASSERT_TRUE(pumpMainUntil([] { return SKPaymentQueue::defaultQueue()->transactions().empty(); }));
}

TEST_F(LXCreditTopupViewControllerTest, AnEarlierRunsCompletionNeitherClosesNorSpeaks) {
  present();
  // A voucher paid outside this screen, as one left by an earlier run.
  SKPaymentQueue::defaultQueue()->addPayment(std::make_shared<SKPayment>("credit.30"));
  ASSERT_TRUE(pumpMainUntil([&] { return SKPaymentQueue::defaultQueue()->transactions().empty(); }));
  settle();
  EXPECT_EQ(root->presentedViewController(), screen);
  EXPECT_FALSE(shows("Succeeded! Current balance 80.00 credits"));
}

TEST_F(LXCreditTopupViewControllerTest, AReplyWithoutAUsableBalanceIsNoSuccessAndRecordsArchive) {
  present();
  // The reply holds no balance the manager may take, so none is loaded.
  shop.scriptDeposit(200, R"({"balance":"980"})");
  pay(0);
  EXPECT_TRUE(shows("The payment was received: its credits are added as soon as the server can be reached"));
  EXPECT_FALSE(manager->balance());

  LXCreditTopupRecord record(Date(1760000000), 975);
  auto back = LXCreditTopupRecord::fromArchive(record.archived());
  ASSERT_TRUE(back);
  EXPECT_EQ(*back, record);
  EXPECT_FALSE(LXCreditTopupRecord::fromArchive(Value::dictionary({{"amount", -1}})));
}

TEST_F(LXCreditTopupViewControllerTest, TheFooterMeasuresItselfOnlyWhenItsWidthChanges) {
  present();
  auto footer = std::dynamic_pointer_cast<LXCreditTopupFooterView>(screen->tableView()->tableFooterView());
  ASSERT_TRUE(footer);
  uint64_t measured = footer->measurements();
  EXPECT_GT(footer->frame().size.height, 60);
  footer->setFrame(footer->frame());
  EXPECT_EQ(footer->measurements(), measured);
  CGRect wider = footer->frame();
  wider.size.width += 100;
  footer->setFrame(wider);
  EXPECT_EQ(footer->measurements(), measured + 1);
}

// The store's answer usually comes while the screen still slides in. A failed
// one said so and then the screen put up its wait on appearing, over the
// whole window with nothing left to end it: the screen could not be closed.
TEST_F(LXCreditTopupViewControllerTest, AnAnswerWithoutVouchersBeforeTheScreenAppearsLeavesItToBeClosed) {
  TempDir dir;
  const std::string empty = dir.file("catalogue.json");
  std::ofstream(empty) << "[]";
  const struct {
    const char* name;
    const char* catalogue;  // nullptr: the request fails
  } cases[] = {{"no vouchers", empty.c_str()}, {"a failed request", nullptr}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ScopedEnvironmentVariable catalogue("QOR_STORE_CATALOGUE", c.catalogue);
    SKStoreControls::setFailsProductRequests(c.catalogue == nullptr);
    screen = LXCreditTopupViewController::create();
    root->presentViewController(screen, true);
    ASSERT_TRUE(pumpMainUntil([&] { return shows("Network failure"); }));
    settle();
    EXPECT_FALSE(_LXSimpleProgressHUDView::sharedHUDView()->isVisible());
    EXPECT_EQ(screen->tableView()->numberOfRowsInSection(0), 0);
    auto* close = dynamic_cast<UIControl*>(screen->leftItemView().get());
    ASSERT_TRUE(close);
    close->sendActionsForControlEvents(UIControlEventTouchUpInside);
    settle();
    EXPECT_FALSE(root->presentedViewController());
    SKStoreControls::reset();
    LXSimpleProgressHUD::dismiss();
  }
}

// A payment the platform holds for approval ends the screen's wait with a
// word: the progress overlay goes and the list can be used again.
TEST_F(LXCreditTopupViewControllerTest, ADeferredPaymentEndsTheWaitAndSaysItWaitsForApproval) {
  present();
  SKStoreControls::setNextOutcome(SKStoreControls::Outcome::Deferred);
  pay(0);
  settle();
  EXPECT_TRUE(shows("The payment waits for approval: the credits arrive once it is approved"));
  EXPECT_FALSE(_LXSimpleProgressHUDView::sharedHUDView()->isVisible());
  EXPECT_EQ(root->presentedViewController(), screen);
  // The same list pays again at once.
  pay(1);
  settle();
  EXPECT_EQ(shop.credit(), 1200u);
}

// After a payment the list is laid out again: a reused row holds its whole
// title, "30" never squeezed into the width of "6".
TEST_F(LXCreditTopupViewControllerTest, EveryRowShowsItsWholeTitleAfterAPayment) {
  present();
  SKStoreControls::setNextOutcome(SKStoreControls::Outcome::Failed, 0);
  pay(2);
  settle();
  manager->setTopupVoucherIdentifiers(manager->topupVoucherIdentifiers());
  pumpMainUntilIdle();
  settle();
  for (size_t row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    auto* found = dynamic_cast<LXCreditTopupVoucherCell*>(
        screen->tableView()->cellForRowAtIndexPath(NSIndexPath::indexPathForRow(static_cast<int64_t>(row), 0)));
    ASSERT_TRUE(found);
    const Ref<UILabel>& title = found->titleLabel();
    EXPECT_GE(title->frame().size.width, title->sizeThatFits({1e6, 1e6}).width) << title->text();
  }
}

}  // namespace

