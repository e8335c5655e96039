#pragma once

#include <functional>
#include <string>

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "platform/uikit/UIViewController.h"

class LXCommonSignInOrRegisterPromptViewController;

// What the account layer does for the prompt's sign-in, sign-up, WeChat and
// Weibo buttons, registered with LXNeighbours under kClassName. Without one
// the sign-in and sign-up buttons present stand-ins of those screens.
class LXSignInOrRegisterPromptActions : public NSObject {
 public:
  static constexpr const char* kClassName = "LXSignInOrRegisterPrompt";
  enum Action { SignIn, SignUp, WeChat, Weibo };
  virtual void perform(Action action, LXCommonSignInOrRegisterPromptViewController& prompt) = 0;
};

// The prompt's view: a header (the logo and a line) above a content view
// with five buttons: sign in, sign up, WeChat, Weibo and anonymous use.
class LXSignInOrRegisterPromptView : public UIView {
 public:
  static constexpr double kHeaderHeight = 150;

  static Ref<LXSignInOrRegisterPromptView> create();
  LXSignInOrRegisterPromptView();
  void setUp();

  const Ref<UIView>& headerView() const { return headerView_; }
  const Ref<UIView>& contentView() const { return contentView_; }
  bool signInAnonymouslyButtonHidden() const { return anonymousButton_->isHidden(); }
  void setSignInAnonymouslyButtonHidden(bool hidden) { anonymousButton_->setHidden(hidden); }
  const Ref<UIButton>& signInButton() const { return signInButton_; }
  const Ref<UIButton>& signUpButton() const { return signUpButton_; }
  const Ref<UIButton>& weChatButton() const { return weChatButton_; }
  const Ref<UIButton>& weiboButton() const { return weiboButton_; }
  const Ref<UIButton>& anonymousButton() const { return anonymousButton_; }

  void layoutSubviews() override;

 private:
  Ref<UIView> headerView_;
  Ref<UIImageView> headerLogo_;
  Ref<UILabel> headerLine_;
  Ref<UIView> contentView_;
  Ref<UIButton> signInButton_, signUpButton_, weChatButton_, weiboButton_, anonymousButton_;
};

// Stands in for the account layer's prompt base: it owns the prompt view and
// performs its actions (anonymous use through the app context's anonymous
// sign-in, which then leaves welcome mode; the others through the
// "LXSignInOrRegisterPrompt" neighbour).
class LXCommonSignInOrRegisterPromptViewController : public UIViewController {
 public:

  const Ref<LXSignInOrRegisterPromptView>& signInOrRegisterPromptView();
  // Called when the screen appears; subclasses restyle here.
  virtual void themeStyleDidChange() {}
  // A prompt closes itself through this after a sign-in.
  virtual void dismissViewControllerAnimated(bool animated, std::function<void()> completion = nullptr) {
    UIViewController::dismissViewControllerAnimated(animated, std::move(completion));
  }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void signIn() { perform(LXSignInOrRegisterPromptActions::SignIn); }
  void signUp() { perform(LXSignInOrRegisterPromptActions::SignUp); }
  void signInWithWeChat() { perform(LXSignInOrRegisterPromptActions::WeChat); }
  void signInWithWeibo() { perform(LXSignInOrRegisterPromptActions::Weibo); }
  void signInAnonymously();

 private:
  void perform(LXSignInOrRegisterPromptActions::Action action);
  void connect(const Ref<UIButton>& button, void (LXCommonSignInOrRegisterPromptViewController::*action)());

  Ref<LXSignInOrRegisterPromptView> promptView_;
};
