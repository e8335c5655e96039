#pragma once

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UIImageView.h"
#include "platform/uikit/UILabel.h"
#include "ui/look/ZKThemeStyle.h"
#include "ui/controls/ZKTrailingImageButton.h"

class LXSignInOrRegisterPromptView;
class ZKLayoutGuide;

// The prompt's five buttons. They look the same in both styles.
// A green capsule (the register pill's green is translucent); corners of half
// the height rounded to whole device pixels.
class _LXSignInOrRegisterPromptView_PillButton : public UIButton, public ZKThemeStyleObserving {
 public:
  _LXSignInOrRegisterPromptView_PillButton(std::string className, const char* titleKey, double greenAlpha);
  void layoutSubviews() override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return className_; }

 private:
  std::string className_;
  double greenAlpha_;
};

class _LXSignInOrRegisterPromptView_SignInButton : public _LXSignInOrRegisterPromptView_PillButton {
 public:
  _LXSignInOrRegisterPromptView_SignInButton();
};

class _LXSignInOrRegisterPromptView_RegisterButton : public _LXSignInOrRegisterPromptView_PillButton {
 public:
  _LXSignInOrRegisterPromptView_RegisterButton();
};

// A translucent blue bar whose title reads first and a white arrow follows it.
class _LXSignInOrRegisterPromptView_SignInAnonymouslyButton : public ZKTrailingImageButton, public ZKThemeStyleObserving {
 public:
  _LXSignInOrRegisterPromptView_SignInAnonymouslyButton();
  void zk_themeStyleDidChange() override;
  std::string className() const override { return "_LXSignInOrRegisterPromptView_SignInAnonymouslyButton"; }
};

// A network's icon at its image's size; pressed, 15 % darker.
class _LXSignInOrRegisterPromptView_IconButton : public UIButton, public ZKThemeStyleObserving {
 public:
  _LXSignInOrRegisterPromptView_IconButton(std::string className, const char* imageName);
  void zk_themeStyleDidChange() override;
  std::string className() const override { return className_; }

 private:
  std::string className_;
};

class _LXSignInOrRegisterPromptView_SignInViaWeChatButton : public _LXSignInOrRegisterPromptView_IconButton {
 public:
  _LXSignInOrRegisterPromptView_SignInViaWeChatButton();
};

class _LXSignInOrRegisterPromptView_SignInViaSinaWeiboButton : public _LXSignInOrRegisterPromptView_IconButton {
 public:
  _LXSignInOrRegisterPromptView_SignInViaSinaWeiboButton();
};

// Receives the prompt's taps; every method is optional.
class LXSignInOrRegisterPromptViewDelegate {
 public:
  virtual ~LXSignInOrRegisterPromptViewDelegate() = default;
  virtual void signInOrRegisterPromptViewDidClickSignInButton(LXSignInOrRegisterPromptView&, UIButton&, UIEvent*) {}
  virtual void signInOrRegisterPromptViewDidClickRegisterButton(LXSignInOrRegisterPromptView&, UIButton&, UIEvent*) {}
  virtual void signInOrRegisterPromptViewDidClickSignInViaWeChatButton(LXSignInOrRegisterPromptView&, UIButton&,
                                                                       UIEvent*) {}
  virtual void signInOrRegisterPromptViewDidClickSignInViaSinaWeiboButton(LXSignInOrRegisterPromptView&, UIButton&,
                                                                          UIEvent*) {}
  virtual void signInOrRegisterPromptViewDidClickSignInAnonymouslyButton(LXSignInOrRegisterPromptView&, UIButton&,
                                                                         UIEvent*) {}
};

// The full-screen offer of every way in: the logo and a line over a centred
// pair of pills (sign in, register), the WeChat and Weibo icons over a book
// illustration at the bottom, and the anonymous bar over the illustration's
// lowest band. Built once, laid out by constraints only; it decides nothing
// and hands every tap to its delegate. Main thread only.
class LXSignInOrRegisterPromptView : public UIView, public ZKThemeStyleObserving {
 public:
  // `offersWeChat` NO leaves the WeChat icon out whatever the device: its
  // sign-in is off.
  static Ref<LXSignInOrRegisterPromptView> create(bool offersWeChat = true);
  LXSignInOrRegisterPromptView();

  void setDelegate(const Ref<LXSignInOrRegisterPromptViewDelegate>& delegate) { delegate_ = delegate; }
  Ref<LXSignInOrRegisterPromptViewDelegate> delegate() const { return delegate_.lock(); }

  // The logo and the line; no interaction.
  const Ref<UIView>& headerView() const { return headerView_; }
  // Fills the view and holds the buttons, the icon row's caption and the illustration.
  const Ref<UIView>& contentView() const { return contentView_; }
  bool isSignInAnonymouslyButtonHidden() const { return signInAnonymouslyButton_->isHidden(); }
  void setSignInAnonymouslyButtonHidden(bool hidden) { signInAnonymouslyButton_->setHidden(hidden); }

  const Ref<UIImageView>& logoImageView() const { return halvikImageView_; }
  const Ref<UILabel>& signInLabel() const { return signInLabel_; }
  const Ref<UILabel>& signInViaThirdPartyLabel() const { return signInViaThirdPartyLabel_; }
  const Ref<UIButton>& signInButton() const { return signInButton_; }
  const Ref<UIButton>& registerButton() const { return registerButton_; }
  // nullptr when the device can have no WeChat or its sign-in is off (decided
  // once, when built).
  const Ref<UIButton>& signInViaWeChatButton() const { return signInViaWeChatButton_; }
  const Ref<UIButton>& signInViaSinaWeiboButton() const { return signInViaSinaWeiboButton_; }
  const Ref<UIButton>& signInAnonymouslyButton() const { return signInAnonymouslyButton_; }
  const Ref<UIImageView>& bookImageView() const { return bookImageView_; }
  const Ref<ZKLayoutGuide>& signInViaThirdPartyButtonsLayoutGuide() const { return thirdPartyGuide_; }

  // Whether a prompt built now shows the WeChat icon: WeChat installed, or a
  // phone, or a phone simulator.
  static bool showsWeChatButton();

  void zk_themeStyleDidChange() override;
  std::string className() const override { return "LXSignInOrRegisterPromptView"; }

 private:
  void setUp(bool offersWeChat);
  void connect(const Ref<UIButton>& button,
               void (LXSignInOrRegisterPromptViewDelegate::*method)(LXSignInOrRegisterPromptView&, UIButton&,
                                                                     UIEvent*));

  Weak<LXSignInOrRegisterPromptViewDelegate> delegate_;
  Ref<UIView> headerView_;
  Ref<UIView> contentView_;
  Ref<UIImageView> halvikImageView_;
  Ref<UILabel> signInLabel_;
  Ref<ZKLayoutGuide> topGuide_, bottomGuide_, thirdPartyGuide_;
  Ref<UIButton> signInButton_, registerButton_;
  Ref<UILabel> signInViaThirdPartyLabel_;
  Ref<UIButton> signInViaWeChatButton_, signInViaSinaWeiboButton_, signInAnonymouslyButton_;
  Ref<UIImageView> bookImageView_;
};
