#pragma once

#include "platform/dispatch/ManualClock.h"
#include "platform/dispatch/PumpMain.h"
#include "platform/uikit/UIWindow.h"

// Lets transitions and animations run to their end: the clock moves on in
// steps longer than any of them, the main loop runs after each.
inline void settleOnClock(ManualClock& clock) {
  for (int i = 0; i < 4; ++i) {
    clock.advance(0.3);
    pumpMainUntilIdle();
  }
}

// A key window showing `root`.
inline Ref<UIWindow> showInWindow(const Ref<UIViewController>& root) {
  Ref<UIWindow> window = UIWindow::create();
  window->setRootViewController(root);
  window->makeKeyAndVisible();
  return window;
}
