#include "account/profile/LXEditNicknameViewController.h"

#include "account/LXAccountFormControls.h"
#include "foundation/DisplayNameText.h"
#include "platform/uikit/UIKeyboard.h"
#include "tests/account/ProfileFixture.h"

namespace {

class LXEditNicknameViewControllerTest : public ProfileFixture {
 public:
  Ref<LXEditNicknameViewController> showEditor(std::optional<std::string> nickname) {
    auto screen = LXEditNicknameViewController::initWithNickname(std::move(nickname));
    present(screen);
    return screen;
  }
  static void type(const std::string& text) { ASSERT_TRUE(UIKeyboard::typeText(text)); }
  // Taps the button and waits for the answer: a status, or the screen gone.
  void confirmAndWait(const Ref<LXEditNicknameViewController>& screen) {
    markStatuses();
    screen->confirmationButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    pumpMainUntil([&] { return !newStatus().empty() || !screen->presentingViewController(); }, 20);
    advance(0.6);
  }
};

TEST_F(LXEditNicknameViewControllerTest, TheButtonWaitsForANewNonEmptyName) {
  auto screen = showEditor("Ann");
  EXPECT_EQ(screen->nicknameTextField()->text(), "Ann");
  EXPECT_FALSE(screen->confirmationButton()->isEnabled());
  ASSERT_TRUE(screen->nicknameTextField()->isFirstResponder());
  UIKeyboard::typeDeleteBackward();
  EXPECT_TRUE(screen->confirmationButton()->isEnabled());
  type("n");
  EXPECT_FALSE(screen->confirmationButton()->isEnabled());
  for (int i = 0; i < 3; ++i) UIKeyboard::typeDeleteBackward();
  EXPECT_FALSE(screen->confirmationButton()->isEnabled());
}

TEST_F(LXEditNicknameViewControllerTest, WithoutAnOriginalAnyTextEnables) {
  auto unloaded = LXEditNicknameViewController::initWithNickname(std::nullopt);
  EXPECT_EQ(unloaded->nickname(), std::nullopt);
  EXPECT_EQ(LXEditNicknameViewController::initWithNickname("Bo")->nickname(), "Bo");
  auto screen = showEditor(std::nullopt);
  EXPECT_FALSE(screen->confirmationButton()->isEnabled());
  type("x");
  EXPECT_TRUE(screen->confirmationButton()->isEnabled());
  EXPECT_EQ(screen->nickname(), "x");
}

TEST_F(LXEditNicknameViewControllerTest, TheFieldAndButtonStandBelowTheSeparator) {
  auto screen = showEditor("Ann");
  screen->view()->layoutIfNeeded();
  const double top = CGRectGetMaxY(screen->titleBarSeparatorView()->frame());
  const CGRect field = screen->nicknameTextField()->frame();
  EXPECT_EQ(field.origin, CGPointMake(15, top + 16));
  EXPECT_EQ(screen->confirmationButton()->frame(), CGRectMake(15, CGRectGetMaxY(field) + 16, 345, 47));
}

TEST_F(LXEditNicknameViewControllerTest, DoneSendsTheNameRefreshesTheUserAndCloses) {
  signIn();
  auto screen = showEditor("reader");
  for (int i = 0; i < 6; ++i) UIKeyboard::typeDeleteBackward();
  type("Ann Lee");
  bool updated = false;
  NSNotificationCenter::defaultCenter()->addObserver(
      &updated, [&](const Ref<NSNotification>&) { updated = true; }, LXUserUpdatedNotification);
  markStatuses();
  type("\n");
  ASSERT_TRUE(pumpMainUntil([&] { return updated; }, 20));
  NSNotificationCenter::defaultCenter()->removeObserver(&updated);
  advance(1);
  EXPECT_EQ(LXAppContext::sharedContext()->user()->name(), "Ann Lee");
  EXPECT_EQ(root->presentedViewController(), nullptr);
  EXPECT_EQ(newStatus(), "");
  ASSERT_EQ(requestsTo("/account/update_profile"), 1u);
  for (const auto& request : server->requests()) {
    if (request.path != "/account/update_profile") continue;
    EXPECT_EQ(request.method, "POST");
    EXPECT_EQ(request.body, "name=Ann%20Lee");
    EXPECT_NE(request.header("User-Agent").find("Qor-iOS"), std::string::npos);
    EXPECT_EQ(request.header("Authorization").rfind("Bearer ", 0), 0u);
  }
}

TEST_F(LXEditNicknameViewControllerTest, RefusalsShowTheirMessageAndKeepTheScreen) {
  signIn();
  struct Case {
    int status;
    std::string body;
    std::string key;
  } cases[] = {
      {400, R"({"code":9030})", "halvik-accounts-error.screenname_too_long"},
      {400, R"({"code":1004})", "halvik-accounts-error.has_ban_word"},
      {400, R"({"code":9021})", "halvik-accounts-error.has_ban_word"},
      {400, R"({"code":128})", "halvik-accounts-error.user_locked"},
      {400, R"({"code":1003})", "edit-nickname-view-controller.failed-to-update-nickname"},
      {400, R"({"code":"9030"})", "edit-nickname-view-controller.failed-to-update-nickname"},
      {403, R"({"code":9030})", "edit-nickname-view-controller.failed-to-update-nickname"},
      {400, R"([9030])", "edit-nickname-view-controller.failed-to-update-nickname"},
      {400, "not json", "edit-nickname-view-controller.failed-to-update-nickname"},
  };
  for (const Case& c : cases) {
    server->scriptReply({"POST", "/account/update_profile", c.status, c.body});
    auto screen = showEditor("reader");
    type("!");
    confirmAndWait(screen);
    EXPECT_EQ(newStatus(), lx_localizedString(c.key)) << c.body;
    EXPECT_EQ(root->presentedViewController(), screen) << c.body;
    EXPECT_EQ(screen->nicknameTextField()->text(), "reader!");
    EXPECT_TRUE(screen->confirmationButton()->isEnabled());
    LXSimpleProgressHUD::dismiss();
    screen->dismissViewControllerAnimated(false);
    advance(3);
  }
  EXPECT_EQ(LXAppContext::sharedContext()->user()->name(), "reader");
}

TEST_F(LXEditNicknameViewControllerTest, NoNetworkGivesTheGenericMessage) {
  signIn();
  useServer("http://127.0.0.1:1");
  auto screen = showEditor("reader");
  type("!");
  confirmAndWait(screen);
  EXPECT_EQ(newStatus(), lx_localizedString("edit-nickname-view-controller.failed-to-update-nickname"));
  EXPECT_EQ(root->presentedViewController(), screen);
}

TEST_F(LXEditNicknameViewControllerTest, WithoutATokenNothingIsSent) {
  auto screen = showEditor("reader");
  type("!");
  screen->confirmationButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
  advance(1);
  EXPECT_EQ(requestsTo("/account/update_profile"), 0u);
  EXPECT_EQ(root->presentedViewController(), screen);
}

TEST_F(LXEditNicknameViewControllerTest, AMegabyteNameIsRefusedHereWithTheServicesMessage) {
  signIn();
  auto screen = showEditor("reader");
  const std::string name(1 << 20, 'n');
  screen->nicknameTextField()->setText(name);
  screen->nicknameTextField()->sendActionsForControlEvents(UIControlEventEditingChanged);
  ASSERT_TRUE(screen->confirmationButton()->isEnabled());
  confirmAndWait(screen);
  EXPECT_EQ(requestsTo("/account/update_profile"), 0u);
  EXPECT_EQ(root->presentedViewController(), screen);
  EXPECT_EQ(newStatus(), lx_localizedString("halvik-accounts-error.screenname_too_long"));
}

TEST_F(LXEditNicknameViewControllerTest, ANameGoesWithoutControlCharactersAndWithinTheServicesLength) {
  signIn();
  const std::string longest(LXEditNicknameViewController::kMaximumNicknameLength, 'n');
  struct Case {
    const char* what;
    std::string typed;
    std::string sent;  // "": nothing goes out
    bool tooLong;
  };
  const Case cases[] = {
      {"a tab inside", "Ann\tLee", "name=AnnLee", false},
      {"a line break and a carriage return", "Ann\r\nLee", "name=AnnLee", false},
      {"a NUL and an escape", std::string("A\0nn\x1b[31m", 9), "name=Ann%5B31m", false},
      {"a delete and a C1 control", "Ann\x7f\xc2\x85Lee", "name=AnnLee", false},
      {"a line separator", "Ann\xe2\x80\xa8Lee", "name=AnnLee", false},
      {"a right-to-left override", "Ann\xe2\x80\xaetxt.exe", "name=Anntxt.exe", false},
      {"an embedding and its end", "\xe2\x80\xaa" "Ann\xe2\x80\xac", "name=Ann", false},
      {"an isolate", "Ann\xe2\x81\xa7Lee\xe2\x81\xa9", "name=AnnLee", false},
      {"a zero-width space, a byte-order mark and the direction marks", "A\xe2\x80\x8bn\xef\xbb\xbfn\xe2\x80\x8f\xd8\x9c",
       "name=Ann", false},
      {"a Hangul filler and a braille blank after the name", "Ann\xe3\x85\xa4\xe2\xa0\x80", "name=Ann", false},
      {"an emoji family joined by ZWJ stays", "\xf0\x9f\x91\xa9\xe2\x80\x8d\xf0\x9f\x91\xa7",
       "name=%F0%9F%91%A9%E2%80%8D%F0%9F%91%A7", false},
      {"letters beyond ASCII stay", "\xe4\xb9\xa6 Ann", "name=%E4%B9%A6%20Ann", false},
      {"the service's length exactly", longest, "name=" + longest, false},
      {"the longest with a line break to strip", longest + "\n", "name=" + longest, false},
      {"a byte past the length", longest + "n", "", true},
      {"22 characters of three bytes", [] {
         std::string text;
         for (int i = 0; i < 22; ++i) text += "\xe4\xb9\xa6";
         return text;
       }(), "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    server->clearRequests();
    auto screen = showEditor("reader");
    screen->nicknameTextField()->setText(c.typed);
    screen->nicknameTextField()->sendActionsForControlEvents(UIControlEventEditingChanged);
    ASSERT_TRUE(screen->confirmationButton()->isEnabled());
    bool updated = false;
    NSNotificationCenter::defaultCenter()->addObserver(
        &updated, [&](const Ref<NSNotification>&) { updated = true; }, LXUserUpdatedNotification);
    markStatuses();
    screen->confirmationButton()->sendActionsForControlEvents(UIControlEventTouchUpInside);
    // A refusal here shows at once; a name sent is answered, and the user refreshed.
    pumpMainUntil([&] { return !newStatus().empty() || updated; }, 20);
    NSNotificationCenter::defaultCenter()->removeObserver(&updated);
    advance(1);
    if (c.tooLong) {
      EXPECT_EQ(requestsTo("/account/update_profile"), 0u);
      EXPECT_EQ(newStatus(), lx_localizedString("halvik-accounts-error.screenname_too_long"));
      EXPECT_EQ(root->presentedViewController(), screen);
      LXSimpleProgressHUD::dismiss();
      screen->dismissViewControllerAnimated(false);
      advance(3);
      continue;
    }
    ASSERT_EQ(requestsTo("/account/update_profile"), 1u);
    for (const auto& request : server->requests())
      if (request.path == "/account/update_profile") { EXPECT_EQ(request.body, c.sent); }
    EXPECT_EQ(root->presentedViewController(), nullptr);
    waitForQuiet();
  }
}

TEST_F(LXEditNicknameViewControllerTest, OnlyControlCharactersAreNoName) {
  auto screen = showEditor("reader");
  // Controls, and the format characters and fillers a name loses as controls.
  for (const char* nothing : {"\t\n\x01", "\xe2\x80\x8b", "\xe3\x85\xa4", "\xe2\xa0\x80\xe1\x85\x9f\xef\xbe\xa0",
                              "\xef\xbb\xbf\xe2\x80\x8f\xd8\x9c"}) {
    SCOPED_TRACE(nothing);
    screen->nicknameTextField()->setText(nothing);
    screen->nicknameTextField()->sendActionsForControlEvents(UIControlEventEditingChanged);
    EXPECT_FALSE(screen->confirmationButton()->isEnabled());
  }
  screen->nicknameTextField()->setText("reader\n");
  screen->nicknameTextField()->sendActionsForControlEvents(UIControlEventEditingChanged);
  EXPECT_FALSE(screen->confirmationButton()->isEnabled());
}

TEST_F(LXEditNicknameViewControllerTest, ABlankNameIsRefusedHereWithTheServicesMessage) {
  signIn();
  // What is kept and yet shows nothing: spaces, a joiner, a variation selector.
  for (const char* blank : {"   ", "\xe3\x80\x80", " \xe2\x80\xae ", "\xe2\x80\x8d", "\xef\xb8\x8f", " \xe3\x85\xa4 "}) {
    SCOPED_TRACE(blank);
    server->clearRequests();
    auto screen = showEditor("reader");
    screen->nicknameTextField()->setText(blank);
    screen->nicknameTextField()->sendActionsForControlEvents(UIControlEventEditingChanged);
    ASSERT_TRUE(screen->confirmationButton()->isEnabled());
    confirmAndWait(screen);
    EXPECT_EQ(requestsTo("/account/update_profile"), 0u);
    EXPECT_EQ(root->presentedViewController(), screen);
    EXPECT_EQ(newStatus(), lx_localizedString(LXEditNicknameViewController::failureMessageKeyForCode(
                               kUnacceptableDisplayNameCode)));
    EXPECT_EQ(newStatus(), lx_localizedString("halvik-accounts-error.name_not_visible"));
    LXSimpleProgressHUD::dismiss();
    screen->dismissViewControllerAnimated(false);
    advance(3);
  }
}

TEST_F(LXEditNicknameViewControllerTest, ASaveThatTricklesEndsAtTheAPIsDeadline) {
  signIn();
  LoopbackServer& trickling = useTricklingServer("/account/update_profile");
  auto screen = showEditor("reader");
  type("!");
  confirmAndWait(screen);
  EXPECT_EQ(trickling.requestCount(), 1u);
  EXPECT_EQ(newStatus(), lx_localizedString("edit-nickname-view-controller.failed-to-update-nickname"));
  EXPECT_EQ(root->presentedViewController(), screen);
}

}  // namespace
