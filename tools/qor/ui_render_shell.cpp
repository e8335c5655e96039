// The app shell's demos of `qor ui-render`.
#include "tools/qor/ShellDemos.h"

#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "shell/root/LXRootViewController.h"
#include "ui/ZKKitInstall.h"

namespace {

struct ShellDemo {
  std::unique_ptr<ScopedManualClock> clock = std::make_unique<ScopedManualClock>();
  Ref<LXRootViewController> root;
};

void settle() {
  for (int turn = 0; turn < 4; ++turn) pumpMainUntilIdle();
}

// The clock moves on in small steps so that each animation ends on its own turn.
void advance(ShellDemo& demo, double seconds) {
  for (double left = seconds; left > 1e-9; left -= 0.05) {
    demo.clock->advance(std::min(0.05, left));
    settle();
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
  settle();
  return demo;
}

}  // namespace

Ref<UIWindow> shellRootDemo(std::shared_ptr<void>& keepAlive) {
  Ref<UIWindow> window;
  auto demo = makeDemo(window);
  LXRootViewController& root = *demo->root;
  root.setViewControllers({root.storeNavController(), root.shelfNavController(), root.userCenterNavController()});
  root.openShelf();
  advance(*demo, 1.0);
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
