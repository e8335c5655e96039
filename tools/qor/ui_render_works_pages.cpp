#include <functional>

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXMemoryAPISessionStorage.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/web/WebEngine.h"
#include "tools/publisher/PublisherServer.h"
#include "tools/qor/WebScreenDemos.h"
#include "tools/qor/WorksPagesDemos.h"
#include "ui/ZKKitInstall.h"
#include "web/profile/LXWorksProfileViewController.h"
#include "web/router/LXAppRouter.h"

namespace {

constexpr double kWorksPageCapSeconds = 15;

struct WorksPagesDemoState {
  ScopedManualClock clock;
  std::unique_ptr<PublisherServer> server;
  Ref<LXWorksProfileViewController> screen;
  ~WorksPagesDemoState() {
    LXAppContext::sharedContext()->setApiSession(nullptr);
    pumpMainUntilIdle();
  }
};

bool handed(const LXWorksProfileViewController& screen, const std::string& prefix) {
  for (const auto& script : screen.evaluatedScripts())
    if (script.rfind(prefix, 0) == 0) return true;
  return false;
}

}  // namespace

Ref<UIWindow> worksProfileDemo(std::shared_ptr<void>& keepAlive, std::string& error) {
  if (!WebEngine::shared().hasDisplay()) {
    error = "no display for the web engine (run under scripts/with-display)";
    return nullptr;
  }
  ZKKitInstall();
  auto demo = std::make_shared<WorksPagesDemoState>();
  keepAlive = demo;
  demo->server = PublisherServer::start(PublisherServerOptions{}, &error);
  if (!demo->server) return nullptr;
  auto session = LXAPISession::initWithUDID(
      "ui-render", std::make_shared<LXEnvProduction>(Value::Dictionary{}, demo->server->baseURL()),
      LXMemoryAPISessionStorage::init());
  bool signedIn = false;
  session->authenticateWithUsername("reader", "fixture-pass-1", [&](const Value&) { signedIn = true; }, nullptr);
  if (!pumpMainUntil([&] { return signedIn; }, kWorksPageCapSeconds)) {
    error = "the sign-in did not answer";
    return nullptr;
  }
  LXAppContext::sharedContext()->setApiSession(session);

  auto screen = demo->screen = LXWorksProfileViewController::create();
  auto router = std::make_shared<LXAppRouter>(std::vector<std::string>{"127.0.0.1"});
  router->addValidScheme("qor");
  screen->setRouter(router);
  auto params = LXRouteQueryDictionary::create();
  params->updateWithDictionary(Value::dictionary({{"worksID", "1"}}));
  screen->setParams(params);
  Ref<UIWindow> window = UIWindow::create();
  window->setRootViewController(screen);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();

  ManualClock& clock = demo->clock.clock();
  auto widgetsShown = [&] {
    return handed(*screen, "renderReviewSection(") && handed(*screen, "renderAuthorSection(") &&
           handed(*screen, "renderFavSection(") && handed(*screen, "renderTagSection(");
  };
  if (!pumpMainUntil(widgetsShown, kWorksPageCapSeconds)) {
    error = "the profile's sections did not arrive";
    return nullptr;
  }
  if (!passTimeUntil(clock, [&] { return !screen->readButton()->isHidden() && screen->readButton()->alpha() == 1; })) {
    error = "the read button did not show";
    return nullptr;
  }
  // The page's and the buttons' fades run to their end.
  for (int step = 0; step < 10; ++step) {
    clock.advance(0.1);
    pumpMainUntilIdle();
  }
  // The page has run every script once the last one answers.
  bool settled = false;
  screen->webView()->eval("document.title", [&](const std::optional<std::string>&) { settled = true; });
  if (!pumpMainUntil([&] { return settled; }, kWorksPageCapSeconds) || !screen->webView()->uiWebView() ||
      !screen->webView()->uiWebView()->updateSnapshotNow()) {
    error = "no snapshot of the page";
    return nullptr;
  }
  window->layoutIfNeeded();
  return window;
}
