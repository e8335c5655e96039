/*
 * Signs a user in with a name and password and shows a progress overlay while the request runs.
 * Typing, shared web credentials and the password manager all end in the same two text fields, and
 * the sign-in button is enabled from their contents. A press of that button, or the return key in
 * the password field, leads to one method that reads both texts and starts the login. Callbacks
 * hold the screen weakly, so a late answer finds it gone and does nothing. The views are built in
 * viewDidLoad, and the other methods use them without a null check.
 */
#include "account/LXSignInViewController.h"

#include "account/LXAccountCommonWebViewController.h"
#include "app/LXAppContext.h"
#include "app/LXEnvProduction.h"
#include "app/LXUser.h"
#include "foundation/HVKLogger.h"
#include "foundation/ZKDeviceModel.h"
#include "platform/dispatch/DispatchQueue.h"
#include "platform/foundation/DeviceProfile.h"
#include "platform/security/SecSharedWebCredential.h"
#include "platform/uikit/UIDevice.h"
#include "shell/root/LXRootViewController.h"
#include "ui/LXLocalizedString.h"
#include "ui/alerts/LXSimpleProgressHUD.h"
#include "ui/controls/ZKSeparatorView.h"
#include "ui/layout/ZKLayoutConstraintActivation.h"
#include "ui/layout/ZKViewLayoutAdditions.h"
#include "ui/look/LXLayoutConstants.h"
#include "ui/widgets/ZKDeviceClassValue.h"

namespace {

// Vertical distances in points, read from top to bottom: each "Top" is the gap to the view above,
// not a position on the screen.
struct LXSignInLayoutMetrics {
  double fieldTop, passwordTop, buttonTop, buttonHeight, resetTop;

  // Both sets are built once, on the first call. The device check runs on each call and returns a
  // reference that stays valid for the whole run.
  static const LXSignInLayoutMetrics& current() {
    static const LXSignInLayoutMetrics small{14, 8, 14, 45, 14};
    static const LXSignInLayoutMetrics other{16, 10, 16, 47, 16};
    return zk_isSmallPhoneDeviceClass() ? small : other;
  }
};

constexpr double kSignInPadButtonWidth = 262;

// Runs `action` on the screen if it still exists.
template <class Action>
UIApplication::Action signInAction(const Weak<LXSignInViewController>& weak, Action action) {
  // The sender and the event are dropped, as the actions below need nothing but the screen itself.
  return [weak, action](UIResponder&, NSObject*, UIEvent*) {
    if (auto self = weak.lock()) action(*self);
  };
}

}  // namespace

// Codes 111 and 112 share one text. Any other code, including the 0 used for a missing error, gets
// the general message.
std::string LXSignInViewController::failureMessageKeyForCode(int64_t code) {
  if (code == 111 || code == 112) return "halvik-accounts-error.rate_limit_exceeded";
  if (code == 120) return "halvik-accounts-error.username_password_mismatch";
  return "sign-in-view-controller.failed-to-sign-in-status";
}

void LXSignInViewController::viewDidLoad() {
  LXAccountCommonViewController::viewDidLoad();
  titleLabel()->setText(lx_localizedString("sign-in-view-controller.title-label.text"));
  UIView& root = *view();
  // The controls belong to this screen and keep their actions, so a strong capture in an action
  // would form a cycle and the screen would never be freed.
  Weak<LXSignInViewController> weak = weakSelfAs<LXSignInViewController>();
  const Ref<UIResponder> target = selfAs<UIResponder>();

  _userNameTextField = LXMakeSignInUserNameTextField();
  _userNameTextField->setTranslatesAutoresizingMaskIntoConstraints(false);
  _userNameTextField->addTarget(target, "_didChangeUserNameTextField:withEvent:", UIControlEventEditingChanged,
                                signInAction(weak, [](LXSignInViewController& s) { s.updateSignInButton(); }));
  // The return key in the name field moves on to the password field.
  _userNameTextField->addTarget(
      target, "_didEndOnExitUserNameTextField:withEvent:", UIControlEventEditingDidEndOnExit,
      signInAction(weak, [](LXSignInViewController& s) { s._passwordTextField->becomeFirstResponder(); }));
  root.addSubview(_userNameTextField);

  _passwordTextField = LXMakeSignInPasswordTextField();
  _passwordTextField->setTranslatesAutoresizingMaskIntoConstraints(false);
  _passwordTextField->addTarget(target, "_didChangePasswordTextField:withEvent:", UIControlEventEditingChanged,
                                signInAction(weak, [](LXSignInViewController& s) { s.updateSignInButton(); }));
  _passwordTextField->addTarget(target, "_didEndOnExitPasswordTextField:withEvent:",
                                UIControlEventEditingDidEndOnExit,
                                signInAction(weak, [](LXSignInViewController& s) {
                                  // The return key replays the button's own touch event instead of
                                  // calling the sign-in directly, so both ways run the same
                                  // registered action.
                                  s._signInButton->sendActionsForControlEvents(UIControlEventTouchUpInside);
                                }));
  // The password field may come without a manager button, in which case nothing is wired.
  if (const Ref<UIButton>& manager = _passwordTextField->passwordManagerButton())
    manager->addTarget(target, "_didClickPasswordManagerButton:withEvent:", UIControlEventTouchUpInside,
                       signInAction(weak, [](LXSignInViewController& s) { s.didClickPasswordManagerButton(); }));
  root.addSubview(_passwordTextField);

  _signInButton = LXMakeSignInButton();
  _signInButton->setTranslatesAutoresizingMaskIntoConstraints(false);
  _signInButton->addTarget(target, "_didClickSignInButton:withEvent:", UIControlEventTouchUpInside,
                           signInAction(weak, [](LXSignInViewController& s) { s.didClickSignInButton(); }));
  // Both fields start empty, so the button starts disabled; updateSignInButton turns it on.
  _signInButton->setEnabled(false);
  root.addSubview(_signInButton);

  _resetPasswordButton = LXMakeSignInResetPasswordButton();
  _resetPasswordButton->setTranslatesAutoresizingMaskIntoConstraints(false);
  _resetPasswordButton->addTarget(
      target, "_didClickResetPasswordButton:withEvent:", UIControlEventTouchUpInside,
      signInAction(weak, [](LXSignInViewController& s) { s.didClickResetPasswordButton(); }));
  root.addSubview(_resetPasswordButton);

  const auto& m = LXSignInLayoutMetrics::current();
  const double inset = LXLayoutConstants::constantsForProfile(DeviceProfile::current())->pageInset();
  UIView &name = *_userNameTextField, &password = *_passwordTextField, &button = *_signInButton,
         &reset = *_resetPasswordButton;
  // Views must share an ancestor before constraints between them are activated, so this comes
  // after each addSubview. The chain runs separator, name, password, button, reset. Trailing
  // offsets are negative because they point inwards from the right edge.
  zk_activateConstraints({
      zk_topAnchor(name)->constraintEqualToAnchor(zk_bottomAnchor(*titleBarSeparatorView()), m.fieldTop),
      zk_leadingAnchor(name)->constraintEqualToAnchor(zk_leadingAnchor(root), inset),
      zk_trailingAnchor(name)->constraintEqualToAnchor(zk_trailingAnchor(root), -inset),
      zk_topAnchor(password)->constraintEqualToAnchor(zk_bottomAnchor(name), m.passwordTop),
      zk_leadingAnchor(password)->constraintEqualToAnchor(zk_leadingAnchor(name)),
      zk_trailingAnchor(password)->constraintEqualToAnchor(zk_trailingAnchor(name)),
      zk_topAnchor(button)->constraintEqualToAnchor(zk_bottomAnchor(password), m.buttonTop),
      zk_heightAnchor(button)->constraintEqualToConstant(m.buttonHeight),
      zk_topAnchor(reset)->constraintEqualToAnchor(zk_bottomAnchor(button), m.resetTop),
      zk_centerXAnchor(reset)->constraintEqualToAnchor(zk_centerXAnchor(button)),
  });
  // The button's horizontal placement is left out of the group above because it depends on the
  // device: a fixed 262 points, centred, on a tablet, and the full width between the insets
  // elsewhere. The reset button follows its centre either way.
  if (UI_USER_INTERFACE_IDIOM() == UIUserInterfaceIdiomPad) {
    zk_activateConstraints({
        zk_centerXAnchor(button)->constraintEqualToAnchor(zk_centerXAnchor(root)),
        zk_widthAnchor(button)->constraintEqualToConstant(kSignInPadButtonWidth),
    });
  } else {
    zk_activateConstraints({
        zk_leadingAnchor(button)->constraintEqualToAnchor(zk_leadingAnchor(root), inset),
        zk_trailingAnchor(button)->constraintEqualToAnchor(zk_trailingAnchor(root), -inset),
    });
  }
}

// First attempt to raise the keyboard, made early so that it can come up along with the screen;
// viewDidAppear tries again if it did not take.
void LXSignInViewController::viewWillAppear(bool animated) {
  LXAccountCommonViewController::viewWillAppear(animated);
  _userNameTextField->becomeFirstResponder();
}

// The second attempt is made only when nothing has the keyboard, so a user already in the password
// field is not thrown back to the name.
void LXSignInViewController::viewDidAppear(bool animated) {
  LXAccountCommonViewController::viewDidAppear(animated);
  // The field can take the keyboard only once it is in a window, which a
  // presentation may give it after announcing the screen.
  if (!_userNameTextField->isFirstResponder() && !_passwordTextField->isFirstResponder() &&
      UIResponder::currentFirstResponder() == nullptr)
    _userNameTextField->becomeFirstResponder();
  requestSharedWebCredentials();
}

// A screen that merely covers this one leaves the password alone: this one is then neither being
// dismissed nor leaving its parent, and it still has a presenter.
void LXSignInViewController::viewDidDisappear(bool animated) {
  LXAccountCommonViewController::viewDidDisappear(animated);
  // A password is kept no longer than the screen that took it.
  if (isBeingDismissed() || isMovingFromParentViewController() || !presentingViewController())
    _passwordTextField->setText("");
}

// Only emptiness counts: a single space in each field is enough to enable the button.
void LXSignInViewController::updateSignInButton() {
  _signInButton->setEnabled(!_userNameTextField->text().empty() && !_passwordTextField->text().empty());
}

// Replaces both texts, whatever was typed before. Setting text from code sends no editing event,
// so the button has to be updated by hand.
void LXSignInViewController::fill(const std::string& userName, const std::string& password) {
  _userNameTextField->setText(userName);
  _passwordTextField->setText(password);
  updateSignInButton();
  _passwordTextField->becomeFirstResponder();
}

void LXSignInViewController::requestSharedWebCredentials() {
  // The shared web credential call exists from iOS 8 on.
  if (!zk_isSystemVersionAtLeast("8.0")) return;
  Weak<LXSignInViewController> weak = weakSelfAs<LXSignInViewController>();
  // No account is named, so the system may offer whichever ones it has stored for the domain.
  SecRequestSharedWebCredential(
      LXAccountEnvironment().webDomain(), std::nullopt, [weak](const Value& credentials, const Ref<NSError>& error) {
        const Ref<HVKLogger>& logger = HVKLogger::sharedLogger();
        if (error) {
          logger->logWithLevel(3, "\"SecRequestSharedWebCredential\" failed, due to \"%s\".",
                               error->localizedDescription().c_str());
          return;
        }
        const Value::Array* list = credentials.arrayIf();
        // Having no stored credentials is an ordinary outcome and is logged at level 5, where the
        // failures use 3.
        if (!list || list->empty()) {
          logger->logWithLevel(5, "\"SecRequestSharedWebCredential\" cannot find any credentials.");
          return;
        }
        // Just the first entry is used, even when the list holds more.
        const Value& first = list->front();
        if (!first.isDictionary()) {
          logger->logWithLevel(3, "\"SecRequestSharedWebCredential\" returned invalid credentials.");
          return;
        }
        // Account and password must both be present and non-empty before anything is filled in, so
        // a half-usable entry leaves the typed text untouched.
        const std::string* account = first[kSecAttrAccount].stringIf();
        if (!account || account->empty()) {
          logger->logWithLevel(3, "\"SecRequestSharedWebCredential\" returned invalid account.");
          return;
        }
        const std::string* password = first[kSecSharedPassword].stringIf();
        if (!password || password->empty()) {
          logger->logWithLevel(3, "\"SecRequestSharedWebCredential\" returned invalid password.");
          return;
        }
        // The fields may be touched on the main thread only, hence the hop. The strings are copied
        // because the pointers lead into the credentials passed to this callback, which may be
        // gone when the block runs.
        DispatchQueue::main()->async([weak, account = *account, password = *password] {
          if (auto self = weak.lock()) self->fill(account, password);
        });
      });
}

void LXSignInViewController::didClickPasswordManagerButton() {
  Weak<LXSignInViewController> weak = weakSelfAs<LXSignInViewController>();
  LXPasswordManagerExtension::sharedExtension().findLoginForURLString(
      "https://" + LXAccountEnvironment().webDomain(), _passwordTextField->passwordManagerButton(),
      [weak](const Value& login, const Ref<NSError>& error) {
        // A login wins over an error: the error is looked at only when no dictionary came back,
        // and one with code 0 is passed over silently.
        if (login.isDictionary()) {
          auto self = weak.lock();
          if (!self) return;
          const std::string* name = login["username"].stringIf();
          const std::string* password = login["password"].stringIf();
          // A missing part becomes an empty string. With a user name "ada" and no password the
          // name is filled in, the button stays disabled and the cursor waits in the password
          // field.
          self->fill(name ? *name : std::string(), password ? *password : std::string());
          return;
        }
        if (error && error->code() != 0)
          HVKLogger::sharedLogger()->logWithLevel(3, "The password manager failed: %s.",
                                                  error->localizedDescription().c_str());
      });
}

void LXSignInViewController::didClickSignInButton() {
  const std::string userName = _userNameTextField->text();
  const std::string password = _passwordTextField->text();
  // Checked here as well as through the button's enabled state, because the return key reaches
  // this method by sending the touch event from code.
  if (userName.empty() || password.empty()) return;
  view()->endEditing(true);
  // Shown before the login starts, so that a callback that comes at once still has an overlay to
  // dismiss.
  LXSimpleProgressHUD::showWithThemeStyle(themeStyle());
  Weak<LXSignInViewController> weak = weakSelfAs<LXSignInViewController>();
  LXUser::loginWithContext(
      LXAppContext::sharedContext(), userName, password,
      [weak] {
        if (weak.lock()) LXSimpleProgressHUD::dismiss();
      },
      [weak](const Ref<NSError>& error) {
        auto self = weak.lock();
        if (!self) return;
        LXSimpleProgressHUD::dismiss();
        // A sign-in the device cannot keep names why, not a refusal of the server.
        const std::string unsaved = LXAPISessionUnsavedSignInCause(error);
        // A known local cause takes precedence over the error's code. Code 120 with no such cause
        // gives the mismatch text, and a null error counts as code 0.
        LXSimpleProgressHUD::showErrorWithStatus(
            lx_localizedString(unsaved.empty() ? failureMessageKeyForCode(error ? error->code() : 0) : unsaved),
            self->themeStyle());
      });
}

void LXSignInViewController::didClickResetPasswordButton() {
  // The root is looked up while this screen is still presented, since the way to it may be lost
  // after the dismissal.
  Ref<LXRootViewController> root = lx_rootViewController(*this);
  auto reset = std::make_shared<LXResetPasswordViewController>();
  reset->setThemeStyle(themeStyle());
  // The reset screen is presented from the completion, when the root is free to present again. The
  // block holds both controllers it needs and not this one.
  dismissViewControllerAnimated(true, [root, reset] {
    if (root) root->lx_presentViewController(reset, true);
  });
}
