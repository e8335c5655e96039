#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "shell/root/LXSignInOrRegisterPromptViewController.h"

class LXAccountCommonCancellationButton;

// Posted with no object once a modal prompt has closed: by itself after a
// sign-in anywhere in the app, or by the user's close cross.
inline constexpr const char* LXSignInOrRegisterPromptViewControllerDidDismissAutomaticallyDueToSignedInNotification =
    "LXSignInOrRegisterPromptViewControllerDidDismissAutomaticallyDueToSignedInNotification";
inline constexpr const char* LXSignInOrRegisterPromptViewControllerDidCancelNotification =
    "LXSignInOrRegisterPromptViewControllerDidCancelNotification";

// The prompt presented over a screen before an action that needs an account:
// the prompt view without the anonymous bar, a close cross where an account
// screen's left button sits. It closes itself, with whatever it presented,
// when a sign-in completes anywhere. Main thread only.
class LXSignInOrRegisterPromptViewController : public LXCommonSignInOrRegisterPromptViewController {
 public:
  static Ref<LXSignInOrRegisterPromptViewController> create();
  LXSignInOrRegisterPromptViewController();
  ~LXSignInOrRegisterPromptViewController() override;

  const Ref<LXAccountCommonCancellationButton>& dismissalButton() const { return dismissalButton_; }

  void viewDidLoad() override;
  // Its own WeChat or Weibo sign-in closes it before the app announces the
  // sign-in, so it announces its closing itself, once.
  void dismissAfterOwnSignIn() override { closeAfterSignIn(); }
  std::string className() const override { return "LXSignInOrRegisterPromptViewController"; }

 private:
  void closeAfterSignIn();

  Ref<LXAccountCommonCancellationButton> dismissalButton_;
  bool closing_ = false;
};

// The style of a prompt opened for `screen`: a share or compose sheet's own, a reader's
// by its page theme, else dark for a dark screen and light for any other.
uint64_t lx_signInPromptThemeStyle(UIViewController& screen);

// Runs `action` at once for a signed-in account or a user whose kind is not
// known yet; anybody else gets the modal prompt, and the action runs once
// after the next sign-in that closes a prompt. Closing a prompt by hand drops
// every waiting action.
void lx_ensureLoginWithAction(UIViewController& screen, std::function<void()> action);
// Asks an anonymous user whether to sign in first ("Sign in" opens the
// prompt, "Skip…" runs `skip`); runs `skip` at once for anybody else.
void lx_detectUserTypeWithSkipAction(UIViewController& screen, std::function<void()> skip,
                                     const std::string& actionString);

// The forms the open platforms give: a WeChat application id of two lower-case
// letters and 16 hexadecimal digits with a secret of 32, a Weibo key of 10
// digits. A prompt leaves the way in of a malformed one disabled.
bool lx_weChatSignInConfigurationIsValid(std::string_view appID, std::string_view secret);
bool lx_weiboAppKeyIsValid(std::string_view appKey);
// The WeChat application secret: QOR_WECHAT_SECRET, else the main bundle's
// Environment.plist "WeChatAppSecret" (filled at build time, never committed);
// "" when neither has one.
std::string LXWeChatAppSecret();
// The open platform's token endpoint: "WeChatHost" of Environment.plist over
// HTTPS, or the QOR_SERVER (test) server.
std::string LXWeChatAccessTokenURLString();
inline constexpr const char* kWeChatDefaultHost = "api.weixin.qq.com";

// Registers the sign-in guard, the sign-in offer and the prompt's actions.
void LXAccountPromptRegisterNeighbours();
