/*
 * Matches a shortcut's type to an action on the root controller and runs it once the welcome
 * screen is out of the way. A missing item, a missing root or an unknown type is answered with
 * false at once, without waiting.
 */
#include "shell/continuity/LXShortcutItems.h"

#include "platform/dispatch/RunLoop.h"
#include "platform/foundation/NSBundle.h"
#include "shell/root/LXPlaceholderViewController.h"
#include "shell/root/LXRootViewController.h"
#include "shell/root/LXWelcomeWait.h"

namespace {

using Action = void (*)(const Ref<LXRootViewController>& root);

void searchStore(const Ref<LXRootViewController>& root) {
  // Only the store opens now; the search screen follows after the delay, so the shortcut's handler
  // has its true before that screen is pushed.
  root->openStore();
  // A main-loop timer: it reads the app's clock on the main thread itself.
  RunLoop::main()->performAfterDelay(
      LXShortcutItemSearchDelay,
      [root] { root->lx_pushViewController(lx_makeScreen("LXStoreSearchViewController"), true); },
      {kRunLoopCommonModes});
}

Action actionForType(const std::string& type) {
  // The identifier is read anew each time; the first equal type wins.
  const std::string bundle = NSBundle::mainBundle()->bundleIdentifier();
  // The whole type must equal bundle identifier plus suffix; a matching ending is not enough.
  const std::pair<const char*, Action> actions[] = {
      {LXShortcutItemSearchStoreSuffix, &searchStore},
      {LXShortcutItemOpenStoreSuffix, [](const Ref<LXRootViewController>& root) { root->openStore(); }},
      {LXShortcutItemOpenMineSuffix, [](const Ref<LXRootViewController>& root) { root->openUserCenter(); }},
      {LXShortcutItemOpenShelfSuffix, [](const Ref<LXRootViewController>& root) { root->openShelf(); }},
  };
  for (const auto& [suffix, action] : actions)
    if (type == bundle + suffix) return action;
  return nullptr;
}

}  // namespace

void LXPerformShortcutItem(const Ref<UIApplicationShortcutItem>& item, const Ref<LXRootViewController>& root,
                           std::function<void(bool)> completionHandler) {
  Action action = item && root ? actionForType(item->type()) : nullptr;
  if (!action) {
    if (completionHandler) completionHandler(false);
    return;
  }
  // The closure holds root and handler for as long as the wait lasts.
  LXPerformAfterWelcome([action, root, completionHandler = std::move(completionHandler)] {
    action(root);
    if (completionHandler) completionHandler(true);
  });
}
