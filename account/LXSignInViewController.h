#pragma once

#include "account/LXAccountCommonViewController.h"
#include "account/LXAccountFormControls.h"
#include "shell/root/LXScreenCapabilities.h"

// The native sign-in: user name and password, filled by typing, by the
// platform's shared web credentials (asked each time the screen has shown) or
// by the password manager. The sign-in replaces the app's session; the screen
// stays until those that presented it close it. Main thread only.
class LXSignInViewController : public LXAccountCommonViewController, public LXWelcomeAccountScreen {
 public:
  // All nullptr until the view is loaded.
  const Ref<LXAccountEntryTextField>& userNameTextField() const { return _userNameTextField; }
  const Ref<LXAccountPasswordTextField>& passwordTextField() const { return _passwordTextField; }
  const Ref<LXAccountPrimaryButton>& signInButton() const { return _signInButton; }
  const Ref<LXAccountTextButton>& resetPasswordButton() const { return _resetPasswordButton; }

  // The localisation key of a failed sign-in's message for the error's code.
  static std::string failureMessageKeyForCode(int64_t code);

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  void viewDidDisappear(bool animated) override;
  std::string className() const override { return "LXSignInViewController"; }

  void didClickSignInButton();
  void didClickResetPasswordButton();
  void didClickPasswordManagerButton();

 private:
  void updateSignInButton();
  void fill(const std::string& userName, const std::string& password);
  void requestSharedWebCredentials();

  Ref<LXAccountEntryTextField> _userNameTextField;
  Ref<LXAccountPasswordTextField> _passwordTextField;
  Ref<LXAccountPrimaryButton> _signInButton;
  Ref<LXAccountTextButton> _resetPasswordButton;
};
