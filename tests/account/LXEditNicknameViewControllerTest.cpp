#include "account/profile/LXEditNicknameViewController.h"

#include "account/LXAccountFormControls.h"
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

TEST_F(LXEditNicknameViewControllerTest, AMegabyteNameIsSentOnce) {
  signIn();
  auto screen = showEditor("reader");
  const std::string name(1 << 20, 'n');
  screen->nicknameTextField()->setText(name);
  screen->nicknameTextField()->sendActionsForControlEvents(UIControlEventEditingChanged);
  ASSERT_TRUE(screen->confirmationButton()->isEnabled());
  confirmAndWait(screen);
  // The server may refuse a body that size; either way it went out once at most and the screen said so.
  EXPECT_LE(requestsTo("/account/update_profile"), 1u);
  if (root->presentedViewController() == screen) {
    EXPECT_EQ(newStatus(), lx_localizedString("edit-nickname-view-controller.failed-to-update-nickname"));
  }
}

}  // namespace
