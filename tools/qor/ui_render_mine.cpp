// The Mine page for `qor ui-render`: the reader's page (or an anonymous
// user's) over an in-process publisher server, the library's sample works
// optionally part-way through its download.
#include "account/mine/LXMineViewController.h"
#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXUser.h"
#include "data/LXDownloadOperation.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/foundation/NSProgress.h"
#include "platform/web/WebEngine.h"
#include "tools/publisher/PublisherServer.h"
#include "tools/qor/UiRenderDemos.h"
#include "tools/qor/WebScreenDemos.h"
#include "ui/ZKKitInstall.h"

namespace {

// The sample book, the one works of the fixture reader's library.
constexpr uint64_t kMineDemoWorksID = 1;

// Everything that must outlive mineDemo(). Members are destroyed in reverse order, so the screen
// goes first, then the server it talks to, and the manual clock last.
struct MineDemoState {
  ScopedManualClock clock;
  std::unique_ptr<PublisherServer> server;
  Ref<LXMineViewController> screen;
};

// A script without a result gives an empty string, which matches no expected count, so a caller
// that polls simply keeps waiting.
std::string mineDemoPage(LXMineViewController& screen, const std::string& script) {
  return screen.webView()->stringByEvaluatingJavaScriptFromString(script).value_or("");
}

}  // namespace

Ref<UIWindow> mineDemo(bool anonymous, std::optional<double> downloading, std::shared_ptr<void>& keepAlive,
                       std::string& error) {
  if (!WebEngine::shared().hasDisplay()) {
    error = "no display for the web engine (run under scripts/with-display)";
    return nullptr;
  }
  ZKKitInstall();
  auto state = std::make_shared<MineDemoState>();
  // Handed over before anything can fail, so the server and clock stay alive with the caller's
  // pointer even when a null window is returned.
  keepAlive = state;
  ManualClock& clock = state->clock.clock();
  state->server = PublisherServer::start(PublisherServerOptions{}, &error);
  if (!state->server) return nullptr;
  auto context = LXAppContext::sharedContext();
  // The address is known only once the server has started, and it must be in the environment
  // before the sign-in sends its request.
  context->setEnv(std::make_shared<LXEnvProduction>(Value::Dictionary{}, state->server->baseURL()));
  bool done = false;
  const auto finished = [&] { done = true; };
  // Failure ends the wait too; the missing user is what tells it apart from success further down.
  const auto failed = [&](const Ref<NSError>&) { done = true; };
  if (anonymous)
    LXUser::anonymousLoginWithContext(context, finished, failed);
  else
    LXUser::loginWithContext(context, "reader", "fixture-pass-1", finished, failed);
  if (!pumpMainUntil([&] { return done; }, kDemoWaitSeconds)) {
    error = demoWaitGaveUp("the sign-in did not answer");
    return nullptr;
  }
  if (!context->user()) {
    error = "the sign-in did not answer";
    return nullptr;
  }
  // The user is tested first because it may vanish while the queue is pumped; the wait then ends
  // instead of dereferencing null.
  pumpMainUntil([&] { return !context->user() || context->user()->refreshesInFlight() == 0; });

  Ref<UIWindow> window = UIWindow::create();
  state->screen = std::make_shared<LXMineViewController>();
  // The demo follows no link.
  state->screen->setOpener([](const std::string&, const Value&) { return true; });
  window->setRootViewController(state->screen);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();
  LXMineViewController& screen = *state->screen;
  if (!pumpMainUntil([&] { return screen.isWebViewLoaded(); }, kDemoWaitSeconds)) {
    error = demoWaitGaveUp("the page did not load");
    return nullptr;
  }
  // Compared as text, since that is what the script call returns: one works for the reader, none
  // for the anonymous user.
  const std::string listed = anonymous ? "0" : "1";
  if (!pumpMainUntil([&] { return mineDemoPage(screen, "document.querySelectorAll('#library .works').length") == listed; },
                     kDemoWaitSeconds)) {
    error = demoWaitGaveUp("the lists did not arrive");
    return nullptr;
  }
  if (downloading) {
    if (anonymous) {
      error = "--downloading needs the reader's library";
      return nullptr;
    }
    // As the downloads report it: the state word, then the share done.
    screen.renderWebViewSections("changeStatus('" + std::to_string(kMineDemoWorksID) + "', 'downloading');");
    auto progress = NSProgress::discreteProgressWithTotalUnitCount(1000);
    progress->setUserInfoObject(Value(kMineDemoWorksID), LXDownloadProgressWorksIDUserInfoKey);
    // The share becomes thousandths, cut to a whole number: 0.5 gives 500 and 0.4567 gives 456.
    progress->setCompletedUnitCount(int64_t(*downloading * 1000));
    screen.pageDriver()->sendProgress(progress);
  }
  // Time stands on the manual clock, so the page's delayed work moves on only when time is passed
  // to it here, ahead of the last layout.
  passTime(clock, 3);
  window->layoutIfNeeded();
  return window;
}
