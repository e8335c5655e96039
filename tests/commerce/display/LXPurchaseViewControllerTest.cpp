#include "commerce/purchase/LXPurchaseViewController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXCreditManager.h"
#include "app/LXNeighbours.h"
#include "commerce/LXCommerceNeighbours.h"
#include "commerce/credits/LXCommerceCreditManager.h"
#include "commerce/credits/LXCreditTopupViewController.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/foundation/NSNotificationCenter.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/net/NSURLError.h"
#include "platform/uikit/UITouchDriver.h"
#include "platform/uikit/UIWindow.h"
#include "platform/web/WebEngine.h"
#include "tests/commerce/CommerceTestSession.h"
#include "tests/support/LoadCap.h"
#include "tests/support/ParamName.h"
#include "tests/support/TempDir.h"
#include "tests/web/display/PageScript.h"
#include "tests/web/display/ProcessAppHome.h"
#include "ui/LXLocalizedString.h"
#include "ui/ZKKitInstall.h"
#include "ui/alerts/LXReaderOneShotAlertController.h"
#include "ui/controls/LXIconButton.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "web/router/LXRouteScreens.h"

namespace {

// Every wait ends as soon as its state comes; the cap only stops one that never does.
constexpr double kCap = kLoadCapSeconds;

Value json(const std::string& text) { return NSJSONSerialization::JSONObjectWithData(Data(text)).value_or(Value()); }

class Recorder : public LXPurchaseViewControllerDelegate {
 public:
  void purchaseViewControllerDidFinish(LXPurchaseViewController&) override { events.push_back("finish"); }
  void purchaseViewControllerDidFailWithError(LXPurchaseViewController&, const Ref<NSError>&) override {
    events.push_back("fail");
  }
  std::vector<std::string> events;
};

// The sheet presented over a plain root on a 4.7-inch phone (or the profile
// given), billing against the publisher server as "reader" with 5.00 credits.
// The app's clock is the test's: it keeps pace with real time while the test
// waits for something, and a user reading the bill is the test moving it on.
class LXPurchaseViewControllerTest : public ::testing::Test {
 protected:
  // Longer than any tap meant for a button under Pay.
  static constexpr double kReadingSeconds = 2;

  explicit LXPurchaseViewControllerTest(const char* profile = "iphone-4.7")
      : device(profile),
        window(std::string(profile) == "iphone-4.7" ? UIWindow::create(CGRect{0, 0, 375, 667}) : UIWindow::create()) {}

  static void SetUpTestSuite() { useProcessAppHome(); }

  void SetUp() override {
    ASSERT_TRUE(WebEngine::shared().hasDisplay()) << "run under xvfb-run -a";
    setenv("HOME", home.path().c_str(), 1);
    ZKKitInstall();
    ASSERT_NO_FATAL_FAILURE(shop.start(500));
    LXAppContext::sharedContext()->setApiSession(shop.session);
    pumpMainUntilIdle();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    shop.server->clearRequests();
  }

  void TearDown() override {
    LXSimpleProgressHUD::dismiss();
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    if (sheet && root->presentedViewController()) root->dismissViewControllerAnimated(false);
    pumpMainUntilIdle();
    sheet.reset();
    window->setRootViewController(nullptr);
    LXAppContext::sharedContext()->setApiSession(nullptr);
    pumpMainUntilIdle();
    LXNeighbours::reset();
    shop.stop();
  }

  // Turns of the main loop until `condition` holds, the clock keeping pace with real time.
  bool pumpUntil(const std::function<bool()>& condition, double cap = 10) {
    const auto start = std::chrono::steady_clock::now();
    double advanced = 0;
    return pumpMainUntil(
        [&] {
          const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
          if (elapsed > advanced) {
            clock.advance(elapsed - advanced);
            advanced = elapsed;
          }
          return condition();
        },
        cap);
  }

  // Pay tapped once the user has read the bill.
  void payAfterReading() {
    clock.advance(kReadingSeconds);
    pumpMainUntilIdle();
    sheet->didClickToolbarConfirmationButton();
  }

  // Presents the sheet and waits until the bill is on the page, or the error view.
  void present(Ref<NSObject> purchasable) {
    sheet = LXPurchaseViewController::create(std::move(purchasable));
    sheet->setDelegate(recorder);
    root->presentViewController(sheet, false, nullptr);
    ASSERT_TRUE(pumpUntil([&] { return settled(); }, kCap));
  }
  bool settled() const {
    return sheet->isViewLoaded() && (sheet->showsErrorView() || (sheet->bill() && !sheet->showsActivityIndicatorView() &&
                                                                  page("document.querySelectorAll('.buyer').length") == "1"));
  }
  std::string page(const std::string& script) const { return evaluateInPage(*sheet->webView(), script); }

  // The bill request's JSON body.
  Value billRequest() const {
    for (const auto& request : shop.server->requests())
      if (request.path == "/api/v2/purchases/bill") return json(request.body);
    return Value();
  }
  void scriptBill(const std::string& body, int status = 200) {
    PublisherServer::ScriptedReply reply;
    reply.method = "POST";
    reply.path = "/api/v2/purchases/bill";
    reply.status = status;
    reply.body = body;
    shop.server->scriptReply(reply);
  }
  std::string amountText() const {
    auto text = sheet->toolbar()->amountDueLabel()->attributedText();
    std::string s = text ? text->string() : "";
    size_t blank = s.find(' ');
    return blank == std::string::npos ? s : s.substr(blank + 1);
  }

  ScopedManualClock clock{Clock::currentTime()};
  ScopedDeviceProfile device;
  TempDir home;
  CommerceTestSession shop;
  Ref<UIWindow> window;
  Ref<UIViewController> root = std::make_shared<UIViewController>();
  Ref<LXPurchaseViewController> sheet;
  Ref<Recorder> recorder = std::make_shared<Recorder>();
};

TEST_F(LXPurchaseViewControllerTest, APublicationIsBilledAndShownWithItsKind) {
  ASSERT_NO_FATAL_FAILURE(present(std::make_shared<LXPurchasablePlaceholderPublication>(4)));
  EXPECT_EQ(billRequest(), json(R"({"works_id": "4"})"));
  EXPECT_EQ(page("document.querySelector('.works .title').textContent"), "A Priced Novel");
  EXPECT_EQ(page("document.querySelector('.works .kind').textContent"),
            lx_localizedString("purchase-view-controller.purchasable-category-name[purchasableCategory=Publication]"));
  // 6.00 against a balance of 5.00.
  EXPECT_EQ(amountText(), "6.00");
  EXPECT_FALSE(sheet->toolbar()->topupButton()->isHidden());
  EXPECT_EQ(sheet->titleLabel()->text(), lx_localizedString("purchase-view-controller.title-label.text[freeOfCharge=NO]"));
}

TEST_F(LXPurchaseViewControllerTest, AGiftSendsItsQuantityAndAChapterItsChapterID) {
  ASSERT_NO_FATAL_FAILURE(present(std::make_shared<LXPurchasablePlaceholderPublicationGift>(1, 3, "")));
  EXPECT_EQ(billRequest(), json(R"({"works_id": "1", "quantity": 3})"));
  EXPECT_EQ(page("document.querySelector('.quantity').textContent"), "Copies: 3");
  root->dismissViewControllerAnimated(false);
  pumpMainUntilIdle();
  shop.server->clearRequests();
  ASSERT_NO_FATAL_FAILURE(present(std::make_shared<LXPurchasablePlaceholderChapter>(2, 201)));
  EXPECT_EQ(billRequest(), json(R"({"works_id": "201"})"));
  EXPECT_EQ(page("document.querySelectorAll('.quantity').length"), "0");
  EXPECT_EQ(page("document.querySelector('.works .kind').textContent"),
            lx_localizedString("purchase-view-controller.purchasable-category-name[purchasableCategory=Chapter]"));
}

// A bill's amounts, a test each: each presents the sheet afresh.
struct BillAmounts {
  const char* what;
  const char* bill;
  const char* amount;
  bool free;
  bool topup;
};
void PrintTo(const BillAmounts& c, std::ostream* out) { *out << c.what; }

class LXPurchaseViewControllerBillTest : public LXPurchaseViewControllerTest,
                                         public ::testing::WithParamInterface<BillAmounts> {};

TEST_P(LXPurchaseViewControllerBillTest, AmountsChooseTheButtonAndTheTitle) {
  const BillAmounts& c = GetParam();
  scriptBill(c.bill);
  ASSERT_NO_FATAL_FAILURE(present(std::make_shared<LXPurchasablePlaceholderPublication>(4)));
  EXPECT_EQ(amountText(), c.amount);
  EXPECT_EQ(sheet->toolbar()->confirmationButton()->isFreeOfCharge(), c.free);
  EXPECT_EQ(sheet->titleLabel()->text(),
            lx_localizedString(c.free ? "purchase-view-controller.title-label.text[freeOfCharge=YES]"
                                      : "purchase-view-controller.title-label.text[freeOfCharge=NO]"));
  EXPECT_EQ(sheet->toolbar()->topupButton()->isHidden(), !c.topup);
}

const BillAmounts kBillAmounts[] = {
    {"nothing to pay is free", R"({"works_list": []})", "0.00", true, false},
    {"credit left short of the sum offers a topup",
     R"({"balance_to_use": 300, "amount_to_pay": 200, "credit_left": 499})", "5.00", false, true},
    {"credit left that covers the sum offers none",
     R"({"balance_to_use": 300, "amount_to_pay": 200, "credit_left": 500})", "5.00", false, false},
    {"a discount is no free bill", R"({"balance_to_use": 0, "amount_to_pay": 0, "discount_to_use": 100})", "0.00",
     false, false},
};
INSTANTIATE_TEST_SUITE_P(TheBills, LXPurchaseViewControllerBillTest, ::testing::ValuesIn(kBillAmounts),
                         [](const auto& info) { return testNameOf(info.param.what); });

TEST_F(LXPurchaseViewControllerTest, TheWorksListKeepsItsObjectsAndAnEmptyOneGoes) {
  scriptBill(R"({"works_list": [{"id": 4, "title": "One"}, 7], "balance_to_use": 1})");
  ASSERT_NO_FATAL_FAILURE(present(std::make_shared<LXPurchasablePlaceholderPublication>(4)));
  EXPECT_EQ(page("document.querySelectorAll('.works').length"), "1");
  EXPECT_EQ(page("document.querySelector('.works .title').textContent"), "One");
}

TEST_F(LXPurchaseViewControllerTest, MoneyThatIsNoAmountShowsTheErrorView) {
  for (const char* bill : {R"({"amount_to_pay": -100})", R"({"amount_to_pay": 1.5})",
                           R"({"balance_to_use": 9223372036854775807, "amount_to_pay": 1})"}) {
    SCOPED_TRACE(bill);
    scriptBill(bill);
    ASSERT_NO_FATAL_FAILURE(present(std::make_shared<LXPurchasablePlaceholderPublication>(4)));
    EXPECT_TRUE(sheet->showsErrorView());
    EXPECT_FALSE(sheet->bill());
    root->dismissViewControllerAnimated(false);
    pumpMainUntilIdle();
  }
}

// An amount of a bill, a test each: each presents the sheet afresh.
struct BillAmount {
  const char* what;
  const char* bill;
  const char* amount;  // nullptr: the error view with its refresh button
  bool free;
};
void PrintTo(const BillAmount& c, std::ostream* out) { *out << c.what; }

class LXPurchaseViewControllerAmountTest : public LXPurchaseViewControllerTest,
                                           public ::testing::WithParamInterface<BillAmount> {};

// An amount that is no number is a broken bill, never a free one.
TEST_P(LXPurchaseViewControllerAmountTest, IsABrokenBillUnlessItIsANumber) {
  const BillAmount& c = GetParam();
  scriptBill(c.bill);
  ASSERT_NO_FATAL_FAILURE(present(std::make_shared<LXPurchasablePlaceholderPublication>(4)));
  if (!c.amount) {
    EXPECT_TRUE(sheet->showsErrorView());
    EXPECT_FALSE(sheet->bill());
    EXPECT_FALSE(sheet->toolbar()->confirmationButton()->isFreeOfCharge());
    EXPECT_NE(sheet->titleLabel()->text(),
              lx_localizedString("purchase-view-controller.title-label.text[freeOfCharge=YES]"));
    // The refresh asks again, and the server's next bill is the real one.
    shop.server->clearRequests();
    sheet->errorView()->refreshButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    ASSERT_TRUE(pumpUntil([&] { return settled() && sheet->bill(); }, kCap));
    EXPECT_FALSE(billRequest().isNull());
    EXPECT_EQ(amountText(), "6.00");
    EXPECT_FALSE(sheet->toolbar()->confirmationButton()->isFreeOfCharge());
  } else {
    EXPECT_FALSE(sheet->showsErrorView());
    EXPECT_EQ(amountText(), c.amount);
    EXPECT_EQ(sheet->toolbar()->confirmationButton()->isFreeOfCharge(), c.free);
  }
}

const BillAmount kBillAmountsOfAnyKind[] = {
    {"the four amounts left out bill nothing", R"({"works_list": []})", "0.00", true},
    {"zero amounts bill nothing", R"({"balance_to_use": 0, "amount_to_pay": 0, "discount_to_use": 0, "credit_left": 0})",
     "0.00", true},
    {"an amount written as a string", R"({"balance_to_use": "600", "amount_to_pay": 0, "credit_left": 500})", nullptr, false},
    {"an amount that is null", R"({"balance_to_use": null, "amount_to_pay": 0, "credit_left": 500})", nullptr, false},
    {"the balance left that is null", R"({"balance_to_use": 300, "credit_left": null})", nullptr, false},
    {"an amount that is true", R"({"amount_to_pay": true})", nullptr, false},
    {"an amount that is a list", R"({"discount_to_use": [100]})", nullptr, false},
    {"an amount that is an object", R"({"amount_to_pay": {"cents": 600}})", nullptr, false},
    {"a negative amount", R"({"balance_to_use": -600})", nullptr, false},
    {"an amount past any sum", R"({"amount_to_pay": 18446744073709551615})", nullptr, false},
    {"a huge amount still in range", R"({"amount_to_pay": 9000000000000000000, "credit_left": 0})",
     "90000000000000000.00", false},
};
INSTANTIATE_TEST_SUITE_P(AnAmount, LXPurchaseViewControllerAmountTest, ::testing::ValuesIn(kBillAmountsOfAnyKind),
                         [](const auto& info) { return testNameOf(info.param.what); });

TEST_F(LXPurchaseViewControllerTest, AHostileTitleIsTextAndBuysNothing) {
  LXCommerceRegisterNeighbours();
  scriptBill(R"({"works_list": [{"id": 9, "title": "<img src=x onerror=location='qor://purchase_works?worksID=9'>"}],
                 "amount_to_pay": 100})");
  ASSERT_NO_FATAL_FAILURE(present(std::make_shared<LXPurchasablePlaceholderPublication>(4)));
  pumpMainUntilIdle();
  EXPECT_EQ(page("document.querySelectorAll('img').length"), "0");
  EXPECT_EQ(page("document.querySelector('.works .title').textContent"),
            "<img src=x onerror=location='qor://purchase_works?worksID=9'>");
  EXPECT_EQ(root->presentedViewController(), sheet) << "nothing opened over the sheet";
  for (const auto& request : shop.server->requests()) EXPECT_EQ(request.path.find("/credit/purchase"), std::string::npos);
}

TEST_F(LXPurchaseViewControllerTest, SecretlyFollowsThePageAndASecondTapSendsNothing) {
  shop.setCredit(1000);
  ASSERT_NO_FATAL_FAILURE(present(std::make_shared<LXPurchasablePlaceholderPublication>(4)));
  page("document.getElementById('secretly').click()");
  payAfterReading();
  sheet->didClickToolbarConfirmationButton();
  ASSERT_TRUE(pumpUntil([&] { return !recorder->events.empty(); }, kCap));
  pumpMainUntilIdle();
  EXPECT_EQ(recorder->events, std::vector<std::string>{"finish"});
  size_t purchases = 0;
  for (const auto& request : shop.server->requests())
    if (request.path == "/api/v2/credit/purchase/4") {
      ++purchases;
      EXPECT_EQ(json(request.body)["secretly"].asUInt64(), 1u) << request.body;
    }
  EXPECT_EQ(purchases, 1u);
  EXPECT_EQ(shop.credit(), 400u);
}

Ref<LXStoreCartItem> cartItem(uint64_t id) {
  return LXStoreCartItem::initWithDictionaryRepresentation(
      Value::dictionary({{"id", Value(static_cast<unsigned long long>(id))}, {"title", "Works " + std::to_string(id)},
                         {"author", "a"}, {"price", 1}, {"cover_url", "https://img.example.invalid/c.jpg"},
                         {"is_salable", true}}));
}

// The message bars put up since it was made: a bar an earlier case or test
// left on screen says nothing of this one. Those are held, so that no new bar
// takes the place of one gone meanwhile.
class NewBars {
 public:
  NewBars() : before_(LXReaderOneShotAlertController::oneShotAlertControllers()) {}
  bool shows(const std::string& text) const {
    for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers())
      if (bar->title() == text && std::find(before_.begin(), before_.end(), bar) == before_.end()) return true;
    return false;
  }

 private:
  std::vector<Ref<LXReaderOneShotAlertController>> before_;
};

// The bars' titles, for a failure's message.
std::string barsShown() {
  std::string shown;
  for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers()) shown += "[" + bar->title() + "] ";
  return shown;
}

// What the server did not sell is named with its reason; what was sold is
// announced as bought; what the reader owns already is done, flushed like what
// was sold so the cart drops it; only lines that may still be bought are
// billed again.
TEST_F(LXPurchaseViewControllerTest, ACartAnnouncesWhatWasBoughtAndNamesWhatWasNot) {
  struct Case {
    const char* what;
    std::vector<uint64_t> ids;
    uint64_t credit;
    std::vector<uint64_t> flushed;
    std::vector<uint64_t> announced;
    const char* outcome;       // the delegate's word
    const char* message;       // the bar shown
    bool sheetStays;           // billing again what may still be bought
    const char* billedAgain;   // the new bill's request, when it stays
  };
  // Works 1 is the reader's already; 9701 and 9702 are works nobody owns.
  const Case cases[] = {
      {"all sold", {4, 3001, 3002}, 100000, {4, 3001, 3002}, {4, 3001, 3002}, "finish", "Purchased", false, ""},
      {"one owned", {3003, 1, 3004}, 100000, {3003, 1, 3004}, {3003, 3004}, "finish",
       "Purchased, but not “Works 1” (already owned)", false, ""},
      // The credit covers the first works' price alone (set from the bill).
      {"one short of credits", {9701, 9702}, 0, {9701}, {9701}, "", "Purchased, but not “Works 9702” (not enough credits)",
       true, R"({"works_ids": ["9702"]})"},
      // Nothing was sold, yet nothing is left to buy either.
      {"all owned", {1}, 100000, {1}, {}, "finish", "You own this already", false, ""},
      {"none sold", {9703}, 100000, {}, {}, "fail", "The purchase failed", true, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shop.setCredit(c.credit);
    std::vector<std::string> notes;
    NSNotificationCenter::defaultCenter()->addObserver(this, [&](const Ref<NSNotification>& note) {
      const uint64_t id = note->userInfo()["worksID"].asUInt64();
      if (note->name() == LXTeleportDidFlushWorksProfile) notes.push_back("flush " + std::to_string(id));
      if (note->name() == LXTeleportDidPurchase) notes.push_back("bought " + std::to_string(id));
    });
    std::vector<Ref<LXStoreCartItem>> items;
    for (uint64_t id : c.ids) items.push_back(cartItem(id));
    ASSERT_NO_FATAL_FAILURE(present(std::make_shared<LXPurchasablePlaceholderCartItems>(items)));
    if (c.credit == 0) shop.setCredit((*sheet->bill())["works_list"].at(0)["price"].asUInt64());
    recorder->events.clear();
    shop.server->clearRequests();
    NewBars bars;
    payAfterReading();
    ASSERT_TRUE(pumpUntil([&] { return bars.shows(c.message); }, kCap)) << barsShown() << NSJSONSerialization::dataWithJSONObject(*sheet->bill()).value_or("");
    pumpMainUntilIdle();
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    std::vector<std::string> expected;
    for (uint64_t id : c.flushed) expected.push_back("flush " + std::to_string(id));
    for (uint64_t id : c.announced) expected.push_back("bought " + std::to_string(id));
    EXPECT_EQ(notes, expected);
    EXPECT_EQ(recorder->events, *c.outcome ? std::vector<std::string>{c.outcome} : std::vector<std::string>{});
    EXPECT_EQ(root->presentedViewController() == sheet, c.sheetStays);
    EXPECT_FALSE(sheet->isPaying());
    if (*c.billedAgain) {
      ASSERT_TRUE(pumpUntil([&] { return settled(); }, kCap));
      EXPECT_EQ(billRequest(), json(c.billedAgain));
      EXPECT_EQ(sheet->purchasableIDs(), std::vector<uint64_t>{9702});
    }
    if (root->presentedViewController()) root->dismissViewControllerAnimated(false);
    LXSimpleProgressHUD::dismiss();
    pumpMainUntilIdle();
  }
}

// A single purchase the server refuses as owned already (bought elsewhere
// meanwhile) ends as finished: nothing is left to pay, and confirming again
// could only fail the same way. A refusal for want of credits bills again (a
// test of its own); any other is a failure that keeps the sheet.
TEST_F(LXPurchaseViewControllerTest, ASinglePurchaseOfAWorksOwnedAlreadyFinishes) {
  struct Case {
    const char* what;
    uint64_t id;
    const char* refusal;  // a scripted 400 reply of the purchase, or none
    const char* outcome;
    const char* message;
    bool sheetStays;
  };
  const Case cases[] = {
      {"bought elsewhere meanwhile", 4, R"({"code": 131, "message": "already owned"})", "finish", "You own this already",
       false},
      {"not for sale", 4, R"({"code": 125, "message": "this works is not for sale"})", "fail", "The purchase failed", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shop.setCredit(100000);
    if (c.refusal) {
      PublisherServer::ScriptedReply reply;
      reply.method = "POST";
      reply.path = "/api/v2/credit/purchase/" + std::to_string(c.id);
      reply.status = 400;
      reply.body = c.refusal;
      shop.server->scriptReply(reply);
    }
    ASSERT_NO_FATAL_FAILURE(present(std::make_shared<LXPurchasablePlaceholderPublication>(c.id)));
    recorder->events.clear();
    NewBars bars;
    payAfterReading();
    ASSERT_TRUE(pumpUntil([&] { return bars.shows(c.message); }, kCap)) << barsShown();
    pumpMainUntilIdle();
    EXPECT_EQ(recorder->events, std::vector<std::string>{c.outcome});
    EXPECT_EQ(root->presentedViewController() == sheet, c.sheetStays);
    EXPECT_FALSE(sheet->isPaying());
    if (root->presentedViewController()) root->dismissViewControllerAnimated(false);
    LXSimpleProgressHUD::dismiss();
    pumpMainUntilIdle();
  }
}

// A works the bill says the reader owns is not billed: the sheet closes
// saying so, with no Pay offered and nothing sent to buy it.
TEST_F(LXPurchaseViewControllerTest, AWorksOwnedAlreadyIsNotBilled) {
  shop.setCredit(100000);
  // Works 1 is the reader's already.
  sheet = LXPurchaseViewController::create(std::make_shared<LXPurchasablePlaceholderPublication>(1));
  sheet->setDelegate(recorder);
  NewBars bars;
  root->presentViewController(sheet, false, nullptr);
  ASSERT_TRUE(pumpUntil([&] { return bars.shows("You own this already"); }, kCap)) << barsShown();
  pumpMainUntilIdle();
  EXPECT_EQ(recorder->events, std::vector<std::string>{"finish"});
  EXPECT_NE(root->presentedViewController(), sheet);
  EXPECT_FALSE(sheet->bill());
  payAfterReading();
  pumpMainUntilIdle();
  for (const auto& request : shop.server->requests()) EXPECT_EQ(request.path.find("/credit/purchase"), std::string::npos);
  EXPECT_EQ(shop.credit(), 100000u);
}

// A bill shown free (a reply without its amounts) buys for nothing or not at
// all: the server refuses the amount shown, and the sheet bills again and
// shows the real price before anything is paid.
TEST_F(LXPurchaseViewControllerTest, ABillShownFreeNeverChargesThePrice) {
  shop.setCredit(10000);
  scriptBill("{}");
  ASSERT_NO_FATAL_FAILURE(present(std::make_shared<LXPurchasablePlaceholderPublication>(4)));
  EXPECT_EQ(amountText(), "0.00");
  ASSERT_TRUE(sheet->toolbar()->confirmationButton()->isFreeOfCharge());
  shop.server->clearRequests();
  payAfterReading();
  // Refused, billed again, and the real bill drawn.
  ASSERT_TRUE(pumpUntil([&] { return !billRequest().isNull() && settled() && amountText() == "6.00"; }, kCap));
  EXPECT_EQ(shop.credit(), 10000u);
  EXPECT_TRUE(recorder->events.empty());
  EXPECT_FALSE(sheet->isPaying());
  Value purchase;
  for (const auto& request : shop.server->requests())
    if (request.path == "/api/v2/credit/purchase/4") purchase = json(request.body);
  EXPECT_EQ(purchase["amount"], Value(0)) << purchase.description();

  // The price shown is the price paid.
  payAfterReading();
  ASSERT_TRUE(pumpUntil([&] { return !recorder->events.empty(); }, kCap));
  EXPECT_EQ(recorder->events, std::vector<std::string>{"finish"});
  EXPECT_EQ(shop.credit(), 9400u);
}

// Pay pays only a bill the user has been shown: taps while the sheet still
// loads (the bill on its way, or come but not yet drawn) send nothing.
TEST_F(LXPurchaseViewControllerTest, PayBeforeTheBillIsShownPaysNothing) {
  shop.setCredit(10000);
  sheet = LXPurchaseViewController::create(std::make_shared<LXPurchasablePlaceholderPublication>(4));
  sheet->setDelegate(recorder);
  root->presentViewController(sheet, false, nullptr);
  const Ref<UIButton> pay = sheet->toolbar()->confirmationButton();
  pay->sendActionsForControlEvents(UIControlEventTouchUpInside);
  pay->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_TRUE(pumpUntil([&] { return sheet->bill().has_value(); }, kCap));
  pay->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_TRUE(pumpUntil([&] { return settled(); }, kCap));
  pumpMainUntilIdle();
  for (const auto& request : shop.server->requests()) EXPECT_EQ(request.path.find("/credit/purchase"), std::string::npos);
  EXPECT_FALSE(sheet->isPaying());
  EXPECT_EQ(amountText(), "6.00");
  EXPECT_EQ(shop.credit(), 10000u);
  // The bill shown and read, a tap pays it.
  clock.advance(kReadingSeconds);
  pay->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_TRUE(pumpUntil([&] { return !recorder->events.empty(); }, kCap));
  EXPECT_EQ(shop.credit(), 9400u);
}

// A cart bill leaves out what the reader owns and says why on the page.
TEST_F(LXPurchaseViewControllerTest, ACartBillLeavesOutOwnedWorksAndSaysSo) {
  shop.setCredit(100000);
  ASSERT_NO_FATAL_FAILURE(present(std::make_shared<LXPurchasablePlaceholderCartItems>(
      std::vector<Ref<LXStoreCartItem>>{cartItem(1), cartItem(4)})));
  EXPECT_EQ(page("document.querySelectorAll('.works').length"), "1");
  EXPECT_EQ(page("document.querySelector('.works .title').textContent"), "A Priced Novel");
  EXPECT_EQ(page("document.querySelector('.excluded').textContent"), "Not billed: The Harbour and the Garden (already owned)");
  EXPECT_EQ(amountText(), "6.00");
}

// A gift the server sold without naming its pack: the credits are spent, so
// the sheet closes and says where the gift is, and the balance is read anew.
TEST_F(LXPurchaseViewControllerTest, AGiftWithoutAPackIDClosesTheSheetAndSaysWhereItIs) {
  LXCommerceRegisterNeighbours();
  shop.setCredit(100000);
  PublisherServer::ScriptedReply reply;
  reply.method = "POST";
  reply.path = "/api/v2/credit/purchase_gift";
  reply.status = 200;
  reply.body = R"({"quantity": 2})";
  shop.server->scriptReply(reply);
  ASSERT_NO_FATAL_FAILURE(present(std::make_shared<LXPurchasablePlaceholderPublicationGift>(4, 2, "")));
  shop.server->clearRequests();
  NewBars bars;
  payAfterReading();
  const std::string message = lx_localizedString("purchase-view-controller.gift-completion-alert.title");
  ASSERT_TRUE(pumpUntil([&] { return bars.shows(message); }, kCap));
  pumpMainUntilIdle();
  EXPECT_EQ(recorder->events, std::vector<std::string>{"finish"});
  EXPECT_FALSE(root->presentedViewController());
  EXPECT_FALSE(sheet->isPaying());
  bool refreshed = false;
  for (const auto& request : shop.server->requests()) refreshed |= request.method == "GET" && request.path == "/api/v2/credit";
  EXPECT_TRUE(refreshed);
}

TEST_F(LXPurchaseViewControllerTest, ABalanceChangeBringsAFreshBill) {
  shop.setCredit(100);
  ASSERT_NO_FATAL_FAILURE(present(std::make_shared<LXPurchasablePlaceholderPublication>(4)));
  EXPECT_FALSE(sheet->toolbar()->topupButton()->isHidden());
  shop.setCredit(1000);
  shop.server->clearRequests();
  NSNotificationCenter::defaultCenter()->postNotificationName(LXCreditManagerBalanceDidUpdateNotification);
  ASSERT_TRUE(pumpUntil([&] { return sheet->toolbar()->topupButton()->isHidden() && settled(); }, kCap));
  EXPECT_EQ(billRequest(), json(R"({"works_id": "4"})"));
  EXPECT_FALSE(sheet->toolbar()->confirmationButton()->isHidden());
}

TEST_F(LXPurchaseViewControllerTest, AGiftKeepsTheSheet) {
  shop.setCredit(100000);
  ASSERT_NO_FATAL_FAILURE(present(std::make_shared<LXPurchasablePlaceholderPublicationGift>(4, 2, "")));
  payAfterReading();
  ASSERT_TRUE(pumpUntil([&] { return !recorder->events.empty(); }, kCap));
  EXPECT_EQ(recorder->events, std::vector<std::string>{"finish"});
  EXPECT_EQ(root->presentedViewController(), sheet);
}

// Credits spent meanwhile (on another device): the server refuses the
// purchase, and the sheet, rather than keep a bill its Pay cannot pay, bills
// again and offers the top-up the purchase now needs. Nothing is paid and no
// failure is claimed.
TEST_F(LXPurchaseViewControllerTest, CreditsSpentMeanwhileBillAgainWithTheTopUp) {
  struct Case {
    const char* what;
    Ref<NSObject> purchasable;
    const char* amount;
    const char* billed;  // the bill asked for again
  };
  const Case cases[] = {
      {"a works", std::make_shared<LXPurchasablePlaceholderPublication>(4), "6.00", R"({"works_id": "4"})"},
      {"a gift", std::make_shared<LXPurchasablePlaceholderPublicationGift>(4, 2, ""), "12.00",
       R"({"works_id": "4", "quantity": 2})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shop.setCredit(10000);
    ASSERT_NO_FATAL_FAILURE(present(c.purchasable));
    ASSERT_TRUE(sheet->toolbar()->topupButton()->isHidden());
    recorder->events.clear();
    shop.setCredit(100);
    shop.server->clearRequests();
    NewBars bars;
    payAfterReading();
    ASSERT_TRUE(pumpUntil([&] { return !billRequest().isNull() && settled() && !sheet->isPaying(); }, kCap));
    pumpMainUntilIdle();
    EXPECT_EQ(billRequest(), json(c.billed));
    EXPECT_EQ(amountText(), c.amount);
    EXPECT_FALSE(sheet->toolbar()->topupButton()->isHidden());
    EXPECT_TRUE(sheet->toolbar()->confirmationButton()->isHidden());
    EXPECT_FALSE(bars.shows("The purchase failed")) << barsShown();
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_EQ(root->presentedViewController(), sheet);
    EXPECT_EQ(shop.credit(), 100u);
    root->dismissViewControllerAnimated(false);
    LXSimpleProgressHUD::dismiss();
    pumpMainUntilIdle();
  }
}

// A server that answers the cart's purchase with its status alone, as the
// published protocol has it, sold the whole cart: every works is announced as
// bought and the sheet closes with the success message.
TEST_F(LXPurchaseViewControllerTest, ACartBoughtFromAServerThatSaysNoMoreIsAllBought) {
  shop.setCredit(100000);
  shop.server->addReplyTwist(PublisherServer::ReplyTwist::EmptyObject, "credit/batch_purchase");
  std::vector<std::string> notes;
  NSNotificationCenter::defaultCenter()->addObserver(this, [&](const Ref<NSNotification>& note) {
    if (note->name() == LXTeleportDidPurchase) notes.push_back("bought " + std::to_string(note->userInfo()["worksID"].asUInt64()));
  }, LXTeleportDidPurchase);
  ASSERT_NO_FATAL_FAILURE(present(std::make_shared<LXPurchasablePlaceholderCartItems>(
      std::vector<Ref<LXStoreCartItem>>{cartItem(4), cartItem(3001)})));
  const uint64_t total = (*sheet->bill())["balance_to_use"].asUInt64();
  NewBars bars;
  payAfterReading();
  ASSERT_TRUE(pumpUntil([&] { return bars.shows("Purchased"); }, kCap)) << barsShown();
  pumpMainUntilIdle();
  EXPECT_EQ(notes, (std::vector<std::string>{"bought 4", "bought 3001"}));
  EXPECT_EQ(recorder->events, std::vector<std::string>{"finish"});
  EXPECT_NE(root->presentedViewController(), sheet);
  EXPECT_EQ(shop.credit(), 100000u - total);
}

// Bills past what the sheet can show: the sheet answers with its error view
// (the bill refused, never held) instead of a blank page over a live Pay; a
// bill at the bound is drawn whole and paid as any other.
TEST_F(LXPurchaseViewControllerTest, ABillPastWhatTheSheetShowsIsRefused) {
  struct Case {
    const char* what;
    size_t entries;
    size_t titleBytes;
    bool shown;
  };
  const Case cases[] = {
      {"200,000 works (15.2 MB)", 200000, 25, false},
      {"one title of 2 MiB", 1, size_t(2) << 20, false},
      {"1,000 works", 1000, 40, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shop.setCredit(100000);
    {
      const std::string title(c.titleBytes, 'T');
      std::string body = R"({"balance_to_use": 600, "amount_to_pay": 0, "credit_left": 100000, "works_list": [)";
      for (size_t i = 0; i < c.entries; ++i)
        body += (i ? "," : "") + std::string(R"({"id": 4, "price": 600, "author": "A", "title": ")") + title + "\"}";
      body += "]}";
      scriptBill(body);
    }
    ASSERT_NO_FATAL_FAILURE(present(std::make_shared<LXPurchasablePlaceholderPublication>(4)));
    EXPECT_EQ(sheet->showsErrorView(), !c.shown);
    EXPECT_EQ(sheet->bill().has_value(), c.shown);
    if (c.shown) {
      EXPECT_EQ(page("document.querySelectorAll('.works').length"), std::to_string(c.entries));
    }
    shop.server->clearRequests();
    payAfterReading();
    if (c.shown) {
      EXPECT_TRUE(pumpUntil([&] { return !recorder->events.empty(); }, kCap));
    }
    pumpMainUntilIdle();
    EXPECT_FALSE(sheet->isPaying());
    bool paid = false;
    for (const auto& request : shop.server->requests()) paid |= request.path == "/api/v2/credit/purchase/4";
    EXPECT_EQ(paid, c.shown);
    if (root->presentedViewController()) root->dismissViewControllerAnimated(false);
    LXSimpleProgressHUD::dismiss();
    pumpMainUntilIdle();
    recorder->events.clear();
  }
}

// Pay takes a tap only once its bill has been on screen for a moment: on a
// phone it sits where Check out sat, and a second tap meant for Check out
// lands on it as soon as the bill shows. A tap then buys nothing; the same tap
// once the bill has been read pays.
class LXPurchaseViewControllerOnDeviceTest : public LXPurchaseViewControllerTest,
                                             public ::testing::WithParamInterface<const char*> {
 protected:
  LXPurchaseViewControllerOnDeviceTest() : LXPurchaseViewControllerTest(GetParam()) {}
};

TEST_P(LXPurchaseViewControllerOnDeviceTest, PayTakesNoTapMeantForTheButtonBefore) {
  shop.setCredit(10000);
  sheet = LXPurchaseViewController::create(std::make_shared<LXPurchasablePlaceholderPublication>(4));
  sheet->setDelegate(recorder);
  root->presentViewController(sheet, false, nullptr);
  // The clock stands still from here: the tap comes the moment the bill shows.
  ASSERT_TRUE(pumpMainUntil([&] { return settled(); }, kCap));
  window->layoutIfNeeded();
  const Ref<UIButton> pay = sheet->toolbar()->confirmationButton();
  ASSERT_FALSE(pay->isHidden());
  const CGRect frame = pay->convertRectToView(pay->bounds(), window.get());
  if (std::string(GetParam()) == "iphone-4.7") {
    EXPECT_EQ(frame, CGRectMake(273, 620, 102, 47));
  }
  const CGPoint center{CGRectGetMidX(frame), CGRectGetMidY(frame)};
  UITouchDriver touches(window, clock.clock());
  touches.tap(center);
  pumpMainUntilIdle();
  EXPECT_FALSE(sheet->isPayArmed());
  EXPECT_FALSE(sheet->isPaying());
  for (const auto& request : shop.server->requests()) EXPECT_EQ(request.path.find("/credit/purchase"), std::string::npos);
  // Read, the bill is paid by the same tap.
  clock.advance(kReadingSeconds);
  EXPECT_TRUE(sheet->isPayArmed());
  touches.tap(center);
  ASSERT_TRUE(pumpUntil([&] { return !recorder->events.empty(); }, kCap));
  EXPECT_EQ(recorder->events, std::vector<std::string>{"finish"});
  EXPECT_EQ(shop.credit(), 9400u);
}

INSTANTIATE_TEST_SUITE_P(OnBothProfiles, LXPurchaseViewControllerOnDeviceTest, ::testing::Values("iphone-4.7", "ipad"),
                         [](const auto& info) { return testNameOf(info.param); });

TEST_F(LXPurchaseViewControllerTest, TheReadersRouteMakesAChapterSheetDimmedInTheDark) {
  LXCommerceRegisterNeighbours();
  struct Case {
    uint64_t chapterID;
    bool dark;
    bool chapter;
  };
  for (const Case& c : {Case{201, true, true}, Case{0, false, false}}) {
    auto screen = LXRouteScreens::make("LXPurchaseViewController", "initWithPurchasable:",
                                       Value::dictionary({{"worksID", 2}, {"chapterID", c.chapterID}, {"darkOverlay", c.dark}}));
    auto made = std::dynamic_pointer_cast<LXPurchaseViewController>(screen);
    ASSERT_TRUE(made);
    EXPECT_EQ(made->isDarkOverlayViewHidden(), !c.dark);
    EXPECT_EQ(made->purchasableIDs(), std::vector<uint64_t>{c.chapter ? 201u : 2u});
    EXPECT_EQ(made->valueForKey("darkOverlayViewHidden").asUInt64() != 0, !c.dark);
  }
  // Not loaded, the overlay counts as hidden.
  EXPECT_TRUE(LXPurchaseViewController::create(std::make_shared<LXPurchasablePlaceholderPublication>(4))->isDarkOverlayViewHidden());
}

TEST_F(LXPurchaseViewControllerTest, ACancelledPageLoadChangesNothing) {
  ASSERT_NO_FATAL_FAILURE(present(std::make_shared<LXPurchasablePlaceholderPublication>(4)));
  sheet->didFailLoadWithError(*sheet->webView(), NSError::withDescription(NSURLErrorDomain, -999, "cancelled"));
  pumpMainUntilIdle();
  EXPECT_FALSE(sheet->showsErrorView());
  sheet->didFailLoadWithError(*sheet->webView(), NSError::withDescription(NSURLErrorDomain, -1004, "refused"));
  ASSERT_TRUE(pumpUntil([&] { return sheet->showsErrorView(); }, kCap));
  // The refresh button loads the held bill again without asking the server.
  shop.server->clearRequests();
  sheet->webErrorViewDidSelectRefreshButton(*sheet->errorView());
  ASSERT_TRUE(pumpUntil([&] { return settled() && !sheet->showsErrorView(); }, kCap));
  EXPECT_TRUE(billRequest().isNull());
}

TEST_F(LXPurchaseViewControllerTest, TheTopupScreenOpensOverTheSheetAndAPaidVoucherBringsAFreshBill) {
  LXCommerceRegisterNeighbours();
  auto manager = LXCommerceCreditManager::shared();
  ASSERT_TRUE(manager);
  Weak<LXAPISession> weak = shop.session;
  manager->setSessionProvider([weak] { return weak.lock(); });
  // 4.00 against 6.00; the 3.00 voucher makes it 7.00.
  shop.setCredit(400);
  ASSERT_NO_FATAL_FAILURE(present(std::make_shared<LXPurchasablePlaceholderPublication>(4)));
  ASSERT_FALSE(sheet->toolbar()->topupButton()->isHidden());
  sheet->didClickToolbarTopupButton();
  pumpMainUntilIdle();
  auto topup = std::dynamic_pointer_cast<LXCreditTopupViewController>(sheet->presentedViewController());
  ASSERT_TRUE(topup) << "the top-up screen is presented over the sheet";
  EXPECT_EQ(topup->themeStyle(), 0u);
  ASSERT_TRUE(pumpUntil([&] { return topup->products().has_value() && !topup->products()->empty(); }, kCap));
  shop.server->clearRequests();
  manager->purchaseProduct(topup->products()->back());
  ASSERT_TRUE(pumpUntil([&] { return !billRequest().isNull(); }, kCap)) << "a fresh bill is asked for";
  EXPECT_EQ(billRequest(), json(R"({"works_id": "4"})"));
  // Back on the sheet, the fresh bill offers the green button.
  sheet->dismissViewControllerAnimated(false);
  ASSERT_TRUE(pumpUntil([&] { return sheet->toolbar()->topupButton()->isHidden() && settled(); }, kCap))
      << "credit " << shop.credit() << ", bill " << (sheet->bill() ? sheet->bill()->description() : "none")
      << ", loading " << sheet->showsActivityIndicatorView();
  EXPECT_FALSE(sheet->toolbar()->confirmationButton()->isHidden());
}

// The purchase requests the server answered (a works, a gift or a cart).
size_t purchaseRequests(const PublisherServer& server) {
  size_t count = 0;
  for (const auto& request : server.requests())
    if (request.method == "POST" && request.path.rfind("/api/v2/credit/", 0) == 0 &&
        request.path.find("purchase") != std::string::npos)
      ++count;
  return count;
}

// The sheet showed a bill of an old price (a promotion that ended since):
// every kind of purchase sends what it showed, the server refuses it, and the
// sheet shows the new bill with nothing charged.
TEST_F(LXPurchaseViewControllerTest, APriceChangedSinceTheBillIsRefusedAndTheNewBillShown) {
  struct Case {
    const char* what;
    Ref<NSObject> purchasable;
    const char* oldBill;
    const char* newAmount;
  };
  const Case cases[] = {
      {"a works", std::make_shared<LXPurchasablePlaceholderPublication>(4),
       R"({"works_list": [{"id": 4, "title": "A Priced Novel", "price": 500}], "balance_to_use": 500, "credit_left": 10000})",
       "6.00"},
      {"a cart", std::make_shared<LXPurchasablePlaceholderCartItems>(std::vector<Ref<LXStoreCartItem>>{cartItem(4)}),
       R"({"works_list": [{"id": 4, "title": "A Priced Novel", "price": 500}], "balance_to_use": 500, "credit_left": 10000})",
       "6.00"},
      {"a gift", std::make_shared<LXPurchasablePlaceholderPublicationGift>(4, 2, "for you"),
       R"({"works_list": [{"id": 4, "title": "A Priced Novel", "price": 500}], "balance_to_use": 1000, "credit_left": 10000})",
       "12.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shop.setCredit(10000);
    scriptBill(c.oldBill);
    ASSERT_NO_FATAL_FAILURE(present(c.purchasable));
    ASSERT_EQ(amountText(), std::string(c.what) == "a gift" ? "10.00" : "5.00");
    recorder->events.clear();
    shop.server->clearRequests();
    NewBars bars;
    payAfterReading();
    ASSERT_TRUE(pumpUntil([&] { return !billRequest().isNull() && settled() && !sheet->isPaying(); }, kCap)) << barsShown();
    pumpMainUntilIdle();
    EXPECT_EQ(amountText(), c.newAmount);
    EXPECT_FALSE(sheet->toolbar()->confirmationButton()->isHidden());
    EXPECT_EQ(purchaseRequests(*shop.server), 1u);
    EXPECT_EQ(shop.credit(), 10000u);
    EXPECT_FALSE(bars.shows("The purchase failed")) << barsShown();
    EXPECT_TRUE(recorder->events.empty());
    EXPECT_EQ(root->presentedViewController(), sheet);
    root->dismissViewControllerAnimated(false);
    LXSimpleProgressHUD::dismiss();
    pumpMainUntilIdle();
  }
}

// The server charged, and its answer was lost on the way back: the purchase
// went out once, and the sheet, asking the server what became of it (the
// works or the cart's works owned now, the pack made under the gift's key),
// tells it as bought. While the server says nothing either way, the sheet
// says so, keeps Pay off, and asks again. One lost before the charge is told
// as failed, with Pay live.
TEST_F(LXPurchaseViewControllerTest, APurchaseWhoseAnswerIsLostAfterTheChargeIsToldAsBought) {
  struct Case {
    const char* what;
    Ref<NSObject> purchasable;
    const char* purchase;  // the POST whose answer is lost
    const char* question;  // the first question after it
    uint64_t cost;
    bool charged;
    const char* told;  // the bar once bought; none when the sheet stays for the pack page
  };
  // Each row buys a works of its own (the store's tales, 300 cents and their
  // number); a gift, which owns nothing, may be of the same works again.
  auto works = [](uint64_t id) { return std::make_shared<LXPurchasablePlaceholderPublication>(id); };
  auto cart = [](uint64_t id) {
    return std::make_shared<LXPurchasablePlaceholderCartItems>(std::vector<Ref<LXStoreCartItem>>{cartItem(id)});
  };
  auto gift = [](uint64_t id) { return std::make_shared<LXPurchasablePlaceholderPublicationGift>(id, 2, "for you"); };
  const Case cases[] = {
      {"a works", works(3001), "/api/v2/credit/purchase/3001", "/api/v2/works/3001", 301, true, "Purchased"},
      {"a cart", cart(3002), "/api/v2/credit/batch_purchase", "/api/v2/works/3002", 302, true, "Purchased"},
      {"a gift", gift(4), "/api/v2/credit/purchase_gift", "/api/v2/credit/purchase_gift", 1200, true, nullptr},
      {"a works lost before the charge", works(3005), "/api/v2/credit/purchase/3005", nullptr, 305, false, nullptr},
      {"a cart lost before the charge", cart(3007), "/api/v2/credit/batch_purchase", nullptr, 307, false, nullptr},
      {"a gift lost before the charge", gift(4), "/api/v2/credit/purchase_gift", nullptr, 1200, false, nullptr},
  };
  const std::string unknown = lx_localizedString("purchase-view-controller.unknown-outcome-alert.title");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    shop.setCredit(10000);
    ASSERT_NO_FATAL_FAILURE(present(c.purchasable));
    PublisherServer::ScriptedReply lost;
    lost.method = "POST";
    lost.path = c.purchase;
    lost.body = "{}";
    lost.drop = true;
    lost.afterRoute = c.charged;
    shop.server->scriptReply(lost);
    if (c.question) {
      // The first question after it goes unanswered too.
      PublisherServer::ScriptedReply silent;
      silent.method = "GET";
      silent.path = c.question;
      silent.status = 503;
      silent.body = "{}";
      shop.server->scriptReply(silent);
    }
    shop.server->clearRequests();
    recorder->events.clear();
    NewBars bars;
    payAfterReading();
    if (c.charged) {
      ASSERT_TRUE(pumpUntil([&] { return bars.shows(unknown); }, kCap)) << barsShown();
      EXPECT_TRUE(sheet->isPaying());
      EXPECT_EQ(shop.credit(), 10000u - c.cost);
      EXPECT_EQ(root->presentedViewController(), sheet);
      // A tap on Pay meanwhile pays nothing.
      sheet->didClickToolbarConfirmationButton();
      ASSERT_TRUE(pumpUntil([&] { return !recorder->events.empty(); }, kCap)) << barsShown();
      if (c.told) { ASSERT_TRUE(pumpUntil([&] { return bars.shows(c.told); }, kCap)) << barsShown(); }
      pumpMainUntilIdle();
      EXPECT_EQ(recorder->events, std::vector<std::string>{"finish"});
      EXPECT_FALSE(bars.shows("The purchase failed")) << barsShown();
      EXPECT_EQ(shop.credit(), 10000u - c.cost);
    } else {
      ASSERT_TRUE(pumpUntil([&] { return bars.shows("The purchase failed"); }, kCap)) << barsShown();
      pumpMainUntilIdle();
      EXPECT_FALSE(sheet->isPaying());
      EXPECT_FALSE(bars.shows(unknown)) << barsShown();
      EXPECT_EQ(shop.credit(), 10000u);
      EXPECT_EQ(root->presentedViewController(), sheet);
      EXPECT_FALSE(sheet->toolbar()->confirmationButton()->isHidden());
    }
    EXPECT_EQ(purchaseRequests(*shop.server), 1u);
    if (root->presentedViewController()) root->dismissViewControllerAnimated(false);
    LXSimpleProgressHUD::dismiss();
    pumpMainUntilIdle();
  }
}

// A bill refused by the server: "Try again", tapped as the error view fades
// in, asks for the bill anew, and page and Pay show once it comes.
TEST_F(LXPurchaseViewControllerTest, TryAgainAfterARefusedBillAsksForTheBillAndShowsPay) {
  shop.setCredit(10000);
  scriptBill(R"({"code": 125, "message": "refused"})", 400);
  ASSERT_NO_FATAL_FAILURE(present(std::make_shared<LXPurchasablePlaceholderPublication>(4)));
  ASSERT_TRUE(sheet->showsErrorView());
  shop.server->clearRequests();
  sheet->errorView()->refreshButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  ASSERT_TRUE(pumpUntil([&] { return settled() && sheet->bill(); }, kCap));
  EXPECT_EQ(billRequest(), json(R"({"works_id": "4"})"));
  EXPECT_FALSE(sheet->showsErrorView());
  clock.advance(1);
  pumpMainUntilIdle();
  EXPECT_EQ(amountText(), "6.00");
  EXPECT_FALSE(sheet->toolbar()->confirmationButton()->isHidden());
  EXPECT_EQ(sheet->toolbar()->alpha(), 1);
  EXPECT_EQ(sheet->webView()->alpha(), 1);
}

// A bill that names the price but none of its works in a line the sheet can
// draw is a failed load, and Pay never charges it.
TEST_F(LXPurchaseViewControllerTest, ABillOfUnreadableWorksLinesIsAnErrorAndChargesNothing) {
  const char* const bills[] = {
      R"({"works_list": [null, null], "balance_to_use": 600, "credit_left": 5000})",
      R"({"works_list": [{"id": null, "title": null, "price": null}], "balance_to_use": 600, "credit_left": 5000})",
      R"({"works_list": [{"id": "4", "title": 4}], "balance_to_use": 600, "credit_left": 5000})",
      R"({"works_list": [{"id": 4, "title": ""}, 7], "balance_to_use": 600, "credit_left": 5000})",
  };
  shop.setCredit(5000);
  for (const char* bill : bills) {
    SCOPED_TRACE(bill);
    scriptBill(bill);
    ASSERT_NO_FATAL_FAILURE(present(std::make_shared<LXPurchasablePlaceholderPublication>(4)));
    EXPECT_TRUE(sheet->showsErrorView());
    EXPECT_FALSE(sheet->bill());
    shop.server->clearRequests();
    payAfterReading();
    pumpMainUntilIdle();
    EXPECT_EQ(purchaseRequests(*shop.server), 0u);
    EXPECT_EQ(shop.credit(), 5000u);
    root->dismissViewControllerAnimated(false);
    pumpMainUntilIdle();
  }
}

}  // namespace
