// The review screens' demos of `qor ui-render`: the list of works 1 and review
// 7 with its first comments, over an in-process publisher.
#include "app/LXAppContext.h"
#include "notes/review/LXReviewDetailViewController.h"
#include "notes/review/LXReviewListViewController.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/web/WebEngine.h"
#include "tools/publisher/PublisherServer.h"
#include "tools/qor/NotesDemo.h"
#include "tools/qor/WebScreenDemos.h"
#include "ui/ZKKitInstall.h"
#include "web/base/LXWebView.h"
#include "web/router/LXAppRouter.h"

namespace {

// Everything the screen needs while it is shown, handed to the caller through keepAlive. On
// destruction the session is dropped and the main queue drained first; then the members go in
// reverse order, the screen before the server and the clock last. Reordering the members would
// change that.
struct ReviewDemoState {
  ScopedManualClock clock;
  std::unique_ptr<PublisherServer> server;
  Ref<LXWebViewController> screen;
  ~ReviewDemoState() {
    LXAppContext::sharedContext()->setApiSession(nullptr);
    pumpMainUntilIdle();
  }
};

}  // namespace

Ref<UIWindow> reviewScreenDemo(bool detail, bool dark, std::shared_ptr<void>& keepAlive, std::string& error) {
  if (!WebEngine::shared().hasDisplay()) {
    error = "no display for the web engine (run under scripts/with-display)";
    return nullptr;
  }
  ZKKitInstall();
  auto demo = std::make_shared<ReviewDemoState>();
  // Set before the steps that can fail, so after an early return the caller still owns the state
  // and its destructor runs when the caller lets go.
  keepAlive = demo;
  demo->server = PublisherServer::start(PublisherServerOptions{}, &error);
  if (!demo->server) return nullptr;
  // Signing in needs the running server, hence the order.
  if (!signInDemoReader(*demo->server, error)) return nullptr;

  auto params = LXRouteQueryDictionary::create();
  params->updateWithDictionary(Value::dictionary(
      {{"worksID", "1"}, {"title", "The Harbour and the Garden"}, {"style", dark ? "1" : "0"}, {"id", "7"}}));
  // Stays null for the list. The waits below use it as the sign that comments and a reply button
  // are expected.
  Ref<LXReviewDetailViewController> review;
  if (detail) {
    review = LXReviewDetailViewController::initWithNibName();
    review->setParams(params);
    demo->screen = review;
  } else {
    auto list = LXReviewListViewController::initWithNibName();
    list->setParams(params);
    demo->screen = list;
  }
  Ref<LXWebViewController> screen = demo->screen;
  auto router = std::make_shared<LXAppRouter>(std::vector<std::string>{"127.0.0.1"});
  router->addValidScheme("qor");
  // The router is in place before the screen becomes the root controller and its view is shown.
  screen->setRouter(router);
  Ref<UIWindow> window = UIWindow::create();
  window->setRootViewController(screen);
  window->makeKeyAndVisible();
  window->layoutIfNeeded();

  // Shown once the loading view has left and, on a review, its first comments came.
  auto loaded = [&] { return screen->webView() && !screen->webView()->isLoading(); };
  ManualClock& clock = demo->clock.clock();
  // Each check moves the manual clock by 0.05 s; without that, work timed by the clock would stand
  // still while the page loads. The list needs only the finished load, a review also a
  // startOffsetOfComment above 0.
  if (!pumpMainUntil([&] {
        clock.advance(0.05);
        return loaded() && (!review || review->startOffsetOfComment() > 0);
      }, kDemoWaitSeconds)) {
    error = demoWaitGaveUp(!loaded() ? "the reviews did not arrive (the page still loading)"
                                     : "the review's first comments did not arrive");
    return nullptr;
  }
  // Waits for an alpha of exactly 1, so the button is not caught halfway through its fade.
  if (review && !passTimeUntil(clock, [&] { return review->replyButton()->alpha() == 1; })) {
    error = demoWaitGaveUp("the reply button did not show");
    return nullptr;
  }
  if (!finishDemoWebScreen(clock, *screen, error)) return nullptr;
  window->layoutIfNeeded();
  return window;
}
