#pragma once

#include <functional>
#include <string>

#include "platform/uikit/UIViewController.h"
#include "shell/root/LXSignInOrRegisterPromptView.h"

class LXCommonSignInOrRegisterPromptViewController;

// What the account layer does for the prompt's sign-in, sign-up, WeChat and
// Weibo buttons, registered with LXNeighbours under kClassName. Without one
// the sign-in and sign-up buttons present stand-ins of those screens.
class LXSignInOrRegisterPromptActions : public NSObject {
 public:
  static constexpr const char* kClassName = "LXSignInOrRegisterPrompt";
  enum Action { SignIn, SignUp, WeChat, Weibo };
  virtual void perform(Action action, LXCommonSignInOrRegisterPromptViewController& prompt) = 0;
  // A way in whose configuration is malformed shows its button disabled.
  virtual bool isAvailable(Action) const { return true; }
};

// The base of every sign-in or register prompt: it owns the prompt view, is
// its delegate and performs its ways in (anonymous use through the app
// context's anonymous sign-in, which then leaves welcome mode; the others
// through the "LXSignInOrRegisterPrompt" neighbour). Subclasses place the view.
class LXCommonSignInOrRegisterPromptViewController : public UIViewController,
                                                      public LXSignInOrRegisterPromptViewDelegate {
 public:

  const Ref<LXSignInOrRegisterPromptView>& signInOrRegisterPromptView();
  // Called when the screen appears; subclasses restyle here.
  virtual void themeStyleDidChange() {}
  // A prompt closes itself through this after a sign-in.
  virtual void dismissViewControllerAnimated(bool animated, std::function<void()> completion = nullptr) {
    UIViewController::dismissViewControllerAnimated(animated, std::move(completion));
  }

  // Leaves after a sign-in made by one of the prompt's own ways in.
  virtual void dismissAfterOwnSignIn() { dismissViewControllerAnimated(true); }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;

  void signIn() { perform(LXSignInOrRegisterPromptActions::SignIn); }
  void signUp() { perform(LXSignInOrRegisterPromptActions::SignUp); }
  void signInWithWeChat() { perform(LXSignInOrRegisterPromptActions::WeChat); }
  void signInWithWeibo() { perform(LXSignInOrRegisterPromptActions::Weibo); }
  void signInAnonymously();

  // 0 until set; 2 is dark, every other value light. Handed on to the screens it opens.
  uint64_t themeStyle() const { return themeStyle_; }
  void setThemeStyle(uint64_t style);

  void signInOrRegisterPromptViewDidClickSignInButton(LXSignInOrRegisterPromptView&, UIButton&, UIEvent*) override {
    signIn();
  }
  void signInOrRegisterPromptViewDidClickRegisterButton(LXSignInOrRegisterPromptView&, UIButton&, UIEvent*) override {
    signUp();
  }
  void signInOrRegisterPromptViewDidClickSignInViaWeChatButton(LXSignInOrRegisterPromptView&, UIButton&,
                                                               UIEvent*) override {
    signInWithWeChat();
  }
  void signInOrRegisterPromptViewDidClickSignInViaSinaWeiboButton(LXSignInOrRegisterPromptView&, UIButton&,
                                                                  UIEvent*) override {
    signInWithWeibo();
  }
  void signInOrRegisterPromptViewDidClickSignInAnonymouslyButton(LXSignInOrRegisterPromptView&, UIButton&,
                                                                 UIEvent*) override {
    signInAnonymously();
  }

 private:
  void perform(LXSignInOrRegisterPromptActions::Action action);

  Ref<LXSignInOrRegisterPromptView> promptView_;
  uint64_t themeStyle_ = 0;
};
