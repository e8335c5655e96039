/*
 * Drives the sign-in prompt that its subclasses place: it builds the prompt view on first use,
 * keeps the theme style and turns taps into sign-in steps. A tap arrives through the delegate
 * overrides and goes either to perform, where a registered actions object takes over or a screen
 * is presented, or to signInAnonymously, which on success asks the root controller to leave
 * welcome mode. The theme style may be set before or after the view loads.
 */
#include "shell/root/LXSignInOrRegisterPromptViewController.h"

#include "app/LXAppContext.h"
#include "app/LXNeighbours.h"
#include "app/LXUser.h"
#include "foundation/HVKLogger.h"
#include "shell/root/LXPlaceholderViewController.h"
#include "shell/root/LXRootViewController.h"
#include "shell/root/LXScreenCapabilities.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"

namespace {

// Stands for the sign-in and sign-up screens where the account layer has not
// registered its own (a program that did not call LXAccountRegisterNeighbours).
class LXAccountPlaceholderViewController : public LXPlaceholderViewController, public LXWelcomeAccountScreen {
 public:
  explicit LXAccountPlaceholderViewController(const std::string& className)
      : LXPlaceholderViewController(className) {
    HVKLogger::sharedLogger()->logWithLevel(3, "No account screen is registered as \"%s\"; a placeholder stands in.",
                                            className.c_str());
  }
};

}  // namespace

// Built on the first call and then kept, so availability is read once and a later change does not
// reach the prompt. The controller must already be held by a shared pointer, since
// shared_from_this is used below; a constructor therefore cannot call this.
const Ref<LXSignInOrRegisterPromptView>& LXCommonSignInOrRegisterPromptViewController::signInOrRegisterPromptView() {
  if (!promptView_) {
    auto actions = LXNeighbours::shared<LXSignInOrRegisterPromptActions>(LXSignInOrRegisterPromptActions::kClassName);
    // A sign-in that is off is not offered at all.
    promptView_ = LXSignInOrRegisterPromptView::create(!actions ||
                                                       actions->isAvailable(LXSignInOrRegisterPromptActions::WeChat));
    // The view keeps its delegate weakly, so owning the view here makes no reference cycle.
    promptView_->setDelegate(std::dynamic_pointer_cast<LXSignInOrRegisterPromptViewDelegate>(shared_from_this()));
    if (actions)
      promptView_->signInViaSinaWeiboButton()->setEnabled(actions->isAvailable(LXSignInOrRegisterPromptActions::Weibo));
  }
  return promptView_;
}

void LXCommonSignInOrRegisterPromptViewController::setThemeStyle(uint64_t style) {
  themeStyle_ = style;
  // Asking for view() would load it, so an early style is only stored and viewDidLoad applies it.
  if (isViewLoaded()) zk_setThemeStyle(*view(), style);
}

void LXCommonSignInOrRegisterPromptViewController::viewDidLoad() {
  UIViewController::viewDidLoad();
  zk_setThemeStyle(*view(), themeStyle_);
  const Ref<LXSignInOrRegisterPromptView>& prompt = signInOrRegisterPromptView();
  prompt->setFrame(view()->bounds());
  prompt->setAutoresizingMask(UIViewAutoresizingFlexibleWidth | UIViewAutoresizingFlexibleHeight);
  view()->addSubview(prompt);
}

void LXCommonSignInOrRegisterPromptViewController::viewWillAppear(bool animated) {
  UIViewController::viewWillAppear(animated);
  themeStyleDidChange();
}

void LXCommonSignInOrRegisterPromptViewController::perform(LXSignInOrRegisterPromptActions::Action action) {
  if (auto actions = LXNeighbours::shared<LXSignInOrRegisterPromptActions>(LXSignInOrRegisterPromptActions::kClassName)) {
    actions->perform(action, *this);
    return;
  }
  // Used only without an actions object. WeChat and Weibo map to no screen, so for them the method
  // ends at the null check.
  const char* screen = action == LXSignInOrRegisterPromptActions::SignIn   ? "LXSignInViewController"
                       : action == LXSignInOrRegisterPromptActions::SignUp ? "LXSignUpViewController"
                                                                           : nullptr;
  if (!screen) return;
  Ref<UIViewController> controller = LXNeighbours::make<UIViewController>(screen);
  if (!controller) controller = std::make_shared<LXAccountPlaceholderViewController>(screen);
  UIViewController::presentViewController(controller, true);
}

void LXCommonSignInOrRegisterPromptViewController::signInAnonymously() {
  Weak<LXCommonSignInOrRegisterPromptViewController> weak =
      weakSelfAs<LXCommonSignInOrRegisterPromptViewController>();
  LXSimpleProgressHUD::showWithThemeStyle(themeStyle_);
  LXUser::anonymousLoginWithContext(
      LXAppContext::sharedContext(),
      [weak] {
        auto self = weak.lock();
        if (!self) return;
        LXSimpleProgressHUD::dismiss();
        if (auto root = lx_rootViewController(*self)) root->dismissWelcomeViewControllerAnimated(true);
      },
      [weak](const Ref<NSError>& error) {
        auto self = weak.lock();
        if (!self) return;
        LXSimpleProgressHUD::dismiss();
        // The cause serves as a string key: an empty one selects the general failure text, any
        // other its own message.
        const std::string unsaved = LXAPISessionUnsavedSignInCause(error);
        LXSimpleProgressHUD::showErrorWithStatus(
            lx_localizedString(unsaved.empty()
                                   ? "common-sign-in-or-register-prompt-view-controller.failed-to-sign-in-anonymously-status"
                                   : unsaved),
            self->themeStyle());
      });
}
