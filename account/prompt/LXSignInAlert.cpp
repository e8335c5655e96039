#include "account/prompt/LXSignInAlert.h"

#include "account/prompt/LXSignInOrRegisterPromptViewController.h"
#include "app/LXAppContext.h"
#include "app/LXUser.h"
#include "platform/uikit/UIImage.h"
#include "shell/root/LXRootViewController.h"
#include "ui/LXLocalizedString.h"
#include "ui/ZKSideTable.h"
#include "ui/alerts/LXSimpleProgressHUD.h"

namespace {

constexpr const char* kSignInAlertTitleKey = "LXSignInAlert._LXSignInAlertController.title";

ZKSideTable<Ref<_LXSignInAlertController>>& shownAlerts() {
  static ZKSideTable<Ref<_LXSignInAlertController>> table;
  return table;
}

void setShownAlert(UIViewController& screen, Ref<_LXSignInAlertController> alert) {
  shownAlerts().with(screen, [&](Ref<_LXSignInAlertController>& shown) { shown = std::move(alert); });
}

void signInAlertViewDidAppear(UIViewController& screen, bool /*animated*/) {
  if (!lx_requiresSignInAlert(screen)) return;
  const Ref<LXAppContext>& context = LXAppContext::sharedContext();
  if (!context || context->userHasTurnedOffLoginToast()) return;
  // No user at all counts as not signed in; a type not known yet too, unless
  // its profile failed to come: the screen tells that failure instead.
  const Ref<LXUser>& user = context->user();
  if (user && (user->isAuthorized() || user->profileLoadFailed())) return;
  Ref<_LXSignInAlertController> alert =
      _LXSignInAlertController::initWithOwningViewController(screen.selfAs<UIViewController>());
  setShownAlert(screen, alert);
  // Without a window fit for it the bar stays stored but unseen.
  if (Ref<UIWindow> window = LXSimpleProgressHUD::frontWindow())
    alert->presentInWindow(window, CGSizeZero, true, nullptr);
}

void signInAlertViewWillDisappear(UIViewController& screen, bool animated) {
  Ref<_LXSignInAlertController> alert = _lx_signInAlertController(screen);
  if (!alert) return;
  alert->dismissAnimated(animated, nullptr);
  setShownAlert(screen, nullptr);
}

}  // namespace

Ref<_LXSignInAlertController> _LXSignInAlertController::initWithOwningViewController(
    const Ref<UIViewController>& owner) {
  Ref<_LXSignInAlertController> alert = make<_LXSignInAlertController>();
  alert->owner_ = owner;
  alert->setDelegate(alert);
  return alert;
}

void _LXSignInAlertController::setUp() {
  LXReaderAlertController::setUp();
  setStyle(LXReaderAlertControllerStyleGreen);
  // Neither a dismiss button nor a timer: the bar stays until tapped or its screen goes.
  setShowsDismissButton(false);
  setAutomaticDismissalTimerEnabled(false);
  if (Ref<UIImage> image = UIImage::imageNamed("ic_mine"))
    setImage(image->imageWithRenderingMode(UIImageRenderingModeAlwaysTemplate));
  setTitle(lx_localizedString(kSignInAlertTitleKey));
}

void _LXSignInAlertController::presentPrompt() {
  Ref<UIViewController> owner = owner_.lock();
  if (!owner) return;
  // Light whatever the screen: the prompt is the app's own invitation.
  Ref<LXSignInOrRegisterPromptViewController> prompt = LXSignInOrRegisterPromptViewController::create();
  if (Ref<LXRootViewController> root = lx_rootViewController(*owner)) root->lx_presentViewController(prompt, true);
}

void _LXSignInAlertController::readerAlertControllerDidClick(LXReaderAlertController&) {
  Weak<UIViewController> weakOwner = owner_;
  Weak<_LXSignInAlertController> weakSelf = weakSelfAs<_LXSignInAlertController>();
  dismissAnimated(true, [weakOwner, weakSelf] {
    Ref<UIViewController> owner = weakOwner.lock();
    // A later bar of the same screen stays.
    if (owner && _lx_signInAlertController(*owner) == weakSelf.lock()) setShownAlert(*owner, nullptr);
  });
  presentPrompt();
}

void _LXSignInAlertController::readerAlertControllerDidDismiss(LXReaderAlertController&) {
  presentPrompt();
  if (const Ref<LXAppContext>& context = LXAppContext::sharedContext()) context->setUserHasTurnedOffLoginToast(true);
}

Ref<_LXSignInAlertController> _lx_signInAlertController(UIViewController& screen) {
  return shownAlerts().read(screen, Ref<_LXSignInAlertController>(),
                            [](const Ref<_LXSignInAlertController>& shown) { return shown; });
}

void LXSignInAlertInstall() {
  UIViewControllerInstallSignInAlertHooks({signInAlertViewDidAppear, signInAlertViewWillDisappear});
}
