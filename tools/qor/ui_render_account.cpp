// The account screens for `qor ui-render`: the native sign-in and the
// registration and reset pages served by an in-process publisher server.
#include "account/LXAccountCommonWebViewController.h"
#include "account/LXSignInViewController.h"
#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "ui/controls/LXReaderActivityIndicatorView.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIKeyboard.h"
#include "platform/web/WebEngine.h"
#include "tools/publisher/PublisherServer.h"
#include "tools/qor/UiRenderDemos.h"
#include "tools/qor/WebScreenDemos.h"
#include "ui/ZKKitInstall.h"

namespace {

// Held by the caller through keepAlive as a shared_ptr<void>, which still runs this type's own
// destructor. Members go in reverse order: the screen first, then the server its pages came from,
// and last the manual clock.
struct AccountDemoState {
  ScopedManualClock clock;
  std::unique_ptr<PublisherServer> server;
  Ref<UIViewController> screen;
};

}  // namespace

// Returns null with error set when a check or wait fails. Once keepAlive is assigned, a later
// failure still leaves the state in the caller's hands.
Ref<UIWindow> accountScreenDemo(const std::string& demo, bool dark, std::shared_ptr<void>& keepAlive,
                                std::string& error) {
  const bool web = demo == "sign-up" || demo == "reset-password";
  if (!web && demo != "sign-in") {
    error = "unknown account screen";
    return nullptr;
  }
  if (web && !WebEngine::shared().hasDisplay()) {
    error = "no display for the web engine (run under scripts/with-display)";
    return nullptr;
  }
  ZKKitInstall();
  auto state = std::make_shared<AccountDemoState>();
  keepAlive = state;
  ManualClock& clock = state->clock.clock();
  // The server has to be running before the environment is built, because its base URL is only
  // known then, and the screen is created after both.
  if (web) {
    state->server = PublisherServer::start(PublisherServerOptions{}, &error);
    if (!state->server) return nullptr;
    LXAppContext::sharedContext()->setEnv(
        std::make_shared<LXEnvProduction>(Value::Dictionary{}, state->server->baseURL()));
  }
  Ref<UIWindow> window = UIWindow::create();
  auto root = std::make_shared<UIViewController>();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();

  Ref<LXAccountCommonViewController> screen;
  if (demo == "sign-in")
    screen = std::make_shared<LXSignInViewController>();
  else if (demo == "sign-up")
    screen = std::make_shared<LXSignUpViewController>();
  else
    screen = std::make_shared<LXResetPasswordViewController>();
  screen->setThemeStyle(dark ? ZKThemeStyleDark : ZKThemeStyleLight);
  state->screen = screen;
  root->presentViewController(screen, true);
  // Time stands still under the manual clock, so the animated presentation ends only because this
  // call moves it on.
  passTimeUntil(clock, [&] { return !screen->isBeingPresented(); });

  if (auto signIn = std::dynamic_pointer_cast<LXSignInViewController>(screen)) {
    // The name typed, the password field still empty and showing its placeholder.
    UIKeyboard::typeText("reader");
    signIn->view()->endEditing(true);
  } else {
    auto page = std::static_pointer_cast<LXAccountCommonWebViewController>(screen);
    auto pageText = [&] {
      return page->webView()->stringByEvaluatingJavaScriptFromString("document.body ? document.body.innerText : ''")
          .value_or("");
    };
    // Two waits in order: the load is awaited by pumping the main queue, then the fade and spinner
    // by passing demo time. If the first gives up, the second never starts. An unanswered script
    // or a missing body reads as empty text, so polling goes on.
    if (!pumpMainUntil([&] { return !page->webView()->isLoading() && !pageText().empty(); }, kDemoWaitSeconds) ||
        !passTimeUntil(clock, [&] {
          return page->webView()->alpha() == 1 && !page->activityIndicatorView()->isAnimating();
        })) {
      error = demoWaitGaveUp("the account page did not load");
      return nullptr;
    }
    // The page's fade in runs to its end.
    for (int step = 0; step < 6; ++step) {
      // Six steps of 0.1 make 0.6 seconds, and the queue is drained after each so that work due by
      // then runs before time moves again.
      clock.advance(0.1);
      pumpMainUntilIdle();
    }
    page->webView()->updateSnapshotNow();
  }
  window->layoutIfNeeded();
  return window;
}
