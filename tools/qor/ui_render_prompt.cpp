// The sign-in or register prompt for `qor ui-render prompt`: the full prompt
// with its anonymous bar, or the modal one presented over a screen.
#include "account/prompt/LXSignInOrRegisterPromptViewController.h"
#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/WeChatClient.h"
#include "tools/qor/UiRenderDemos.h"
#include "tools/qor/WebScreenDemos.h"
#include "ui/ZKKitInstall.h"

namespace {

// Keeps the manual clock and the prompt alive for the caller after promptDemo() returns.
struct PromptDemoState {
  ScopedManualClock clock;
  Ref<UIViewController> screen;
};

}  // namespace

Ref<UIWindow> promptDemo(bool modal, bool dark, bool weChatInstalled, std::shared_ptr<void>& keepAlive) {
  ZKKitInstall();
  auto state = std::make_shared<PromptDemoState>();
  keepAlive = state;
  // Set on the shared client before either prompt is created. The value stays there after the
  // demo.
  WeChatClient::shared().setWeChatInstalled(weChatInstalled);
  Ref<UIWindow> window = UIWindow::create();
  // The prompt counts its styles from 1, unlike the reader panels, where light is 0 and dark is 1.
  const uint64_t style = dark ? 2 : 1;
  if (modal) {
    auto root = std::make_shared<UIViewController>();
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    window->layoutIfNeeded();
    auto prompt = LXSignInOrRegisterPromptViewController::create();
    prompt->setThemeStyle(style);
    state->screen = prompt;
    root->presentViewController(prompt, true);
    // The presentation is animated, so the demo's clock runs until it is over; otherwise the
    // picture would catch the prompt on its way in.
    passTimeUntil(state->clock.clock(), [&] { return !prompt->isBeingPresented(); });
  } else {
    // The full prompt is the window's root rather than a presented screen, so there is no
    // transition to wait for.
    auto prompt = std::make_shared<LXCommonSignInOrRegisterPromptViewController>();
    prompt->setThemeStyle(style);
    state->screen = prompt;
    window->setRootViewController(prompt);
    window->makeKeyAndVisible();
  }
  window->layoutIfNeeded();
  return window;
}
