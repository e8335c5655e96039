#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "account/LXAccountCommonViewController.h"

class LXAccountEntryTextField;
class LXAccountPrimaryButton;

// The modal screen on which a signed-in reader renames themself: one field
// and one button. The name goes to the account service as typed; on success
// the user refreshes itself ("LXUser.updated" follows) and the screen closes
// without a message; a refusal shows its message and keeps the text.
class LXEditNicknameViewController : public LXAccountCommonViewController {
 public:
  explicit LXEditNicknameViewController(std::optional<std::string> nickname);
  static Ref<LXEditNicknameViewController> initWithNickname(std::optional<std::string> nickname) {
    return std::make_shared<LXEditNicknameViewController>(std::move(nickname));
  }

  const std::optional<std::string>& originalNickname() const { return _originalNickname; }
  // The field's text once the view is loaded, the original before.
  std::optional<std::string> nickname() const;

  // The text key of a 400 refusal's code (others: the screen's own message).
  static std::string failureMessageKeyForCode(std::optional<int64_t> code);

  const Ref<LXAccountEntryTextField>& nicknameTextField() const { return _nicknameTextField; }
  const Ref<LXAccountPrimaryButton>& confirmationButton() const { return _confirmationButton; }

  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void viewDidAppear(bool animated) override;
  std::string className() const override { return "LXEditNicknameViewController"; }

 private:
  void updateConfirmationButton();
  void didClickConfirmationButton();

  std::optional<std::string> _originalNickname;
  Ref<LXAccountEntryTextField> _nicknameTextField;
  Ref<LXAccountPrimaryButton> _confirmationButton;
};
