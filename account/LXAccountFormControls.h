#pragma once

#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "platform/foundation/NSError.h"
#include "platform/foundation/Value.h"

#include "platform/uikit/UIButton.h"
#include "platform/uikit/UITextField.h"
#include "ui/look/ZKThemeStyle.h"

class ZKSeparatorView;

// The controls of the account forms (the sign-in form, the nickname editor):
// one implementation behind the screen-named classes. Every value differs
// between the 3.5- and 4-inch phones and the other devices; every colour
// follows the effective theme (2 dark, anything else light).

// A themed field of fixed height, its own insets, a drawn caret, no
// capitalisation or correction, a return key only while it holds text.
class LXAccountTextField : public UITextField, public ZKThemeStyleObserving {
 public:
  explicit LXAccountTextField(std::string className, std::string placeholderKey = {});

  // The localised placeholder; "" for none.
  virtual std::string placeholderText() const;

  // Field height, any width.
  CGSize intrinsicContentSize() const override;
  // The bounds less the horizontal and vertical insets.
  CGRect boundingRectForBounds(CGRect bounds) const;
  // The text spans the field's whole height.
  CGRect textRectForBounds(CGRect bounds) const override;
  CGRect editingRectForBounds(CGRect bounds) const override;
  CGRect rightViewRectForBounds(CGRect bounds) const override;
  // Two points wide, caret-height high, centred on the platform's caret.
  CGRect caretRectForPosition(uint64_t position) const override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return className_; }

 private:
  std::string className_;
  std::string placeholderKey_;
};

// The entry field with a drawn clear button, shown while editing. The clear
// button empties the field (when the delegate agrees) without sending an
// editing-changed event.
class LXAccountEntryTextField : public LXAccountTextField {
 public:
  LXAccountEntryTextField(std::string className, std::string placeholderKey, UIKeyboardType keyboard,
                          UIReturnKeyType returnKey);

  // Makes the clear button; once, right after creation.
  void setUp();
  const Ref<UIButton>& clearButton() const { return _clearButton; }
  void didClickClearButton();
  void zk_themeStyleDidChange() override;

 private:
  Ref<UIButton> _clearButton;
};

// The password manager: a published component the password field and the
// sign-in screen ask whether it is there and for a saved login. There is none
// on this platform: a recording stand-in answers what a test or script set.
class LXPasswordManagerExtension {
 public:
  using Completion = std::function<void(const Value& login, const Ref<NSError>& error)>;

  static LXPasswordManagerExtension& sharedExtension();

  bool isAppExtensionAvailable() const;
  // Answers on the main queue with {"username", "password"}, or an error of
  // code 0 (the user cancelled) when no login is set.
  void findLoginForURLString(const std::string& urlString, const Ref<UIView>& sender, Completion completion);

  // The stand-in's controls: availability, and the login the next finds get
  // (none: the user cancels).
  void setAvailable(bool available);
  void setLogin(std::optional<std::pair<std::string, std::string>> login);
  // Every URL a find was asked for.
  std::vector<std::string> requestedURLs() const;
  void reset();

 private:
  mutable std::mutex mutex_;
  bool available_ = false;
  std::optional<std::pair<std::string, std::string>> login_;
  std::vector<std::string> requested_;
};

// The password field: ASCII keyboard, Done, secure entry; on the right a
// reveal toggle and, when the password manager was there at creation, a
// separator and the password manager's button.
class LXAccountPasswordTextField : public LXAccountTextField {
 public:
  LXAccountPasswordTextField(std::string className, std::string placeholderKey);

  // Makes the right view; once, right after creation.
  void setUp();
  const Ref<UIButton>& revealButton() const { return _revealButton; }
  // nullptr when the password manager was not available.
  const Ref<UIButton>& passwordManagerButton() const { return _passwordManagerButton; }
  const Ref<ZKSeparatorView>& rightViewSeparatorView() const { return _rightViewSeparatorView; }
  // Shows or hides the password; the text is set again so that it redraws.
  void didClickRevealButton();
  void zk_themeStyleDidChange() override;

 private:
  Ref<UIButton> _revealButton;
  Ref<ZKSeparatorView> _rightViewSeparatorView;
  Ref<UIButton> _passwordManagerButton;
};

// The pill-shaped primary button, its corners rounded to whole pixels.
class LXAccountPrimaryButton : public UIButton, public ZKThemeStyleObserving {
 public:
  LXAccountPrimaryButton(std::string className, const std::string& titleKey);
  // round(height × 0.5 × scale) ÷ scale.
  static double cornerRadiusForHeight(double height, double scale);
  void layoutSubviews() override;
  void zk_themeStyleDidChange() override;
  std::string className() const override { return className_; }

 private:
  std::string className_;
};

// The plain green text button.
class LXAccountTextButton : public UIButton, public ZKThemeStyleObserving {
 public:
  LXAccountTextButton(std::string className, const std::string& titleKey);
  void zk_themeStyleDidChange() override;
  std::string className() const override { return className_; }

 private:
  std::string className_;
};

// The sign-in screen's members and the nickname editor's.
// An opaque colour of the account screens from its 0xRRGGBB value.
Ref<UIColor> LXAccountColorWithRGB(uint32_t rgb);

Ref<LXAccountEntryTextField> LXMakeSignInUserNameTextField();
Ref<LXAccountPasswordTextField> LXMakeSignInPasswordTextField();
Ref<LXAccountPrimaryButton> LXMakeSignInButton();
Ref<LXAccountTextButton> LXMakeSignInResetPasswordButton();
Ref<LXAccountEntryTextField> LXMakeEditNicknameTextField();
Ref<LXAccountPrimaryButton> LXMakeEditNicknameConfirmationButton();
