// The store's category picker for `qor ui-render`, over the tree of an
// in-process publisher server.
#include "app/LXAPISession.h"
#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXMemoryAPISessionStorage.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "store/categories/LXStoreCategoryListView.h"
#include "store/categories/LXStoreCategoryListViewController.h"
#include "tools/publisher/PublisherServer.h"
#include "tools/qor/UiRenderDemos.h"
#include "tools/qor/WebScreenDemos.h"
#include "ui/ZKKitInstall.h"
#include "ui/look/ZKThemeStyle.h"

namespace {

// The clock comes first and so goes last: the screen, the picker and the server are destroyed, in
// that order, before it.
struct StoreCategoriesDemoState {
  ScopedManualClock clock;
  std::unique_ptr<PublisherServer> server;
  Ref<LXStoreCategoryListView> picker;
  Ref<LXStoreCategoryListViewController> screen;
};

}  // namespace

// Shows either the whole category screen or the picker alone in a plain controller, then waits for
// the categories in both cases. Null is returned if the server does not start or either wait runs
// out.
Ref<UIWindow> storeCategoriesDemo(bool dark, bool screen, std::shared_ptr<void>& keepAlive, std::string& error) {
  ZKKitInstall();
  auto state = std::make_shared<StoreCategoriesDemoState>();
  // Handed over at once, so the server and clock stay with the caller even when a later step
  // returns null.
  keepAlive = state;
  ManualClock& clock = state->clock.clock();
  state->server = PublisherServer::start(PublisherServerOptions{}, &error);
  if (!state->server) return nullptr;
  auto session = LXAPISession::initWithUDID(
      "udid", std::make_shared<LXEnvProduction>(Value::Dictionary{}, state->server->baseURL()),
      LXMemoryAPISessionStorage::init());
  bool signedIn = false;
  // Only success sets the flag. With no failure handler, a refused sign-in shows up as the wait
  // below running out.
  session->authenticateWithUsername("reader", "fixture-pass-1", [&](const Value&) { signedIn = true; }, nullptr);
  if (!pumpMainUntil([&] { return signedIn; }, kDemoWaitSeconds)) {
    error = demoWaitGaveUp("the sign-in did not answer");
    return nullptr;
  }
  LXAppContext::sharedContext()->setApiSession(session);

  Ref<UIWindow> window = UIWindow::create();
  // The wait further down must watch the manager that feeds the picker: the shared one for the
  // whole screen, a separate one for the picker alone.
  auto manager = LXStoreCategoryListManager::sharedManager();
  if (screen) {
    // The whole screen, as the window's own, History open.
    state->screen = LXStoreCategoryListViewController::create();
    state->screen->setThemeStyle(dark ? ZKThemeStyleDark : ZKThemeStyleLight);
    window->setRootViewController(state->screen);
    window->makeKeyAndVisible();
    state->screen->setSelectedCategoryID(22);
    // Taken from the screen so that the wait on the activity indicator serves both cases.
    state->picker = state->screen->storeCategoryListView();
  } else {
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    zk_setThemeStyle(*root->view(), dark ? ZKThemeStyleDark : ZKThemeStyleLight);
    // Replaces the shared manager, so this picker starts with a list of its own and the wait
    // follows that list.
    manager = LXStoreCategoryListManager::init();
    state->picker = LXStoreCategoryListView::create(root->view()->bounds(), manager);
    root->view()->addSubview(state->picker);
    // History, whose subcategories fill the grid with a blank cell.
    state->picker->setSelectedCategoryID(22);
  }
  if (!pumpMainUntil([&] { return manager->categories().has_value(); }, kDemoWaitSeconds)) {
    error = demoWaitGaveUp("the publisher's categories did not arrive");
    return nullptr;
  }
  // The lists' fade in runs to its end.
  passTimeUntil(clock, [&] { return !state->picker->_showsActivityIndicatorView(); });
  // Six steps of a tenth make 0.6 seconds, with the main queue run after each step so that work
  // which falls due is done before time moves on.
  for (int step = 0; step < 6; ++step) {
    clock.advance(0.1);
    pumpMainUntilIdle();
  }
  window->layoutIfNeeded();
  return window;
}
