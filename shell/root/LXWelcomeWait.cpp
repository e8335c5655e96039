/*
 * Holds work back while the welcome screen is up: a look at the key window's root decides between
 * running a block at once and parking it in a one-shot notification observer.
 */
#include "shell/root/LXWelcomeWait.h"

#include <memory>

#include "platform/foundation/NSNotificationCenter.h"
#include "platform/foundation/NSOperationQueue.h"
#include "platform/uikit/UIApplication.h"
#include "platform/uikit/UIWindow.h"
#include "shell/root/LXRootViewController.h"

bool LXWelcomeScreenIsUp() {
  auto window = UIApplication::sharedApplication()->keyWindow();
  if (!window) return false;
  auto root = std::dynamic_pointer_cast<LXRootViewController>(window->rootViewController());
  if (!root) return false;
  auto selected = root->selectedViewController();
  // Without the non-null test, two null pointers would compare equal and read as welcome mode.
  return selected && selected == root->welcomeNavControllerIfMade();
}

void LXPerformAfterWelcome(std::function<void()> block) {
  if (!block) return;
  if (!LXWelcomeScreenIsUp()) {
    block();
    return;
  }
  // The closure below captures a shared holder because the token itself exists only once
  // addObserverForName has returned.
  auto center = NSNotificationCenter::defaultCenter();
  // The token removes itself on the first post, so the block runs once.
  auto token = std::make_shared<Ref<NSObject>>();
  *token = center->addObserverForName(
      LXRootViewControllerWelcomeAndWalkthroughViewControllersDidDismissNotification, nullptr,
      NSOperationQueue::mainQueue(), [token, block = std::move(block)](const Ref<NSNotification>&) {
        if (!*token) return;
        NSNotificationCenter::defaultCenter()->removeObserver(token->get());
        token->reset();
        block();
      });
}
