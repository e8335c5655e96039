/*
 * Pushes the coupon redeem screen inside a root container and checks its field, button, layout and
 * handling of replies. A test calls show(), types through the keyboard and taps; the reply comes
 * from the fixture's publisher server or from an answer set with scriptRedeem(). The server's
 * request log tells which codes were sent, and the status titles tell what the reader saw. The top
 * screen is noted at each redemption notification, which lets a test check that the announcement
 * came after the pop. A failure leaves the screen up while a success removes it, so a further try
 * then needs show() again.
 */
#include "gifts/coupons/LXCouponRedeemViewController.h"

#include "account/LXAccountFormControls.h"
#include "app/LXNeighbours.h"
#include "gifts/LXGiftsNeighbours.h"
#include "platform/net/NSJSONSerialization.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/uikit/UINavigationController.h"
#include "shell/root/LXRootViewController.h"
#include "tests/account/ProfileFixture.h"
#include "ui/controls/ZKSeparatorView.h"

namespace {

// The redeem screen pushed on the root container's selected tab, "second"
// (1002, with coupons) signed in against the publisher server.
class LXCouponRedeemViewControllerTest : public ProfileFixture {
 public:
  // No container is made here but in show(), so a test can replace the device profile and window
  // first, as the tablet test does. Until then topScreen() returns null.
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(ProfileFixture::SetUp());
    LXGiftsRegisterNeighbours();
    NSNotificationCenter::defaultCenter()->addObserver(
        this, [this](const Ref<NSNotification>&) { redemptions.push_back(topScreen()); },
        LXCouponRedeemViewControllerDidFinishRedemptionNotification);
  }
  void TearDown() override {
    NSNotificationCenter::defaultCenter()->removeObserver(this);
    ProfileFixture::TearDown();
  }

  // Signs in, then pushes a fresh screen through a root container.
  void show() {
    // The account and the container are set up once and kept, since show() may be called in a
    // loop; the screen is new each time.
    if (!LXAppContext::sharedContext()->user()) {
      ASSERT_NO_FATAL_FAILURE(signIn("second", "fixture-pass-2"));
    }
    if (!container) {
      container = LXRootViewController::create();
      window->setRootViewController(container);
      advance(0.5);
    }
    screen = LXNeighbours::make<LXCouponRedeemViewController>(LXCouponRedeemViewController::kClassName);
    ASSERT_TRUE(screen);
    container->lx_pushViewController(screen, true);
    advance(0.8);
    ASSERT_EQ(topScreen(), screen);
  }
  Ref<UIViewController> topScreen() const {
    auto navigation = container ? container->selectedViewController() : nullptr;
    return navigation ? navigation->topViewController() : nullptr;
  }
  static void type(const std::string& text) { ASSERT_TRUE(UIKeyboard::typeText(text)); }
  void tapConfirm() { screen->confirmationButton()->sendActionsForControlEvents(UIControlEventTouchUpInside); }
  // Taps the button and waits until the reply has been shown.
  void redeemAndWait() {
    // Marked before the tap so that newStatus() reports a title from this redemption and not from
    // an earlier one.
    markStatuses();
    tapConfirm();
    // Relies on the tap itself turning isRedeeming() on; were it set later, the wait would end at
    // once.
    pumpMainUntil([&] { return !screen->isRedeeming(); }, 20);
    advance(0.8);
  }
  // Lists the codes in the order of the server's log. A body that is not JSON is listed as "?", so
  // it still counts as a request sent.
  std::vector<std::string> codesSent() const {
    std::vector<std::string> codes;
    for (const auto& request : server->requests())
      if (request.path == "/api/v2/redeem") {
        auto body = NSJSONSerialization::JSONObjectWithData(Data(request.body));
        codes.push_back(body ? (*body)["code"].string() : "?");
      }
    return codes;
  }
  void scriptRedeem(int status, const std::string& body) {
    PublisherServer::ScriptedReply reply;
    reply.method = "POST";
    reply.path = "/api/v2/redeem";
    reply.status = status;
    reply.body = body;
    server->scriptReply(reply);
  }

  Ref<LXRootViewController> container;
  Ref<LXCouponRedeemViewController> screen;
  std::vector<Ref<UIViewController>> redemptions;  // the top screen at each notification
};

TEST_F(LXCouponRedeemViewControllerTest, TheButtonIsOnExactlyWhileTheFieldHoldsText) {
  show();
  auto& field = *screen->redemptionCodeTextField();
  EXPECT_TRUE(field.isFirstResponder());
  EXPECT_EQ(field.keyboardType(), UIKeyboardTypeASCIICapable);
  EXPECT_EQ(field.returnKeyType(), UIReturnKeyDone);
  EXPECT_EQ(field.autocapitalizationType(), UITextAutocapitalizationTypeNone);
  EXPECT_FALSE(screen->confirmationButton()->isEnabled());
  tapConfirm();
  advance(0.3);
  EXPECT_TRUE(codesSent().empty());
  type("a");
  EXPECT_TRUE(screen->confirmationButton()->isEnabled());
  UIKeyboard::typeDeleteBackward();
  EXPECT_FALSE(screen->confirmationButton()->isEnabled());
  type("ab");
  EXPECT_TRUE(screen->confirmationButton()->isEnabled());
  // Clearing sends no editing event of its own.
  field.clearButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_EQ(field.text(), "");
  EXPECT_FALSE(screen->confirmationButton()->isEnabled());
  tapConfirm();
  advance(0.3);
  EXPECT_TRUE(codesSent().empty());
}

TEST_F(LXCouponRedeemViewControllerTest, TheFieldButtonAndTermsStandBelowTheTitleBar) {
  show();
  screen->view()->layoutIfNeeded();
  // Positions are counted from the title bar's bottom edge: the field at top + 16, the button at
  // top + 16 + 52 + 16 = top + 84, the hairline at top + 84 + 47 + 16 = top + 147. The width 345
  // is 375 less 15 on both sides.
  const double top = CGRectGetMaxY(screen->titleBarSeparatorView()->frame());
  const CGRect field = screen->redemptionCodeTextField()->frame();
  EXPECT_EQ(field, CGRectMake(15, top + 16, 345, 52));
  const CGRect button = screen->confirmationButton()->frame();
  EXPECT_EQ(button, CGRectMake(15, CGRectGetMaxY(field) + 16, 345, 47));
  const CGRect hairline = screen->redemptionDeclarationLabelTopSeparatorView()->frame();
  EXPECT_EQ(hairline.origin, CGPointMake(0, CGRectGetMaxY(button) + 16));
  EXPECT_EQ(hairline.size.width, 375);
  EXPECT_EQ(screen->redemptionDeclarationLabel()->frame().origin.y, CGRectGetMaxY(hairline) + 16);
  EXPECT_FALSE(screen->redemptionDeclarationLabel()->attributedText()->string().empty());
  EXPECT_EQ(screen->titleLabel()->text(), "Redeem a Coupon");
}

TEST_F(LXCouponRedeemViewControllerTest, OnATabletTheButtonIs262WideAndCentred) {
  // The profile must be in force before the window is created anew; show() then builds the
  // container in that window. A button of 262 centred on 768 starts at (768 - 262) / 2 = 253.
  ScopedDeviceProfile tablet{"ipad"};
  window = UIWindow::create();
  window->makeKeyAndVisible();
  show();
  EXPECT_EQ(screen->view()->bounds().size.width, 768);
  screen->view()->layoutIfNeeded();
  const CGRect button = screen->confirmationButton()->frame();
  EXPECT_EQ(button.size.width, 262);
  EXPECT_NEAR(CGRectGetMidX(button), CGRectGetMidX(screen->view()->bounds()), 0.5);
}

TEST_F(LXCouponRedeemViewControllerTest, DoneRedeemsTheCodeAsTypedAndAFailureKeepsTheScreen) {
  show();
  // The spaces matter: the code goes out untrimmed, so the server's message quoting it has two
  // spaces before "ab-1" and one after.
  type(" ab-1 ");
  type("\n");
  // isRedeeming() is also false before the request starts, so the wait asks for a logged code too.
  ASSERT_TRUE(pumpMainUntil([&] { return !screen->isRedeeming() && !codesSent().empty(); }, 20));
  advance(0.8);
  EXPECT_EQ(codesSent(), std::vector<std::string>{" ab-1 "});
  EXPECT_EQ(topScreen(), screen);
  EXPECT_EQ(screen->redemptionCodeTextField()->text(), " ab-1 ");
  EXPECT_TRUE(screen->confirmationButton()->isEnabled());
  EXPECT_TRUE(redemptions.empty());
  const auto titles = statusTitles();
  EXPECT_NE(std::find(titles.begin(), titles.end(), "No coupon has the code  ab-1 "), titles.end());
}

TEST_F(LXCouponRedeemViewControllerTest, ADoubleTapWhileTheRequestRunsRedeemsOnce) {
  show();
  type("CREDIT5");
  tapConfirm();
  // The button goes off within the tap, without waiting for the server. Of the three triggers in a
  // row, just the first may send a request.
  EXPECT_FALSE(screen->confirmationButton()->isEnabled());
  tapConfirm();
  // Done with the keyboard down, as a hardware key sends it.
  screen->redemptionCodeTextField()->sendActionsForControlEvents(UIControlEventEditingDidEndOnExit);
  ASSERT_TRUE(pumpMainUntil([&] { return !screen->isRedeeming(); }, 20));
  advance(0.8);
  EXPECT_EQ(codesSent().size(), 1u);
  EXPECT_EQ(redemptions.size(), 1u);
}

TEST_F(LXCouponRedeemViewControllerTest, FailuresShowTheServersMessageAsGivenElseTheScreensOwn) {
  // The server's message is shown for type "qor_biz_error" with a text that is not empty; the
  // other replies bring the screen's own sentence. "%@%n" must come out unchanged, so the message
  // may not serve as a format string.
  struct Case {
    const char* reply;
    const char* shown;
  } cases[] = {
      {R"({"type":"qor_biz_error","message":"M"})", "M"},
      {R"({"type":"qor_biz_error","message":""})", "The coupon could not be redeemed"},
      {R"({"type":"qor_biz_error","message":"%@%n"})", "%@%n"},
      {R"({"type":"other","message":"M"})", "The coupon could not be redeemed"},
      {"not json", "The coupon could not be redeemed"},
  };
  show();
  type("X");
  // A failure keeps both the screen and the typed "X", so the cases can share one screen.
  for (const Case& c : cases) {
    scriptRedeem(400, c.reply);
    redeemAndWait();
    EXPECT_EQ(newStatus(), c.shown) << c.reply;
    EXPECT_EQ(topScreen(), screen) << c.reply;
  }
  EXPECT_TRUE(redemptions.empty());
}

TEST_F(LXCouponRedeemViewControllerTest, AGrantedWorksPopsThenNamesItAndATapOpensThePurchasedLibrary) {
  show();
  EXPECT_EQ(LXAppContext::sharedContext()->user()->numberOfAvailableCoupons, 25u);
  type("BOOK1");
  redeemAndWait();
  waitForQuiet();
  ASSERT_EQ(redemptions.size(), 1u);
  // Announced once the screen had gone.
  EXPECT_NE(redemptions[0], screen);
  EXPECT_NE(topScreen(), screen);
  EXPECT_EQ(newStatus(), "“The Harbour and the Garden” is in your library");
  // The profile reloaded: the code shows among the used coupons, and the reader's own stay.
  EXPECT_EQ(LXAppContext::sharedContext()->user()->numberOfAvailableCoupons, 25u);
  EXPECT_EQ(LXAppContext::sharedContext()->user()->numberOfInvalidCoupons, 4u);
  // The toast is picked by its title, as other one-shot alerts may be up, and clicked through its
  // handler rather than by a touch.
  Ref<LXReaderOneShotAlertController> toast;
  for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers())
    if (bar->title() == "“The Harbour and the Garden” is in your library") toast = bar;
  ASSERT_TRUE(toast);
  toast->readerAlertViewDidClick(*toast->alertView());
  advance(0.8);
  ASSERT_TRUE(topScreen());
  EXPECT_EQ(topScreen()->className(), "LXPurchasedViewController");
}

TEST_F(LXCouponRedeemViewControllerTest, OnlyTypeOneWithATitleNamesTheWorks) {
  // The title is used when type is 1, as a number or as a string, and works is a dictionary whose
  // title is not empty. The other replies, even a bare list, still count as a success and show the
  // plain text.
  struct Case {
    const char* reply;
    const char* shown;
  } cases[] = {
      {R"({"type":"1","works":{"title":"T"}})", "“T” is in your library"},
      {R"({"type":1,"works":{"title":"%@ and 100%"}})", "“%@ and 100%” is in your library"},
      {R"({"type":2,"works":{"title":"T"}})", "Coupon redeemed"},
      {R"({"type":1})", "Coupon redeemed"},
      {R"({"type":1,"works":"T"})", "Coupon redeemed"},
      {R"({"type":1,"works":{"title":""}})", "Coupon redeemed"},
      {R"([1])", "Coupon redeemed"},
  };
  // A success pops the screen, so each case pushes a new one. Clearing the recorded screens makes
  // the expected count 1 every time.
  for (const Case& c : cases) {
    redemptions.clear();
    show();
    type("X");
    scriptRedeem(200, c.reply);
    redeemAndWait();
    EXPECT_EQ(newStatus(), c.shown) << c.reply;
    EXPECT_EQ(redemptions.size(), 1u) << c.reply;
    EXPECT_NE(topScreen(), screen) << c.reply;
    LXSimpleProgressHUD::dismiss();
    advance(0.5);
  }
}

// Calls the static parser without a fixture or server. "01" counts as 1 because it is read as a
// number, while "1a" is refused: the number must take up the whole string. A null reply gives an
// empty title.
TEST(LXCouponRedeemViewControllerReplies, TheTitleReadsOnlyFromTypeOne) {
  EXPECT_EQ(LXCouponRedeemViewController::redeemedWorksTitle(Value()), "");
  EXPECT_EQ(LXCouponRedeemViewController::redeemedWorksTitle(
                Value::dictionary({{"type", "01"}, {"works", Value::dictionary({{"title", "T"}})}})),
            "T");
  EXPECT_EQ(LXCouponRedeemViewController::redeemedWorksTitle(
                Value::dictionary({{"type", "1a"}, {"works", Value::dictionary({{"title", "T"}})}})),
            "");
}

}  // namespace
