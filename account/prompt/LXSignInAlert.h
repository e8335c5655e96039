#pragma once

#include "platform/uikit/UIViewController.h"
#include "platform/uikit/UIViewControllerSignInAlert.h"
#include "ui/alerts/LXReaderAlertController.h"

// The green bar a screen marked with lx_setRequiresSignInAlert shows under its
// title bar, with the user-centre icon, while somebody without an account
// looks at it. A tap on it opens the (light) sign-in prompt; the bar closing
// itself does too, and no screen shows the bar again for the run.
class _LXSignInAlertController : public LXReaderAlertController, public LXReaderAlertControllerDelegate {
 public:
  static Ref<_LXSignInAlertController> initWithOwningViewController(const Ref<UIViewController>& owner);
  using LXReaderAlertController::LXReaderAlertController;

  Ref<UIViewController> owningViewController() const { return owner_.lock(); }

  void readerAlertControllerDidClick(LXReaderAlertController& controller) override;
  void readerAlertControllerDidDismiss(LXReaderAlertController& controller) override;

 protected:
  void setUp() override;

 private:
  void presentPrompt();

  Weak<UIViewController> owner_;
};

// The alert a screen shows at the moment; nullptr when none.
Ref<_LXSignInAlertController> _lx_signInAlertController(UIViewController& screen);

// Has every controller's appearance show or remove the bar. The program entry
// (through the account registration) calls it once; later calls do nothing.
void LXSignInAlertInstall();
