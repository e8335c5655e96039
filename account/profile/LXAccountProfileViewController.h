#pragma once

#include <string>

#include "account/LXAccountCommonViewController.h"
#include "ui/alerts/LXSignOutConfirmation.h"

class _LXAccountProfileViewController_AvatarView;
class _LXAccountProfileViewController_NicknameView;
class _LXAccountProfileViewController_SignOutButton;
class _LXAccountProfileViewController_HalvikAccountStatementView;

// The signed-in user's profile, pushed from the Mine page: the avatar and
// nickname rows with their editors, the sign-out pill and the account
// service's statement at the foot. Shows the user on its first appearance and
// on every "LXUser.updated". Main thread.
class LXAccountProfileViewController : public LXAccountCommonViewController {
 public:
  // The longest a sign-out waits for its last synchronization, on the clock.
  static constexpr double kSignOutSyncTimeout = kLXSignOutSyncTimeout;

  LXAccountProfileViewController();
  ~LXAccountProfileViewController() override;

  ButtonClass leftButtonClass() const override;
  void viewDidLoad() override;
  void viewWillAppear(bool animated) override;
  void didClickLeftButton(UIButton& button, UIEvent* event) override;
  std::string className() const override { return "LXAccountProfileViewController"; }

  // Nullptr until the view is loaded.
  const Ref<_LXAccountProfileViewController_AvatarView>& avatarView() const { return _avatarView; }
  const Ref<_LXAccountProfileViewController_NicknameView>& nicknameView() const { return _nicknameView; }
  const Ref<_LXAccountProfileViewController_SignOutButton>& signOutButton() const { return _signOutButton; }
  const Ref<_LXAccountProfileViewController_HalvikAccountStatementView>& halvikAccountStatementView() const {
    return _halvikAccountStatementView;
  }

 protected:
  void themeStyleDidChange() override;

 private:
  void userInformationDidChange();
  void didClickAvatarViewEditingButton();
  void didClickNicknameViewEditingButton();
  void didClickSignOutButton();
  void didClickHalvikAccountButton();
  // Lets the notes and positions still on this device reach the server (at
  // most kSignOutSyncTimeout), then ends the session.
  void signOut();

  Ref<_LXAccountProfileViewController_AvatarView> _avatarView;
  Ref<ZKSeparatorView> _avatarViewBottomSeparatorView;
  Ref<_LXAccountProfileViewController_NicknameView> _nicknameView;
  Ref<ZKSeparatorView> _nicknameViewBottomSeparatorView;
  Ref<_LXAccountProfileViewController_SignOutButton> _signOutButton;
  Ref<_LXAccountProfileViewController_HalvikAccountStatementView> _halvikAccountStatementView;
};
