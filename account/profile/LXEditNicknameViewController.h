#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "account/LXAccountCommonViewController.h"
#include "foundation/DisplayNameText.h"

class LXAccountEntryTextField;
class LXAccountPrimaryButton;

// The modal screen on which a signed-in reader renames themself: one field
// and one button. The name goes to the account service as typed, less its
// control characters, and only within the service's length; on success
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

  // The account service's limit for names, in UTF-8 bytes: a longer nickname
  // is refused here, with the service's own message, and never sent.
  static constexpr size_t kMaximumNicknameLength = kMaximumDisplayNameLength;
  // The nickname as it is sent: the text without the characters no shown name
  // may hold (displayNameWithoutControls), which the service would refuse.
  static std::string nicknameForSending(std::string_view text);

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
