// The app shell's demos of `qor ui-render`.
#include "tools/qor/ShellDemos.h"

#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXUser.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIInfiniteScrolling.h"
#include "shell/notifications/LXNotificationListViewController.h"
#include "shell/root/LXRefreshControl.h"
#include "shell/root/LXRootViewController.h"
#include "shell/settings/LXAboutViewController.h"
#include "shell/settings/LXSettingsViewController.h"
#include "shell/url/LXOpenURL.h"
#include "tools/publisher/PublisherServer.h"
#include "ui/ZKKitInstall.h"

namespace {

struct ShellDemo {
  std::unique_ptr<ScopedManualClock> clock = std::make_unique<ScopedManualClock>();
  Ref<LXRootViewController> root;
};

void settleShell() {
  for (int turn = 0; turn < 4; ++turn) pumpMainUntilIdle();
}

// The clock moves on in small steps so that each animation ends on its own turn.
void advance(ShellDemo& demo, double seconds) {
  for (double left = seconds; left > 1e-9; left -= 0.05) {
    demo.clock->advance(std::min(0.05, left));
    settleShell();
  }
}

std::shared_ptr<ShellDemo> makeDemo(Ref<UIWindow>& window) {
  ZKKitInstall();
  // Nobody is signed in; what the user model would ask goes nowhere.
  LXAppContext::sharedContext()->setEnv(std::make_shared<LXEnvProduction>(Value::Dictionary{}, "http://127.0.0.1:1"));
  auto demo = std::make_shared<ShellDemo>();
  demo->root = LXRootViewController::create();
  window = UIWindow::create();
  window->setRootViewController(demo->root);
  window->makeKeyAndVisible();
  settleShell();
  return demo;
}

// The root container in its tabs, the Local tab open.
std::shared_ptr<ShellDemo> makeShelfTabDemo(Ref<UIWindow>& window) {
  auto demo = makeDemo(window);
  LXRootViewController& root = *demo->root;
  root.setViewControllers({root.storeNavController(), root.shelfNavController(), root.userCenterNavController()});
  root.openShelf();
  advance(*demo, 1.0);
  return demo;
}

// A screen alone in a window, its data settled.
struct ShellScreenDemo {
  std::unique_ptr<ScopedManualClock> clock = std::make_unique<ScopedManualClock>();
  std::unique_ptr<PublisherServer> server;
  Ref<UIViewController> screen;
};

void advanceScreen(ShellScreenDemo& demo, double seconds) {
  for (double left = seconds; left > 1e-9; left -= 0.05) {
    demo.clock->advance(std::min(0.05, left));
    settleShell();
  }
}

// The reader (1001) signed in with a password to the server at the URL; the
// account's own refreshes are left to fail when nothing listens there.
void signInReader(const std::string& serverURL) {
  auto context = LXAppContext::sharedContext();
  context->setEnv(std::make_shared<LXEnvProduction>(Value::Dictionary{}, serverURL));
  auto session = context->apiSessionWithIdentifier(std::nullopt);
  session->grantAuthorizationWithHVKRegisterResponse(
      Value::dictionary({{"halvik_user_id", 1001}, {"access_token", "demo"}, {"refresh_token", "demo"}}));
  session->setSessionObject(Value(int64_t(LXUserLoginMethodPassword)), LXUserLoginMethodSessionKey);
  context->setApiSession(session);
  settleShell();
  if (const Ref<LXUser>& user = context->user()) user->setType(LXUser::kTypeAccount);
}

Ref<UIWindow> showScreen(ShellScreenDemo& demo, std::shared_ptr<void>& keepAlive,
                         const std::shared_ptr<ShellScreenDemo>& owner) {
  auto window = UIWindow::create();
  window->setRootViewController(demo.screen);
  window->makeKeyAndVisible();
  settleShell();
  // Past the list's pull delay; the clock's steps add up with rounding.
  advanceScreen(demo, 1.1);
  keepAlive = owner;
  return window;
}

}  // namespace

Ref<UIWindow> shellSettingsDemo(std::shared_ptr<void>& keepAlive) {
  ZKKitInstall();
  auto demo = std::make_shared<ShellScreenDemo>();
  signInReader("http://127.0.0.1:1");
  if (const Ref<LXUser>& user = LXAppContext::sharedContext()->user()) user->numberOfUnreadFeedback = 3;
  auto screen = LXSettingsViewController::create();
  demo->screen = screen;
  Ref<UIWindow> window = showScreen(*demo, keepAlive, demo);
  // Measured on a global queue; the figure shown is fixed.
  DispatchQueue::global()->sync([] {});
  settleShell();
  screen->setUserDataSize(1'200'000);
  window->layoutIfNeeded();
  return window;
}

Ref<UIWindow> shellAboutDemo(std::shared_ptr<void>& keepAlive) {
  ZKKitInstall();
  auto demo = std::make_shared<ShellScreenDemo>();
  signInReader("http://127.0.0.1:1");
  demo->screen = LXAboutViewController::create();
  return showScreen(*demo, keepAlive, demo);
}

Ref<UIWindow> shellNotificationsDemo(std::shared_ptr<void>& keepAlive) {
  ZKKitInstall();
  auto demo = std::make_shared<ShellScreenDemo>();
  std::string error;
  demo->server = PublisherServer::start(PublisherServerOptions{}, &error);
  if (!demo->server) return nullptr;
  demo->server->addNotifications(1001, 2, true);
  demo->server->addNotifications(1001, 1, false);
  // The server's own sign-in, so that its token holds.
  auto context = LXAppContext::sharedContext();
  context->setEnv(std::make_shared<LXEnvProduction>(Value::Dictionary{}, demo->server->baseURL()));
  bool done = false;
  LXUser::loginWithContext(context, "reader", "fixture-pass-1", [&] { done = true; }, [&](const Ref<NSError>&) { done = true; });
  pumpMainUntil([&] { return done; });
  pumpMainUntil([&] { return !context->user() || context->user()->refreshesInFlight() == 0; });
  auto screen = LXNotificationListViewController::create();
  demo->screen = screen;
  Ref<UIWindow> window = showScreen(*demo, keepAlive, demo);
  // A list this short reaches its end at once: the bottom spinner asks for
  // more, learns that all is held and goes.
  auto settled = [&] {
    UIInfiniteScrollingView* bottom = infiniteScrollingView(*screen->tableView());
    return screen->data().size() == 3 && !lx_isRefreshing(*screen->tableView()) &&
           (!bottom || bottom->state() != UIInfiniteScrollingStateLoading);
  };
  for (int round = 0; round < 3; ++round) {
    window->layoutIfNeeded();
    pumpMainUntil(settled);
    advanceScreen(*demo, 1.0);
  }
  // At rest at the top, as the user sees it once the list has settled.
  UITableView& table = *screen->tableView();
  for (int round = 0; round < 2; ++round) {
    table.setContentOffset(table.minimumContentOffset());
    window->layoutIfNeeded();
    pumpMainUntil(settled);
    advanceScreen(*demo, 1.0);
  }
  window->layoutIfNeeded();
  return window;
}

Ref<UIWindow> shellRootDemo(std::shared_ptr<void>& keepAlive) {
  Ref<UIWindow> window;
  auto demo = makeShelfTabDemo(window);
  LXRootViewController& root = *demo->root;
  root.zk_tabBar()->setCollapsed(false, false);
  root.tabBarItemMine()->setShowsBadge(true);
  root.tabBarItemCart()->setBadgeNumber(3);
  advance(*demo, 3.0);
  keepAlive = demo;
  return window;
}

Ref<UIWindow> shellWelcomeDemo(std::shared_ptr<void>& keepAlive) {
  Ref<UIWindow> window;
  auto demo = makeDemo(window);
  advance(*demo, 3.0);
  keepAlive = demo;
  return window;
}

Ref<UIWindow> shellURLSheetDemo(std::shared_ptr<void>& keepAlive) {
  Ref<UIWindow> window;
  auto demo = makeShelfTabDemo(window);
  // A link tapped in a page: an address outside the publisher's site.
  zk_openURL(*UIApplication::sharedApplication(), "https://www.example.org/reading-list?from=shelf", Value());
  advance(*demo, 1.0);
  keepAlive = demo;
  return window;
}
