#pragma once

#include <functional>

class UIViewController;

// The app's sign-in alert without a method exchange: any layer may mark a
// screen as only useful with an account, and the layer that shows the alert
// installs the pair run after every controller's own viewDidAppear and
// viewWillDisappear (inside the kit's appearance hooks). Main thread only.

// Marked screens ask for the alert whenever they appear to somebody without
// an account. Only the screen clears its mark.
bool lx_requiresSignInAlert(const UIViewController& controller);
void lx_setRequiresSignInAlert(UIViewController& controller, bool marked);

struct UIViewControllerSignInAlertHooks {
  using Appearance = std::function<void(UIViewController& controller, bool animated)>;
  Appearance didAppear;
  Appearance willDisappear;
};
// Only the first call counts. Returns whether it did.
bool UIViewControllerInstallSignInAlertHooks(UIViewControllerSignInAlertHooks hooks);

// For the view controller's appearance steps.
void UIViewControllerRunSignInAlertDidAppear(UIViewController& controller, bool animated);
void UIViewControllerRunSignInAlertWillDisappear(UIViewController& controller, bool animated);
