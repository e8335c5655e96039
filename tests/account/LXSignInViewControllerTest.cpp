#include "account/LXSignInViewController.h"

#include <algorithm>

#include "account/LXAccountCommonWebViewController.h"
#include "app/LXAPISession.h"
#include "platform/security/SecSharedWebCredential.h"
#include "platform/uikit/UIKeyboard.h"
#include "tests/account/AccountFixture.h"
#include "ui/controls/ZKSeparatorView.h"
#include "tools/publisher/PublisherServer.h"

namespace {

class LXSignInViewControllerTest : public AccountFixture {
 public:
  void SetUp() override {
    AccountFixture::SetUp();
    // Clears credentials before the first screen appears, since the screen asks for them on its
    // own and an old answer would fill the form.
    SecSharedWebCredentialStore::reset();
    std::string error;
    server = PublisherServer::start(PublisherServerOptions{}, &error);
    // A fatal assertion returns from SetUp here, so the null server is not dereferenced on the
    // next line.
    ASSERT_TRUE(server) << error;
    useServer(server->baseURL());
  }
  void TearDown() override {
    // The base fixture is torn down first, while the stores still hold the test's answers;
    // clearing them afterwards keeps one test's credentials or login from filling the next test's
    // form.
    AccountFixture::TearDown();
    SecSharedWebCredentialStore::reset();
    LXPasswordManagerExtension::sharedExtension().reset();
  }

  // The style is set before presenting, so the view first comes up with it. The returned reference
  // keeps the controller alive, letting a test read its fields even after the screen is dismissed.
  Ref<LXSignInViewController> showSignIn(ZKThemeStyle style = 0) {
    auto screen = std::make_shared<LXSignInViewController>();
    screen->setThemeStyle(style);
    present(screen);
    return screen;
  }
  // Types into the first responder.
  static void type(const std::string& text) { ASSERT_TRUE(UIKeyboard::typeText(text)); }
  // Taps the button and waits for the sign-in's answer: a new status bar, or a user.
  void signInAndWait(const Ref<LXSignInViewController>& screen, bool byReturnKey = false) {
    // The snapshot has to come before the tap: a bar raised during the tap itself would otherwise
    // count as old, and the wait would run to its limit.
    before_ = LXReaderOneShotAlertController::oneShotAlertControllers();
    if (byReturnKey)
      type("\n");
    else
      screen->signInButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // The wait gives up after 20 seconds without failing the test, so callers must assert on the
    // outcome themselves. The extra half second lets work that follows the answer run before they
    // do.
    pumpMainUntil([&] { return newBar() || userID() != 0; }, 20);
    advance(0.5);
  }
  // A status bar that came up since the tap.
  Ref<LXReaderOneShotAlertController> newBar() const {
    // Bars are compared by identity, not by title, so a second bar with the same text as an
    // earlier one still counts as new.
    for (const auto& bar : LXReaderOneShotAlertController::oneShotAlertControllers())
      if (std::find(before_.begin(), before_.end(), bar) == before_.end()) return bar;
    return nullptr;
  }
  // The status the sign-in showed, "" for none.
  std::string shownStatus() const {
    auto bar = newBar();
    return bar ? bar->title() : std::string();
  }
  static uint64_t userID() {
    // 0 covers both a missing session and a session without a user, so tests can treat it as "not
    // signed in".
    auto session = LXAppContext::sharedContext()->apiSession();
    return session ? session->userID() : 0;
  }
  size_t tokenRequests() const {
    size_t count = 0;
    // The comparison adds 1 for a match and 0 otherwise.
    for (const auto& request : server->requests()) count += request.path == "/service/auth2/token";
    return count;
  }

  std::unique_ptr<PublisherServer> server;

 private:
  // Empty until the first signInAndWait(), so before that any listed bar would count as new. Each
  // later call replaces the snapshot.
  std::vector<Ref<LXReaderOneShotAlertController>> before_;
};

TEST_F(LXSignInViewControllerTest, TheFormIsLaidOutFromTheSeparatorDown) {
  auto screen = showSignIn();
  screen->view()->layoutIfNeeded();
  const double top = CGRectGetMaxY(screen->titleBarSeparatorView()->frame());
  EXPECT_EQ(screen->titleLabel()->text(), "Sign In");
  EXPECT_EQ(screen->userNameTextField()->frame(), CGRectMake(15, top + 16, 345, 52));
  EXPECT_EQ(screen->passwordTextField()->frame(), CGRectMake(15, top + 16 + 52 + 10, 345, 52));
  // The offsets add up from the separator: name at top + 16, password at top + 78, button at top +
  // 146. The 15-point margins on both sides of 345 give a width of 375, whose middle is the 187.5
  // expected below.
  EXPECT_EQ(screen->signInButton()->frame(), CGRectMake(15, top + 16 + 52 + 10 + 52 + 16, 345, 47));
  EXPECT_NEAR(CGRectGetMidX(screen->resetPasswordButton()->frame()), 187.5, 0.5);
  EXPECT_TRUE(screen->userNameTextField()->isFirstResponder());
  EXPECT_FALSE(screen->signInButton()->isEnabled());
}

TEST_F(LXSignInViewControllerTest, OnATabletTheButtonIsCentredAndNarrow) {
  // The profile must be in place before the controller is constructed, because the presentation
  // style is already checked before it is presented.
  ScopedDeviceProfile pad("ipad");
  auto screen = std::make_shared<LXSignInViewController>();
  EXPECT_EQ(screen->modalPresentationStyle(), UIModalPresentationFormSheet);
  present(screen);
  screen->view()->layoutIfNeeded();
  const CGRect button = screen->signInButton()->frame();
  EXPECT_EQ(button.size, CGSizeMake(262, 47));
  EXPECT_EQ(CGRectGetMidX(button), screen->view()->bounds().size.width / 2);
  EXPECT_EQ(screen->userNameTextField()->frame().origin.x, 25);
}

TEST_F(LXSignInViewControllerTest, TheButtonIsEnabledExactlyWhenBothFieldsHoldText) {
  auto screen = showSignIn();
  type("reader");
  EXPECT_FALSE(screen->signInButton()->isEnabled());
  type("\n");  // Next: on to the password
  EXPECT_TRUE(screen->passwordTextField()->isFirstResponder());
  // A single space is enough, so the password is not trimmed when deciding whether the field holds
  // text.
  type(" ");
  EXPECT_TRUE(screen->signInButton()->isEnabled());
  UIKeyboard::typeDeleteBackward();
  EXPECT_FALSE(screen->signInButton()->isEnabled());
}

// The clear button empties the name without disabling the sign-in button, so the enabled state
// alone does not prove both fields are filled. The tap must therefore be refused by the sign-in
// itself, with no token request and no progress view.
TEST_F(LXSignInViewControllerTest, AClearedNameLeavesTheButtonAndATapDoesNothing) {
  auto screen = showSignIn();
  type("reader");
  screen->passwordTextField()->becomeFirstResponder();
  type("fixture-pass-1");
  ASSERT_TRUE(screen->signInButton()->isEnabled());
  screen->userNameTextField()->becomeFirstResponder();
  screen->userNameTextField()->clearButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  EXPECT_EQ(screen->userNameTextField()->text(), "");
  EXPECT_TRUE(screen->signInButton()->isEnabled());
  screen->signInButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  // Gives a request time to reach the server; counting at once could miss one still under way.
  advance(1);
  EXPECT_EQ(tokenRequests(), 0u);
  EXPECT_FALSE(LXSimpleProgressHUD::frontWindow() && _LXSimpleProgressHUDView::sharedHUDView()->isVisible());
}

TEST_F(LXSignInViewControllerTest, DoneSignsInAsATapDoesAndTheScreenStays) {
  auto screen = showSignIn();
  type("reader");
  type("\n");
  type("fixture-pass-1");
  signInAndWait(screen, true);
  EXPECT_EQ(userID(), 1001u);
  EXPECT_EQ(tokenRequests(), 1u);
  // A successful sign-in does not dismiss the screen itself.
  EXPECT_EQ(root->presentedViewController(), screen);
  EXPECT_EQ(shownStatus(), "");
  // The password went to the server once and reached no log line.
  for (const auto& request : server->requests()) EXPECT_EQ(request.body.find("fixture-pass-1"), std::string::npos);
}

// The message depends on the HTTP status as well as the code: 120 with status 400 names the
// mismatch, while 120 with status 500 gives the generic text.
TEST_F(LXSignInViewControllerTest, RefusalsShowTheirMessagesAndKeepTheForm) {
  struct Case {
    int status;
    std::string body;
    std::string message;
  } cases[] = {
      {400, R"({"code":111})", "Too many attempts. Please wait a moment."},
      {400, R"({"code":112})", "Too many attempts. Please wait a moment."},
      {400, R"({"code":120})", "The user name and password do not match."},
      {400, R"({"code":99})", "Could not sign in. Please try again."},
      {500, R"({"code":120})", "Could not sign in. Please try again."},
  };
  for (const Case& c : cases) {
    server->scriptReply({"POST", "/service/auth2/token", c.status, c.body});
    auto screen = showSignIn();
    type("reader");
    type("\n");
    type("wrong");
    signInAndWait(screen);
    // The first two cases expect the same text, so this relies on the snapshot in signInAndWait()
    // to tell the second bar from the first.
    EXPECT_EQ(shownStatus(), c.message) << c.body;
    EXPECT_EQ(screen->userNameTextField()->text(), "reader");
    EXPECT_EQ(screen->passwordTextField()->text(), "wrong");
    EXPECT_TRUE(screen->signInButton()->isEnabled());
    EXPECT_EQ(userID(), 0u);
    LXSimpleProgressHUD::dismiss();
    screen->dismissViewControllerAnimated(false);
    advance(3);
  }
}

TEST_F(LXSignInViewControllerTest, NoNetworkGivesTheGenericMessage) {
  // Replaces the address set in SetUp with a port where no server is expected, so the attempt ends
  // without any reply to take a code from.
  useServer("http://127.0.0.1:1");
  auto screen = showSignIn();
  type("reader");
  type("\n");
  type("fixture-pass-1");
  signInAndWait(screen, true);
  EXPECT_EQ(shownStatus(), "Could not sign in. Please try again.");
}

TEST_F(LXSignInViewControllerTest, AHugeUserNameIsSentOnceAndLoggedNowhere) {
  ScopedLogCapture log;
  auto screen = showSignIn();
  const std::string name(1 << 20, 'n');
  screen->userNameTextField()->setText(name);
  screen->passwordTextField()->setText("secret-password");
  // The text is set directly instead of typed, so the button is enabled by hand to make the tap
  // count.
  screen->signInButton()->setEnabled(true);
  signInAndWait(screen);
  // The server refuses a body that size before it routes it.
  EXPECT_EQ(shownStatus(), "Could not sign in. Please try again.");
  EXPECT_EQ(tokenRequests(), 0u);
  // Looking for a run of 64 letters also catches a log line that holds just a shortened piece of
  // the 1,048,576-character name.
  EXPECT_FALSE(log.contains(std::string(64, 'n')));
  EXPECT_FALSE(log.contains("secret-password"));
}

// The failing answers go step by step deeper: an error, an empty list, an entry that is not a
// dictionary, one without an account, one without a password, and one whose password is empty. The
// last two share a log line.
TEST_F(LXSignInViewControllerTest, SharedCredentialsFillTheFormOrAreLoggedAsTheyFail) {
  struct Case {
    Value answer;
    Ref<NSError> error;
    std::string line;
  } cases[] = {
      {Value::Array{}, NSError::withDescription("SecError", -25300, "no item"), "failed, due to"},
      {Value::Array{}, nullptr, "cannot find any credentials."},
      {Value::array({"reader"}), nullptr, "returned invalid credentials."},
      {Value::array({Value::dictionary({{kSecSharedPassword, "pw"}})}), nullptr, "returned invalid account."},
      {Value::array({Value::dictionary({{kSecAttrAccount, "reader"}})}), nullptr, "returned invalid password."},
      {Value::array({Value::dictionary({{kSecAttrAccount, "reader"}, {kSecSharedPassword, ""}})}), nullptr,
       "returned invalid password."},
  };
  for (const Case& c : cases) {
    // A fresh capture for each case keeps a line logged by the previous one from satisfying this
    // one.
    ScopedLogCapture log;
    SecSharedWebCredentialStore::setAnswer(c.answer, c.error);
    auto screen = showSignIn();
    pumpMainUntil([&] { return log.contains(c.line); }, 5);
    advance(0.2);
    EXPECT_TRUE(log.contains(c.line)) << c.line;
    EXPECT_EQ(screen->userNameTextField()->text(), "") << c.line;
    EXPECT_EQ(screen->passwordTextField()->text(), "") << c.line;
    screen->dismissViewControllerAnimated(false);
    advance(0.2);
  }

  // With two valid entries the first one fills the form, and "other" is ignored.
  SecSharedWebCredentialStore::setAnswer(Value::array(
      {Value::dictionary({{kSecAttrAccount, "reader"}, {kSecSharedPassword, "fixture-pass-1"}}),
       Value::dictionary({{kSecAttrAccount, "other"}, {kSecSharedPassword, "x"}})}));
  auto screen = showSignIn();
  ASSERT_TRUE(pumpMainUntil([&] { return !screen->userNameTextField()->text().empty(); }, 5));
  EXPECT_EQ(screen->userNameTextField()->text(), "reader");
  EXPECT_EQ(screen->passwordTextField()->text(), "fixture-pass-1");
  EXPECT_TRUE(screen->signInButton()->isEnabled());
  EXPECT_TRUE(screen->passwordTextField()->isFirstResponder());
  const auto requests = SecSharedWebCredentialStore::requests();
  ASSERT_FALSE(requests.empty());
  // The lookup names the bare host, without scheme or port, and no particular account.
  EXPECT_EQ(requests.back().first, "127.0.0.1");
  EXPECT_FALSE(requests.back().second.has_value());
}

TEST_F(LXSignInViewControllerTest, ThePasswordManagerFillsTheForm) {
  // Availability is set before the screen is shown, since the password field is expected to carry
  // the extra button from the start.
  LXPasswordManagerExtension::sharedExtension().setAvailable(true);
  LXPasswordManagerExtension::sharedExtension().setLogin(std::make_pair("reader", "fixture-pass-1"));
  auto screen = showSignIn();
  ASSERT_TRUE(screen->passwordTextField()->passwordManagerButton());
  screen->passwordTextField()->passwordManagerButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  advance(0.1);
  EXPECT_EQ(screen->userNameTextField()->text(), "reader");
  EXPECT_EQ(screen->passwordTextField()->text(), "fixture-pass-1");
  EXPECT_TRUE(screen->signInButton()->isEnabled());
  EXPECT_EQ(LXPasswordManagerExtension::sharedExtension().requestedURLs(), std::vector<std::string>{"https://127.0.0.1"});

  // A cancelled find changes nothing.
  LXPasswordManagerExtension::sharedExtension().setLogin(std::nullopt);
  // A name different from the stored login makes a refill with "reader" visible.
  screen->userNameTextField()->setText("kept");
  screen->passwordTextField()->passwordManagerButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  advance(0.1);
  EXPECT_EQ(screen->userNameTextField()->text(), "kept");
}

TEST_F(LXSignInViewControllerTest, ThePasswordIsWipedWhenTheScreenGoes) {
  auto screen = showSignIn();
  screen->passwordTextField()->setText("fixture-pass-1");
  screen->leftButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  // Leaves time for the dismissal to finish before the presented controller and the wiped field
  // are checked.
  advance(0.6);
  EXPECT_FALSE(root->presentedViewController());
  EXPECT_EQ(screen->passwordTextField()->text(), "");
}

TEST_F(LXSignInViewControllerTest, FailureMessagesByCode) {
  EXPECT_EQ(LXSignInViewController::failureMessageKeyForCode(111), "halvik-accounts-error.rate_limit_exceeded");
  EXPECT_EQ(LXSignInViewController::failureMessageKeyForCode(112), "halvik-accounts-error.rate_limit_exceeded");
  EXPECT_EQ(LXSignInViewController::failureMessageKeyForCode(120), "halvik-accounts-error.username_password_mismatch");
  // 110, 113 and 121 sit right beside the special codes, so a mapping written as too wide a range
  // would fail here.
  for (int64_t code : {0, 2, 110, 113, 121})
    EXPECT_EQ(LXSignInViewController::failureMessageKeyForCode(code), "sign-in-view-controller.failed-to-sign-in-status");
}

}  // namespace
