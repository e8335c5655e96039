/*
 * Screens marked as needing a sign-in are shown in a test window and checked for the alert bar
 * that asks users without an account to sign in. A test first sets the user's type on the shared
 * app context, then brings a screen up, either presented over the plain root or pushed inside the
 * app's root container, and lets time advance so that the appearance settles. The bar is read back
 * through the controller attached to the screen, which is null once the screen has gone out of
 * view. Taps and closings are played by calling that controller's click methods directly, and the
 * prompt they open is looked for at the top of the container's presentation chain. The user and
 * the flag that turns the bars off live in the shared context, so they are put back around each
 * test.
 */
#include "account/prompt/LXSignInAlert.h"

#include <optional>

#include "account/LXAccountNeighbours.h"
#include "account/prompt/LXSignInOrRegisterPromptViewController.h"
#include "app/LXNeighbours.h"
#include "app/LXUser.h"
#include "platform/uikit/UINavigationController.h"
#include "platform/uikit/UITabBarController.h"
#include "shell/root/LXRootViewController.h"
#include "tests/account/AccountFixture.h"
#include "ui/controllers/LXViewControllerStyle.h"

namespace {

// Marked and unmarked screens appearing in the test's window for users of
// each kind, the alert bar they show and what it opens.
class LXSignInAlertTest : public AccountFixture {
 public:
  // The neighbour registry is emptied before the account classes are registered, so nothing an
  // earlier test registered stays behind. The flag is cleared too, because one test here sets it
  // and a set flag suppresses the bar for later screens.
  void SetUp() override {
    AccountFixture::SetUp();
    LXNeighbours::reset();
    LXAccountRegisterNeighbours();
    LXAppContext::sharedContext()->setUserHasTurnedOffLoginToast(false);
  }
  // Presented screens are dismissed while the window and the user still exist, before the base
  // fixture is torn down. The container is null in tests that never called pushInContainer, hence
  // the extra check.
  void TearDown() override {
    if (root->presentedViewController()) root->dismissViewControllerAnimated(false);
    if (container && container->presentedViewController()) container->dismissViewControllerAnimated(false);
    LXAppContext::sharedContext()->setUser(nullptr);
    LXAppContext::sharedContext()->setUserHasTurnedOffLoginToast(false);
    AccountFixture::TearDown();
    LXNeighbours::reset();
  }
  // An empty type leaves the context with no user at all, which is a different case from a user
  // whose type is not loaded. The type is set before the failed reply is applied, so a test can
  // combine a failed profile with either kind.
  static void setUserType(std::optional<uint8_t> type, bool profileFailed = false) {
    Ref<LXUser> user;
    if (type) {
      user = LXUser::init();
      user->setType(*type);
      // The profile's reply unreadable, as a failed fetch.
      if (profileFailed) user->updateWithProfileReply(LXAppContext::sharedContext(), Value());
    }
    LXAppContext::sharedContext()->setUser(user);
  }
  static Ref<UIViewController> screen(bool marked) {
    auto screen = std::make_shared<UIViewController>();
    lx_setRequiresSignInAlert(*screen, marked);
    return screen;
  }
  // The screen presented over the plain root, settled.
  Ref<UIViewController> show(bool marked) {
    Ref<UIViewController> shown = screen(marked);
    present(shown);
    return shown;
  }
  // The screen on a navigation stack of the app's root container.
  Ref<UIViewController> pushInContainer(bool marked) {
    // Replaces the plain root of the window, so a test that uses this must dismiss through the
    // container and not through root. The two waits let the container appear first and the pushed
    // screen after it.
    container = LXRootViewController::create();
    window->setRootViewController(container);
    advance(0.5);
    Ref<UIViewController> shown = screen(marked);
    container->lx_pushViewController(shown, false);
    advance(0.8);
    return shown;
  }
  // False both when the screen has no alert controller and when it has one that is not on display.
  // Tests that must tell these apart look at the controller itself.
  static bool barIsUp(UIViewController& screen) {
    Ref<_LXSignInAlertController> alert = _lx_signInAlertController(screen);
    return alert && alert->isVisible();
  }
  // The controller presented last over the container.
  Ref<UIViewController> frontPresented() const {
    // Null when nothing is presented. Otherwise the chain is followed to its end, because a prompt
    // may be presented by a screen that is itself presented.
    Ref<UIViewController> top = container->presentedViewController();
    while (top && top->presentedViewController()) top = top->presentedViewController();
    return top;
  }

  Ref<LXRootViewController> container;
};

TEST_F(LXSignInAlertTest, MarkedScreensAskEverybodyWithoutAnAccount) {
  struct Case {
    const char* who;
    std::optional<uint8_t> type;
    bool marked;
    bool bar;
    bool profileFailed = false;
  };
  const Case cases[] = {
      {"no user", std::nullopt, true, true},
      {"anonymous", LXUser::kTypeAnonymous, true, true},
      {"not known yet", LXUser::kTypeNotLoaded, true, true},
      // The screen tells the failed load instead.
      {"not known, its profile unreadable", LXUser::kTypeNotLoaded, true, false, true},
      {"anonymous, its profile unreadable", LXUser::kTypeAnonymous, true, true, true},
      {"account", LXUser::kTypeAccount, true, false},
      {"anonymous, unmarked", LXUser::kTypeAnonymous, false, false},
  };
  // The user is replaced before the new screen is presented, so the bar is decided for this case's
  // user. Dismissing at the end of the round leaves the root bare for the next one.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.who);
    setUserType(c.type, c.profileFailed);
    Ref<UIViewController> shown = show(c.marked);
    EXPECT_EQ(barIsUp(*shown), c.bar);
    if (c.bar) {
      Ref<_LXSignInAlertController> alert = _lx_signInAlertController(*shown);
      EXPECT_EQ(alert->style(), LXReaderAlertControllerStyleGreen);
      EXPECT_EQ(alert->title(), "Sign in to keep your books on every device");
      ASSERT_NE(alert->image(), nullptr);
      EXPECT_EQ(alert->image()->renderingMode(), UIImageRenderingModeAlwaysTemplate);
      EXPECT_FALSE(alert->showsDismissButton());
      EXPECT_FALSE(alert->isAutomaticDismissalTimerEnabled());
    }
    root->dismissViewControllerAnimated(true);
    advance(1);
    // Leaving takes the bar with it.
    EXPECT_EQ(_lx_signInAlertController(*shown), nullptr);
    EXPECT_FALSE(shown->presentingViewController());
  }
}

TEST_F(LXSignInAlertTest, SwitchingTabsRemovesTheBar) {
  setUserType(LXUser::kTypeAnonymous);
  Ref<UITabBarController> tabs = UITabBarController::create();
  Ref<UIViewController> marked = screen(true);
  Ref<UIViewController> other = screen(false);
  tabs->setViewControllers({marked, other});
  present(tabs);
  advance(1);
  ASSERT_TRUE(barIsUp(*marked));
  // Held past the switch of tabs, both to look at the old bar's view after the screen has dropped
  // its controller and to compare it with the new one later.
  Ref<_LXSignInAlertController> alert = _lx_signInAlertController(*marked);
  tabs->setSelectedIndex(1);
  advance(1);
  EXPECT_EQ(_lx_signInAlertController(*marked), nullptr);
  // Faded out; a fade whose screen left the window before its end leaves the bar there, see-through.
  EXPECT_EQ(alert->alertView()->alpha(), 0);
  EXPECT_EQ(alert->alertView()->window(), nullptr);
  // Back again: a new bar.
  tabs->setSelectedIndex(0);
  advance(1);
  EXPECT_TRUE(barIsUp(*marked));
  // The old controller is still referenced here, so its address cannot have been reused and the
  // inequality proves a new object.
  EXPECT_NE(_lx_signInAlertController(*marked), alert);
}

TEST_F(LXSignInAlertTest, ATapOpensALightPromptOverADarkScreen) {
  setUserType(LXUser::kTypeAnonymous);
  Ref<UIViewController> shown = pushInContainer(true);
  // Style 1 makes the screen dark, yet the prompt checked below must not take that over.
  set_lx_style(*shown, 1);
  ASSERT_TRUE(barIsUp(*shown));
  Ref<_LXSignInAlertController> alert = _lx_signInAlertController(*shown);
  // Calls the click handler directly, without sending a touch through the view.
  alert->readerAlertViewDidClick(*alert->alertView());
  advance(1);
  auto prompt = std::dynamic_pointer_cast<LXSignInOrRegisterPromptViewController>(frontPresented());
  ASSERT_NE(prompt, nullptr);
  EXPECT_NE(prompt->themeStyle(), ZKThemeStyleDark);
  EXPECT_FALSE(alert->isVisible());
  // The prompt covers the screen: the bar went with its appearance.
  EXPECT_EQ(_lx_signInAlertController(*shown), nullptr);
  // Following the invitation is not a refusal: the flag stays false here, whereas the dismiss path
  // in the next test sets it.
  EXPECT_FALSE(LXAppContext::sharedContext()->userHasTurnedOffLoginToast());
}

TEST_F(LXSignInAlertTest, ABarThatClosesItselfEndsTheBarsForTheRun) {
  setUserType(LXUser::kTypeAnonymous);
  Ref<UIViewController> shown = pushInContainer(true);
  ASSERT_TRUE(barIsUp(*shown));
  Ref<_LXSignInAlertController> alert = _lx_signInAlertController(*shown);
  // The bar shows no dismiss button, so the handler is called directly to play a closing that did
  // not come from a tap on the bar. It opens the prompt as well and sets the flag.
  alert->readerAlertViewDidClickDismissButton(*alert->alertView());
  advance(1);
  EXPECT_NE(std::dynamic_pointer_cast<LXSignInOrRegisterPromptViewController>(frontPresented()), nullptr);
  EXPECT_TRUE(LXAppContext::sharedContext()->userHasTurnedOffLoginToast());
  // The prompt has to go before the next push, or the new screen would stay covered and the
  // missing bar would prove nothing about the flag.
  container->dismissViewControllerAnimated(false);
  advance(1);
  // Another marked screen now shows nothing.
  Ref<UIViewController> next = screen(true);
  container->lx_pushViewController(next, false);
  advance(0.8);
  EXPECT_EQ(_lx_signInAlertController(*next), nullptr);
}

TEST_F(LXSignInAlertTest, WithoutAWindowFitForItTheBarIsKeptButNotShown) {
  setUserType(LXUser::kTypeAnonymous);
  // A level other than the normal one makes the window unfit. The controller must still be
  // attached to the screen, which sets this case apart from a user who is not to be asked, where
  // it is null.
  window->setWindowLevel(1);
  Ref<UIViewController> shown = show(true);
  ASSERT_NE(_lx_signInAlertController(*shown), nullptr);
  EXPECT_FALSE(_lx_signInAlertController(*shown)->isVisible());
  window->setWindowLevel(UIWindowLevelNormal);
}

}  // namespace
