/*
 * Shows the profile screen of one works, fed by a publisher server that the demo starts itself.
 * worksProfileDemo starts the server and signs in before it creates the screen, then waits for the
 * sections in real time and for the read button on the manual clock. The state object owns clock,
 * server and screen, and the caller holds it through keepAlive.
 */
#include <functional>

#include "app/LXAPISessionTeleport.h"
#include "app/LXAppContext.h"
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

struct WorksPagesDemoState {
  ScopedManualClock clock;
  std::unique_ptr<PublisherServer> server;
  Ref<LXWorksProfileViewController> screen;
  // The body runs before the members are destroyed, so the session is dropped and pending
  // main-loop work finishes while the screen, server and clock still exist.
  ~WorksPagesDemoState() {
    LXAppContext::sharedContext()->setApiSession(nullptr);
    pumpMainUntilIdle();
  }
};

// Looks for a script that starts with the prefix. The bracket in "renderTagSection(" keeps a
// longer function name from matching.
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
  if (!signInDemoReader(*demo->server, error)) return nullptr;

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
  // Tells that the four calls were handed to the page, not that they have run; finishDemoWebScreen
  // waits for that later.
  auto widgetsShown = [&] {
    return handed(*screen, "renderReviewSection(") && handed(*screen, "renderAuthorSection(") &&
           handed(*screen, "renderFavSection(") && handed(*screen, "renderTagSection(");
  };
  if (!pumpMainUntil(widgetsShown, kDemoWaitSeconds)) {
    error = demoWaitGaveUp("the profile's sections did not arrive");
    return nullptr;
  }
  if (!passTimeUntil(clock, [&] { return !screen->readButton()->isHidden() && screen->readButton()->alpha() == 1; })) {
    error = demoWaitGaveUp("the read button did not show");
    return nullptr;
  }
  if (!finishDemoWebScreen(clock, *screen, error)) return nullptr;
  window->layoutIfNeeded();
  return window;
}
